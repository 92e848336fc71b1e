#include "QMScreenTestSupport.h"

#include <QHostAddress>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own count of what is allocated (its headers do not declare it with GCC).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace {

// The bytes the process's heap holds in use.
qint64 heapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
#endif
}

// A stranger's connections from loopback addresses of its choosing, on sockets of the system's own:
// each sends its bytes (the same for all) as fast as the server takes them and keeps nothing of
// them, so that the test's heap holds only what the server keeps. One that reads keeps the start
// of its answers; one that does not reads nothing, with a small receive window. The heap's highest
// mark is taken at every turn.
class Flood
{
public:
    Flood(quint16 port, const QByteArray &bytes, qint64 sendBytes, bool reads)
        : m_port(port), m_bytes(bytes), m_sendBytes(sendBytes), m_reads(reads)
    {
    }
    // Opens `count` more, the i-th of them (counted over all) from `from(i)`.
    void open(int count, const std::function<QString(int)> &from)
    {
        const bool reads = m_reads;
        const int first = int(m_connections.size());
        for (int i = first; i < first + count; ++i) {
            auto c = std::make_unique<Connection>();
            c->fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (!reads) {
                const int window = 4096;
                ::setsockopt(c->fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
            }
            sockaddr_in local{};
            local.sin_family = AF_INET;
            ::inet_pton(AF_INET, from(i).toLatin1().constData(), &local.sin_addr);
            ::bind(c->fd, reinterpret_cast<const sockaddr *>(&local), sizeof local);
            sockaddr_in server{};
            server.sin_family = AF_INET;
            server.sin_port = htons(m_port);
            server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::connect(c->fd, reinterpret_cast<const sockaddr *>(&server), sizeof server);
            Connection *raw = c.get();
            c->out = std::make_unique<QSocketNotifier>(c->fd, QSocketNotifier::Write);
            QObject::connect(c->out.get(), &QSocketNotifier::activated, c->out.get(), [this, raw] { send(*raw); });
            if (reads) {
                c->in = std::make_unique<QSocketNotifier>(c->fd, QSocketNotifier::Read);
                QObject::connect(c->in.get(), &QSocketNotifier::activated, c->in.get(), [this, raw] { receive(*raw); });
            }
            m_connections.push_back(std::move(c));
        }
    }
    ~Flood()
    {
        for (auto &c : m_connections) {
            c->in.reset();
            c->out.reset();
            ::close(c->fd);
        }
    }
    int closed() const
    {
        return int(std::count_if(m_connections.cbegin(), m_connections.cend(), [](const auto &c) { return c->closed; }));
    }
    // How many were answered `status` (the first answer's).
    int answered(int status) const
    {
        const QByteArray line = "HTTP/1.1 " + QByteArray::number(status) + ' ';
        return int(std::count_if(m_connections.cbegin(), m_connections.cend(),
                                 [&](const auto &c) { return c->reply.startsWith(line); }));
    }
    // How many answers said `header`.
    int saying(const QByteArray &header) const
    {
        return int(std::count_if(m_connections.cbegin(), m_connections.cend(),
                                 [&](const auto &c) { return c->reply.contains("\r\n" + header + "\r\n"); }));
    }
    qint64 heapPeak() const { return m_heapPeak; }

private:
    struct Connection
    {
        int fd = -1;
        qint64 sent = 0;
        QByteArray reply; // its first bytes
        bool closed = false;
        std::unique_ptr<QSocketNotifier> in;
        std::unique_ptr<QSocketNotifier> out;
    };
    void send(Connection &c)
    {
        m_heapPeak = qMax(m_heapPeak, heapInUse());
        const qint64 n = ::send(c.fd, m_bytes.constData() + c.sent, size_t(qMin<qint64>(m_sendBytes - c.sent, 256 * 1024)),
                                MSG_NOSIGNAL);
        if (n > 0)
            c.sent += n;
        if (c.sent >= m_sendBytes || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINPROGRESS))
            c.out->setEnabled(false);
    }
    void receive(Connection &c)
    {
        m_heapPeak = qMax(m_heapPeak, heapInUse());
        char chunk[64 * 1024];
        const qint64 n = ::recv(c.fd, chunk, sizeof chunk, 0);
        if (n > 0 && c.reply.size() < 1024)
            c.reply.append(chunk, qsizetype(n));
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            c.closed = true;
            c.in->setEnabled(false);
            c.out->setEnabled(false);
        }
    }

    quint16 m_port;
    QByteArray m_bytes;
    qint64 m_sendBytes;
    bool m_reads;
    std::vector<std::unique_ptr<Connection>> m_connections;
    qint64 m_heapPeak = 0;
};

