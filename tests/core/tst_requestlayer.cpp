#include "QMBadAnswers.h"
#include "QMTestProxy.h"
#include "QMScreenTestSupport.h"

#include "Config/QMConst.h"
#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "Platform/QMLog.h"
#include "Class/My/M/QMLoignModel.h"
#include "Config/FoundationClass/Network/QMRootAPIManager.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>

namespace {
class Record : public QMRootModel
{
    Q_GADGET
    Q_PROPERTY(QString ID MEMBER ID)
    Q_PROPERTY(QString size MEMBER size)
    Q_PROPERTY(QString star MEMBER star)
public:
    QString ID, size, star;
};
} // namespace

class RequestLayerTest : public QMServerTest
{
    Q_OBJECT

private slots:
    void commonKeys_data()
    {
        QTest::addColumn<QMHTTPMethod>("method");
        QTest::newRow("GET") << QMHTTPMethod::GET;
        QTest::newRow("POST") << QMHTTPMethod::POST;
    }
    void commonKeys()
    {
        QFETCH(QMHTTPMethod, method);
        const bool post = method == QMHTTPMethod::POST;
        QMLoignModel *session = QMLoignModel::shareQMLogin();

        // No token before the first login: the key is absent, and a caller's own token is dropped.
        QVariantMap params{{"ac", "ping"}, {"token", "mine"}, {"from", "x"}, {"version", "1"}};
        QVERIFY(qmSend(method, params).finished);
        auto r = (*server)->requests().last();
        QVERIFY(!r.has("token"));
        QCOMPARE(r.value("from"), QString("ios"));
        QCOMPARE(r.value("version"), QString("210"));
        QCOMPARE(r.method, post ? QString("POST") : QString("GET"));
        QVERIFY(!params.contains("token"));
        QCOMPARE(params.value("from").toString(), QString("ios"));

        // After a logout or failed login the session holds "" and the key goes empty.
        session->setToken("");
        params = {{"ac", "ping"}};
        qmSend(method, params);
        r = (*server)->requests().last();
        QVERIFY(r.has("token"));
        QCOMPARE(r.value("token"), QString(""));

        // The session's token overwrites the caller's own, and the caller's form keeps it.
        session->setToken("tok-1");
        params = {{"ac", "ping"}, {"token", "callers"}};
        qmSend(method, params);
        QCOMPARE((*server)->requests().last().value("token"), QString("tok-1"));
        QCOMPARE(params.value("token").toString(), QString("tok-1"));
    }

    void formEncoding_data()
    {
        QTest::addColumn<QMHTTPMethod>("method");
        QTest::newRow("GET") << QMHTTPMethod::GET;
        QTest::newRow("POST") << QMHTTPMethod::POST;
    }
    void formEncoding()
    {
        QFETCH(QMHTTPMethod, method);
        const bool post = method == QMHTTPMethod::POST;
        QVariantMap params{{"ac", "ping"}, {"plus", "a+b"}, {"amp", "x&y"}, {"eq", "k=v"}, {"cn", "中文"}, {"empty", ""}};
        qmSend(method, params);
        const auto r = (*server)->requests().last();
        QCOMPARE(r.value("plus"), QString("a+b"));
        QCOMPARE(r.value("amp"), QString("x&y"));
        QCOMPARE(r.value("eq"), QString("k=v"));
        QCOMPARE(r.value("cn"), QString("中文"));
        QVERIFY(r.has("empty"));
        QCOMPARE(r.value("empty"), QString(""));

        // Keys go out in ascending order.
        const QByteArray raw = post ? r.rawBody : r.rawQuery;
        QStringList keys;
        for (const QByteArray &pair : raw.split('&'))
            keys << QString::fromUtf8(pair.left(pair.indexOf('=')));
        QStringList sorted = keys;
        sorted.sort();
        QCOMPARE(keys, sorted);
        QVERIFY(raw.contains("plus=a%2Bb"));
        if (post)
            QCOMPARE(r.contentType, QByteArray("application/x-www-form-urlencoded"));
    }

