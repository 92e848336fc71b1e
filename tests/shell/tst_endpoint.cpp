#include "QMTestSupport.h"

#include "AppDelegate.h"
#include "QMConst.h"
#include "QMSearchAPIManager.h"
#include "QMStringExtension.h"
#include "QMUserDefaults.h"

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <optional>

namespace {

// Table cells: "-" is a value that is not there at all; "SERVER" is the sample server's endpoint.
const QString kAbsent = QStringLiteral("-");
const QString kServer = QStringLiteral("SERVER");
const QString kRefusedLog = QStringLiteral("is not an http or https URL ending with /api.php");

QString filled(const QString &cell, QMSampleServer &server)
{
    QString out = cell;
    return out.replace(kServer, server.endpoint());
}

} // namespace

// Which endpoint a run uses (command line, setting, built-in) and what hangs off it, in process.
class EndpointChoiceTest : public QMServerTest
{
    Q_OBJECT

    void tearDownCase() override { QMSetDomainName((*server)->endpoint()); }

private slots:
    void choice_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("expected"); // "default", "setting" or "commandLine"
        QTest::addColumn<int>("refused");      // values logged and passed over

        QTest::newRow("nothing set") << kAbsent << kAbsent << "default" << 0;
        QTest::newRow("setting") << kAbsent << "https://store.example.com:8443/v2/api.php" << "setting" << 0;
        QTest::newRow("command line over setting")
            << "http://10.0.0.2/api.php" << "https://store.example.com/api.php" << "commandLine" << 0;
        QTest::newRow("command line, no setting") << "HTTP://10.0.0.2:81/api.php" << kAbsent << "commandLine" << 0;
        QTest::newRow("bad command line, setting") << "ftp://10.0.0.2/api.php" << "http://h.example/api.php"
                                                   << "setting" << 1;
        QTest::newRow("command line without value") << "" << kAbsent << "default" << 1;
        QTest::newRow("setting not api.php") << kAbsent << "http://h.example/index.php" << "default" << 1;
        QTest::newRow("setting without scheme") << kAbsent << "h.example/api.php" << "default" << 1;
        QTest::newRow("setting without host") << kAbsent << "http:///api.php" << "default" << 1;
        QTest::newRow("setting with a query") << kAbsent << "http://h.example/api.php?x=/api.php" << "default" << 1;
        QTest::newRow("setting with a fragment") << kAbsent << "http://h.example/a#/api.php" << "default" << 1;
        QTest::newRow("empty setting") << kAbsent << "" << "default" << 1;
        QTest::newRow("both bad") << "javascript:/api.php" << "file:///tmp/api.php" << "default" << 2;
    }
    void choice()
    {
        QFETCH(QString, commandLine);
        QFETCH(QString, setting);
        QFETCH(QString, expected);
        QFETCH(int, refused);
        if (setting != kAbsent)
            QMUserDefaults::standard()->setValue("Config/Endpoint", setting);
        const std::optional<QString> given =
            commandLine == kAbsent ? std::nullopt : std::optional<QString>(commandLine);
        AppDelegate delegate;
        const QString log = qmCaptureStderr([&] { delegate.chooseEndpoint(given); });

        const QString want = expected == "setting"       ? setting
                             : expected == "commandLine" ? commandLine
                                                         : QStringLiteral(QM_DOMAIN_NAME);
        QCOMPARE(kQMDomainName(), want);
        QCOMPARE(int(log.count(kRefusedLog)), refused);
        if (refused)
            QVERIFY2(log.contains("using " + want), qPrintable(log));
    }

    // `--endpoint URL`, `--endpoint=URL` and the URLs handed back, as main reads them.
    void launchOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("endpoint"); // "-" when not given
        QTest::addColumn<QStringList>("urls");
        const QString ret = "com.qm.fendix.alipay://safepay/?resultStatus=9000";
        const QString api = "http://127.0.0.1:8655/api.php";
        QTest::newRow("none") << QStringList{"zento"} << kAbsent << QStringList{};
        QTest::newRow("return URL") << QStringList{"zento", ret} << kAbsent << QStringList{ret};
        QTest::newRow("endpoint") << QStringList{"zento", "--endpoint", api} << api << QStringList{};
        QTest::newRow("endpoint=") << QStringList{"zento", "--endpoint=" + api} << api << QStringList{};
        QTest::newRow("endpoint and return") << QStringList{"zento", "--endpoint", api, ret} << api << QStringList{ret};
        QTest::newRow("last endpoint wins")
            << QStringList{"zento", "--endpoint", "http://a/api.php", "--endpoint", api} << api << QStringList{};
        QTest::newRow("endpoint without value") << QStringList{"zento", "--endpoint"} << "" << QStringList{};
        QTest::newRow("unknown option") << QStringList{"zento", "--verbose", ret} << kAbsent << QStringList{ret};
    }
    void launchOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, endpoint);
        QFETCH(QStringList, urls);
        const AppDelegate::LaunchOptions options = AppDelegate::launchOptions(arguments);
        QCOMPARE(options.urls, urls);
        QCOMPARE(options.endpoint.has_value(), endpoint != kAbsent);
        if (options.endpoint)
            QCOMPARE(*options.endpoint, endpoint);
    }

    // Everything made from the endpoint follows the one in force.
    void derivedFromTheEndpointInForce()
    {
        QMUserDefaults::standard()->setValue("Config/Endpoint", "https://store.example.com:8443/v2/api.php");
        AppDelegate delegate;
        delegate.chooseEndpoint(std::nullopt);
        QCOMPARE(kQMCashierURL(), QString("https://store.example.com:8443/cashier"));
        QCOMPARE(imgNameIsDomainName("/pic/a.png"), QString("https://store.example.com:8443/v2/pic/a.png"));
        QCOMPARE(QMSearchAPIManager::hotWordsURLString(),
                 QString("https://store.example.com:8443/v2/api.php?ac=searchkey&from=ios&version=210"));

        // The request layer sends to it, not to the endpoint it used before.
        QMSetDomainName("http://127.0.0.1:1/api.php");
        QMUserDefaults::standard()->setValue("Config/Endpoint", (*server)->endpoint());
        delegate.chooseEndpoint(std::nullopt);
        QVariantMap form{{"ac", "index"}};
        QVERIFY(qmSend(QMHTTPMethod::GET, form).succeeded);
        QCOMPARE((*server)->requestsFor("index").size(), 1);
    }

    // A bad value is shown to the user once the window is up; the run uses the next one.
    void badEndpointToldAtStartUp()
    {
        QMUserDefaults::standard()->setValue("Config/Endpoint", (*server)->endpoint());
        QMToastRecorder toasts;
        AppDelegate delegate;
        const QString log = qmCaptureStderr([&] {
            delegate.chooseEndpoint(QString("127.0.0.1:8650/api.php"));
            QVERIFY(delegate.didFinishLaunching({}));
        });
        QVERIFY(log.contains(kRefusedLog));
        QVERIFY(toasts.waitFor("服务器地址无效,已改用 " + (*server)->endpoint()));
        QTRY_VERIFY(!(*server)->requestsFor("index").isEmpty());
    }
};