// A peer on a thread of its own that asks `request` from `from` and reads the answer slowly,
// `step` bytes at a time `pauseMs` apart, through a small receive window (so the server's writes
// wait on it), until the server closes the connection. Its pace is its own: a stall of the test's
// event loop, where the server runs, does not stall its reading, so the server meets a peer that
// reads however loaded the machine is.
class SlowReader
{
public:
    SlowReader(quint16 port, const QString &from, const QByteArray &request, int step, int pauseMs)
        : m_thread([=, this] { run(port, from, request, step, pauseMs); })
    {
    }
    ~SlowReader() { m_thread.join(); }
    // Whether the server has closed the connection; then what came.
    bool closed() const { return m_closed.load(std::memory_order_acquire); }
    QByteArray reply() const { return closed() ? m_reply : QByteArray(); }

private:
    void run(quint16 port, const QString &from, const QByteArray &request, int step, int pauseMs)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int window = step;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
        // A server that never closes ends the reading all the same.
        const timeval patience{120, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from.toLatin1().constData(), &local.sin_addr);
        ::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&server), sizeof server) == 0 &&
            ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size()) {
            QByteArray chunk(step, Qt::Uninitialized);
            for (ssize_t n; (n = ::recv(fd, chunk.data(), size_t(step), 0)) > 0;) {
                m_reply.append(chunk.constData(), qsizetype(n));
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            }
        }
        ::close(fd);
        m_closed.store(true, std::memory_order_release);
    }

    QByteArray m_reply;
    std::atomic<bool> m_closed{false};
    std::thread m_thread;
};

} // namespace

