#include "QMTestSupport.h"

#include "Config/QMConst.h"
#include "Platform/QMCredentialStore.h"

#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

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

    // Starts the client in `home` and keeps it running until `done` holds (or it ends).
    bool runClient(const QTemporaryDir &home, const std::function<bool()> &done, QString *log)
    {
        QProcess client;
        client.setProcessEnvironment(qmClientEnvironment(home.path()));
        client.start(QStringLiteral(QM_CLIENT_BINARY), {"--endpoint", (*server)->endpoint()});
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
};

QM_TEST(StoredLoginAcrossStartsTest)
#include "tst_storedlogin.moc"