    void answers_data()
    {
        QTest::addColumn<int>("http");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("json") << 200 << QByteArray("application/json") << QByteArray(R"({"status":1})") << true;
        QTest::newRow("json as text/html") << 200 << QByteArray("text/html; charset=utf-8") << QByteArray(R"({"status":1})") << true;
        QTest::newRow("text/plain") << 200 << QByteArray("text/plain") << QByteArray(R"({"status":1})") << true;
        QTest::newRow("text/javascript") << 200 << QByteArray("text/javascript") << QByteArray(R"({"status":1})") << true;
        QTest::newRow("text/xml") << 200 << QByteArray("text/xml") << QByteArray(R"({"status":1})") << true;
        QTest::newRow("text/json") << 200 << QByteArray("text/json") << QByteArray(R"({"status":1})") << true;
        QTest::newRow("image") << 200 << QByteArray("image/png") << QByteArray(R"({"status":1})") << true;
        QTest::newRow("top-level array") << 200 << QByteArray("application/json") << QByteArray(R"([1,2])") << true;
        QTest::newRow("html body") << 200 << QByteArray("text/html") << QByteArray("<html><body>busy</body></html>") << false;
        QTest::newRow("bare null") << 200 << QByteArray("application/json") << QByteArray("null") << false;
        QTest::newRow("other content type") << 200 << QByteArray("application/octet-stream") << QByteArray(R"({"status":1})") << false;
        QTest::newRow("http 500") << 500 << QByteArray("application/json") << QByteArray(R"({"status":1})") << false;
        QTest::newRow("http 404") << 404 << QByteArray("text/html") << QByteArray("not found") << false;
    }
    void answers()
    {
        QFETCH(int, http);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(bool, succeeds);
        QMCannedAnswer canned;
        canned.httpStatus = http;
        canned.contentType = contentType;
        canned.body = body;
        (*server)->setCannedAnswer("ping", "", canned);
        QVariantMap params{{"ac", "ping"}};
        QString log;
        QMRequestOutcome out;
        log = qmCaptureStderr([&] { out = qmSend(QMHTTPMethod::GET, params); });
        QVERIFY(out.finished);
        QCOMPARE(out.succeeded, succeeds);
        if (succeeds) {
            QVERIFY(out.answer.isObject() || out.answer.isArray());
            QVERIFY(!log.contains("** HTTPRequest Error"));
        } else {
            QVERIFY(log.contains("** HTTPRequest Error"));
        }
    }

    void transportFailures()
    {
        QMCannedAnswer dropped;
        dropped.dropConnection = true;
        (*server)->setCannedAnswer("drop", "", dropped);
        QVariantMap params{{"ac", "drop"}};
        auto out = qmSend(QMHTTPMethod::POST, params);
        QVERIFY(out.finished);
        QVERIFY(!out.succeeded);

        QMCannedAnswer slow;
        slow.delayMs = 3000;
        slow.body = R"({"status":1})";
        (*server)->setCannedAnswer("slow", "", slow);
        QMHTTPSessionManager::setTimeoutInterval(300, "slow");
        params = {{"ac", "slow"}};
        out = qmSend(QMHTTPMethod::GET, params);
        QVERIFY(out.finished);
        // Given up at the time-out, not answered after the server's three seconds.
        QVERIFY(!out.succeeded);
        QCOMPARE(out.errorCode, int(QNetworkReply::OperationCanceledError));
        // The shortened time-out is that call's alone.
        (*server)->setCannedAnswer("ping", "", slow);
        params = {{"ac", "ping"}};
        QVERIFY(qmSend(QMHTTPMethod::GET, params).succeeded);

        // A closed port.
        QMSetDomainName("http://127.0.0.1:1/api.php");
        params = {{"ac", "ping"}};
        out = qmSend(QMHTTPMethod::GET, params);
        QMSetDomainName((*server)->endpoint());
        QVERIFY(out.finished);
        QVERIFY(!out.succeeded);
    }

