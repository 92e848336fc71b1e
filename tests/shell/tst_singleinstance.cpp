#include "QMTestSupport.h"
#include "QMScreenTestSupport.h"

#include "Platform/QMPrivateFolder.h"
#include "Platform/QMSingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Another user: the tests run as root, which can hand a folder to "nobody" and start its processes.
constexpr uid_t kOtherUser = 65534;

int modeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Sets an environment variable while it lives (empty bytes: unset).
class EnvironmentValue
{
public:
    EnvironmentValue(const char *name, const QByteArray &value) : m_name(name), m_had(qEnvironmentVariableIsSet(name))
    {
        m_old = qgetenv(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvironmentValue()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

// A lock file's text as QLockFile writes it, naming `pid` run as `app` on this host, or on the
// host, machine and boot given.
QByteArray lockText(qint64 pid, const QString &app, const QByteArray &host = QSysInfo::machineHostName().toUtf8(),
                    const QByteArray &machine = QByteArray(), const QByteArray &boot = QByteArray())
{
    QByteArray text = QByteArray::number(pid) + '\n' + app.toUtf8() + '\n' + host + '\n';
    if (!machine.isEmpty() || !boot.isEmpty())
        text += machine + '\n' + boot + '\n';
    return text;
}

// The number of a process that has ended: free here, for now.
qint64 freeProcessNumber()
{
    QProcess done;
    done.start("sleep", {"600"});
    if (!done.waitForStarted(kQMTestWaitMs))
        return 0;
    const qint64 pid = done.processId();
    done.kill();
    return done.waitForFinished(kQMTestWaitMs) ? pid : 0;
}

// A home whose cache folder's path is too long for a socket (over 108 bytes).
QString longHome(const QTemporaryDir &scratch, char letter)
{
    const QString home = scratch.filePath(QString(60, QLatin1Char(letter)) + "/" + QString(60, QLatin1Char(letter)));
    return QDir().mkpath(home) ? home : QString();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

// Where the lock and the socket of the one running client live, and when a lock is stale.
class SingleInstanceTest : public QObject
{
    Q_OBJECT

private slots:
    // The runtime folder only when it is the user's and no one else writes into it; else a
    // folder of the user's own in the cache folder; never a shared one.
    void folder_data()
    {
        QTest::addColumn<QString>("runtime"); // what XDG_RUNTIME_DIR names
        QTest::addColumn<bool>("usesRuntime");
        QTest::addColumn<bool>("cacheTaken"); // another user made the cache folder's one first
        QTest::newRow("own runtime folder") << "0700" << true << false;
        QTest::newRow("world-writable runtime folder") << "0777" << false << false;
        QTest::newRow("group-writable runtime folder") << "0770" << false << false;
        QTest::newRow("another user's runtime folder") << "other" << false << false;
        QTest::newRow("no runtime folder set") << "unset" << false << false;
        QTest::newRow("runtime folder missing") << "missing" << false << false;
        QTest::newRow("nothing of the user's own") << "other" << false << true;
    }
    void folder()
    {
        QFETCH(QString, runtime);
        QFETCH(bool, usesRuntime);
        QFETCH(bool, cacheTaken);
        QTemporaryDir scratch;
        const QString runtimeDir = scratch.filePath("run");
        QVERIFY(QDir().mkpath(runtimeDir));
        const QByteArray native = QFile::encodeName(runtimeDir);
        if (runtime == "0700" || runtime == "0777" || runtime == "0770")
            QVERIFY(::chmod(native.constData(), mode_t(runtime.toInt(nullptr, 8))) == 0);
        if (runtime == "other") {
            QVERIFY(::chmod(native.constData(), 0700) == 0);
            QVERIFY(::chown(native.constData(), kOtherUser, kOtherUser) == 0);
        }
        if (runtime == "missing")
            QVERIFY(QDir(runtimeDir).removeRecursively());
        EnvironmentValue runtimeValue("XDG_RUNTIME_DIR", runtime == "unset" ? QByteArray() : native);
        // A home of its own: the cache folder (test mode's, under it) starts empty.
        EnvironmentValue home("HOME", QFile::encodeName(scratch.filePath("home")));
        const QString own = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/zento";
        QVERIFY(own.startsWith(scratch.path()));
        if (cacheTaken) {
            QVERIFY(QDir().mkpath(own));
            QVERIFY(::chown(QFile::encodeName(own).constData(), kOtherUser, kOtherUser) == 0);
        }

        QMSingleInstance instance;
        const QString folder = QFileInfo(instance.socketPath()).path();
        if (usesRuntime) {
            QCOMPARE(folder, runtimeDir);
        } else if (cacheTaken) {
            QVERIFY(instance.socketPath().isEmpty());
        } else {
            QCOMPARE(folder, own);
            QCOMPARE(modeOf(own), 0700);
        }
        // The launch runs, as owner or alone, and leaves nothing in a folder it does not trust.
        QVERIFY(instance.start({}, 0));
        if (!usesRuntime && QFileInfo::exists(runtimeDir))
            QCOMPARE(QDir(runtimeDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                     QStringList());
        if (!cacheTaken)
            QVERIFY(QFileInfo::exists(instance.lockPath()));
    }

    // A lock is stale, and the launch takes its place at once, unless it names a living process of
    // this user; what stands at the lock's path is replaced, never written through.
    void staleLocks_data()
    {
        QTest::addColumn<QString>("standing");
        QTest::addColumn<bool>("owner");
        QTest::newRow("empty, left long ago") << "empty" << true;
        QTest::newRow("no number, left long ago") << "garbage" << true;
        QTest::newRow("link to another file") << "link" << true;
        QTest::newRow("dangling link") << "dangling" << true;
        QTest::newRow("a folder") << "folder" << true;
        QTest::newRow("a process that is gone") << "gone" << true;
        QTest::newRow("another user's living process") << "other" << true;
        QTest::newRow("this user's living process") << "mine" << false;
    }
    void staleLocks()
    {
        QFETCH(QString, standing);
        QFETCH(bool, owner);
        QTemporaryDir runtime;
        EnvironmentValue runtimeValue("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        QMSingleInstance instance;
        const QString lock = instance.lockPath();
        QCOMPARE(QFileInfo(lock).path(), runtime.path());
        const QString victim = runtime.filePath("victim");
        QProcess sleeper;
        if (standing == "empty" || standing == "garbage") {
            writeFile(lock, standing == "empty" ? QByteArray() : QByteArray("not a number\n"));
            QFile f(lock);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        } else if (standing == "link" || standing == "dangling") {
            if (standing == "link")
                writeFile(victim, "keep me\n");
            QVERIFY(QFile::link(victim, lock));
        } else if (standing == "folder") {
            QVERIFY(QDir().mkpath(lock));
        } else if (standing == "gone") {
            const qint64 pid = freeProcessNumber();
            QVERIFY(pid > 0);
            writeFile(lock, lockText(pid, "sleep"));
        } else {
            // A living process, named in the lock as it runs, so that only its owner tells.
            if (standing == "other")
                sleeper.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "sleep", "600"});
            else
                sleeper.start("sleep", {"600"});
            QVERIFY(sleeper.waitForStarted(kQMTestWaitMs));
            QTRY_VERIFY(QFileInfo(QStringLiteral("/proc/%1/exe").arg(sleeper.processId())).symLinkTarget().endsWith("/sleep"));
            writeFile(lock, lockText(sleeper.processId(), "sleep"));
        }

        // No patience: a stale lock is taken at the first try, a living owner's is not.
        const bool started = instance.start({}, 0);
        if (sleeper.state() != QProcess::NotRunning) {
            sleeper.kill();
            sleeper.waitForFinished(kQMTestWaitMs);
        }
        QCOMPARE(started, owner);
        QVERIFY(!instance.handedOver());
        if (owner) {
            qint64 pid = 0;
            QString host, app;
            QVERIFY(QLockFile(lock).getLockInfo(&pid, &host, &app));
            QCOMPARE(pid, QCoreApplication::applicationPid());
            QVERIFY(!QFileInfo(lock).isSymLink());
        }
        if (standing == "link") {
            QFile f(victim);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("keep me\n"));
        }
    }

    // A lock written before this machine last started names a process number that is someone
    // else's now (here the test's own): it is stale.
    void lockFromBeforeTheMachineStarted()
    {
        if (QSysInfo::bootUniqueId().isEmpty())
            QSKIP("no boot id on this machine");
        QTemporaryDir runtime;
        EnvironmentValue runtimeValue("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        QMSingleInstance instance;
        writeFile(instance.lockPath(),
                  lockText(QCoreApplication::applicationPid(), QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
                           QSysInfo::machineHostName().toUtf8(), QSysInfo::machineUniqueId(), "another-boot"));
        QVERIFY(instance.start({}, 0));
        QVERIFY(!qmFileContents(instance.lockPath()).contains("another-boot"));
    }

    // A home shared between machines: a lock written on another one names a process there, which
    // no process number here tells anything about. It is left as it is, with the socket beside
    // it, and the launch runs alone at once.
    void lockFromAnotherMachine_data()
    {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<QByteArray>("machine");
        QTest::newRow("another host name") << QByteArray("elsewhere.example") << QByteArray();
        QTest::newRow("another machine id") << QSysInfo::machineHostName().toUtf8()
                                            << QByteArray("0123456789abcdef0123456789abcdef");
    }
    void lockFromAnotherMachine()
    {
        QFETCH(QByteArray, host);
        QFETCH(QByteArray, machine);
        if (!machine.isEmpty() && QSysInfo::machineUniqueId().isEmpty())
            QSKIP("no machine id on this machine");
        QTemporaryDir runtime;
        EnvironmentValue runtimeValue("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        QMSingleInstance instance;
        const qint64 pid = freeProcessNumber();
        QVERIFY(pid > 0);
        const QByteArray text = lockText(pid, "zento", host, machine, machine.isEmpty() ? QByteArray() : "boot");
        writeFile(instance.lockPath(), text);
        writeFile(instance.socketPath(), "its socket");
        QVERIFY(instance.start({}, kQMTestWaitMs));
        QVERIFY(!instance.handedOver());
        QCOMPARE(qmFileContents(instance.lockPath()), text);
        QCOMPARE(qmFileContents(instance.socketPath()), QByteArray("its socket"));
    }

    // Stale locks are judged and removed under QLockFile's own guard: while another launch holds
    // it, a stale lock is left to that launch, and this one waits.
    void staleLockRemovedUnderTheGuard()
    {
        QTemporaryDir runtime;
        EnvironmentValue runtimeValue("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        QMSingleInstance instance;
        writeFile(instance.lockPath(), QByteArray());
        {
            QFile f(instance.lockPath());
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        }
        {
            QLockFile guard(instance.lockPath() + ".rmlock");
            QVERIFY(guard.tryLock(0));
            QVERIFY(!instance.start({}, 0));
            QVERIFY(!instance.handedOver());
            QVERIFY(QFileInfo::exists(instance.lockPath()));
            QCOMPARE(qmFileContents(instance.lockPath()), QByteArray());
        }
        QMSingleInstance later;
        QVERIFY(later.start({}, 0));
        qint64 pid = 0;
        QString host, app;
        QVERIFY(QLockFile(later.lockPath()).getLockInfo(&pid, &host, &app));
        QCOMPARE(pid, QCoreApplication::applicationPid());
    }

    // Without a runtime folder and with a deep home, the cache folder's socket path would be over
    // the 108 bytes a socket's path may have: the owner would never listen, and every later launch
    // would wait two minutes and lose its URL. The owner listens in a fresh folder of its own in
    // the temporary folder, of a name no one can guess, so one that another user made first at the
    // name a launch could be expected to take holds nothing up; a later launch (the real client)
    // finds it beside the lock and hands its URL over at once. The folder goes with its owner, and
    // one a dead owner left goes when the next owner starts.
    void deepHome_data()
    {
        QTest::addColumn<bool>("planted"); // another user's folder at /tmp/zento-<uid>
        QTest::addColumn<bool>("killed");  // the owner dies rather than ends
        QTest::newRow("owner ends") << false << false;
        QTest::newRow("owner dies") << false << true;
        QTest::newRow("another user's folder at the expected name") << true << false;
    }
    void deepHome()
    {
        QFETCH(bool, planted);
        QFETCH(bool, killed);
        QTemporaryDir scratch;
        const QString home = longHome(scratch, 'h');
        QVERIFY(!home.isEmpty());
        // A temporary folder of the test's own stands for the shared one.
        QTemporaryDir temporary;
        const QString expected = temporary.filePath("zento-" + QString::number(::geteuid()));
        if (planted) {
            QVERIFY(QDir().mkpath(expected));
            QVERIFY(::chown(QFile::encodeName(expected).constData(), kOtherUser, kOtherUser) == 0);
        }

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("XDG_RUNTIME_DIR");
        env.remove("XDG_CACHE_HOME");
        env.insert("HOME", home);
        env.insert("TMPDIR", temporary.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        auto startOwner = [&](QProcess &owner) {
            owner.setProcessEnvironment(env);
            owner.start(QStringLiteral(QM_INSTANCE_OWNER_BINARY));
            return owner.waitForReadyRead(kQMTestWaitMs) && owner.readLine().trimmed() == "owner";
        };
        QProcess owner;
        QVERIFY(startOwner(owner));
        const QString record = home + "/.cache/zento/zento.sock.where";
        const QString socket = QFile::decodeName(qmFileContents(record));
        const QString folder = QFileInfo(socket).path();
        QVERIFY2(QFile::encodeName(socket).size() < 108, qPrintable(socket));
        QCOMPARE(QFileInfo(folder).path(), temporary.path());
        QVERIFY(QFileInfo(folder).fileName().startsWith("zento-"));
        QVERIFY(folder != expected);
        QVERIFY(QMIsOwnUnsharedFolder(folder));
        QCOMPARE(modeOf(folder), 0700);

        const QString url = "com.qm.fendix.alipay://safepay/?resultStatus=9000&out_trade_no=W7";
        QProcess later;
        later.setProcessEnvironment(env);
        later.start(QStringLiteral(QM_CLIENT_BINARY), {url});
        const bool finished = later.waitForFinished(kQMTestWaitMs);
        const QByteArray said = later.readAllStandardError();
        QTRY_VERIFY(owner.canReadLine());
        QCOMPARE(owner.readLine().trimmed(), url.toUtf8());
        QVERIFY2(finished, said.constData());
        QCOMPARE(later.exitCode(), 0);
        QVERIFY2(said.contains("this launch was handed over to it"), said.constData());

        if (killed) {
            owner.kill();
            QVERIFY(owner.waitForFinished(kQMTestWaitMs));
            QVERIFY(QFileInfo::exists(folder));
            QProcess next;
            QVERIFY(startOwner(next));
            QVERIFY(!QFileInfo::exists(folder));
            QVERIFY(QFile::decodeName(qmFileContents(record)) != socket);
            next.closeWriteChannel();
            QVERIFY(next.waitForFinished(kQMTestWaitMs));
        } else {
            owner.closeWriteChannel();
            QVERIFY(owner.waitForFinished(kQMTestWaitMs));
            QCOMPARE(owner.exitCode(), 0);
        }
        QVERIFY(!QFileInfo::exists(record));
        QVERIFY(!QFileInfo::exists(folder));
    }

    // Another user made the runtime folder first (or left it open to all), with a lock naming a
    // living process and a socket that takes anything: the client never hands a payment return to
    // it, and runs as the owner in a folder of its own, where a later launch finds it.
    void plantedRuntimeFolder_data()
    {
        QTest::addColumn<bool>("otherUser"); // else open to all, 0777
        QTest::newRow("open to all") << false;
        QTest::newRow("another user's") << true;
    }
    void plantedRuntimeFolder()
    {
        QFETCH(bool, otherUser);
        QTemporaryDir home;
        const QString planted = home.filePath("runtime-victim");
        QVERIFY(QDir().mkpath(planted));
        QVERIFY(::chmod(QFile::encodeName(planted).constData(), 0777) == 0);
        QLocalServer attacker;
        attacker.setSocketOptions(QLocalServer::WorldAccessOption);
        QVERIFY(attacker.listen(planted + "/zento.sock"));
        // It names this test, alive and under the name it runs as.
        writeFile(planted + "/zento.sock.lock", lockText(QCoreApplication::applicationPid(),
                                                         QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
        if (otherUser) {
            QVERIFY(::chmod(QFile::encodeName(planted).constData(), 0755) == 0);
            QVERIFY(::chown(QFile::encodeName(planted).constData(), kOtherUser, kOtherUser) == 0);
        }

        QProcessEnvironment env = qmClientEnvironment(home.path());
        env.insert("XDG_RUNTIME_DIR", planted);
        const QString ret = "com.qm.fendix.alipay://safepay/?resultStatus=9000&out_trade_no=W1";
        QProcess client;
        client.setProcessEnvironment(env);
        client.start(QStringLiteral(QM_CLIENT_BINARY), {"--endpoint", "http://127.0.0.1:1/api.php", ret});
        QVERIFY(client.waitForStarted(kQMTestWaitMs));
        const QString ownLock = home.filePath(".cache/zento/zento.sock.lock");
        qint64 pid = 0;
        QString host, app;
        QVERIFY2(qmWaitUntil([&] {
                     return client.state() != QProcess::Running
                            || (QLockFile(ownLock).getLockInfo(&pid, &host, &app) && pid == client.processId());
                 }),
                 qPrintable(client.readAllStandardError()));
        QCOMPARE(client.state(), QProcess::Running);
        QCOMPARE(modeOf(home.filePath(".cache/zento")), 0700);

        // A later launch hands its return to the running client: it ends at once, content.
        QProcess later;
        later.setProcessEnvironment(env);
        later.start(QStringLiteral(QM_CLIENT_BINARY), {ret});
        QVERIFY(later.waitForFinished(kQMTestWaitMs));
        QCOMPARE(later.exitCode(), 0);
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(!attacker.hasPendingConnections());
        QCOMPARE(client.state(), QProcess::Running);
        client.kill();
        client.waitForFinished(kQMTestWaitMs);
    }
};

QM_TEST(SingleInstanceTest)
#include "tst_singleinstance.moc"
