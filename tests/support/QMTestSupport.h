#pragma once

#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "QMSampleServer.h"

#include <QColor>
#include <QObject>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

// The one limit of every wait for something that should happen (a request, an answer, a toast, a
// slide). Waits end as soon as their condition holds, so the limit only matters on a failure or a
// loaded machine: a minute. Waits that expect nothing to happen pass their own short time.
inline constexpr int kQMTestWaitMs = 60000;

// QtTest's own waits take the same limit, and look as often as qmWaitUntil does (QtTest looks
// every 50 ms, which every wait of every row paid).
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) \
    do { \
        qmWaitUntil([&] { return bool(expr); }); \
        QVERIFY(expr); \
    } while (false)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression) \
    do { \
        qmWaitUntil([&] { return bool(expr); }); \
        QVERIFY2(expr, messageExpression); \
    } while (false)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) \
    do { \
        qmWaitUntil([&] { return bool((expr) == (expected)); }); \
        QCOMPARE(expr, expected); \
    } while (false)

// Test classes register themselves; the shared main runs every registered class in turn.
int qmRegisterTest(const char *name, std::function<QObject *()> factory);
#define QM_TEST(Class) \
    static const int qm_registered_##Class = qmRegisterTest(#Class, [] { return new Class; });

// The sample server on a free loopback port, with the client pointed at it.
class QMTestServer
{
public:
    QMTestServer();
    ~QMTestServer();
    QMSampleServer &operator*() { return *m_server; }
    QMSampleServer *operator->() { return m_server.get(); }
    QMSampleServer *get() { return m_server.get(); }

private:
    std::unique_ptr<QMSampleServer> m_server;
};

// Back to a freshly installed client: empty session, no stored settings or password, no HUD,
// default time-out.
void qmResetClientState();

// The environment of the real client binary started as a user would, offscreen, with `home` as
// its home and its settings, cache, data and runtime folders there: no running client (or test)
// takes its launch over.
QProcessEnvironment qmClientEnvironment(const QString &home);

// A file's bytes; empty when it cannot be read.
QByteArray qmFileContents(const QString &path);

// A test class against the sample server, with the steps every such class repeats written once:
// the server starts once for the class; each case begins on a freshly installed client, with no
// canned answer and, once the class's own set-up for the case has run, no request recorded; after
// each case the class's own tidying runs, then no canned answer is left. A class adds its own
// steps by overriding the hooks (never in slots: a private slot would run as a test).
class QMServerTest : public QObject
{
    Q_OBJECT
protected:
    std::unique_ptr<QMTestServer> server;

    // Once the server has started.
    virtual void setUpClass() {}
    // Before each case, on the fresh client (a login, a screen host, the server's records).
    virtual void setUpCase() {}
    // After each case (the screens gone).
    virtual void tearDownCase() {}

private slots:
    void initTestCase();
    void init();
    void cleanup();
};

// The stored password as the keychain holds it; `found` tells whether there is one.
QString qmStoredPassword(bool *found = nullptr);
// Whether a keychain service answers on this machine.
bool qmKeychainAvailable();
// Runs the event loop until queued work and pending keychain jobs have run.
void qmSettle(int ms = 50);

// Records every toast the HUD shows from now on.
class QMToastRecorder
{
public:
    QMToastRecorder();
    QStringList messages() const;
    bool waitFor(const QString &message, int timeoutMs = kQMTestWaitMs);

private:
    std::unique_ptr<QSignalSpy> m_spy;
};

// A blank, shown window of the phone's size, hosting the HUD.
QWidget *qmTestWindow();

// What `work` writes to the standard error stream (the debug log).
QString qmCaptureStderr(const std::function<void()> &work);

// While it lives, files of this process may grow to `bytes` only, as on a disk that is full; a
// write past it fails instead of killing the process.
class QMFileSizeLimit
{
public:
    explicit QMFileSizeLimit(long long bytes);
    ~QMFileSizeLimit();
    QMFileSizeLimit(const QMFileSizeLimit &) = delete;
    QMFileSizeLimit &operator=(const QMFileSizeLimit &) = delete;

private:
    unsigned long long m_oldSoft = 0;
    unsigned long long m_oldHard = 0;
    void (*m_oldHandler)(int) = nullptr;
};