    // The senders with a response-cache callback send and answer as the plain ones; nothing is
    // cached, so the callback never runs, and the same request asked again goes to the server.
    void responseCacheTwins_data()
    {
        QTest::addColumn<QMHTTPMethod>("method");
        QTest::addColumn<bool>("answered"); // else the server's answer is no JSON
        QTest::newRow("GET") << QMHTTPMethod::GET << true;
        QTest::newRow("POST") << QMHTTPMethod::POST << true;
        QTest::newRow("GET, failed") << QMHTTPMethod::GET << false;
        QTest::newRow("POST, failed") << QMHTTPMethod::POST << false;
    }
    void responseCacheTwins()
    {
        QFETCH(QMHTTPMethod, method);
        QFETCH(bool, answered);
        const bool post = method == QMHTTPMethod::POST;
        QMCannedAnswer canned;
        canned.body = R"({"status":1,"msg":"pong"})";
        if (!answered) {
            canned.contentType = "text/html";
            canned.body = "<html><body>busy</body></html>";
        }
        (*server)->setCannedAnswer("ping", "", canned);
        QMLoignModel::shareQMLogin()->setToken("tok-2");
        int cached = 0;
        int succeeded = 0;
        int failed = 0;
        QJsonValue answer;
        for (int round = 1; round <= 2; ++round) {
            QVariantMap params{{"ac", "ping"}, {"from", "x"}};
            auto cache = [&](const QJsonValue &) { ++cached; };
            auto ok = [&](const QJsonValue &a) {
                ++succeeded;
                answer = a;
            };
            auto fail = [&](const QMError &) { ++failed; };
            // (A call with the token hands back no reply: it waits for the check of its endpoint.)
            const QString log = qmCaptureStderr([&] {
                if (post)
                    QMHTTPSessionManager::POSTWithParameters(params, cache, ok, fail);
                else
                    QMHTTPSessionManager::GETWithParameters(params, cache, ok, fail);
                QVERIFY(qmWaitUntil([&] { return succeeded + failed == round; }));
            });
            QVERIFY2(log.contains((post ? " POST URLString " : " GET URLString ") + kQMDomainName() + "?"),
                     qPrintable(log));
            QCOMPARE(log.contains("** HTTPRequest Error"), !answered);
            // The common keys went into the caller's form, as with the plain senders.
            QCOMPARE(params.value("from").toString(), QString("ios"));
            QCOMPARE(params.value("token").toString(), QString("tok-2"));
        }
        QCOMPARE(succeeded, answered ? 2 : 0);
        QCOMPARE(failed, answered ? 0 : 2);
        QCOMPARE(cached, 0);
        if (answered)
            QCOMPARE(answer.toObject().value("msg").toString(), QString("pong"));
        const auto sent = (*server)->requestsFor("ping");
        QCOMPARE(sent.size(), 2);
        for (const auto &r : sent) {
            QCOMPARE(r.method, post ? QString("POST") : QString("GET"));
            QCOMPARE(r.value("token"), QString("tok-2"));
            QCOMPARE(r.value("from"), QString("ios"));
            QCOMPARE(r.value("version"), QString("210"));
        }
    }

    void missingCallbacksAreSkipped_data()
    {
        QTest::addColumn<QMHTTPMethod>("method");
        QTest::addColumn<bool>("answered"); // else the request fails
        QTest::newRow("GET, answered") << QMHTTPMethod::GET << true;
        QTest::newRow("POST, answered") << QMHTTPMethod::POST << true;
        QTest::newRow("GET, failed") << QMHTTPMethod::GET << false;
        QTest::newRow("POST, failed") << QMHTTPMethod::POST << false;
    }
    void missingCallbacksAreSkipped()
    {
        QFETCH(QMHTTPMethod, method);
        QFETCH(bool, answered);
        if (!answered)
            (*server)->setCannedAnswer("ping", "", answerBody("oops", 500, "text/plain"));
        QVariantMap params{{"ac", "ping"}};
        QPointer<QNetworkReply> reply;
        const QString log = qmCaptureStderr([&] {
            reply = method == QMHTTPMethod::POST ? QMHTTPSessionManager::POSTWithParameters(params, nullptr, nullptr)
                                                 : QMHTTPSessionManager::GETWithParameters(params, nullptr, nullptr);
            QVERIFY(reply);
            // The layer lets its reply go once it has handled the answer.
            QVERIFY(qmWaitUntil([&] { return reply.isNull(); }));
        });
        QCOMPARE((*server)->requests().size(), 1);
        QCOMPARE(log.contains("** HTTPRequest Error"), !answered);
    }

