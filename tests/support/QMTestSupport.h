#pragma once

#include "QMSampleServer.h"

#include <QObject>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <functional>
#include <memory>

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
    bool waitFor(const QString &message, int timeoutMs = 5000);

private:
    std::unique_ptr<QSignalSpy> m_spy;
};

// A blank, shown window of the phone's size, hosting the HUD.
QWidget *qmTestWindow();

// What `work` writes to the standard error stream (the debug log).
QString qmCaptureStderr(const std::function<void()> &work);

// The outcome of one request through the request layer.
struct QMRequestOutcome
{
    bool finished = false;
    bool succeeded = false;
    QJsonValue answer;
    int errorCode = 0;
    int httpStatus = 0;
};
// Sends one GET (post = false) or POST through QMHTTPSessionManager and waits for its callback.
QMRequestOutcome qmSend(bool post, QVariantMap &parameters, int timeoutMs = 15000);

// Spins the event loop until `condition` holds or the time is up; returns the condition.
bool qmWaitUntil(const std::function<bool()> &condition, int timeoutMs = 5000);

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

// Stores a login as the account calls would leave it after an accepted login.
void qmStoreCredentials(const QString &name, const QString &password);
