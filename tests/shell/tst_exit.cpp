#include "QMTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}
} // namespace

// A client ended by exit() from inside its event loop (Qt does so when the display's connection
// breaks, and the web engine when it cannot start) ends cleanly, with its exit code, and leaves
// its settings whole with nothing beside them.
class ExitTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<QMTestServer> server;

private slots:
    void initTestCase() { server = std::make_unique<QMTestServer>(); }

    // A change not yet written when the exit comes is lost; what was written stays as it was.
    void exitFromTheEventLoop_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("everything written") << "written";
        QTest::newRow("a change not yet written") << "pending";
    }
    void exitFromTheEventLoop()
    {
        QFETCH(QString, when);
        QTemporaryDir dir;
        const QString settings = dir.filePath("zento/defaults.ini");
        QProcess client;
        client.setProcessEnvironment(qmClientEnvironment(dir.path()));
        client.start(QStringLiteral(QM_EXIT_IN_LOOP_BINARY), {settings, when});
        QVERIFY(client.waitForFinished(kQMTestWaitMs));
        const QByteArray said = client.readAllStandardError();
        QVERIFY2(client.exitStatus() == QProcess::NormalExit, said.constData());
        QCOMPARE(client.exitCode(), 1);
        QVERIFY(qmFileContents(settings).contains("userName=player1"));
        QCOMPARE(entries(dir.filePath("zento")), QStringList{"defaults.ini"});
    }

    // Statics and exit handlers made while the client runs (a set made at the first money tap,
    // Qt's statics made on first use) are skipped by an exit() however late they came; the
    // sanitizers' leak check too. Unarmed, or after a return from main, they run as usual.
    void lateStaticsAndHandlers_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("ran");
        QTest::newRow("exit() when armed") << "late" << 3 << false;
        QTest::newRow("exit() unarmed") << "late-unarmed" << 3 << true;
        QTest::newRow("a return from main") << "late-return" << 0 << true;
    }
    void lateStaticsAndHandlers()
    {
        QFETCH(QString, mode);
        QFETCH(int, code);
        QFETCH(bool, ran);
        QTemporaryDir dir;
        QProcess client;
        client.setProcessEnvironment(qmClientEnvironment(dir.path()));
        client.start(QStringLiteral(QM_EXIT_IN_LOOP_BINARY), {dir.filePath("defaults.ini"), mode});
        QVERIFY(client.waitForFinished(kQMTestWaitMs));
        const QByteArray said = client.readAllStandardError();
        QVERIFY2(client.exitStatus() == QProcess::NormalExit, said.constData());
        QVERIFY2(client.exitCode() == code, said.constData());
        QVERIFY2(said.contains("late exit handler ran") == ran, said.constData());
        QVERIFY2(said.contains("late static destroyed") == ran, said.constData());
    }

    // Quitting waits for the picture loader's thread a bounded time: one held for good (a disk
    // that hangs) is left to the exit, and the client still ends as usual.
    void picturesThreadHeldAtQuit_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("left");
        QTest::newRow("held for good") << "pictures-held" << true;
        QTest::newRow("free") << "pictures-free" << false;
    }
    void picturesThreadHeldAtQuit()
    {
        QFETCH(QString, mode);
        QFETCH(bool, left);
        QTemporaryDir dir;
        QProcess client;
        client.setProcessEnvironment(qmClientEnvironment(dir.path()));
        client.start(QStringLiteral(QM_EXIT_IN_LOOP_BINARY), {dir.filePath("defaults.ini"), mode});
        const bool ended = client.waitForFinished(kQMTestWaitMs);
        if (!ended)
            client.kill();
        const QByteArray said = client.readAllStandardError();
        QVERIFY2(ended, said.constData());
        QVERIFY2(client.exitStatus() == QProcess::NormalExit, said.constData());
        QVERIFY2(client.exitCode() == 0, said.constData());
        QVERIFY2(said.contains("the pictures thread did not stop; it is left to the exit") == left, said.constData());
    }

    // The display goes while the client runs (a desktop session ends): Qt says so and calls
    // exit(1) from inside the event loop, with the window's requests and pictures under way.
    void displayGoes()
    {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        if (xvfb.isEmpty())
            QSKIP("no Xvfb here");
        QProcess display;
        // It writes the display's number on its standard output once it takes clients.
        display.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x800x24"});
        QVERIFY(display.waitForStarted(kQMTestWaitMs));
        QVERIFY(qmWaitUntil([&] { return display.canReadLine() || display.state() != QProcess::Running; }));
        const QByteArray number = display.readLine().trimmed();
        QVERIFY2(!number.isEmpty(), display.readAllStandardError().constData());

        QTemporaryDir home;
        QProcessEnvironment env = qmClientEnvironment(home.path());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", ":" + QString::fromLatin1(number));
        QProcess client;
        client.setProcessEnvironment(env);
        client.start(QStringLiteral(QM_CLIENT_BINARY), {"--endpoint", (*server)->endpoint()});
        QVERIFY(client.waitForStarted(kQMTestWaitMs));
        const QString settings = home.filePath(".config/zento/defaults.ini");
        // Up: its home feed asked, and the start-up's settings written.
        const bool up = qmWaitUntil([&] {
            return client.state() != QProcess::Running
                   || (!(*server)->requestsFor("index").isEmpty() && qmFileContents(settings).contains("userLoginStatus"));
        });
        const bool running = client.state() == QProcess::Running;

        display.kill();
        display.waitForFinished(kQMTestWaitMs);
        const bool ended = client.waitForFinished(kQMTestWaitMs);
        const QByteArray said = client.readAllStandardError();
        if (!ended) {
            client.kill();
            client.waitForFinished(kQMTestWaitMs);
        }
        QVERIFY2(up && running, said.constData());
        QVERIFY2(ended, said.constData());
        QVERIFY2(client.exitStatus() == QProcess::NormalExit, said.constData());
        QCOMPARE(client.exitCode(), 1);
        QVERIFY(qmFileContents(settings).contains("userLoginStatus=false"));
        QCOMPARE(entries(home.filePath(".config/zento")), QStringList{"defaults.ini"});
    }
};

QM_TEST(ExitTest)
#include "tst_exit.moc"