QM_TEST(EndpointChoiceTest)

// The real client binary, started as a user would, with its own home and settings.
class ClientEndpointTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<QMTestServer> server;

private slots:
    void initTestCase() { server = std::make_unique<QMTestServer>(); }
    void init() { (*server)->clearRequests(); }

    void startsAgainstTheChosenEndpoint_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("atServer");  // the server gets the home feed request
        QTest::addColumn<bool>("refused");   // a bad value is logged

        QTest::newRow("--endpoint") << QStringList{"--endpoint", kServer} << kAbsent << true << false;
        QTest::newRow("--endpoint over setting")
            << QStringList{"--endpoint=" + kServer} << "http://127.0.0.1:1/api.php" << true << false;
        QTest::newRow("setting") << QStringList{} << kServer << true << false;
        QTest::newRow("bad --endpoint, setting")
            << QStringList{"--endpoint", "http://127.0.0.1:1/index.php"} << kServer << true << true;
        QTest::newRow("bad setting") << QStringList{} << "127.0.0.1:1/api.php" << false << true;
    }
    void startsAgainstTheChosenEndpoint()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, setting);
        QFETCH(bool, atServer);
        QFETCH(bool, refused);

        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.filePath(".config"));
        env.insert("XDG_CACHE_HOME", home.filePath(".cache"));
        env.insert("XDG_DATA_HOME", home.filePath(".local/share"));
        // Its own runtime directory: no running client (or test) takes its launch over.
        env.insert("XDG_RUNTIME_DIR", home.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        if (setting != kAbsent) {
            QSettings stored(home.filePath(".config/zento/defaults.ini"), QSettings::IniFormat);
            stored.setValue("Config/Endpoint", filled(setting, **server));
        }
        for (QString &a : arguments)
            a = filled(a, **server);

        QProcess client;
        client.setProcessEnvironment(env);
        client.start(QStringLiteral(QM_CLIENT_BINARY), arguments);
        QVERIFY(client.waitForStarted(kQMTestWaitMs));
        QString log;
        const QString defaultLine = "GET URLString " + QStringLiteral(QM_DOMAIN_NAME) + "?";
        const bool seen = qmWaitUntil([&] {
            log += QString::fromUtf8(client.readAllStandardError());
            if (client.state() == QProcess::NotRunning)
                return true;
            return atServer ? !(*server)->requestsFor("index").isEmpty() : log.contains(defaultLine);
        });
        const bool stillRunning = client.state() == QProcess::Running;
        client.kill();
        client.waitForFinished(kQMTestWaitMs);
        log += QString::fromUtf8(client.readAllStandardError());
        QVERIFY2(seen && stillRunning, qPrintable(log));

        if (atServer) {
            QCOMPARE((*server)->requestsFor("index").size(), 1);
            QVERIFY2(log.contains("GET URLString " + (*server)->endpoint() + "?"), qPrintable(log));
        } else {
            QVERIFY((*server)->requestsFor("index").isEmpty());
        }
        QCOMPARE(log.contains(kRefusedLog), refused);
    }
};

QM_TEST(ClientEndpointTest)

#include "tst_endpoint.moc"
