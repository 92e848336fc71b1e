#include "QMTestSupport.h"

#include "QMConst.h"
#include "QMHTTPSessionManager.h"
#include "QMLog.h"
#include "QMLoignModel.h"

#include <QJsonObject>
#include <QRegularExpression>

class RequestLayerTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<QMTestServer> server;

private slots:
    void initTestCase() { server = std::make_unique<QMTestServer>(); }
    void init()
    {
        qmResetClientState();
        (*server)->clearRequests();
        (*server)->clearCannedAnswers();
    }

    void commonKeys_data()
    {
        QTest::addColumn<bool>("post");
        QTest::newRow("GET") << false;
        QTest::newRow("POST") << true;
    }
    void commonKeys()
    {
        QFETCH(bool, post);
        QMLoignModel *session = QMLoignModel::shareQMLogin();

        // No token before the first login: the key is absent, and a caller's own token is dropped.
        QVariantMap params{{"ac", "ping"}, {"token", "mine"}, {"from", "x"}, {"version", "1"}};
        QVERIFY(qmSend(post, params).finished);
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
        qmSend(post, params);
        r = (*server)->requests().last();
        QVERIFY(r.has("token"));
        QCOMPARE(r.value("token"), QString(""));

        // The session's token overwrites the caller's own, and the caller's form keeps it.
        session->setToken("tok-1");
        params = {{"ac", "ping"}, {"token", "callers"}};
        qmSend(post, params);
        QCOMPARE((*server)->requests().last().value("token"), QString("tok-1"));
        QCOMPARE(params.value("token").toString(), QString("tok-1"));
    }

    void formEncoding_data()
    {
        QTest::addColumn<bool>("post");
        QTest::newRow("GET") << false;
        QTest::newRow("POST") << true;
    }
    void formEncoding()
    {
        QFETCH(bool, post);
        QVariantMap params{{"ac", "ping"}, {"plus", "a+b"}, {"amp", "x&y"}, {"eq", "k=v"}, {"cn", "中文"}, {"empty", ""}};
        qmSend(post, params);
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
        log = qmCaptureStderr([&] { out = qmSend(false, params); });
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
        auto out = qmSend(true, params);
        QVERIFY(out.finished);
        QVERIFY(!out.succeeded);

        QMCannedAnswer slow;
        slow.delayMs = 3000;
        slow.body = R"({"status":1})";
        (*server)->setCannedAnswer("slow", "", slow);
        QMHTTPSessionManager::setTimeoutInterval(300);
        QElapsedTimer t;
        t.start();
        params = {{"ac", "slow"}};
        out = qmSend(false, params);
        QVERIFY(out.finished);
        QVERIFY(!out.succeeded);
        QVERIFY(t.elapsed() < 2500);

        // A closed port.
        QMSetDomainName("http://127.0.0.1:1/api.php");
        params = {{"ac", "ping"}};
        out = qmSend(false, params);
        QMSetDomainName((*server)->endpoint());
        QVERIFY(out.finished);
        QVERIFY(!out.succeeded);
    }

    void missingCallbacksAreSkipped()
    {
        QVariantMap params{{"ac", "ping"}};
        QMHTTPSessionManager::GETWithParameters(params, nullptr, nullptr);
        QTRY_COMPARE((*server)->requests().size(), 1);
        QTest::qWait(50);
    }

    void debugLine()
    {
        QMLoignModel::shareQMLogin()->setToken("secret-token");
        QVariantMap params{{"ac", "cate"}, {"op", "catelist"}, {"password", "hunter2"}};
        const QString log = qmCaptureStderr([&] { qmSend(false, params); });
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

    void timestampPattern()
    {
        // Week-based year and a 12-hour clock: 2026-12-31 is in week 53 of 2026, 2024-12-30 in
        // week 1 of 2025; 13:05 reads 01.
        QCOMPARE(QMLogTimestamp(QDateTime(QDate(2024, 12, 30), QTime(13, 5, 6, 7))), QString("2025-12-30 01:05:06:007"));
        QCOMPARE(QMLogTimestamp(QDateTime(QDate(2026, 6, 1), QTime(0, 0, 0, 0))), QString("2026-06-01 12:00:00:000"));
    }
};

QM_TEST(RequestLayerTest)
#include "tst_requestlayer.moc"
