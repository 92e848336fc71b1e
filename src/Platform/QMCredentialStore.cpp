/*
 * Stores, reads and removes passwords through QtKeychain jobs: each call makes a job under
 * serviceName(), parented to the application object, deleted by itself when it finishes, with the
 * insecure fallback off so a missing keychain fails instead of storing the password anywhere else.
 * Answers come through the callback when the job's finished signal fires, never inside the call.
 * The overloads without a key use kUserPsw. Tests can switch the service name and make every write
 * fail.
 */
#include "Platform/QMCredentialStore.h"

#include "Platform/QMLog.h"

#include <QCoreApplication>
#include <qt6keychain/keychain.h>

namespace {
// Empty means no override, so serviceName falls back to the default.
QString &serviceOverride()
{
    static QString name;
    return name;
}

bool g_writesFail = false;
} // namespace

QString QMCredentialStore::serviceName()
{
    return serviceOverride().isEmpty() ? QStringLiteral("Zento") : serviceOverride();
}

void QMCredentialStore::setServiceName(const QString &name)
{
    serviceOverride() = name;
}

void QMCredentialStore::setWritesFailForTesting(bool fail)
{
    g_writesFail = fail;
}

void QMCredentialStore::writePassword(const QString &password, std::function<void(bool)> done)
{
    writePassword(kUserPsw, password, std::move(done));
}

void QMCredentialStore::readPassword(std::function<void(bool, const QString &)> done)
{
    readPassword(kUserPsw, std::move(done));
}

void QMCredentialStore::removePassword(std::function<void()> done)
{
    removePassword(kUserPsw, std::move(done));
}

void QMCredentialStore::writePassword(const QString &key, const QString &password, std::function<void(bool)> done)
{
    // The refusal is queued on the application's event loop, so the caller hears of it later, as
    // from a real failed job.
    if (g_writesFail) {
        // Reported later, as a job's answer would be.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [done = std::move(done)] {
                QMWarn(QStringLiteral("keychain unavailable, password not stored: write refused"));
                if (done)
                    done(false);
            },
            Qt::QueuedConnection);
        return;
    }
    auto *job = new QKeychain::WritePasswordJob(serviceName(), QCoreApplication::instance());
    job->setAutoDelete(true);
    // Without a keychain the write fails rather than falling back to a less protected store.
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(password);
    // The job is the context, so the callback is dropped with the job; an empty callback is
    // skipped.
    QObject::connect(job, &QKeychain::Job::finished, job, [done = std::move(done)](QKeychain::Job *j) {
        if (j->error() != QKeychain::NoError)
            QMWarn(QStringLiteral("keychain unavailable, password not stored: %1").arg(j->errorString()));
        if (done)
            done(j->error() == QKeychain::NoError);
    });
    job->start();
}

void QMCredentialStore::readPassword(const QString &key, std::function<void(bool, const QString &)> done)
{
    auto *job = new QKeychain::ReadPasswordJob(serviceName(), QCoreApplication::instance());
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, job, [done = std::move(done)](QKeychain::Job *j) {
        auto *read = static_cast<QKeychain::ReadPasswordJob *>(j);
        // A failed read, whether the entry is missing or no service runs, hands back an empty
        // string with false.
        const bool ok = read->error() == QKeychain::NoError;
        if (done)
            done(ok, ok ? read->textData() : QString());
    });
    job->start();
}

void QMCredentialStore::removePassword(const QString &key, std::function<void()> done)
{
    auto *job = new QKeychain::DeletePasswordJob(serviceName(), QCoreApplication::instance());
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    // The outcome is ignored: done runs whether or not the entry existed or the job failed.
    QObject::connect(job, &QKeychain::Job::finished, job, [done = std::move(done)](QKeychain::Job *) {
        if (done)
            done();
    });
    job->start();
}
