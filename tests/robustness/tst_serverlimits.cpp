#include "QMTestSupport.h"

#include <QHostAddress>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>

// The sample server's limits, met with plain HTTP as anyone could send it: a body or head over
// its caps, or framed so that two readers could read it two ways, is refused before it is read; a
// connection has a time limit for each request and for its idle time (which the server's own work
// and an answer going out never count), closes when asked, and callers have a cap of connections
// each and in all; the record of requests stays within its bounds, and the record never holds a
// password.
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
    // A connection of the test's own to the server, from a loopback address of its choosing, and
    // all it has received.
    struct RawConnection
    {
        QTcpSocket socket;
        QByteArray reply;
        explicit RawConnection(quint16 port, const QString &from = QStringLiteral("127.0.0.1"))
        {
            QObject::connect(&socket, &QIODevice::readyRead, &socket, [this] { reply += socket.readAll(); });
            socket.bind(QHostAddress(from), 0);
            socket.connectToHost(QHostAddress::LocalHost, port);
            // Connected, or already closed again by the server.
            qmWaitUntil([this] {
                return socket.state() == QAbstractSocket::ConnectedState || socket.state() == QAbstractSocket::UnconnectedState;
            });
        }
        bool closed() const { return socket.state() == QAbstractSocket::UnconnectedState; }
        int status() const { return reply.startsWith("HTTP/1.1 ") ? reply.mid(9, 3).toInt() : 0; }
        // Whether a whole answer with a JSON body has come.
        bool answered() const { return reply.contains("\r\n\r\n{") && reply.endsWith('}'); }
    };
    static QByteArray get(const QByteArray &extraHeaders = QByteArray())
    {
        return "GET /api.php?ac=ping HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n";
    }
    static QByteArray post(const QByteArray &body, const QByteArray &extraHeaders = QByteArray())
    {
        return "POST /api.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
               "Content-Length: " + QByteArray::number(body.size()) + "\r\n" + extraHeaders + "\r\n" + body;
    }
    // A literal's bytes, NULs in it included.
    template<qsizetype N>
    static QByteArray bytes(const char (&text)[N])
    {
        return QByteArray(text, N - 1);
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

    void refusedRequests_data()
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
        // Framed so that the guard and the HTTP server could read it two ways. Only the head is
        // sent: the refusal comes before any body.
        const QByteArray head = "POST /api.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n";
        QTest::newRow("50 MB, then 8 bytes long") << head + "Content-Length: 52428800\r\nContent-Length: 8\r\n\r\n" << 400;
        QTest::newRow("8 bytes, then 50 MB long") << head + "Content-Length: 8\r\nContent-Length: 52428800\r\n\r\n" << 400;
        QTest::newRow("8 bytes long twice") << head + "Content-Length: 8\r\nContent-Length: 8\r\n\r\n" << 400;
        QTest::newRow("identity transfer-encoding") << head + "Transfer-Encoding: identity\r\nContent-Length: 8\r\n\r\n" << 411;
        QTest::newRow("transfer-encoding folded into chunked") << head + "Transfer-Encoding: identity,\r\n chunked\r\n\r\n" << 411;
        QTest::newRow("header folded with a space") << head + "X-Note: one\r\n two\r\nContent-Length: 8\r\n\r\n" << 400;
        QTest::newRow("header folded with a tab") << head + "Content-Length: 8\r\nX-Note: one\r\n\ttwo\r\n\r\n" << 400;
        // A header name that is not a token: the HTTP server drops the whole head with it, the
        // length included, and would serve the body as a request of its own.
        QTest::newRow("space before the colon") << head + "Content-Length : 8\r\n\r\n" << 400;
        QTest::newRow("tab before the colon") << head + "Content-Length\t: 8\r\n\r\n" << 400;
        QTest::newRow("NUL in a name") << head + bytes("X-No\0te: one\r\nContent-Length: 8\r\n\r\n") << 400;
        QTest::newRow("NUL in the length's name") << head + bytes("Content-Len\0gth: 8\r\n\r\n") << 400;
        for (const char *separator : {"(", ")", "<", "@", ",", ";", "\\", "\"", "/", "[", "?", "=", "{", "\x7f", "\xc3\xa9"})
            QTest::addRow("%s in a name", QByteArray(separator).toHex().constData())
                << head + "X-A" + separator + "B: one\r\nContent-Length: 8\r\n\r\n" << 400;
        QTest::newRow("a name of nothing") << head + ": one\r\nContent-Length: 8\r\n\r\n" << 400;
        QTest::newRow("a line without a colon") << head + "X-Note\r\nContent-Length: 8\r\n\r\n" << 400;
        QTest::newRow("a lone CR in a value") << head + "X-Note: one\rContent-Length: 8\r\n\r\n" << 400;
        QTest::newRow("a NUL in a value") << head + bytes("X-Note: o\0ne\r\nContent-Length: 8\r\n\r\n") << 400;
        QTest::newRow("length with a sign") << head + "Content-Length: +8\r\n\r\n" << 400;
        QTest::newRow("length in hex") << head + "Content-Length: 0x8\r\n\r\n" << 400;
        QTest::newRow("length of two numbers") << head + "Content-Length: 8 8\r\n\r\n" << 400;
        QByteArray manyFields;
        for (int i = 0; i < 101; ++i)
            manyFields += "X-F" + QByteArray::number(i) + ": v\r\n";
        QTest::newRow("101 header lines") << head + manyFields + "Content-Length: 8\r\n\r\n" << 431;
        QTest::newRow("request line with a word more") << QByteArray("GET /api.php?ac=ping HTTP/1.1 more\r\nHost: 127.0.0.1\r\n\r\n") << 400;
        QTest::newRow("request line with two spaces") << QByteArray("GET  /api.php?ac=ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") << 400;
        QTest::newRow("request line with a lone CR") << QByteArray("GET /api.php?ac=ping HTTP/1.1\r\r\nHost: 127.0.0.1\r\n\r\n") << 400;
        QTest::newRow("request line after a vertical tab") << QByteArray("\x0bGET /api.php?ac=ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") << 400;
        QTest::newRow("no version") << QByteArray("GET /api.php?ac=ping\r\nHost: 127.0.0.1\r\n\r\n") << 400;
        QTest::newRow("method PUT") << QByteArray("PUT /api.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 7\r\n\r\nac=ping") << 405;
        QTest::newRow("method HEAD") << QByteArray("HEAD /api.php?ac=ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") << 405;
        QTest::newRow("lines ended by LF alone") << QByteArray("GET /api.php?ac=ping HTTP/1.1\nHost: 127.0.0.1\n\n") << 200;
    }
    void refusedRequests()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, httpStatus);
        QCOMPARE(rawStatus(request), httpStatus);
        // A refused request never reached the calls; the server serves on.
        QCOMPARE((*server)->requests().size(), httpStatus == 200 ? 1 : 0);
        QCOMPARE(ping(1), 1);
    }

    // What a stranger hides in the body of a head read two ways (a chunked request, a request
    // declaring 600 MB) is never served: the head is answered 400 and the connection closed
    // before a byte of the body is read.
    void hiddenRequestNeverServed_data()
    {
        QTest::addColumn<QByteArray>("lengthName"); // as the stranger spells it
        QTest::addColumn<QByteArray>("hidden");
        const QList<std::pair<const char *, QByteArray>> hidden = {
            {"chunked", "POST /api.php HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n7\r\nac=ping\r\n0\r\n\r\n"},
            {"600 MB long", "POST /api.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 629145600\r\n\r\nac=ping"},
            {"plain", "GET /api.php?ac=ping&hidden=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"},
        };
        for (const auto &[what, request] : hidden) {
            QTest::addRow("space before the colon, %s", what) << QByteArray("Content-Length ") << request;
            QTest::addRow("NUL after the name, %s", what) << bytes("Content-Length\0") << request;
        }
    }
    void hiddenRequestNeverServed()
    {
        QFETCH(QByteArray, lengthName);
        QFETCH(QByteArray, hidden);
        RawConnection c((*server)->port());
        c.socket.write("POST /api.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
                       lengthName + ": " + QByteArray::number(hidden.size()) + "\r\n\r\n" + hidden);
        QVERIFY(qmWaitUntil([&] { return c.closed(); }));
        QCOMPARE(c.status(), 400);
        QCOMPARE(c.reply.count("HTTP/1.1 "), 1);
        QVERIFY((*server)->requests().isEmpty());
        QCOMPARE(ping(1), 1);
    }

    // A request must come whole within its time, however its bytes trickle in; a connection that
    // sends nothing, or nothing more after its answer, is closed once idle for its time. The
    // server serves on.
    void timeLimits_data()
    {
        QTest::addColumn<QByteArray>("start");   // sent at once
        QTest::addColumn<QByteArray>("trickle"); // then a byte every 20 ms, over and over
        QTest::addColumn<bool>("idle");          // the idle limit is the one met
        QTest::addColumn<int>("httpStatus");     // of the last answer, 0 for none
        QTest::newRow("nothing sent") << QByteArray() << QByteArray() << true << 0;
        QTest::newRow("half a request line") << QByteArray("GET /api.php?ac=pi") << QByteArray() << false << 408;
        QTest::newRow("head a byte at a time") << QByteArray("GET /api.php?ac=ping HTTP/1.1\r\nHost: 127.0.0.1\r\n")
                                               << QByteArray("X-Slow: abcdefghijklmnopqrstuvwxyz\r\n") << false << 408;
        QTest::newRow("body a byte at a time") << post("", "").replace("Content-Length: 0", "Content-Length: 100000")
                                               << QByteArray("ac=ping&") << false << 408;
        QTest::newRow("blank lines after an answer") << get() << QByteArray("\r\n") << true << 200;
        QTest::newRow("silent after an answer") << get() << QByteArray() << true << 200;
    }
    void timeLimits()
    {
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, trickle);
        QFETCH(bool, idle);
        QFETCH(int, httpStatus);
        // The limit not met is far away: what closes the connection is the one under test.
        const int shortMs = 300;
        const int longMs = 10 * 60 * 1000;
        (*server)->setConnectionLimits(idle ? longMs : shortMs, idle ? shortMs : longMs);
        RawConnection c((*server)->port());
        QVERIFY(!c.closed());
        c.socket.write(start);
        qsizetype sent = 0;
        QTimer drip;
        connect(&drip, &QTimer::timeout, &c.socket, [&] {
            if (!trickle.isEmpty() && !c.closed())
                c.socket.write(trickle.mid(sent++ % trickle.size(), 1));
        });
        drip.start(20);
        QVERIFY(qmWaitUntil([&] { return c.closed(); }));
        QCOMPARE(c.status(), httpStatus);
        if (httpStatus == 408)
            QVERIFY(c.reply.endsWith("Request Timeout"));
        QCOMPARE(ping(1), 1);
    }

    // The idle limit counts only the time when nothing happens: an answer that takes the server
    // longer than the limit to make, or that a peer reads slowly for longer than the limit, comes
    // whole, and the connection is closed once it has then been idle. A peer that reads nothing
    // of its answer is cut once no byte has left for the limit.
    void busyIsNotIdle_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("bodyBytes");
        QTest::addColumn<int>("readEveryMs"); // 0 at once, -1 never
        // Read in small steps, far apart from the limit, but for longer in all.
        QTest::newRow("slow to make") << 2500 << 100 << 0;
        QTest::newRow("read slowly") << 0 << 12 * 1024 * 1024 << 10;
        QTest::newRow("never read") << 0 << 12 * 1024 * 1024 << -1;
    }
    void busyIsNotIdle()
    {
        QFETCH(int, delayMs);
        QFETCH(int, bodyBytes);
        QFETCH(int, readEveryMs);
        (*server)->setConnectionLimits(10 * 60 * 1000, 1000);
        QMCannedAnswer slow;
        slow.contentType = "text/plain";
        slow.body = QByteArray(bodyBytes, 'b') + "end";
        slow.delayMs = delayMs;
        (*server)->setCannedAnswer("ping", "", slow);
        const QHostAddress from("127.0.0.2");
        QTcpSocket socket;
        socket.setReadBufferSize(32 * 1024);
        QByteArray reply;
        QTimer reader;
        connect(&reader, &QTimer::timeout, &socket, [&] { reply += socket.read(32 * 1024); });
        if (readEveryMs >= 0)
            reader.start(readEveryMs);
        socket.bind(from, 0);
        socket.connectToHost(QHostAddress::LocalHost, (*server)->port());
        socket.write(get());
        if (readEveryMs < 0) {
            QVERIFY(qmWaitUntil([&] { return (*server)->requests().size() == 1; }));
            QVERIFY(qmWaitUntil([&] { return (*server)->openConnections(from) == 0; }));
            (*server)->clearCannedAnswers();
            QCOMPARE(ping(1), 1);
            return;
        }
        QVERIFY(qmWaitUntil([&] { return reply.endsWith("end"); }));
        QVERIFY(reply.startsWith("HTTP/1.1 200"));
        QVERIFY(reply.endsWith(slow.body));
        QVERIFY(qmWaitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }));
        QCOMPARE((*server)->openConnections(from), 0);
    }

    // Requests sent one after another without waiting for their answers are each answered.
    void pipelinedRequests()
    {
        RawConnection c((*server)->port());
        c.socket.write(get() + get() + post("ac=ping&n=3"));
        QVERIFY(qmWaitUntil([&] { return c.reply.count("HTTP/1.1 200") == 3; }));
        QCOMPARE((*server)->requests().size(), 3);
        QCOMPARE((*server)->requests().last().value("n"), QString("3"));
    }

    // Each caller may hold so many connections, and all of them so many: a caller over its cap
    // has its longest idle connection closed for the new one, or the new one refused (503) while
    // all of its own are busy; over the cap of all, the busiest caller's longest idle one goes.
    // Other callers are answered throughout.
    void connectionCaps()
    {
        (*server)->setConnectionLimits(10 * 60 * 1000, 10 * 60 * 1000);
        (*server)->setConnectionCaps(3, 5);
        const quint16 port = (*server)->port();
        std::vector<std::unique_ptr<RawConnection>> stranger;
        for (int i = 0; i < 3; ++i)
            stranger.push_back(std::make_unique<RawConnection>(port, "127.0.0.2"));
        QVERIFY(qmWaitUntil([&] { return (*server)->openConnections(QHostAddress("127.0.0.2")) == 3; }));
        // Over its own cap: its longest idle connection (the first) makes room.
        stranger.push_back(std::make_unique<RawConnection>(port, "127.0.0.2"));
        QVERIFY(qmWaitUntil([&] { return stranger.front()->closed(); }));
        QCOMPARE(stranger.front()->status(), 0);
        stranger.erase(stranger.begin());
        // All of its own busy (the server working on their requests): the next one is refused.
        QMCannedAnswer slow;
        slow.delayMs = 10 * 60 * 1000;
        (*server)->setCannedAnswer("slow", "", slow);
        for (auto &c : stranger)
            c->socket.write("GET /api.php?ac=slow HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QVERIFY(qmWaitUntil([&] { return (*server)->requests().size() == 3; }));
        RawConnection refused(port, "127.0.0.2");
        QVERIFY(qmWaitUntil([&] { return refused.closed(); }));
        QCOMPARE(refused.status(), 503);
        // Two idle ones of a third caller fill the cap of all; the client from 127.0.0.1 still gets
        // its answers, in place of the idle ones.
        RawConnection third1(port, "127.0.0.3");
        RawConnection third2(port, "127.0.0.3");
        QVERIFY(qmWaitUntil([&] { return (*server)->openConnections() == 5; }));
        QCOMPARE(ping(1), 1);
        QVERIFY(third1.closed() || third2.closed());
        for (auto &c : stranger)
            QVERIFY(!c->closed());
    }

    // `Connection: close` closes the connection once the answer is out; otherwise it stays open
    // for the next request.
    void connectionClose_data()
    {
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<bool>("closes");
        QTest::newRow("close") << QByteArray("Connection: close\r\n") << true;
        QTest::newRow("close, in capitals among others") << QByteArray("Connection: TE, CLOSE\r\n") << true;
        QTest::newRow("keep-alive") << QByteArray("Connection: keep-alive\r\n") << false;
        QTest::newRow("none") << QByteArray() << false;
    }
    void connectionClose()
    {
        QFETCH(QByteArray, headers);
        QFETCH(bool, closes);
        (*server)->setConnectionLimits(10 * 60 * 1000, 10 * 60 * 1000);
        RawConnection c((*server)->port());
        c.socket.write(get(headers));
        QVERIFY(qmWaitUntil([&] { return c.answered(); }));
        QCOMPARE(c.status(), 200);
        if (closes) {
            QVERIFY(qmWaitUntil([&] { return c.closed(); }));
            return;
        }
        QVERIFY(!qmWaitUntil([&] { return c.closed(); }, 300));
        c.reply.clear();
        c.socket.write(get());
        QVERIFY(qmWaitUntil([&] { return c.answered(); }));
        QCOMPARE(c.status(), 200);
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