    // A POST reaches the server once. When the connection closes after the server took the
    // request and before any byte of its answer (a dropped mobile link, a proxy's cut), Qt would
    // send it again by itself: a payment or a withdrawal carried out twice. It fails instead, and
    // the caller hears of the failure. A read (GET) may be sent again and then answered; a GET that
    // acts (a follow, a comment) is sent once as a POST is, and goes out as a GET with its query.
    void postReachesTheServerOnce_data()
    {
        QTest::addColumn<QMHTTPMethod>("method");
        QTest::addColumn<bool>("carriedOut"); // the server acts before it drops the connection
        QTest::addColumn<int>("drops");       // the connections it drops, 0 for every one
        QTest::addColumn<int>("requests");    // that reach the server
        QTest::addColumn<bool>("succeeded");
        QTest::newRow("POST, carried out, then dropped") << QMHTTPMethod::POST << true << 0 << 1 << false;
        QTest::newRow("POST, dropped") << QMHTTPMethod::POST << false << 0 << 1 << false;
        QTest::newRow("POST, dropped once") << QMHTTPMethod::POST << false << 1 << 1 << false;
        QTest::newRow("GET, dropped once") << QMHTTPMethod::GET << false << 1 << 2 << true;
        QTest::newRow("acting GET, carried out, then dropped") << QMHTTPMethod::ActionGET << true << 0 << 1 << false;
        QTest::newRow("acting GET, dropped once") << QMHTTPMethod::ActionGET << false << 1 << 1 << false;
        QTest::newRow("acting GET, answered") << QMHTTPMethod::ActionGET << false << -1 << 1 << true;
        // A POST that only reads (a login, a list, a balance) is sent again as a GET is.
        QTest::newRow("reading POST, dropped once") << QMHTTPMethod::ReadPOST << false << 1 << 2 << true;
    }
    void postReachesTheServerOnce()
    {
        QFETCH(QMHTTPMethod, method);
        QFETCH(bool, carriedOut);
        QFETCH(int, drops);
        QFETCH(int, requests);
        QFETCH(bool, succeeded);
        // Qt tries a lost request again a set number of times per connection until one is
        // answered: fresh connections, so that it tries here whatever the rows before did.
        QMHTTPSessionManager::sharedClient()->clearConnectionCache();
        QMCannedAnswer dropped;
        dropped.dropConnection = true;
        dropped.carriedOut = carriedOut;
        if (drops >= 0)
            (*server)->setCannedAnswer("ping", "", dropped, drops);
        QVariantMap params{{"ac", "ping"}, {"op", "x y"}};
        const QMRequestOutcome out = qmSend(method, params);
        QVERIFY(out.finished);
        QCOMPARE(out.succeeded, succeeded);
        // Qt tried to send it again, and the body refused to be read twice.
        if (!succeeded && method != QMHTTPMethod::GET && method != QMHTTPMethod::ReadPOST)
            QCOMPARE(out.errorCode, int(QNetworkReply::ContentReSendError));
        QVERIFY(qmWaitUntilQuiet());
        const auto sent = (*server)->requestsFor("ping");
        QCOMPARE(sent.size(), requests);
        const bool post = method == QMHTTPMethod::POST || method == QMHTTPMethod::ReadPOST;
        QCOMPARE(sent.first().method, post ? QStringLiteral("POST") : QStringLiteral("GET"));
        QCOMPARE(sent.first().op(), QStringLiteral("x y"));
    }

    // Behind an HTTP proxy that asks for credentials (407) until they come: every request
    // succeeds and reaches the server once, a request that acts too (the proxy's challenge
    // proves that the server never saw it, and it goes again with the credentials); once the
    // proxy asked for them, a request that acts brings them at once. Wrong credentials: the
    // request fails, and the server never sees it.
    void proxyChallengeIsAnswered_data()
    {
        QTest::addColumn<QMHTTPMethod>("method");
        QTest::addColumn<QByteArray>("password"); // what the client was given
        QTest::addColumn<int>("requests");        // that reach the server
        QTest::newRow("POST") << QMHTTPMethod::POST << QByteArray("s3cret") << 1;
        QTest::newRow("acting GET") << QMHTTPMethod::ActionGET << QByteArray("s3cret") << 1;
        QTest::newRow("reading POST") << QMHTTPMethod::ReadPOST << QByteArray("s3cret") << 1;
        QTest::newRow("GET") << QMHTTPMethod::GET << QByteArray("s3cret") << 1;
        QTest::newRow("POST, wrong credentials") << QMHTTPMethod::POST << QByteArray("wrong") << 0;
    }
    void proxyChallengeIsAnswered()
    {
        QFETCH(QMHTTPMethod, method);
        QFETCH(QByteArray, password);
        QFETCH(int, requests);
        QMTestProxy proxy((*server)->port(), "zento", "s3cret");
        const QNetworkProxy before = QNetworkProxy::applicationProxy();
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", proxy.port(), "zento", QString::fromLatin1(password)));
        // A name, not a loopback address: Qt never sends those through a proxy. The proxy alone
        // resolves it.
        QMSetDomainName(QStringLiteral("http://zento-origin.test:%1/api.php").arg((*server)->port()));
        const auto restore = qScopeGuard([&] {
            QNetworkProxy::setApplicationProxy(before);
            QMSetDomainName((*server)->endpoint());
            QMHTTPSessionManager::sharedClient()->clearConnectionCache();
        });
        // New connections, each met by the proxy's challenge.
        for (int round = 0; round < 2; ++round) {
            QMHTTPSessionManager::sharedClient()->clearConnectionCache();
            (*server)->setCannedAnswer("ping", "", qmCanned(R"({"status":1})"));
            (*server)->clearRequests();
            const int challengedBefore = proxy.challenged;
            QVariantMap params{{"ac", "ping"}, {"op", "proxied"}};
            const QMRequestOutcome out = qmSend(method, params);
            QVERIFY(out.finished);
            QCOMPARE(out.succeeded, requests > 0);
            QVERIFY(qmWaitUntilQuiet());
            QCOMPARE((*server)->requestsFor("ping").size(), requests);
            if (requests == 0) {
                QCOMPARE(out.httpStatus, 407);
                return;
            }
            QCOMPARE((*server)->requestsFor("ping").first().op(), QStringLiteral("proxied"));
            // What acts carries the credentials once the proxy asked for them (in the first round,
            // or in a row before); a read meets the challenge on each new connection, and Qt
            // sends it again.
            const bool acts = method == QMHTTPMethod::POST || method == QMHTTPMethod::ActionGET;
            QVERIFY(proxy.challenged - challengedBefore <= 1);
            if (round == 1)
                QCOMPARE(proxy.challenged - challengedBefore, acts ? 0 : 1);
        }
        QCOMPARE(proxy.forwarded, 2);
    }

