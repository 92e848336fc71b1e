#include "QMTestProxy.h"
#include "QMTestSupport.h"

#include "AppDelegate/AppDelegate.h"
#include "Config/QMConst.h"
#include "Class/Search/APIManager/QMSearchAPIManager.h"
#include "Expand/Category/QMStringExtension.h"
#include "Platform/QMUserDefaults.h"

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <optional>

namespace {

// Table cells: "-" is a value that is not there at all; "SERVER" is the sample server's endpoint.
const QString kAbsent = QStringLiteral("-");
const QString kServer = QStringLiteral("SERVER");
const QString kRefusedLog = QStringLiteral("is refused: ");
const QString kPlainLog = QStringLiteral("is plain http to another machine");
const QString kPlainToast = QStringLiteral("服务器连接未加密(http),密码等信息可能被他人看到");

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
        QTest::addColumn<bool>("plain");       // plain http to another machine: said once

        QTest::newRow("nothing set") << kAbsent << kAbsent << "default" << 0 << false;
        QTest::newRow("setting") << kAbsent << "https://store.example.com:8443/v2/api.php" << "setting" << 0 << false;
        QTest::newRow("command line over setting")
            << "http://10.0.0.2/api.php" << "https://store.example.com/api.php" << "commandLine" << 0 << true;
        QTest::newRow("command line, no setting") << "HTTP://10.0.0.2:81/api.php" << kAbsent << "commandLine" << 0 << true;
        QTest::newRow("bad command line, setting") << "ftp://10.0.0.2/api.php" << "http://h.example/api.php"
                                                   << "setting" << 1 << true;
        QTest::newRow("empty command line (--endpoint=)") << "" << kAbsent << "default" << 1 << false;
        QTest::newRow("setting not api.php") << kAbsent << "http://h.example/index.php" << "default" << 1 << false;
        QTest::newRow("setting without scheme") << kAbsent << "h.example/api.php" << "default" << 1 << false;
        QTest::newRow("setting without host") << kAbsent << "http:///api.php" << "default" << 1 << false;
        QTest::newRow("setting with a query") << kAbsent << "http://h.example/api.php?x=/api.php" << "default" << 1 << false;
        QTest::newRow("setting with a fragment") << kAbsent << "http://h.example/a#/api.php" << "default" << 1 << false;
        QTest::newRow("empty setting") << kAbsent << "" << "default" << 1 << false;
        QTest::newRow("both bad") << "javascript:/api.php" << "file:///tmp/api.php" << "default" << 2 << false;
        // Credentials would go out as Basic authentication with every request, and into the log.
        QTest::newRow("credentials on the command line")
            << "http://user:s3cret@127.0.0.1/api.php" << "https://store.example.com/api.php" << "setting" << 1 << false;
        QTest::newRow("credentials in the setting") << kAbsent << "https://admin:s3cret@store.example.com/api.php"
                                                    << "default" << 1 << false;
        QTest::newRow("user name only") << "https://s3cret@store.example.com/api.php" << kAbsent << "default" << 1 << false;
        QTest::newRow("empty user information") << "https://:s3cret@store.example.com/api.php" << kAbsent << "default"
                                                << 1 << false;
        QTest::newRow("loopback by name") << "http://localhost:8650/api.php" << kAbsent << "commandLine" << 0 << false;
        QTest::newRow("loopback, IPv6") << "http://[::1]:8650/api.php" << kAbsent << "commandLine" << 0 << false;
        QTest::newRow("loopback, 127/8") << "http://127.1.2.3/api.php" << kAbsent << "commandLine" << 0 << false;
    }
    void choice()
    {
        QFETCH(QString, commandLine);
        QFETCH(QString, setting);
        QFETCH(QString, expected);
        QFETCH(int, refused);
        QFETCH(bool, plain);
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
        QCOMPARE(int(log.count(kPlainLog)), plain ? 1 : 0);
        QVERIFY2(!log.contains("s3cret"), qPrintable(log));
    }

    // `--endpoint URL`, `--endpoint=URL`, the logs and the URLs handed back, as main reads them.
    // An unknown option, or `--endpoint` without its value, is answered before
    // (unknownOptionIsAUsageError); an empty value is a bad endpoint (choice).
    void launchOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("endpoint"); // "-" when not given
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QString>("logs"); // "requests", "debug", both or none
        QTest::addColumn<bool>("answered"); // without a display, before the window
        const QString ret = "com.qm.fendix.alipay://safepay/?resultStatus=9000";
        const QString api = "http://127.0.0.1:8655/api.php";
        QTest::newRow("none") << QStringList{"zento"} << kAbsent << QStringList{} << "" << false;
        QTest::newRow("return URL") << QStringList{"zento", ret} << kAbsent << QStringList{ret} << "" << false;
        QTest::newRow("endpoint") << QStringList{"zento", "--endpoint", api} << api << QStringList{} << "" << false;
        QTest::newRow("endpoint=") << QStringList{"zento", "--endpoint=" + api} << api << QStringList{} << "" << false;
        QTest::newRow("endpoint and return")
            << QStringList{"zento", "--endpoint", api, ret} << api << QStringList{ret} << "" << false;
        QTest::newRow("last endpoint wins") << QStringList{"zento", "--endpoint", "http://a/api.php", "--endpoint", api}
                                            << api << QStringList{} << "" << false;
        QTest::newRow("endpoint without value") << QStringList{"zento", "--endpoint"} << "" << QStringList{} << ""
                                                << true;
        QTest::newRow("empty endpoint") << QStringList{"zento", "--endpoint="} << "" << QStringList{} << "" << false;
        QTest::newRow("--log-requests") << QStringList{"zento", "--log-requests"} << kAbsent << QStringList{}
                                        << "requests" << false;
        QTest::newRow("--log-debug") << QStringList{"zento", "--log-debug", ret} << kAbsent << QStringList{ret}
                                     << "debug" << false;
        QTest::newRow("both logs") << QStringList{"zento", "--log-debug", "--log-requests"} << kAbsent
                                   << QStringList{} << "requests debug" << false;
        QTest::newRow("unknown option") << QStringList{"zento", "--verbose", ret} << kAbsent << QStringList{ret} << ""
                                        << true;
    }
    void launchOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, endpoint);
        QFETCH(QStringList, urls);
        QFETCH(QString, logs);
        QFETCH(bool, answered);
        const AppDelegate::LaunchOptions options = AppDelegate::launchOptions(arguments);
        QCOMPARE(options.urls, urls);
        QCOMPARE(options.endpoint.has_value(), endpoint != kAbsent);
        if (options.endpoint)
            QCOMPARE(*options.endpoint, endpoint);
        QCOMPARE(options.logRequests, logs.contains("requests"));
        QCOMPARE(options.logDebug, logs.contains("debug"));
        QCOMPARE(AppDelegate::answeredWithoutDisplay(arguments), answered);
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

    // A bad value, and plain http to another machine, are shown to the user once the window is
    // up; the run uses the next good value.
    void endpointToldAtStartUp_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("toast");
        QTest::newRow("bad value") << "127.0.0.1:8650/api.php" << "服务器地址无效,已改用 SERVER";
        QTest::newRow("credentials") << "http://user:s3cret@127.0.0.1:8650/api.php" << "服务器地址无效,已改用 SERVER";
        // Nothing listens on port 1: the run's requests fail at once.
        QTest::newRow("plain http") << "http://0.0.0.0:1/api.php" << kPlainToast;
    }
    void endpointToldAtStartUp()
    {
        QFETCH(QString, commandLine);
        QFETCH(QString, toast);
        QMUserDefaults::standard()->setValue("Config/Endpoint", (*server)->endpoint());
        QMToastRecorder toasts;
        AppDelegate delegate;
        const QString log = qmCaptureStderr([&] {
            delegate.chooseEndpoint(commandLine);
            QVERIFY(delegate.didFinishLaunching({}));
        });
        QVERIFY2(log.contains(kRefusedLog) || log.contains(kPlainLog), qPrintable(log));
        QVERIFY(!log.contains("s3cret"));
        QVERIFY(toasts.waitFor(filled(toast, **server)));
        QCOMPARE(int(toasts.messages().count(filled(toast, **server))), 1);
        if (toast != kPlainToast)
            QTRY_VERIFY(!(*server)->requestsFor("index").isEmpty());
        QVERIFY(!toasts.messages().contains(kPlainToast) || toast == kPlainToast);
    }
};

