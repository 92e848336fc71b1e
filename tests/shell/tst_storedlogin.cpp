#include "QMTestSupport.h"

#include "Config/QMConst.h"
#include "Platform/QMCredentialStore.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>

namespace {
bool storePassword(const QString &password)
{
    auto written = std::make_shared<int>(-1);
    QMCredentialStore::writePassword(password, [written](bool ok) { *written = ok ? 1 : 0; });
    return qmWaitUntil([&] { return *written >= 0; }) && *written == 1;
}

bool removePassword()
{
    auto removed = std::make_shared<bool>(false);
    QMCredentialStore::removePassword([removed] { *removed = true; });
    return qmWaitUntil([&] { return *removed; });
}

// A keychain service of a test's own, on a session bus of its own in the test's home, that the
// test stops (a keychain that does not answer) and resumes. The client reaches it through its
// environment; the test through the qm-keychain helper.
class QMOwnKeychain
{
public:
    ~QMOwnKeychain()
    {
        for (QProcess *p : {&m_keyring, &m_bus}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            ::kill(pid_t(p->processId()), SIGCONT);
            p->kill();
            p->waitForFinished(kQMTestWaitMs);
        }
    }

    static bool available()
    {
        return !QStandardPaths::findExecutable("dbus-daemon").isEmpty()
               && !QStandardPaths::findExecutable("gnome-keyring-daemon").isEmpty();
    }

    // Empty once it runs; else what went wrong.
    QString start(const QString &home)
    {
        m_env = qmClientEnvironment(home);
        // A bus that starts no service by itself: a keychain call made before the test's own
        // service is up would start another one.
        QFile config(home + "/bus.conf");
        if (!config.open(QIODevice::WriteOnly))
            return "no bus configuration";
        config.write("<busconfig><type>session</type><listen>unix:path=" + QFile::encodeName(home)
                     + "/bus</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        config.close();
        m_bus.setProcessEnvironment(m_env);
        m_bus.start("dbus-daemon", {"--config-file=" + config.fileName(), "--nofork", "--print-address=1"});
        qmWaitUntil([&] { return m_bus.canReadLine() || m_bus.state() == QProcess::NotRunning; });
        const QString address = QString::fromUtf8(m_bus.readLine()).trimmed();
        if (address.isEmpty())
            return "no bus: " + QString::fromUtf8(m_bus.readAllStandardError());
        m_env.insert("DBUS_SESSION_BUS_ADDRESS", address);
        m_keyring.setProcessEnvironment(m_env);
        m_keyring.start("gnome-keyring-daemon", {"--foreground", "--unlock", "--components=secrets"});
        if (!m_keyring.waitForStarted(kQMTestWaitMs))
            return "no keyring: " + m_keyring.errorString();
        m_keyring.write("test-keyring");
        m_keyring.closeWriteChannel();
        // Up once it keeps what it is given.
        if (qmWaitUntil([&] { return tool({"write", "probe", "1"}) == 0; }) && tool({"remove", "probe"}) == 0)
            return QString();
        return "the keyring keeps nothing: " + QString::fromUtf8(m_keyring.readAllStandardError());
    }

    QProcessEnvironment environment() const { return m_env; }
    void hold() { ::kill(pid_t(m_keyring.processId()), SIGSTOP); }
    void resume() { ::kill(pid_t(m_keyring.processId()), SIGCONT); }

    // Runs the helper; its status (-1 when it did not end), and what it printed.
    int tool(const QStringList &arguments, QString *printed = nullptr)
    {
        QProcess helper;
        helper.setProcessEnvironment(m_env);
        helper.start(QStringLiteral(QM_KEYCHAIN_BINARY), arguments);
        if (!helper.waitForFinished(kQMTestWaitMs) || helper.exitStatus() != QProcess::NormalExit)
            return -1;
        if (printed)
            *printed = QString::fromUtf8(helper.readAllStandardOutput());
        return helper.exitCode();
    }

    // The password an entry holds; null when there is none.
    QString password(const QString &key)
    {
        QString printed;
        return tool({"read", key}, &printed) == 0 ? printed : QString();
    }

private:
    QProcessEnvironment m_env;
    QProcess m_bus;
    QProcess m_keyring;
};

// A login's answer accepting `username`.
QMCannedAnswer acceptedAs(const QString &username)
{
    QMCannedAnswer a;
    a.body = QJsonDocument(QJsonObject{{"status", 1},
                                       {"content", QJsonObject{{"uid", "1000"},
                                                               {"username", username},
                                                               {"token", "token-of-" + username},
                                                               {"money", "0"}}}})
                 .toJson(QJsonDocument::Compact);
    return a;
}
} // namespace

// The stored login across real starts of the client binary, each with the same home of its own.
class StoredLoginAcrossStartsTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<QMTestServer> server;
    // What the client's keychain entry held before the test, put back after it.
    bool hadPassword = false;
    QString oldPassword;