    // A proxy that never lets its NTLM handshake end (a bare challenge to every message): each
    // call meets a few of its challenges, then fails (a read with the proxy's refusal; a request
    // that acts at the first challenge Qt would answer by sending it again); none reaches the
    // server. (Qt answered it by itself without end: 130,891 requests in 35 seconds.)
    void proxyThatNeverLetsIn_data()
    {
        QTest::addColumn<QMHTTPMethod>("method");
        QTest::newRow("GET") << QMHTTPMethod::GET;
        QTest::newRow("reading POST") << QMHTTPMethod::ReadPOST;
        QTest::newRow("POST") << QMHTTPMethod::POST;
        QTest::newRow("acting GET") << QMHTTPMethod::ActionGET;
    }
    void proxyThatNeverLetsIn()
    {
        QFETCH(QMHTTPMethod, method);
        QMTestProxy proxy((*server)->port(), "zento", "s3cret", QMTestProxy::Scheme::NeverEndingNtlm);
        const QNetworkProxy before = QNetworkProxy::applicationProxy();
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", proxy.port(), "zento", "s3cret"));
        QMSetDomainName(QStringLiteral("http://zento-origin.test:%1/api.php").arg((*server)->port()));
        const auto restore = qScopeGuard([&] {
            QNetworkProxy::setApplicationProxy(before);
            QMSetDomainName((*server)->endpoint());
            QMHTTPSessionManager::sharedClient()->clearConnectionCache();
        });
        QMHTTPSessionManager::sharedClient()->clearConnectionCache();
        QMError failed;
        bool finished = false;
        QVariantMap params{{"ac", "ping"}};
        QMHTTPSessionManager::send(method, QMCaller(), params, [&](const QJsonValue &) { finished = true; },
                                   [&](const QMError &error) {
                                       failed = error;
                                       finished = true;
                                   });
        QVERIFY(qmWaitUntil([&] { return finished; }));
        QVERIFY(qmWaitUntilQuiet());
        if (method == QMHTTPMethod::GET || method == QMHTTPMethod::ReadPOST)
            QVERIFY2(failed.message.startsWith("Proxy requires authentication"), qPrintable(failed.message));
        QVERIFY2(proxy.challenged <= 12, qPrintable(QString::number(proxy.challenged)));
        QVERIFY((*server)->requests().isEmpty());
    }

    // The client follows the proxy the desktop names (here the environment's http_proxy, with
    // its credentials), and goes around it for the hosts no_proxy names.
    void desktopProxyIsFollowed()
    {
        // As start-up has it (setting an application proxy, as other cases do, turns it off).
        QNetworkProxyFactory::setUseSystemConfiguration(true);
        QMTestProxy proxy((*server)->port(), "zento", "s3cret");
        const QByteArray httpProxy = qgetenv("http_proxy");
        const QByteArray noProxy = qgetenv("no_proxy");
        qputenv("http_proxy", QStringLiteral("http://zento:s3cret@127.0.0.1:%1/").arg(proxy.port()).toLatin1());
        qunsetenv("no_proxy");
        QMSetDomainName(QStringLiteral("http://zento-origin.test:%1/api.php").arg((*server)->port()));
        const auto restore = qScopeGuard([&] {
            httpProxy.isNull() ? qunsetenv("http_proxy") : qputenv("http_proxy", httpProxy);
            noProxy.isNull() ? qunsetenv("no_proxy") : qputenv("no_proxy", noProxy);
            QMSetDomainName((*server)->endpoint());
            QMHTTPSessionManager::sharedClient()->clearConnectionCache();
        });
        QVariantMap params{{"ac", "ping"}};
        QVERIFY(qmSend(QMHTTPMethod::GET, params).succeeded);
        QCOMPARE(proxy.forwarded, 1);
        QCOMPARE((*server)->requestsFor("ping").size(), 1);

        qputenv("no_proxy", "zento-origin.test");
        params = {{"ac", "ping"}};
        QVERIFY(!qmSend(QMHTTPMethod::GET, params).succeeded);
        QCOMPARE(proxy.challenged + proxy.forwarded, 2);
        QCOMPARE((*server)->requestsFor("ping").size(), 1);
    }

