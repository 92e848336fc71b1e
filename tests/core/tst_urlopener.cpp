#include "QMTestSupport.h"
#include "QMScreenTestSupport.h"

#include "Platform/QMURLOpener.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
void writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}
} // namespace

class URLOpenerTest : public QObject
{
    Q_OBJECT
    int m_verdictMs = 0;
    int m_endMs = 0;

private slots:
    void init()
    {
        qmResetClientState();
        qmTestWindow();
        m_verdictMs = QMURLOpener::openerVerdictMs();
        m_endMs = QMURLOpener::openerEndMs();
    }
    void cleanup()
    {
        QMURLOpener::setHandler(nullptr);
        QMURLOpener::setHandlerListDirectories({});
        QMURLOpener::setOpenerTimes(m_verdictMs, m_endMs);
    }

    // A link that is not opened says why, unless its caller reports it itself.
    void failuresAreTold_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("systemOpens");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("toast");
        QTest::newRow("web link") << QUrl("http://127.0.0.1/game.apk") << true << true << QString();
        QTest::newRow("no link") << QUrl() << true << false << QMURLOpener::noLinkMessage();
        QTest::newRow("no host") << QUrl("http://") << true << false << QMURLOpener::refusedLinkMessage();
        QTest::newRow("other scheme") << QUrl("itms-services://?action=download") << true << false
                                      << QMURLOpener::refusedLinkMessage();
        QTest::newRow("nothing opens it") << QUrl("https://example.com/a") << false << false
                                          << QMURLOpener::noApplicationMessage();
    }
    void failuresAreTold()
    {
        QFETCH(QUrl, url);
        QFETCH(bool, systemOpens);
        QFETCH(bool, opened);
        QFETCH(QString, toast);
        QList<QUrl> handed;
        QMURLOpener::setHandler([&](const QUrl &u) {
            handed << u;
            return systemOpens;
        });
        QMToastRecorder toasts;
        QCOMPARE(QMURLOpener::openURL(url), opened);
        if (!toast.isEmpty())
            QVERIFY(toasts.waitFor(toast));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(toasts.messages(), toast.isEmpty() ? QStringList() : QStringList{toast});
        QMToastRecorder quiet;
        QMURLOpener::openURL(url, {}, QMURLOpener::Failure::Quiet);
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(quiet.messages().isEmpty());
        // A refused link never reaches the system.
        const bool refused = toast == QMURLOpener::noLinkMessage() || toast == QMURLOpener::refusedLinkMessage();
        QCOMPARE(handed.size(), refused ? 0 : 2);
    }

    // Where the desktop's opener is a program, its exit tells whether the link opened: a failure
    // within the time it tells in is told, with the message for a link nothing opens, and the
    // caller hears of it; while it runs, nothing is said. A later exit tells nothing, a failure
    // included (the opener may live as long as the browser it started, which may have shown the
    // page long since; it said that no application opens the link), on every link. An opener that
    // never ends is ended, so none is left behind (one stayed per link until the client quit).
    void openerExitTells_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("exits"); // at once, within the time it tells in, after it, never
        QTest::addColumn<bool>("told");
        const QUrl cashier("https://example.com/cashier?order=a%20b&x=1");
        const QUrl download("http://127.0.0.1/game.apk");
        QTest::newRow("opened") << cashier << 0 << "at once" << false;
        QTest::newRow("nothing opens it") << cashier << 3 << "at once" << true;
        QTest::newRow("a download nothing opens") << download << 3 << "at once" << true;
        QTest::newRow("opened after a while") << cashier << 0 << "within" << false;
        QTest::newRow("nothing opens it, after a while") << cashier << 4 << "within" << true;
        QTest::newRow("fails once a browser could have shown") << cashier << 4 << "after" << false;
        QTest::newRow("a download fails once a browser could have shown") << download << 4 << "after" << false;
        QTest::newRow("never ends") << cashier << 0 << "never" << false;
    }
    void openerExitTells()
    {
        QFETCH(QUrl, url);
        QFETCH(int, exitCode);
        QFETCH(QString, exits);
        QFETCH(bool, told);
        // The exit tells for as long as the test takes, or from the start not at all; an opener
        // that never ends is ended soon.
        const int verdictMs = exits == "after" || exits == "never" ? 0 : 10 * kQMTestWaitMs;
        QMURLOpener::setOpenerTimes(verdictMs, exits == "never" ? 500 : 10 * kQMTestWaitMs);
        QMFakeOpener opener(exitCode, exits != "at once");
        QMToastRecorder toasts;
        int notOpened = 0;
        QVERIFY(QMURLOpener::openURL(url, {}, QMURLOpener::Failure::Tell, [&] { ++notOpened; }));
        if (exits != "never") {
            QVERIFY(qmWaitUntil([&] { return !opener.links().isEmpty(); }));
            QCOMPARE(QUrl(opener.links().first()), url);
        }
        if (exits == "within" || exits == "after") {
            QVERIFY(qmWaitUntilQuiet());
            QVERIFY(QMFakeOpener::running());
            QVERIFY(toasts.messages().isEmpty());
            QCOMPARE(notOpened, 0);
            opener.letGo();
        }
        // Ended by itself, or by the client where it never would.
        QVERIFY(qmWaitUntil([] { return !QMFakeOpener::running(); }));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(toasts.messages(), told ? QStringList{QMURLOpener::noApplicationMessage()} : QStringList());
        QCOMPARE(notOpened, told ? 1 : 0);
    }

    // The can-open test reads the desktop's handler lists itself and starts no other program
    // (which once held the window for seconds).
    void canOpenReadsTheHandlerLists()
    {
        QTemporaryDir config, apps, bin;
        writeFile(QDir(config.path()).filePath("mimeapps.list"),
                  "[Default Applications]\nx-scheme-handler/mqq=qq.desktop;\n"
                  "[Removed Associations]\nx-scheme-handler/gone=old.desktop;\n");
        writeFile(QDir(apps.path()).filePath("mimeinfo.cache"),
                  "[MIME Cache]\nx-scheme-handler/weixin=wechat.desktop;\nx-scheme-handler/empty=\n");
        // A program in the way of anyone who asks another program.
        const QString marker = QDir(bin.path()).filePath("ran");
        const QString probe = QDir(bin.path()).filePath("xdg-mime");
        writeFile(probe, QStringLiteral("#!/bin/sh\ntouch '%1'\nsleep 5\necho qq.desktop\n").arg(marker).toUtf8());
        QFile::setPermissions(probe, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.path().toUtf8() + ':' + path);
        QMURLOpener::setHandlerListDirectories({config.path(), apps.path()});

        QVERIFY(QMURLOpener::canOpenURL(QUrl("mqq://im/chat?uin=1")));
        QVERIFY(QMURLOpener::canOpenURL(QUrl("weixin://pay")));
        QVERIFY(QMURLOpener::canOpenURL(QUrl("https://example.com")));
        QVERIFY(!QMURLOpener::canOpenURL(QUrl("gone://x")));
        QVERIFY(!QMURLOpener::canOpenURL(QUrl("empty://x")));
        QVERIFY(!QMURLOpener::canOpenURL(QUrl("nobody://x")));
        QVERIFY(!QMURLOpener::canOpenURL(QUrl()));
        qputenv("PATH", path);
        QVERIFY2(!QFile::exists(marker), "another program was started and waited for");
    }
};

QM_TEST(URLOpenerTest)
#include "tst_urlopener.moc"