    // The client keeps its password under its own name in the keychain, not the tests' one.
    template<typename Body>
    auto asClient(Body body)
    {
        const QString own = QMCredentialStore::serviceName();
        QMCredentialStore::setServiceName(QString());
        auto result = body();
        QMCredentialStore::setServiceName(own);
        return result;
    }

    static QVariant stored(const QString &settingsPath, const QString &key)
    {
        return QSettings(settingsPath, QSettings::IniFormat).value(key);
    }

    // Starts the client in `home` (in `env`, when given) and keeps it running until `done` holds
    // (or it ends); then it is killed.
    bool runClient(const QTemporaryDir &home, const std::function<bool()> &done, QString *log,
                   const QProcessEnvironment &env = {})
    {
        QProcess client;
        client.setProcessEnvironment(env.isEmpty() ? qmClientEnvironment(home.path()) : env);
        client.start(QStringLiteral(QM_CLIENT_BINARY), {"--endpoint", (*server)->endpoint(), "--log-requests"});
        if (!client.waitForStarted(kQMTestWaitMs))
            return false;
        const bool seen = qmWaitUntil([&] {
            *log += QString::fromUtf8(client.readAllStandardError());
            return client.state() == QProcess::NotRunning || done();
        });
        const bool running = client.state() == QProcess::Running;
        client.kill();
        client.waitForFinished(kQMTestWaitMs);
        *log += QString::fromUtf8(client.readAllStandardError());
        return seen && running;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(qmKeychainAvailable(), "the tests run under a private keyring (scripts/test.sh)");
        server = std::make_unique<QMTestServer>();
        oldPassword = asClient([&] { return qmStoredPassword(&hadPassword); });
    }
    void cleanupTestCase()
    {
        asClient([&] {
            return hadPassword ? storePassword(oldPassword) : removePassword();
        });
    }
    void init()
    {
        (*server)->clearCannedAnswers();
        (*server)->clearRequests();
    }

