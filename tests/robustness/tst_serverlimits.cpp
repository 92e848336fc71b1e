#include "QMTestSupport.h"

#include <QHostAddress>
#include <QJsonObject>
#include <QTcpSocket>

// The sample server's limits, met with plain HTTP as anyone could send it: a body or head over
// its caps is refused before it is read, the record of requests stays within its bounds, and the
// record never holds a password.
class ServerLimitsTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<QMTestServer> server;

    // Sends `request` on a connection of its own; answers the status of the reply (0 for none).
    int rawStatus(const QByteArray &request)
    {
        QTcpSocket socket;
        QByteArray reply;
        connect(&socket, &QIODevice::readyRead, &socket, [&] { reply += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, (*server)->port());
        socket.write(request);
        qmWaitUntil([&] { return reply.contains("\r\n\r\n") || socket.state() == QAbstractSocket::UnconnectedState; });
        return reply.startsWith("HTTP/1.1 ") ? reply.mid(9, 3).toInt() : 0;
    }
    static QByteArray post(const QByteArray &body, const QByteArray &extraHeaders = QByteArray())
    {
        return "POST /api.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
               "Content-Length: " + QByteArray::number(body.size()) + "\r\n" + extraHeaders + "\r\n" + body;
    }
    int ping(int n)
    {
        QVariantMap form{{"ac", "ping"}, {"n", n}};
        return qmSend(QMHTTPMethod::GET, form).finished ? 1 : 0;
    }

private slots:
    void init()
    {
        qmResetClientState();
        server = std::make_unique<QMTestServer>();
    }
    void cleanup() { server.reset(); }

    void oversizedRequests_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("httpStatus");
        const QByteArray pad = "ac=ping&pad=";
        QTest::newRow("3 MB body") << post(pad + QByteArray(3 * 1024 * 1024, 'a')) << 413;
        QTest::newRow("avatar-sized body, 1.5 MB") << post(pad + QByteArray(1536 * 1024, 'a')) << 200;
        QTest::newRow("body of 2 MB and a byte") << post(QByteArray(2 * 1024 * 1024 + 1, 'a')) << 413;
        QTest::newRow("header line of 10 kB") << post(pad, "X-Pad: " + QByteArray(10 * 1024, 'h') + "\r\n") << 431;
        QByteArray manyLines;
        for (int i = 0; i < 20; ++i)
            manyLines += "X-Pad-" + QByteArray::number(i) + ": " + QByteArray(4000, 'h') + "\r\n";
        QTest::newRow("head of 80 kB") << post(pad, manyLines) << 431;
        QTest::newRow("request line of 10 kB") << QByteArray("GET /api.php?ac=ping&pad=" + QByteArray(10 * 1024, 'q') +
                                                             " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") << 431;
        QTest::newRow("chunked body") << QByteArray("POST /api.php HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                                                    "5\r\nac=pi\r\n0\r\n\r\n") << 411;
    }
    void oversizedRequests()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, httpStatus);
        QCOMPARE(rawStatus(request), httpStatus);
        // A refused request never reached the calls; the server serves on.
        QCOMPARE((*server)->requests().size(), httpStatus == 200 ? 1 : 0);
        QCOMPARE(ping(1), 1);
    }

    // The record keeps the latest requests within its count and its size, or none at all.
    void recordIsBounded_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("padding");
        QTest::addColumn<int>("kept");
        QTest::newRow("count") << 50 << int(QMSampleServer::kDefaultRecordBytes) << 0 << 50;
        QTest::newRow("size") << 1000 << 64 * 1024 << 4096 << -1;
        QTest::newRow("none") << 0 << int(QMSampleServer::kDefaultRecordBytes) << 0 << 0;
    }
    void recordIsBounded()
    {
        QFETCH(int, count);
        QFETCH(int, bytes);
        QFETCH(int, padding);
        QFETCH(int, kept);
        (*server)->setRecordLimit(count, bytes);
        QList<QVariantMap> forms;
        const QString pad(padding, QLatin1Char('p'));
        for (int n = 0; n < 600; ++n)
            forms.append({{"ac", "ping"}, {"n", n}, {"pad", pad}});
        for (const QMRequestOutcome &outcome : qmSendAll(QMHTTPMethod::POST, forms))
            QVERIFY(outcome.finished);
        // The last few one after another: the record ends with them.
        for (int n = 600; n < 603; ++n) {
            QVariantMap form{{"ac", "ping"}, {"n", n}, {"pad", pad}};
            QVERIFY(qmSend(QMHTTPMethod::POST, form).finished);
        }
        const QList<QMRecordedRequest> record = (*server)->requests();
        if (kept >= 0)
            QCOMPARE(record.size(), kept);
        else
            QVERIFY2(record.size() >= 3 && record.size() < 2 * bytes / padding, qPrintable(QString::number(record.size())));
        if (!record.isEmpty()) {
            QCOMPARE(record.last().value("n"), QString("602"));
            QCOMPARE(record.at(record.size() - 3).value("n"), QString("600"));
        }
    }

    // The calls see the password; the record holds only its masked form, in the form and in the
    // raw text alike.
    void passwordsMasked_data()
    {
        QTest::addColumn<QMHTTPMethod>("method");
        QTest::newRow("POST") << QMHTTPMethod::POST;
        QTest::newRow("GET") << QMHTTPMethod::GET;
    }
    void passwordsMasked()
    {
        QFETCH(QMHTTPMethod, method);
        QVariantMap form{{"ac", "login"}, {"username", "player1"}, {"password", "123456"}, {"newpassword", "hunter two+1"},
                         {"sign", QMSampleServer::md5("123456" + (*server)->signKey())}};
        QCOMPARE(qmSend(method, form).answer.toObject().value("status").toInt(), 1); // the call saw the password
        const QMRecordedRequest r = (*server)->requests().last();
        QCOMPARE(r.value("username"), QString("player1"));
        QCOMPARE(r.value("password"), QMSampleServer::maskedSecret("123456"));
        QCOMPARE(r.value("newpassword"), QMSampleServer::maskedSecret("hunter two+1"));
        QVERIFY(QMSampleServer::maskedSecret("123456") != QMSampleServer::maskedSecret("123457"));
        const QByteArray raw = method == QMHTTPMethod::POST ? r.rawBody : r.rawQuery;
        QVERIFY(!raw.contains("123456"));
        QVERIFY(!raw.contains("hunter"));
        QVERIFY(raw.contains("username=player1"));
    }
};

QM_TEST(ServerLimitsTest)
#include "tst_serverlimits.moc"
