#include "QMTestSupport.h"

#include "AppDelegate/AppDelegate.h"
#include "Platform/QMAppStyle.h"
#include "Platform/QMArticleWebModule.h"
#include "Platform/QMCredentialStore.h"
#include "Platform/QMFont.h"
#include "Platform/QMLanguage.h"
#include "Platform/QMLog.h"
#include "Platform/QMUserDefaults.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <cstdio>
#include <cstdlib>

namespace {
struct Registered
{
    const char *name;
    std::function<QObject *()> factory;
};
QList<Registered> &registry()
{
    static QList<Registered> r;
    return r;
}
} // namespace

int qmRegisterTest(const char *name, std::function<QObject *()> factory)
{
    registry().append({name, std::move(factory)});
    return int(registry().size());
}

namespace {
// One test function, or one row of it, as QTest takes it on its command line.
struct TestItem
{
    QString className;
    QString selector;
};

// Every function and row of `className`, in the order QTest runs them. QTest prints them and
// exits, so a run of this same executable asks it for them.
QList<TestItem> itemsOf(const QString &className)
{
    QProcess lister;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QM_TEST_CLASS"), className);
    env.remove(QStringLiteral("QM_TEST_SHARD"));
    lister.setProcessEnvironment(env);
    lister.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    lister.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-datatags")});
    if (!lister.waitForFinished(-1) || lister.exitCode() != 0) {
        std::fprintf(stderr, "could not list the tests of %s\n", qPrintable(className));
        std::exit(2);
    }
    // Lines of "Class function" or "Class function tag". A tag that does not come back as the
    // same text (a '?' where a character could not be printed) cannot be asked for: its function
    // goes whole.
    QList<TestItem> items;
    QStringList whole;
    const QList<QByteArray> lines = lister.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        const QString text = QString::fromUtf8(line);
        if (!text.startsWith(className + QLatin1Char(' ')))
            continue;
        const QString rest = text.mid(className.size() + 1);
        const qsizetype space = rest.indexOf(QLatin1Char(' '));
        const QString function = space < 0 ? rest : rest.left(space);
        if (space < 0 || whole.contains(function)) {
            if (!whole.contains(function))
                items.append({className, function});
            continue;
        }
        const QString tag = rest.mid(space + 1);
        if (tag.contains(QLatin1Char('?'))) {
            whole.append(function);
            items.removeIf([&](const TestItem &i) { return i.selector.startsWith(function + QLatin1Char(':')); });
            items.append({className, function});
            continue;
        }
        items.append({className, function + QLatin1Char(':') + tag});
    }
    return items;
}

// QM_TEST_SHARD=k/n: the k-th of n shares of the rows (every n-th one, so that each share holds
// some of every table), for ctest to run a long executable's shares side by side.
bool parseShard(int *k, int *n)
{
    const QList<QByteArray> parts = qgetenv("QM_TEST_SHARD").split('/');
    if (parts.size() != 2)
        return false;
    bool okK = false;
    bool okN = false;
    *k = parts.at(0).toInt(&okK);
    *n = parts.at(1).toInt(&okN);
    if (!okK || !okN || *n < 1 || *k < 1 || *k > *n) {
        std::fprintf(stderr, "QM_TEST_SHARD must be k/n with 1 <= k <= n\n");
        std::exit(2);
    }
    return true;
}
} // namespace

int main(int argc, char *argv[])
{
    QStandardPaths::setTestModeEnabled(true);
    // The one-instance socket lives in the runtime folder, and a launched client inherits it: each
    // executable gets its own, so two tests that launch the client at once never meet.
    QTemporaryDir runtimeDir;
    qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
    QMArticleWebModule::prepareApplication();
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("zento-tests"));
    // Screens are measured with the same default font as the client.
    QMFont::installApplicationFont();
    QMAppStyle::installApplicationStyle();
    // Qt's dialogs speak Chinese, as in the client on a machine whose language Qt has no texts
    // for; the same on every machine the tests run on.
    QMLanguage::installQtTranslations(QLocale::c());
    // Tests read the request and debug logs (that they never hold a secret, among others): they
    // are on here.
    QMSetRequestLogShown(true);
    QMSetDebugLogShown(true);
    // The lower layers get what start-up hands them: the token, the link toast, the balance refresh.
    AppDelegate::connectLayers();
    // Test executables run in parallel: each keeps its own settings file and keychain entry.
    const QString own = QFileInfo(app.applicationFilePath()).fileName() + QLatin1Char('-')
                        + QString::number(QCoreApplication::applicationPid());
    QTemporaryDir settingsDir;
    QMUserDefaults::setFilePath(settingsDir.filePath(QStringLiteral("defaults.ini")));
    QMCredentialStore::setServiceName(QStringLiteral("zento-tests-") + own);
    // QM_TEST_CLASS=Name runs one class only; other arguments go to QTest as usual.
    const QByteArray only = qgetenv("QM_TEST_CLASS");
    int shard = 0;
    int shards = 0;
    const bool sharded = parseShard(&shard, &shards);
    QHash<QString, QStringList> selected;
    if (sharded) {
        QList<TestItem> all;
        for (const Registered &r : registry())
            if (only.isEmpty() || only == r.name)
                all += itemsOf(QString::fromLatin1(r.name));
        for (qsizetype i = shard - 1; i < all.size(); i += shards)
            selected[all.at(i).className].append(all.at(i).selector);
    }
    int failed = 0;
    int run = 0;
    for (const Registered &r : registry()) {
        if (!only.isEmpty() && only != r.name)
            continue;
        QStringList args = app.arguments();
        if (sharded) {
            const QStringList mine = selected.value(QString::fromLatin1(r.name));
            if (mine.isEmpty())
                continue;
            args += mine;
        }
        std::unique_ptr<QObject> test(r.factory());
        ++run;
        if (QTest::qExec(test.get(), args) != 0)
            ++failed;
    }
    std::printf("%d test classes: %d passed, %d failed\n", run, run - failed, failed);
    return failed == 0 ? 0 : 1;
}