    // A start while the server is down (a bad gateway, a dropped connection) or answers what is
    // no refusal (a maintenance page, a redirect) logs nobody in, and the next start, against a
    // healthy server, logs in with the stored name and password. A login only reads: where its
    // connection was lost before the answer, Qt sends it again (here lost each time), and it is
    // never followed elsewhere.
    void failedStartKeepsTheLogin_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("bad gateway") << "502";
        QTest::newRow("connection dropped") << "drop";
        QTest::newRow("carried out, then the connection dropped") << "carried out, drop";
        QTest::newRow("maintenance page") << R"({"code":503})";
        QTest::newRow("redirected within the server") << "301";
    }
    void failedStartKeepsTheLogin()
    {
        QFETCH(QString, failure);
        QTemporaryDir home;
        const QString settings = home.filePath(".config/zento/defaults.ini");
        {
            QSettings seeded(settings, QSettings::IniFormat);
            seeded.setValue(kUserName, "player1");
            seeded.setValue(kUserLoginStatus, true);
        }
        QVERIFY(asClient([] { return storePassword("123456"); }));
        QMCannedAnswer down;
        if (failure == "502") {
            down.httpStatus = 502;
            down.contentType = "text/html";
            down.body = "<html><body>502 Bad Gateway</body></html>";
        } else if (failure == "301") {
            down.httpStatus = 301;
            down.location = "/api.php?moved=1";
        } else if (failure.startsWith("carried out")) {
            down.dropConnection = down.carriedOut = true;
        } else if (failure == "drop") {
            down.dropConnection = true;
        } else {
            down.body = failure.toUtf8();
        }
        (*server)->setCannedAnswer("login", "", down);

        QString log;
        QVERIFY2(runClient(home,
                           [&] {
                               return !(*server)->requestsFor("login").isEmpty()
                                      && !stored(settings, kUserLoginStatus).toBool();
                           },
                           &log),
                 qPrintable(log));
        if (down.dropConnection)
            QVERIFY(!(*server)->requestsFor("login").isEmpty());
        else
            QCOMPARE((*server)->requestsFor("login").size(), 1);
        const auto requests = (*server)->requests();
        QVERIFY(std::none_of(requests.begin(), requests.end(),
                             [](const QMRecordedRequest &r) { return r.rawQuery.contains("moved"); }));
        QCOMPARE(stored(settings, kUserName).toString(), QString("player1"));
        bool found = false;
        QCOMPARE(asClient([&] { return qmStoredPassword(&found); }), QString("123456"));
        QVERIFY(found);

        // The server is up again.
        (*server)->clearCannedAnswers();
        const auto failedLogins = (*server)->requestsFor("login").size();
        QVERIFY2(runClient(home,
                           [&] {
                               // The name is written again once the keychain holds the password.
                               return (*server)->requestsFor("login").size() > failedLogins
                                      && stored(settings, kUserLoginStatus).toBool()
                                      && stored(settings, kUserName).toString() == "player1";
                           },
                           &log),
                 qPrintable(log));
        const auto logins = (*server)->requestsFor("login");
        QCOMPARE(logins.size(), failedLogins + 1);
        QCOMPARE(logins.last().value("username"), QString("player1"));
        QCOMPARE(logins.last().value("password"), QMSampleServer::maskedSecret("123456"));
    }

    // The client ends (killed) while the keychain does not answer, after a start's silent login
    // was accepted: the next start logs in by itself with the pair stored before, or with the new
    // one once the keychain holds it. The silent login writes nothing when the server names the
    // stored account; when it names the account otherwise, the new name is stored only once the
    // keychain holds its password, under the entry the old name did not use.
    void endedWhileTheKeychainWaits_data()
    {
        QTest::addColumn<QString>("answeredName"); // the account's name in the login's answer
        QTest::addColumn<bool>("held");            // the keychain stopped before the answer
        QTest::addColumn<QString>("nextName");     // the name the next start logs in with
        QTest::newRow("same account, keychain held") << "player1" << true << "player1";
        QTest::newRow("renamed, keychain held") << "Player1" << true << "player1";
        QTest::newRow("renamed, keychain answers") << "Player1" << false << "Player1";
    }
    void endedWhileTheKeychainWaits()
    {
        QFETCH(QString, answeredName);
        QFETCH(bool, held);
        QFETCH(QString, nextName);
        if (!QMOwnKeychain::available())
            QSKIP("no dbus-daemon or gnome-keyring-daemon here");
        QTemporaryDir home;
        QMOwnKeychain keychain;
        const QString trouble = keychain.start(home.path());
        QVERIFY2(trouble.isEmpty(), qPrintable(trouble));
        const QString settings = home.filePath(".config/zento/defaults.ini");
        {
            QSettings seeded(settings, QSettings::IniFormat);
            seeded.setValue(kUserName, "player1");
            seeded.setValue(kUserLoginStatus, true);
        }
        QCOMPARE(keychain.tool({"write", kUserPsw, "123456"}), 0);
        const QByteArray before = qmFileContents(settings);

        QMCannedAnswer answer = acceptedAs(answeredName);
        answer.held = true;
        (*server)->setCannedAnswer("login", "", answer, 1);
        QString log;
        QVERIFY2(runClient(home,
                           [&] {
                               if ((*server)->heldAnswers() > 0) {
                                   // The stored password was read: the login carries it.
                                   if (held)
                                       keychain.hold();
                                   (*server)->releaseHeldAnswers();
                               }
                               if (!log.contains(" login return Parameter"))
                                   return false;
                               if (held)
                                   return true;
                               // Ended once the old entry has gone too: the new pair is whole.
                               return stored(settings, kUserName).toString() == answeredName
                                      && (answeredName == "player1" || keychain.password(kUserPsw).isNull());
                           },
                           &log, keychain.environment()),
                 qPrintable(log));
        keychain.resume();
        if (held) {
            // Nothing was written: the pair stored before stands.
            QCOMPARE(qmFileContents(settings), before);
        } else if (answeredName != "player1") {
            // The new pair, its password in the entry the old one did not use, which is gone.
            QCOMPARE(stored(settings, kUserPswKey).toString(), QString("userPsw2"));
            QCOMPARE(keychain.password("userPsw2"), QString("123456"));
            QVERIFY(keychain.password(kUserPsw).isNull());
        }

        (*server)->clearCannedAnswers();
        (*server)->setCannedAnswer("login", "", acceptedAs(nextName));
        (*server)->clearRequests();
        QVERIFY2(runClient(home, [&] { return !(*server)->requestsFor("login").isEmpty(); }, &log,
                           keychain.environment()),
                 qPrintable(log));
        const auto logins = (*server)->requestsFor("login");
        QCOMPARE(logins.size(), 1);
        QCOMPARE(logins.first().value("username"), nextName);
        QCOMPARE(logins.first().value("password"), QMSampleServer::maskedSecret("123456"));
    }
};

QM_TEST(StoredLoginAcrossStartsTest)
#include "tst_storedlogin.moc"
