#include "QMTestSupport.h"

#include "QMSingleInstance.h"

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

// A lock file's text as QLockFile writes it, naming `pid` run as `app`.
QByteArray lockText(qint64 pid, const QString &app)
{
    return QByteArray::number(pid) + '\n' + app.toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n';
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
            QProcess done;
            done.start("sleep", {"600"});
            QVERIFY(done.waitForStarted(kQMTestWaitMs));
            const qint64 pid = done.processId();
            done.kill();
            QVERIFY(done.waitForFinished(kQMTestWaitMs));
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

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.filePath(".config"));
        env.insert("XDG_CACHE_HOME", home.filePath(".cache"));
        env.insert("XDG_DATA_HOME", home.filePath(".local/share"));
        env.insert("XDG_RUNTIME_DIR", planted);
        env.insert("QT_QPA_PLATFORM", "offscreen");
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
        qmSettle(100);
        QVERIFY(!attacker.hasPendingConnections());
        QCOMPARE(client.state(), QProcess::Running);
        client.kill();
        client.waitForFinished(kQMTestWaitMs);
    }
};

QM_TEST(SingleInstanceTest)
#include "tst_singleinstance.moc"