    // A call follows no redirect: not within the server (Qt would turn a POST into a GET without
    // its form, whose answer speaks of no request that was made), not to another server. The call
    // fails, and only its own request reaches a server.
    void redirectedCallFails_data()
    {
        QTest::addColumn<QMHTTPMethod>("method");
        QTest::addColumn<int>("http");
        QTest::addColumn<bool>("elsewhere");
        QTest::newRow("POST, 301 within the server") << QMHTTPMethod::POST << 301 << false;
        QTest::newRow("POST, 302 within the server") << QMHTTPMethod::POST << 302 << false;
        QTest::newRow("POST, 307 within the server") << QMHTTPMethod::POST << 307 << false;
        QTest::newRow("GET, 301 within the server") << QMHTTPMethod::GET << 301 << false;
        QTest::newRow("POST, 302 to another server") << QMHTTPMethod::POST << 302 << true;
        QTest::newRow("GET, 308 to another server") << QMHTTPMethod::GET << 308 << true;
    }
    void redirectedCallFails()
    {
        QFETCH(QMHTTPMethod, method);
        QFETCH(int, http);
        QFETCH(bool, elsewhere);
        QMSampleServer other;
        QVERIFY(other.listen());
        const QByteArray location = elsewhere ? other.endpoint().toUtf8() + "?moved=1" : "/api.php?ac=ping&moved=1";
        (*server)->setCannedAnswer("ping", "", qmRedirect(http, location), 1);
        QVariantMap params{{"ac", "ping"}, {"password", "hunter2"}};
        const QMRequestOutcome out = qmSend(method, params);
        QVERIFY(out.finished);
        QVERIFY(!out.succeeded);
        QCOMPARE(out.httpStatus, http);
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE((*server)->requests().size(), 1);
        QVERIFY(other.requests().isEmpty());
    }