// A PNG of side × side pixels of one colour (side from 4096 to 6143): a small file that takes
// side² × 4 bytes once decoded in full.
QByteArray qmHugePNG(int side, const QColor &color);

// The outcome of one request through the request layer.
struct QMRequestOutcome
{
    bool finished = false;
    bool succeeded = false;
    QJsonValue answer;
    int errorCode = 0;
    int httpStatus = 0;
};
// Sends one GET or POST through QMHTTPSessionManager and waits for its callback.
QMRequestOutcome qmSend(QMHTTPMethod method, QVariantMap &parameters, int timeoutMs = kQMTestWaitMs);

// Sends every form at once (the request layer runs a few at a time) and waits for all of them;
// the outcomes in the order of the forms.
QList<QMRequestOutcome> qmSendAll(QMHTTPMethod method, QList<QVariantMap> forms, int timeoutMs = kQMTestWaitMs);

// Spins the event loop until `condition` holds or the time is up; returns the condition.
bool qmWaitUntil(const std::function<bool()> &condition, int timeoutMs = kQMTestWaitMs);
// Waits, within the same limit, until `condition` holds while this thread takes no event: it
// sleeps and runs only `between` (which may deliver a chosen object's events) between looks;
// returns the condition. For what must happen on other threads alone.
bool qmWaitUntilWithoutEvents(const std::function<bool()> &condition, const std::function<void()> &between = {},
                              int timeoutMs = kQMTestWaitMs);

// Lets the server's held answers go once `count` of them wait (their requests have reached it);
// whether they did.
bool qmReleaseHeld(QMSampleServer &server, qsizetype count = 1);
// Once `count` of the server's answers are held (their requests have reached it), runs out the
// time of the requests on their way, as their time-out would: a time-out shortened beforehand may
// fire on a loaded machine before the request reached the server. Whether any was on its way.
bool qmTimeOutOnceHeld(QMSampleServer &server, qsizetype count = 1);

// The processor time this thread spends on `work`, the least of `runs` runs, in nanoseconds:
// what the work costs, however busy the machine is. A growth in cost is asserted as the ratio
// of two inputs' costs, never as a time.
qint64 qmThreadCpuNs(const std::function<void()> &work, int runs = 3);

// Saves a picture of `widget` as NAME.png in $QM_SCREENSHOT_DIR, when that is set (for a look by
// eye; nothing is compared).
void qmSaveScreenshot(QWidget *widget, const QString &name);

// Takes the place of the system's URL opening while it lives and records what was opened.
class QMURLRecorder
{
public:
    explicit QMURLRecorder(bool canOpenOtherSchemes = true);
    ~QMURLRecorder();
    QList<QUrl> opened() const { return *m_opened; }
    void setCanOpen(bool canOpen) { *m_canOpen = canOpen; }

private:
    std::shared_ptr<QList<QUrl>> m_opened;
    std::shared_ptr<bool> m_canOpen;
};

// The desktop's opener (xdg-open) of the test's own, first on PATH while it lives, with no
// recorder in place: it notes each link it is given and ends with `exitCode`, at once or, when it
// `waits`, once the test lets it go (a browser slow to come up). Gone, it lets go what still runs
// and waits until it has ended.
class QMFakeOpener
{
public:
    explicit QMFakeOpener(int exitCode, bool waits = false);
    ~QMFakeOpener();
    QMFakeOpener(const QMFakeOpener &) = delete;
    QMFakeOpener &operator=(const QMFakeOpener &) = delete;
    QStringList links() const;
    void letGo();
    // Whether an opener the client started has not ended yet.
    static bool running();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_path;
};

// Stores a login as the account calls would leave it after an accepted login.
void qmStoreCredentials(const QString &name, const QString &password);