QM_TEST(EndpointChoiceTest)

// The real client binary, started as a user would, with its own home and settings.
class ClientEndpointTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<QMTestServer> server;

    // Runs the client until the server has its home feed request (or, with `atServer` false,
    // until its log names the built-in endpoint) and hands back its log; `seen` says whether it
    // got there still running.
    QString runClient(QStringList arguments, const QString &setting, bool atServer, bool *seen,
                      const QString &loggingRules = QString(), const QStringList &unset = {})
    {
        QTemporaryDir home;
        QProcessEnvironment env = qmClientEnvironment(home.path());
        if (!loggingRules.isNull())
            env.insert("QT_LOGGING_RULES", loggingRules);
        for (const QString &name : unset)
            env.remove(name);
        if (setting != kAbsent) {
            QSettings stored(home.filePath(".config/zento/defaults.ini"), QSettings::IniFormat);
            stored.setValue("Config/Endpoint", filled(setting, **server));
        }
        for (QString &a : arguments)
            a = filled(a, **server);

        QProcess client;
        client.setProcessEnvironment(env);
        client.start(QStringLiteral(QM_CLIENT_BINARY), arguments);
        if (!client.waitForStarted(kQMTestWaitMs))
            return QString();
        QString log;
        const QString defaultLine = "GET URLString " + QStringLiteral(QM_DOMAIN_NAME) + "?";
        *seen = qmWaitUntil([&] {
            log += QString::fromUtf8(client.readAllStandardError());
            if (client.state() == QProcess::NotRunning)
                return true;
            return atServer ? !(*server)->requestsFor("index").isEmpty() : log.contains(defaultLine);
        });
        *seen = *seen && client.state() == QProcess::Running;
        // What it wrote before it was killed is still read.
        client.kill();
        client.waitForFinished(kQMTestWaitMs);
        log += QString::fromUtf8(client.readAllStandardError());
        return log;
    }

    // Runs the client to its end with a fresh home and no display (or `display` as DISPLAY): a
    // launch it answers before opening one, or one that finds none.
    struct Ended
    {
        bool finished = false;
        QProcess::ExitStatus status = QProcess::CrashExit;
        int code = -1;
        QString out, err;
    };
    static Ended runWithoutDisplay(const QStringList &arguments, const QString &home, const QString &display = {})
    {
        QProcessEnvironment env = qmClientEnvironment(home);
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
        if (!display.isNull())
            env.insert("DISPLAY", display);
        QProcess client;
        client.setProcessEnvironment(env);
        client.start(QStringLiteral(QM_CLIENT_BINARY), arguments);
        Ended ended;
        ended.finished = client.waitForFinished(kQMTestWaitMs);
        ended.status = client.exitStatus();
        ended.code = client.exitCode();
        ended.out = QString::fromLocal8Bit(client.readAllStandardOutput());
        ended.err = QString::fromLocal8Bit(client.readAllStandardError());
        return ended;
    }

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
        bool seen = false;
        const QString log = runClient(arguments << "--log-requests", setting, atServer, &seen);
        QVERIFY2(seen, qPrintable(log));
        if (atServer) {
            QCOMPARE((*server)->requestsFor("index").size(), 1);
            QVERIFY2(log.contains("GET URLString " + (*server)->endpoint() + "?"), qPrintable(log));
        } else {
            QVERIFY((*server)->requestsFor("index").isEmpty());
        }
        QCOMPARE(log.contains(kRefusedLog), refused);
    }

    // The log of every request is quiet unless asked for: with the option, or with the logging
    // rules Qt reads. A bad endpoint is said either way.
    void requestLogOnlyWhenAsked_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("rules"); // QT_LOGGING_RULES; null leaves the test's own
        QTest::addColumn<bool>("shown");
        QTest::newRow("not asked") << QStringList{} << QString() << false;
        QTest::newRow("--log-requests") << QStringList{"--log-requests"} << QString() << true;
        QTest::newRow("logging rules") << QStringList{} << "zento.requests.debug=true" << true;
        QTest::newRow("other rules") << QStringList{} << "*.debug=false;qt.qpa.*=false" << false;
    }
    void requestLogOnlyWhenAsked()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, rules);
        QFETCH(bool, shown);
        bool seen = false;
        const QString log =
            runClient(arguments << "--endpoint" << "http://127.0.0.1:1/index.php", kServer, true, &seen, rules);
        QVERIFY2(seen, qPrintable(log));
        QCOMPARE(log.contains("GET URLString " + (*server)->endpoint() + "?"), shown);
        QCOMPARE(log.contains("*** HomeInfo HTTPRequest ***"), shown);
        QVERIFY2(log.contains(kRefusedLog), qPrintable(log));
    }

    // A plain start says nothing on the standard error stream: no debug line of the kits, and no
    // word of Qt's about a session without a runtime folder (a console, a virtual display).
    void plainStartSaysNothing()
    {
        bool seen = false;
        const QString log = runClient({"--endpoint", kServer}, kAbsent, true, &seen, QString(), {"XDG_RUNTIME_DIR"});
        QVERIFY2(seen, qPrintable(log));
        QVERIFY2(log.isEmpty(), qPrintable(log));
    }

    // An option the client does not know, or `--endpoint` without its value, ends the launch as
    // Qt's parser ends it: the fault named on the error stream and exit status 1, without a
    // display, a window or a file left behind, also beside a payment return. Qt's own options and
    // the web engine's are no unknown options.
    void unknownOptionIsAUsageError_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");   // on the error stream, or the standard output for 0
        const QString ret = "com.qm.fendix.alipay://safepay/?resultStatus=9000";
        QTest::newRow("--bogus") << QStringList{"--bogus"} << 1 << "zento: Unknown option 'bogus'.\n";
        QTest::newRow("-bogus") << QStringList{"-bogus"} << 1 << "zento: Unknown option 'bogus'.\n";
        QTest::newRow("two, beside a return") << QStringList{"--bogus", ret, "-x"} << 1
                                              << "zento: Unknown options: bogus, x.\n";
        QTest::newRow("among Qt's own") << QStringList{"-platform", "offscreen", "-reverse", "--bogus"} << 1
                                        << "zento: Unknown option 'bogus'.\n";
        QTest::newRow("--endpoint without its value") << QStringList{"--endpoint"} << 1
                                                      << "zento: Missing value after '--endpoint'.\n";
        QTest::newRow("-endpoint without its value, after a return")
            << QStringList{ret, "-platform", "offscreen", "-endpoint"} << 1
            << "zento: Missing value after '-endpoint'.\n";
        QTest::newRow("Qt's own and --version")
            << QStringList{"-platform", "offscreen", "-style=fusion", "-reverse", "--version"} << 0
            << "zento " QM_APP_VERSION "\n";
        QTest::newRow("the web engine's") << QStringList{"--version", "--webEngineArgs", "--bogus"} << 0
                                          << "zento " QM_APP_VERSION "\n";
    }
    void unknownOptionIsAUsageError()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, said);
        QTemporaryDir home;
        const Ended ended = runWithoutDisplay(arguments, home.path());
        QVERIFY(ended.finished);
        QCOMPARE(ended.status, QProcess::NormalExit);
        QCOMPARE(ended.code, status);
        QCOMPARE(status == 0 ? ended.out : ended.err, said);
        QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // Without a display the client says so in one line and ends with an error, instead of Qt's
    // lines about its platform plugins and a core dump.
    void noDisplaySaysSo_data()
    {
        QTest::addColumn<QString>("display"); // DISPLAY; null when unset
        QTest::addColumn<QString>("where");
        QTest::newRow("no DISPLAY") << QString() << "DISPLAY is not set";
        QTest::newRow("a display that is not there") << ":249" << "DISPLAY=:249";
    }
    void noDisplaySaysSo()
    {
        QFETCH(QString, display);
        QFETCH(QString, where);
        QTemporaryDir home;
        const Ended ended = runWithoutDisplay({"--endpoint", (*server)->endpoint()}, home.path(), display);
        QVERIFY(ended.finished);
        QCOMPARE(ended.status, QProcess::NormalExit);
        QCOMPARE(ended.code, 1);
        QCOMPARE(ended.err, "zento: no display could be opened (" + where + "); the client needs a desktop session\n");
        QVERIFY((*server)->requests().isEmpty());
    }

    // The client follows the proxy its user set for the desktop: with http_proxy in its
    // environment (credentials in it), its calls reach the server through that proxy.
    void followsTheDesktopsProxy()
    {
        QMTestProxy proxy((*server)->port(), "zento", "s3cret");
        QTemporaryDir home;
        QProcessEnvironment env = qmClientEnvironment(home.path());
        env.insert("http_proxy", QStringLiteral("http://zento:s3cret@127.0.0.1:%1/").arg(proxy.port()));
        for (const char *name : {"no_proxy", "NO_PROXY", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            env.remove(QString::fromLatin1(name));
        QProcess client;
        client.setProcessEnvironment(env);
        client.start(QStringLiteral(QM_CLIENT_BINARY),
                     {"--endpoint", QStringLiteral("http://zento-origin.test:%1/api.php").arg((*server)->port())});
        QVERIFY(client.waitForStarted(kQMTestWaitMs));
        const bool reached = qmWaitUntil(
            [&] { return !(*server)->requestsFor("index").isEmpty() || client.state() == QProcess::NotRunning; });
        client.kill();
        client.waitForFinished(kQMTestWaitMs);
        QVERIFY2(reached && !(*server)->requestsFor("index").isEmpty(), client.readAllStandardError().constData());
        QVERIFY(proxy.forwarded >= 1);
    }

    // --help and --version are answered as Qt's command-line parser answers them, on the
    // standard output, without a display or a window, and leave nothing behind.
    void helpAndVersion_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QStringList>("said");
        const QStringList help{"Usage: ", "Zento game store.", "--endpoint <URL>", "--log-requests", "--log-debug",
                               "[URL...]", "-h, --help", "-v, --version"};
        QTest::newRow("--help") << "--help" << help;
        QTest::newRow("-h") << "-h" << help;
        QTest::newRow("--version") << "--version" << QStringList{"zento " QM_APP_VERSION "\n"};
        QTest::newRow("-v") << "-v" << QStringList{"zento " QM_APP_VERSION "\n"};
    }
    void helpAndVersion()
    {
        QFETCH(QString, option);
        QFETCH(QStringList, said);
        QTemporaryDir home;
        const Ended ended =
            runWithoutDisplay({option, "com.qm.fendix.alipay://safepay/?resultStatus=9000"}, home.path());
        const QString &out = ended.out;
        QVERIFY(ended.finished);
        QCOMPARE(ended.status, QProcess::NormalExit);
        QCOMPARE(ended.code, 0);
        for (const QString &text : said)
            QVERIFY2(out.contains(text), qPrintable(out));
        if (said.size() == 1)
            QCOMPARE(out, said.first());
        QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }
};

QM_TEST(ClientEndpointTest)

#include "tst_endpoint.moc"