    void debugLine()
    {
        QMLoignModel::shareQMLogin()->setToken("secret-token");
        QVariantMap params{{"ac", "cate"}, {"op", "catelist"}, {"password", "hunter2"}};
        const QString log = qmCaptureStderr([&] { qmSend(QMHTTPMethod::GET, params); });
        const QString endpoint = kQMDomainName();
        // "<time> (<file>:<line>)<function>\t GET URLString <endpoint>?k=v&...\n\n"
        const QRegularExpression line(QStringLiteral(
            R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}:\d{3} \(QMHTTPSessionManager\.cpp:\d+\)[^\t]*sendURLLogWithRequestType[^\t]*\t GET URLString (\S+)\n\n)"),
            QRegularExpression::MultilineOption);
        const auto m = line.match(log);
        QVERIFY2(m.hasMatch(), qPrintable(log));
        const QString url = m.captured(1);
        QVERIFY(url.startsWith(endpoint + "?"));
        QVERIFY(!url.endsWith("&"));
        QVERIFY(url.contains("ac=cate&"));
        QVERIFY(url.contains("op=catelist"));
        QVERIFY(url.contains("from=ios"));
        QVERIFY(!log.contains("hunter2"));
        QVERIFY(!log.contains("secret-token"));
        QVERIFY(url.contains("password=******"));
    }

    // An uploaded picture is sent whole but logged as its start and length.
    void longValueIsShortenedInTheLog()
    {
        const QString picture = QString(300000, QLatin1Char('A'));
        QVariantMap params{{"ac", "ping"}, {"avatar", picture}};
        const QString log = qmCaptureStderr([&] { qmSend(QMHTTPMethod::POST, params); });
        QVERIFY(log.contains("avatar=" + picture.left(40) + "...(300000 chars)"));
        QVERIFY(log.size() < 2000);
        QCOMPARE((*server)->requests().last().value("avatar"), picture);
    }

    // A sign lets anyone with the log find the values it is made of by trying (the key ships in
    // the client: a phone number falls in 10,000 tries, and the balance call's sign, of the uid
    // and the name's MD5, gives back a name that is a phone number): every sign is masked, beside
    // a masked value or not. Addresses keep their first letter and domain.
    void signIsMasked_data()
    {
        QTest::addColumn<QVariantMap>("form");
        QTest::addColumn<QString>("shown");  // in the line as it stands
        QTest::addColumn<QString>("hidden"); // nowhere in the log
        QTest::newRow("login") << QVariantMap{{"ac", "login"}, {"password", "hunter2"}} << "password=******"
                               << "hunter2";
        QTest::newRow("registration") << QVariantMap{{"ac", "register"}, {"psw", "hunter2"}} << "psw=******"
                                      << "hunter2";
        QTest::newRow("code to a phone") << QVariantMap{{"ac", "getcode"}, {"type", "3"}, {"email", "13912345678"}}
                                         << "email=139****5678" << "13912345678";
        QTest::newRow("code to an address")
            << QVariantMap{{"ac", "getcode"}, {"type", "2"}, {"uid", "7"}, {"email", "VIcTIm.usEr@eXamPLe.org"}}
            << "email=V***@eXamPLe.org" << "VIcTIm.usEr";
        QTest::newRow("address bound under the phone key")
            << QVariantMap{{"ac", "userdata"}, {"op", "bangding"}, {"mobile", "victim.user123456@example.org"},
                           {"verify_code", "482913"}}
            << "mobile=v***@example.org" << "victim.user";
        QTest::newRow("ID number") << QVariantMap{{"ac", "shiming"}, {"sfz", "11010519491231002X"}, {"name", "林晓梅"}}
                                   << "name=******" << "林晓梅";
        QTest::newRow("nothing else masked") << QVariantMap{{"ac", "userdata"}, {"uid", "42"}, {"username", "player1"}}
                                             << "username=player1" << "";
        QTest::newRow("balance refresh") << QVariantMap{{"ac", "common"}, {"op", "recache"}, {"uid", "1000"}}
                                         << "uid=1000" << "";
    }
    void signIsMasked()
    {
        QFETCH(QVariantMap, form);
        QFETCH(QString, shown);
        QFETCH(QString, hidden);
        // The token is masked in every line too.
        QMLoignModel::shareQMLogin()->setToken("secret-token");
        const QString sign = "0123456789abcdef0123456789abcdef";
        form.insert("sign", sign);
        const QString log = qmCaptureStderr([&] { qmSend(QMHTTPMethod::POST, form); });
        QVERIFY2(log.contains("POST URLString"), qPrintable(log));
        QVERIFY2(!log.contains(sign), qPrintable(log));
        QVERIFY(log.contains("sign=******"));
        QVERIFY2(log.contains(shown), qPrintable(log));
        if (!hidden.isEmpty())
            QVERIFY2(!log.contains(hidden), qPrintable(log));
        QVERIFY(!log.contains("secret-token"));
    }

    // The request log is off unless asked for (the option, or the logging rules); a user name or
    // password in the endpoint never reaches it.
    void requestLogOnlyWhenAsked()
    {
        QVariantMap params{{"ac", "ping"}};
        QMSetRequestLogShown(false);
        QString log = qmCaptureStderr([&] { QVERIFY(qmSend(QMHTTPMethod::GET, params).succeeded); });
        QVERIFY2(!log.contains("URLString"), qPrintable(log));
        QLoggingCategory::setFilterRules("zento.requests.debug=true");
        log = qmCaptureStderr([&] { QVERIFY(qmSend(QMHTTPMethod::GET, params).succeeded); });
        QLoggingCategory::setFilterRules(QString());
        QMSetRequestLogShown(true);
        QVERIFY2(log.contains("GET URLString " + kQMDomainName() + "?ac=ping"), qPrintable(log));

        const QString endpoint = kQMDomainName();
        QMSetDomainName("http://user:s3cret@127.0.0.1:1/api.php");
        const QString line = QMHTTPSessionManager::URLStringForLog(params);
        QMSetDomainName(endpoint);
        QVERIFY2(line.startsWith("http://******@127.0.0.1:1/api.php?ac=ping"), qPrintable(line));
        QVERIFY(!line.contains("s3cret"));
    }

    // The time-out is for the whole request and an answer has a size limit: a body that drips or
    // never ends, or one over the limit, fails; one just under the limit is taken.
    void answerLimits_data()
    {
        QTest::addColumn<int>("dripMs");
        QTest::addColumn<bool>("endless");
        QTest::addColumn<int>("padding");
        QTest::addColumn<QString>("failure");
        const int limit = int(QMHTTPSessionManager::kMaximumAnswerBytes);
        QTest::newRow("drips a byte every 50 ms") << 50 << false << 0 << "timed out";
        QTest::newRow("never ends") << 0 << true << 0 << "too large";
        QTest::newRow("over the limit") << 0 << false << limit << "too large";
        QTest::newRow("just under the limit") << 0 << false << limit - 64 << "";
    }
    void answerLimits()
    {
        QFETCH(int, dripMs);
        QFETCH(bool, endless);
        QFETCH(int, padding);
        QFETCH(QString, failure);
        QMCannedAnswer canned;
        canned.body = "{\"status\":1,\"msg\":\"" + QByteArray(padding, 'x') + "\"}";
        canned.dripMs = dripMs;
        canned.endless = endless;
        (*server)->setCannedAnswer("ping", "", canned);
        QMHTTPSessionManager::setTimeoutInterval(dripMs > 0 ? 500 : 30000, "ping");
        QVariantMap params{{"ac", "ping"}};
        QMRequestOutcome out;
        const QString log = qmCaptureStderr([&] { out = qmSend(QMHTTPMethod::GET, params); });
        QMHTTPSessionManager::setTimeoutInterval(30000);
        QVERIFY(out.finished);
        QCOMPARE(out.succeeded, failure.isEmpty());
        if (!failure.isEmpty())
            QVERIFY2(log.contains(failure), qPrintable(log.right(300)));
    }

    // Numbers through the layer: an id of 64 bits keeps every digit as text, and a page count is
    // read in 64 bits and capped (2^32 pages must not read as none).
    void longNumbers_data()
    {
        QTest::addColumn<QByteArray>("totalpage");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("pages");
        QTest::newRow("3") << QByteArray("3") << kQMListStateData << 3;
        QTest::newRow("0") << QByteArray("0") << kQMListStateEmpty << 0;
        QTest::newRow("2^32") << QByteArray("4294967296") << kQMListStateData << kQMListMaximumPages;
        QTest::newRow("2^32 as text") << QByteArray("\"4294967296\"") << kQMListStateData << kQMListMaximumPages;
        QTest::newRow("2^64 - 1") << QByteArray("18446744073709551615") << kQMListStateData << kQMListMaximumPages;
        QTest::newRow("1e300") << QByteArray("1e300") << kQMListStateData << kQMListMaximumPages;
    }
    void longNumbers()
    {
        QFETCH(QByteArray, totalpage);
        QFETCH(int, state);
        QFETCH(int, pages);
        QMCannedAnswer canned;
        canned.body = R"({"status":1,"totalpage":)" + totalpage
                      + R"(,"list":[{"id":18446744073709551615,"size":9223372036854775807,"star":-9223372036854775808},)"
                        R"({"id":9007199254740993,"size":"0.5","star":12345678901234567890123}],)"
                      + QByteArray("\"note\":\"a \\\"quoted\\\" 18446744073709551615\"}");
        (*server)->setCannedAnswer("ping", "", canned);
        QVariantMap params{{"ac", "ping"}};
        const QMRequestOutcome out = qmSend(QMHTTPMethod::GET, params);
        QVERIFY(out.succeeded);
        QCOMPARE(out.answer.toObject().value("note").toString(), QString("a \"quoted\" 18446744073709551615"));

        const auto page = QMRootAPIManager::listPageFromAnswer<Record>(out.answer, 0);
        QVERIFY(page);
        QCOMPARE(page->state, state);
        QCOMPARE(page->totalpage, pages);
        if (state != kQMListStateData)
            return;
        QCOMPARE(page->records.size(), 2);
        QCOMPARE(page->records.at(0).ID, QString("18446744073709551615"));
        QCOMPARE(page->records.at(0).size, QString("9223372036854775807"));
        QCOMPARE(page->records.at(0).star, QString("-9223372036854775808"));
        QCOMPARE(page->records.at(1).ID, QString("9007199254740993"));
        QCOMPARE(page->records.at(1).size, QString("0.5"));
        QCOMPARE(page->records.at(1).star, QString("12345678901234567890123"));
    }

    // The log's time stamp: the calendar date (a week-based year put 2024-12-30 in 2025), and a
    // 24-hour clock (a 12-hour one without AM or PM read 17:24 as 05:24).
    void timestampPattern_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("stamp");
        QTest::newRow("afternoon") << QDateTime(QDate(2026, 6, 1), QTime(17, 24, 21, 5)) << "2026-06-01 17:24:21:005";
        QTest::newRow("midnight") << QDateTime(QDate(2026, 6, 1), QTime(0, 0, 0, 0)) << "2026-06-01 00:00:00:000";
        QTest::newRow("noon") << QDateTime(QDate(2026, 6, 1), QTime(12, 0, 0, 999)) << "2026-06-01 12:00:00:999";
        QTest::newRow("last second") << QDateTime(QDate(2026, 6, 1), QTime(23, 59, 59, 0)) << "2026-06-01 23:59:59:000";
        // 2024-12-30 is in week 1 of 2025; 2027-01-01 in week 53 of 2026.
        QTest::newRow("week 1 of the next year") << QDateTime(QDate(2024, 12, 30), QTime(13, 5, 6, 7))
                                                 << "2024-12-30 13:05:06:007";
        QTest::newRow("week 53 of the last year") << QDateTime(QDate(2027, 1, 1), QTime(1, 0, 0, 0))
                                                  << "2027-01-01 01:00:00:000";
    }
    void timestampPattern()
    {
        QFETCH(QDateTime, when);
        QFETCH(QString, stamp);
        QCOMPARE(QMLogTimestamp(when), stamp);
    }
};

QM_TEST(RequestLayerTest)
#include "tst_requestlayer.moc"
