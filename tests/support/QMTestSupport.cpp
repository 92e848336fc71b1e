#include "QMTestSupport.h"

#include "QMConst.h"
#include "QMCredentialStore.h"
#include "QMHTTPSessionManager.h"
#include "QMLoignModel.h"
#include "QMProgressHUD.h"
#include "QMUserDefaults.h"

#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QWidget>

QMTestServer::QMTestServer() : m_server(std::make_unique<QMSampleServer>())
{
    if (!m_server->listen(0))
        qFatal("sample server did not start");
    QMSetDomainName(m_server->endpoint());
}

QMTestServer::~QMTestServer() = default;

void qmSettle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

namespace {
template<typename Start>
void waitForCallback(Start start)
{
    QEventLoop loop;
    bool done = false;
    start([&] {
        done = true;
        loop.quit();
    });
    if (!done) {
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
    }
}
} // namespace

QString qmStoredPassword(bool *found)
{
    QString out;
    bool ok = false;
    waitForCallback([&](auto finished) {
        QMCredentialStore::readPassword([&, finished](bool readOk, const QString &password) {
            ok = readOk;
            out = password;
            finished();
        });
    });
    if (found)
        *found = ok;
    return out;
}

bool qmKeychainAvailable()
{
    static int available = -1;
    if (available < 0) {
        bool ok = false;
        waitForCallback([&](auto finished) {
            QMCredentialStore::writePassword(QStringLiteral("probe"), [&, finished](bool written) {
                ok = written;
                finished();
            });
        });
        waitForCallback([&](auto finished) { QMCredentialStore::removePassword(finished); });
        available = ok ? 1 : 0;
    }
    return available == 1;
}

void qmResetClientState()
{
    QMProgressHUD::hideHUD();
    qmSettle(0);
    QMLoignModel::shareQMLogin()->resetForTesting();
    QMUserDefaults::reset();
    QFile::remove(QMUserDefaults::filePath());
    waitForCallback([&](auto finished) { QMCredentialStore::removePassword(finished); });
    QMHTTPSessionManager::setTimeoutInterval(30000);
}

QMToastRecorder::QMToastRecorder()
    : m_spy(std::make_unique<QSignalSpy>(QMProgressHUD::shareQMProgressHUD(), &QMProgressHUD::messageShown))
{
}

QStringList QMToastRecorder::messages() const
{
    QStringList out;
    for (const auto &args : *m_spy)
        out << args.at(0).toString();
    return out;
}

bool QMToastRecorder::waitFor(const QString &message, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!messages().contains(message) && t.elapsed() < timeoutMs)
        QTest::qWait(10);
    return messages().contains(message);
}

QWidget *qmTestWindow()
{
    static QPointer<QWidget> window;
    if (!window) {
        window = new QWidget;
        window->resize(kQMDefaultWindowWidth, kQMDefaultWindowHeight);
        window->show();
    }
    QMProgressHUD::setHostWindow(window);
    return window;
}

#include "QMHTTPSessionManager.h"

#include <QTemporaryFile>
#include <cstdio>
#include <unistd.h>

QString qmCaptureStderr(const std::function<void()> &work)
{
    QTemporaryFile file;
    if (!file.open())
        return QString();
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(file.handle(), STDERR_FILENO);
    work();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    file.seek(0);
    return QString::fromUtf8(file.readAll());
}

QMRequestOutcome qmSend(bool post, QVariantMap &parameters, int timeoutMs)
{
    auto outcome = std::make_shared<QMRequestOutcome>();
    auto ok = [outcome](const QJsonValue &answer) {
        outcome->finished = true;
        outcome->succeeded = true;
        outcome->answer = answer;
    };
    auto fail = [outcome](const QMError &error) {
        outcome->finished = true;
        outcome->errorCode = error.code;
        outcome->httpStatus = error.httpStatus;
    };
    if (post)
        QMHTTPSessionManager::POSTWithParameters(parameters, ok, fail);
    else
        QMHTTPSessionManager::GETWithParameters(parameters, ok, fail);
    QElapsedTimer t;
    t.start();
    while (!outcome->finished && t.elapsed() < timeoutMs)
        QTest::qWait(5);
    return *outcome;
}

QList<QMRequestOutcome> qmSendAll(bool post, QList<QVariantMap> forms, int timeoutMs)
{
    auto outcomes = std::make_shared<QList<QMRequestOutcome>>(forms.size());
    auto left = std::make_shared<qsizetype>(forms.size());
    for (qsizetype i = 0; i < forms.size(); ++i) {
        auto ok = [outcomes, left, i](const QJsonValue &answer) {
            (*outcomes)[i] = {true, true, answer, 0, 0};
            --*left;
        };
        auto fail = [outcomes, left, i](const QMError &error) {
            (*outcomes)[i] = {true, false, QJsonValue(), error.code, error.httpStatus};
            --*left;
        };
        if (post)
            QMHTTPSessionManager::POSTWithParameters(forms[i], ok, fail);
        else
            QMHTTPSessionManager::GETWithParameters(forms[i], ok, fail);
    }
    qmWaitUntil([left] { return *left == 0; }, timeoutMs);
    return *outcomes;
}

bool qmWaitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!condition() && t.elapsed() < timeoutMs)
        QTest::qWait(5);
    return condition();
}

void qmSaveScreenshot(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (dir.isEmpty() || !widget)
        return;
    widget->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

#include "QMURLOpener.h"

QMURLRecorder::QMURLRecorder(bool canOpenOtherSchemes)
    : m_opened(std::make_shared<QList<QUrl>>()), m_canOpen(std::make_shared<bool>(canOpenOtherSchemes))
{
    auto opened = m_opened;
    auto canOpen = m_canOpen;
    QMURLOpener::setHandler(
        [opened](const QUrl &url) {
            opened->append(url);
            return true;
        },
        [canOpen](const QUrl &url) { return QMURLOpener::isWebURL(url) || *canOpen; });
}

QMURLRecorder::~QMURLRecorder()
{
    QMURLOpener::setHandler(nullptr);
}

void qmStoreCredentials(const QString &name, const QString &password)
{
    QMUserDefaults::standard()->setValue(kUserName, name);
    QMUserDefaults::standard()->setValue(kUserLoginStatus, true);
    QMUserDefaults::standard()->sync();
    waitForCallback([&](auto finished) { QMCredentialStore::writePassword(password, [finished](bool) { finished(); }); });
}