// The sample server's limits, met with plain HTTP as anyone could send it: a body or head over
// its caps, or framed so that two readers could read it two ways, or asking to change protocols,
// is refused before it is read; every request has one answer; a connection has a time limit for
// each request and for its idle time (which the server's own work and an answer going out never
// count), closes when asked (or as HTTP/1.0 does), and callers have a cap of connections each and
// in all, a request that comes too slowly making room; floods of bodies, heads and unread answers
// keep the heap within its bound while the owner still logs in; the record of requests stays
// within its bounds, and the record never holds a password.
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
        // One that does not read takes nothing of what comes once it holds a byte.
        explicit RawConnection(quint16 port, const QString &from = QStringLiteral("127.0.0.1"), bool reads = true)
        {
            if (reads)
                QObject::connect(&socket, &QIODevice::readyRead, &socket, [this] { reply += socket.readAll(); });
            else
                socket.setReadBufferSize(1);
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
        // The API's forms have a few dozen fields: more are refused before any is decoded.
        const auto fields = [](int count) {
            QByteArray form = "ac=ping";
            for (int i = 1; i < count; ++i)
                form += '&' + QByteArray::number(i, 36);
            return form;
        };
        QTest::newRow("a form of 100 fields") << post(fields(100)) << 200;
        QTest::newRow("a form of 101 fields") << post(fields(101)) << 400;
        QTest::newRow("a form of 2 MB of fields") << post(fields(2 * 1024 * 1024 / 5)) << 400;
        QTest::newRow("a query of 101 fields") << QByteArray("GET /api.php?" + fields(101) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") << 400;
        QTest::newRow("100 fields in the query and 1 in the body")
            << QByteArray(post("pad=1").replace("POST /api.php ", "POST /api.php?" + fields(100) + ' ')) << 400;
        // A protocol the server does not speak: the HTTP server would answer twice.
        QTest::newRow("upgrade to websocket") << post("ac=ping", "Connection: Upgrade\r\nUpgrade: websocket\r\n") << 400;
        QTest::newRow("upgrade field alone") << post("ac=ping", "Upgrade: h2c\r\n") << 400;
        QTest::newRow("upgrade among the options") << get("Connection: keep-alive, UPGRADE\r\n") << 400;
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
        if (readEveryMs > 0) {
            SlowReader reader((*server)->port(), from.toString(), get(), 32 * 1024, readEveryMs);
            QVERIFY(qmWaitUntil([&] { return reader.closed(); }, 5 * 60 * 1000));
            QVERIFY(reader.reply().startsWith("HTTP/1.1 200"));
            QVERIFY(reader.reply().endsWith(slow.body));
            QVERIFY(qmWaitUntil([&] { return (*server)->openConnections(from) == 0; }));
            return;
        }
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

    // A request that comes on a kept connection in the moment its idle time runs out (the server's
    // thread held past the limit, as on a loaded machine) is answered: the limit closes only a
    // connection on which nothing has come, and so does a new connection that wants room (it is
    // refused instead). The request lands where the server has not looked yet: from the first
    // work its thread takes up, before it reads its sockets again.
    void idleLimitReadsWhatCame_data()
    {
        QTest::addColumn<bool>("roomWanted"); // else the idle limit runs out
        QTest::newRow("idle limit run out") << false;
        QTest::newRow("room wanted for another") << true;
    }
    void idleLimitReadsWhatCame()
    {
        QFETCH(bool, roomWanted);
        const int idleMs = 300;
        (*server)->setConnectionLimits(10 * 60 * 1000, roomWanted ? 10 * 60 * 1000 : idleMs);
        (*server)->setConnectionCaps(roomWanted ? 1 : 64, 256);
        RawConnection c((*server)->port(), "127.0.0.2");
        int newcomer = -1;
        const auto closeNewcomer = qScopeGuard([&] {
            if (newcomer >= 0)
                ::close(newcomer);
        });
        const auto sendAgain = [&] {
            const QByteArray request = get();
            ::send(int(c.socket.socketDescriptor()), request.constData(), size_t(request.size()), MSG_NOSIGNAL);
            if (!roomWanted)
                return;
            newcomer = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in local{};
            local.sin_family = AF_INET;
            local.sin_addr.s_addr = htonl(0x7f000002);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons((*server)->port());
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::bind(newcomer, reinterpret_cast<const sockaddr *>(&local), sizeof local);
            ::connect(newcomer, reinterpret_cast<const sockaddr *>(&to), sizeof to);
        };
        // Once the first answer is in (the server's idle time has just begun), the thread is held
        // past the limit, and the next request is sent from the first work it takes up again.
        bool first = true;
        connect(&c.socket, &QIODevice::readyRead, this, [&] {
            if (!first || !c.answered())
                return;
            first = false;
            c.reply.clear();
            QMetaObject::invokeMethod(this, sendAgain, Qt::QueuedConnection);
            if (!roomWanted)
                QThread::msleep(idleMs + 200);
        });
        c.socket.write(get());
        QVERIFY(qmWaitUntil([&] { return (!first && c.answered()) || c.closed(); }));
        QVERIFY2(c.answered(), c.reply.constData());
        if (roomWanted) {
            QByteArray head(12, '\0');
            QVERIFY(qmWaitUntil([&] { return ::recv(newcomer, head.data(), 12, MSG_PEEK | MSG_DONTWAIT) == 12; }));
            QCOMPARE(head, QByteArray("HTTP/1.1 503"));
        }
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

    // Connections that wait on their peers hold the caps only for the slow limit: a request that
    // never finishes coming, or pipelined answers that are never read (their peer reads nothing,
    // and the next request waits behind them). Past the limit one of them (the caller's own over
    // its cap, else anyone's) is closed for a new connection, which until then is refused.
    void slowRequestsMakeRoom_data()
    {
        QTest::addColumn<bool>("heads"); // else answers never read
        QTest::newRow("heads never end") << true;
        QTest::newRow("answers never read") << false;
    }
    void slowRequestsMakeRoom()
    {
        QFETCH(bool, heads);
        QMSampleServer &sample = **server;
        sample.setConnectionLimits(10 * 60 * 1000, 10 * 60 * 1000);
        sample.setConnectionCaps(2, 3);
        sample.setSlowRequestLimit(10 * 60 * 1000);
        // Far more than the system holds of a connection's answers.
        QMCannedAnswer big;
        big.contentType = "text/plain";
        big.body = QByteArray(2 * 1024 * 1024, 'b');
        sample.setCannedAnswer("big", "", big);
        const QByteArray askBig = "GET /api.php?ac=big HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        const quint16 port = sample.port();
        const auto waiting = [&] { return heads ? sample.connectionUse().reading : sample.connectionUse().writing; };
        const auto open = [&](const char *from) {
            auto c = std::make_unique<RawConnection>(port, from, heads);
            c->socket.write(heads ? QByteArray("GET /api.php?ac=ping HTTP/1.1\r\nX-Slow: ") : askBig + askBig);
            return c;
        };
        std::vector<std::unique_ptr<RawConnection>> stuck;
        for (const char *from : {"127.0.0.2", "127.0.0.2", "127.0.0.3"}) {
            stuck.push_back(open(from));
            QVERIFY(qmWaitUntil([&] { return waiting() == int(stuck.size()); }));
        }
        RawConnection refusedOwn(port, "127.0.0.2");
        QVERIFY(qmWaitUntil([&] { return refusedOwn.closed(); }));
        QCOMPARE(refusedOwn.status(), 503);
        RawConnection refused(port, "127.0.0.4");
        QVERIFY(qmWaitUntil([&] { return refused.closed(); }));
        QCOMPARE(refused.status(), 503);

        sample.setSlowRequestLimit(0);
        const auto own = open("127.0.0.2");
        QVERIFY(qmWaitUntil([&] { return waiting() == 3; }));
        QCOMPARE(sample.openConnections(QHostAddress("127.0.0.2")), 2);
        QCOMPARE(sample.openConnections(QHostAddress("127.0.0.3")), 1);
        RawConnection other(port, "127.0.0.4");
        other.socket.write(get());
        QVERIFY(qmWaitUntil([&] { return other.answered(); }));
        QCOMPARE(other.status(), 200);
        QCOMPARE(sample.openConnections(QHostAddress("127.0.0.2")) + sample.openConnections(QHostAddress("127.0.0.3")), 2);
    }

    // Of the connections waiting on their peers, the one that moved least lately makes room first:
    // a body coming slowly but steadily outlasts a head that stopped, though it has been coming
    // longer, and comes whole.
    void progressKeepsItsPlace()
    {
        QMSampleServer &sample = **server;
        sample.setConnectionLimits(10 * 60 * 1000, 10 * 60 * 1000);
        sample.setConnectionCaps(4, 3);
        sample.setSlowRequestLimit(0);
        const quint16 port = sample.port();
        const QByteArray body = "ac=ping&pad=" + QByteArray(64 * 1024, 'u');
        RawConnection upload(port, "127.0.0.2");
        upload.socket.write(post(body).chopped(body.size()));
        qsizetype sent = 0;
        QTimer drip;
        connect(&drip, &QTimer::timeout, &upload.socket, [&] {
            if (sent + 512 < body.size())
                upload.socket.write(body.mid(std::exchange(sent, sent + 512), 512));
        });
        drip.start(20);
        QVERIFY(qmWaitUntil([&] { return sample.connectionUse().reading == 1 && sent > 0; }));
        std::vector<std::unique_ptr<RawConnection>> heads;
        for (const char *from : {"127.0.0.3", "127.0.0.4"}) {
            heads.push_back(std::make_unique<RawConnection>(port, from));
            heads.back()->socket.write("GET /api.php?ac=ping HTTP/1.1\r\nX-Slow: ");
        }
        QVERIFY(qmWaitUntil([&] { return sample.connectionUse().reading == 3; }));
        // The body goes on after the heads stopped.
        const qsizetype before = sent;
        QVERIFY(qmWaitUntil([&] { return sent >= before + 2 * 512; }));
        RawConnection newcomer(port, "127.0.0.5");
        newcomer.socket.write(get());
        QVERIFY(qmWaitUntil([&] { return newcomer.answered(); }));
        QCOMPARE(newcomer.status(), 200);
        QVERIFY(qmWaitUntil([&] { return heads.at(0)->closed() || heads.at(1)->closed(); }));
        QCOMPARE(sample.openConnections(QHostAddress("127.0.0.2")), 1);
        drip.stop();
        upload.socket.write(body.mid(sent));
        QVERIFY(qmWaitUntil([&] { return upload.answered(); }));
        QCOMPARE(upload.status(), 200);
    }

    // Floods of what a connection can make the server hold, from many addresses: bodies (left open
    // after their answers, or trickled from one address or from many), heads that never end on
    // every connection, and pipelined requests whose big answers are never read. The heap's highest
    // mark stays within its bound, the owner logs in while the flood holds and after it, and each
    // flood meets its own rule: large bodies are answered and their connections closed, a caller
    // holds one large body and all of them four (the rest answered 503), a slow head makes room,
    // the answers held for readers that never read stop at their cap in all (the rest cut), and a
    // connection gets no more answers than it reads.
    void floodsKeepTheHeapBound_data()
    {
        QTest::addColumn<QString>("flood");
        for (const char *flood : {"large bodies left open", "bodies trickled from one address", "bodies trickled from many addresses",
                                  "unfinished heads on every connection", "answers never read"})
            QTest::newRow(flood) << flood;
    }
    void floodsKeepTheHeapBound()
    {
        QFETCH(QString, flood);
        // What a flood may add to the heap at its height; the server's own share of the 300 MB.
        const qint64 bound = 64 * 1024 * 1024;
        QMSampleServer &sample = **server;
        sample.setRecordLimit(0); // as the sample-server command keeps none
        sample.setConnectionLimits(10 * 60 * 1000, 10 * 60 * 1000);
        sample.setSlowRequestLimit(0);
        const quint16 port = sample.port();
        const auto address = [](int perAddress) {
            return [perAddress](int i) { return QStringLiteral("127.8.%1.%2").arg(i / perAddress / 250).arg(1 + i / perAddress % 250); };
        };
        const QByteArray avatarSized = post("ac=ping&pad=" + QByteArray(1536 * 1024, 'a'));
        const QByteArray trickled = "POST /api.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                    QByteArray::number(kQMMaxBodyBytes) + "\r\n\r\na";
        int bigAnswers = 0;
        connect(&sample, &QMSampleServer::requestReceived, this, [&](const QMRecordedRequest &r) { bigAnswers += r.ac() == "big"; });
        const qint64 before = heapInUse();
        std::unique_ptr<Flood> f;
        if (flood == "large bodies left open") {
            // In waves that the bodies in flight take whole, each connection from an address of
            // its own, as if to stay open after its answer.
            f = std::make_unique<Flood>(port, avatarSized, avatarSized.size(), true);
            for (int opened = 0; opened < 64; opened += 4) {
                f->open(4, address(1));
                QVERIFY(qmWaitUntil([&] { return f->answered(200) == opened + 4 && sample.connectionUse().bodies == 0; }));
            }
            QVERIFY2(heapInUse() - before <= bound, qPrintable(QString("%1 MB").arg((heapInUse() - before) >> 20)));
            QVERIFY(qmWaitUntil([&] { return f->closed() == 64; }));
            QCOMPARE(f->saying("Connection: close"), 64);
        } else if (flood == "bodies trickled from one address" || flood == "bodies trickled from many addresses") {
            const bool one = flood == "bodies trickled from one address";
            const int count = one ? 4 : 8;
            const qint64 held = (one ? 1 : 4) * kQMMaxBodyBytes;
            f = std::make_unique<Flood>(port, trickled, trickled.size(), true);
            f->open(count, address(one ? count : 1));
            QVERIFY(qmWaitUntil([&] { return f->answered(503) == count - held / kQMMaxBodyBytes; }));
            QCOMPARE(sample.connectionUse().bodies, held);
            QVERIFY(qmLogIn());
            // An avatar from elsewhere: room is left after one address's share, none after four.
            RawConnection avatar(port, "127.9.0.1");
            avatar.socket.write(avatarSized);
            QVERIFY(qmWaitUntil([&] { return avatar.closed(); }));
            QCOMPARE(avatar.status(), one ? 200 : 503);
        } else if (flood == "unfinished heads on every connection") {
            QByteArray head = "GET /api.php?ac=ping HTTP/1.1\r\n";
            for (int i = 0; head.size() < 16 * 1024; ++i)
                head += "X-Pad-" + QByteArray::number(i) + ": " + QByteArray(4000, 'h') + "\r\n";
            f = std::make_unique<Flood>(port, head, head.size(), true);
            // A few at a time, as the system's queue of new connections takes them.
            for (int opened = 0; opened < 256; opened += 32) {
                f->open(32, address(32));
                QVERIFY(qmWaitUntil([&] { return sample.connectionUse().reading == opened + 32; }));
            }
        } else {
            // Far more than the system holds of a connection's answers.
            QMCannedAnswer big;
            big.contentType = "text/plain";
            big.body = QByteArray(2 * 1024 * 1024, 'b');
            sample.setCannedAnswer("big", "", big);
            QByteArray asks;
            for (int i = 0; i < 16; ++i)
                asks += "GET /api.php?ac=big HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
            f = std::make_unique<Flood>(port, asks, asks.size(), false);
            f->open(32, address(8));
            QVERIFY(qmWaitUntil([&] { return bigAnswers >= 32; }));
            QVERIFY(qmWaitUntil([&] { return sample.connectionUse().unsent <= kQMMaxUnsentInAll + big.body.size(); }));
            QVERIFY(sample.openConnections() < 32);
        }
        QVERIFY(qmLogIn());
        QVERIFY2(f->heapPeak() - before <= bound, qPrintable(QString("%1 MB").arg((f->heapPeak() - before) >> 20)));
        QVERIFY2(heapInUse() - before <= bound, qPrintable(QString("%1 MB").arg((heapInUse() - before) >> 20)));
        if (flood == "answers never read")
            QCOMPARE(bigAnswers, 32);
        f.reset();
        QVERIFY(qmWaitUntil([&] { return sample.openConnections() <= 1; }));
        QCOMPARE(sample.connectionUse().bodies, 0);
        QVERIFY(qmLogIn());
    }

    // `Connection: close` closes the connection once the answer is out, and so do HTTP/1.0 without
    // `Connection: keep-alive` and a large body; such an answer says `Connection: close`. Otherwise
    // the connection stays open for the next request, and an HTTP/1.0 answer says so.
    void connectionClose_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QByteArray>("says"); // the answer's Connection field, empty for none
        const QByteArray http10 = "GET /api.php?ac=ping HTTP/1.0\r\nHost: 127.0.0.1\r\n";
        QTest::newRow("close") << get("Connection: close\r\n") << true << QByteArray("close");
        QTest::newRow("close, in capitals among others") << get("Connection: TE, CLOSE\r\n") << true << QByteArray("close");
        QTest::newRow("keep-alive") << get("Connection: keep-alive\r\n") << false << QByteArray();
        QTest::newRow("none") << get() << false << QByteArray();
        QTest::newRow("HTTP/1.0") << http10 + "\r\n" << true << QByteArray("close");
        QTest::newRow("HTTP/1.0, keep-alive") << http10 + "Connection: Keep-Alive\r\n\r\n" << false << QByteArray("keep-alive");
        QTest::newRow("HTTP/1.0, keep-alive and close") << http10 + "Connection: keep-alive, close\r\n\r\n" << true
                                                        << QByteArray("close");
        QTest::newRow("a large body") << post("ac=ping&pad=" + QByteArray(kQMKeptBodyBytes, 'p')) << true << QByteArray("close");
        QTest::newRow("a body just small enough") << post("ac=ping&pad=" + QByteArray(kQMKeptBodyBytes - 12, 'p')) << false
                                                  << QByteArray();
    }
    void connectionClose()
    {
        QFETCH(QByteArray, request);
        QFETCH(bool, closes);
        QFETCH(QByteArray, says);
        (*server)->setConnectionLimits(10 * 60 * 1000, 10 * 60 * 1000);
        RawConnection c((*server)->port());
        c.socket.write(request);
        QVERIFY(qmWaitUntil([&] { return c.answered(); }));
        QCOMPARE(c.status(), 200);
        const QByteArray head = c.reply.left(c.reply.indexOf("\r\n\r\n") + 2).toLower();
        QCOMPARE(head.count("connection:"), says.isEmpty() ? 0 : 1);
        if (!says.isEmpty())
            QVERIFY2(head.contains("\r\nconnection: " + says + "\r\n"), head.constData());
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

    // Every request has one answer, and nothing after the request that ends the connection is
    // served: a request sent behind it on the same connection gets none.
    void oneAnswerPerRequest_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<int>("served"); // requests that reached the calls
        QTest::newRow("upgrade to websocket") << post("ac=ping", "Connection: Upgrade\r\nUpgrade: websocket\r\n") << 400 << 0;
        QTest::newRow("close") << get("Connection: close\r\n") << 200 << 1;
        QTest::newRow("HTTP/1.0") << QByteArray("GET /api.php?ac=ping HTTP/1.0\r\n\r\n") << 200 << 1;
        QTest::newRow("a large body") << post("ac=ping&pad=" + QByteArray(kQMKeptBodyBytes, 'p')) << 200 << 1;
    }
    void oneAnswerPerRequest()
    {
        QFETCH(QByteArray, first);
        QFETCH(int, httpStatus);
        QFETCH(int, served);
        RawConnection c((*server)->port());
        c.socket.write(first + get() + post("ac=ping&n=3"));
        QVERIFY(qmWaitUntil([&] { return c.closed(); }));
        QCOMPARE(c.status(), httpStatus);
        QCOMPARE(c.reply.count("HTTP/1.1 "), 1);
        QCOMPARE((*server)->requests().size(), served);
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
