#include "QMSampleConnectionGuard.h"

#include "QMSamplePeerUser.h"

#include <QAbstractHttpServer>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

namespace {

// A refused body up to this size is read and dropped, so that the answer reaches a client that is
// still sending; past it the connection is closed at once.
constexpr qint64 kMaxDrainBytes = 16 * 1024 * 1024;
constexpr int kDrainTimeoutMs = 10000;
// What a socket reads ahead at most while a head comes: the HTTP server keeps the bytes of a
// request until it has read all of it, so a whole head fits (and the body once it is reserved);
// the rest waits in the kernel.
constexpr qint64 kHeadBufferBytes = kQMMaxHead + 16 * 1024;
// What a connection moved lately is counted over windows of this length.
constexpr qint64 kProgressWindowMs = 1000;

bool isTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c != 0 && std::strchr("!#$%&'*+-.^_`|~", c));
}

bool isToken(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

// Visible characters, spaces, tabs and the bytes of UTF-8: never another control character (a
// lone CR, a NUL) that a reader could take for the end of the line.
bool isFieldValue(QByteArrayView text)
{
    return std::none_of(text.begin(), text.end(), [](char ch) {
        const auto c = uchar(ch);
        return (c < 0x20 && c != '\t') || c == 0x7f;
    });
}

QByteArrayView trimmedSpace(QByteArrayView text)
{
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t'))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t'))
        text.chop(1);
    return text;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// `METHOD SP target SP HTTP/d.d` and nothing else; `method` gets the method, `persistent` whether
// the version keeps a connection open unless asked otherwise (1.1 and later).
bool isRequestLine(QByteArrayView line, QByteArrayView *method, bool *persistent)
{
    const qsizetype first = line.indexOf(' ');
    const qsizetype second = first < 0 ? -1 : line.indexOf(' ', first + 1);
    if (first <= 0 || second <= first + 1)
        return false;
    const QByteArrayView target = line.sliced(first + 1, second - first - 1);
    const QByteArrayView version = line.sliced(second + 1);
    if (!isToken(line.first(first)) ||
        std::any_of(target.begin(), target.end(), [](char c) { return uchar(c) <= 0x20 || uchar(c) >= 0x7f; }))
        return false;
    if (version.size() != 8 || !version.startsWith("HTTP/") || !isDigit(version[5]) || version[6] != '.' ||
        !isDigit(version[7]))
        return false;
    *method = line.first(first);
    *persistent = version[5] > '1' || (version[5] == '1' && version[7] >= '1');
    return true;
}

// What the answer to a request says of its connection, and whether the connection stays.
enum class Persistence { Stays, StaysAsked, Closes };

// Follows the requests of one connection as their bytes arrive: where each head ends and how long
// its body is, refusing every head that could be read two ways. Keeps nothing but the current
// line, and reads nothing after a request that closes the connection.
class RequestFraming
{
public:
    struct Verdict
    {
        int status = 0;      // the refusal, 0 while all is well
        qint64 bodyLeft = 0; // of the refused request, beyond the bytes fed
    };
    // At the end of a head that declares a body: whether the body may be read now.
    std::function<bool(qint64 bytes)> reserveBody;
    // Once that body has come whole.
    std::function<void()> bodyEnded;

    Verdict feed(const char *data, qsizetype size)
    {
        qsizetype i = 0;
        while (i < size && !closed()) {
            if (m_bodyLeft > 0) {
                const qint64 n = qMin<qint64>(m_bodyLeft, size - i);
                m_bodyLeft -= n;
                i += qsizetype(n);
                m_offset += n;
                if (m_bodyLeft == 0)
                    endRequest();
                continue;
            }
            const auto *nl = static_cast<const char *>(std::memchr(data + i, '\n', size_t(size - i)));
            const qsizetype end = nl ? qsizetype(nl - data) : size;
            m_line.append(data + i, end - i);
            if (m_line.size() > kQMMaxHeaderLine)
                return {431, 0};
            m_offset += end - i;
            i = end;
            if (!nl)
                break;
            ++i;
            ++m_offset;
            if (const int status = endOfLine()) {
                const bool drains = status == 413 || status == 503;
                return {status, drains ? m_declared - (size - i) : 0};
            }
        }
        return {};
    }

    // Between two requests: no head or body begun (a blank line between them is none), or past
    // the one that closes the connection.
    bool betweenRequests() const
    {
        return closed() || (!m_inHead && m_bodyLeft == 0 && (m_line.isEmpty() || m_line == "\r"));
    }
    // How many requests have come whole.
    int requestsEnded() const { return m_requestsEnded; }
    // Whether a request that closes the connection has come whole: nothing after it is read.
    bool closed() const { return m_closesAt > 0 && m_requestsEnded >= m_closesAt; }
    // That request, counted from 1 (0 while there is none).
    int closesAt() const { return m_closesAt; }
    // Where in the connection's bytes each request that has come whole ends, oldest first; the
    // reader takes them off as the HTTP server reads past them.
    std::deque<qint64> &requestEnds() { return m_ends; }
    // What the answer to each request that has come whole and is not yet answered says, oldest
    // first.
    std::deque<Persistence> &answersOwed() { return m_owed; }

private:
    int endOfLine()
    {
        QByteArray line = std::exchange(m_line, QByteArray());
        if (line.endsWith('\r'))
            line.chop(1);
        m_headBytes += line.size() + 2;
        if (m_headBytes > kQMMaxHead)
            return 431;
        if (!m_inHead) {
            if (line.isEmpty())
                return 0; // blank lines between requests are skipped
            QByteArrayView method;
            if (!isRequestLine(line, &method, &m_persistent))
                return 400;
            if (method != "GET" && method != "POST")
                return 405;
            m_inHead = true;
            m_fields = 0;
            return 0;
        }
        if (!line.isEmpty())
            return headerLine(line);
        // The end of the head.
        m_declared = std::exchange(m_length, -1);
        if (m_declared < 0)
            m_declared = 0;
        m_inHead = false;
        m_headBytes = 0;
        if (m_declared > kQMMaxBodyBytes)
            return 413;
        if (m_declared > 0 && reserveBody && !reserveBody(m_declared))
            return 503;
        // A large body is not kept for the next request: the connection closes after its answer.
        const bool stays = !std::exchange(m_close, false) && (m_persistent || std::exchange(m_keepAlive, false)) &&
                           m_declared <= kQMKeptBodyBytes;
        m_keepAlive = false;
        m_owed.push_back(!stays ? Persistence::Closes : m_persistent ? Persistence::Stays : Persistence::StaysAsked);
        if (!stays)
            m_closesAt = m_requestsEnded + 1;
        m_bodyLeft = m_declared;
        if (m_bodyLeft == 0)
            endRequest();
        return 0;
    }
    int headerLine(const QByteArray &line)
    {
        // A line continuing the one before: folded, which a reader may take otherwise.
        if (line.startsWith(' ') || line.startsWith('\t'))
            return 400;
        if (++m_fields > kQMMaxHeaderFields)
            return 431;
        // A name that is not a token ("Content-Length :", a NUL in it) makes the HTTP server drop
        // the whole head, and with it the length the guard would have read.
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || !isToken(QByteArrayView(line).first(colon)))
            return 400;
        const QByteArrayView raw = QByteArrayView(line).sliced(colon + 1);
        if (!isFieldValue(raw))
            return 400;
        const QByteArray name = line.left(colon).toLower();
        const QByteArrayView value = trimmedSpace(raw);
        if (name == "content-length") {
            // One length only, of digits: with two, a reader that takes the other frames the body
            // otherwise (equal ones are refused too, which keeps the rule plain).
            if (m_length >= 0 || value.isEmpty() || value.size() > 15 || !std::all_of(value.begin(), value.end(), isDigit))
                return 400;
            m_length = value.toByteArray().toLongLong();
        } else if (name == "transfer-encoding") {
            // Only bodies of a declared length are taken.
            return 411;
        } else if (name == "upgrade") {
            // The HTTP server would answer the request and then hand the connection to a protocol
            // it has no handler for, answering again: one request, one answer.
            return 400;
        } else if (name == "connection") {
            for (const QByteArray &option : value.toByteArray().split(',')) {
                const QByteArray o = option.trimmed().toLower();
                if (o == "upgrade")
                    return 400;
                m_close = m_close || o == "close";
                m_keepAlive = m_keepAlive || o == "keep-alive";
            }
        }
        return 0;
    }
    void endRequest()
    {
        ++m_requestsEnded;
        m_ends.push_back(m_offset);
        if (m_declared > 0 && bodyEnded)
            bodyEnded();
        m_declared = 0;
    }

    QByteArray m_line;
    qsizetype m_headBytes = 0;
    int m_fields = 0;
    bool m_inHead = false;
    bool m_persistent = true; // of the request being read, by its version
    bool m_close = false;
    bool m_keepAlive = false;
    qint64 m_length = -1; // none declared yet
    qint64 m_declared = 0;
    qint64 m_bodyLeft = 0;
    int m_requestsEnded = 0;
    int m_closesAt = 0; // the request (counted from 1) after which the connection closes, 0 for none
    qint64 m_offset = 0; // of the bytes fed, those framed
    std::deque<qint64> m_ends;
    std::deque<Persistence> m_owed;
};

// Follows the answers going out on a connection, to tell when each has been handed over whole:
// its head, then the body its Content-Length gives (an answer without one runs until the close).
class AnswerFraming
{
public:
    // Feeds what is handed over; `headEnds` gets the offset in `data` of the blank line that ends
    // each final head (not a "100 Continue") begun in it, and whether that head says Connection.
    void feed(const char *data, qint64 size, const std::function<void(qint64 at, bool saysConnection)> &headEnds)
    {
        qint64 i = 0;
        while (i < size && !m_untilClose) {
            if (m_bodyLeft > 0) {
                const qint64 n = qMin(m_bodyLeft, size - i);
                m_bodyLeft -= n;
                i += n;
                if (m_bodyLeft == 0)
                    ++m_answers;
                continue;
            }
            const qint64 lineStart = m_line.isEmpty() ? i : -1;
            const auto *nl = static_cast<const char *>(std::memchr(data + i, '\n', size_t(size - i)));
            const qint64 end = nl ? qint64(nl - data) : size;
            m_line.append(data + i, end - i);
            i = end;
            if (m_line.size() > kQMMaxHead)
                m_untilClose = true;
            if (!nl)
                break;
            ++i;
            if (endOfLine(std::exchange(m_line, QByteArray())) && lineStart >= 0)
                headEnds(lineStart, m_saysConnection);
        }
    }
    int answers() const { return m_answers; }

private:
    // Whether the line ended a final head.
    bool endOfLine(QByteArray line)
    {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!m_inHead) {
            m_inHead = !line.isEmpty();
            m_status = line.mid(9, 3).toInt();
            m_length = -1;
            m_saysConnection = false;
            return false;
        }
        if (!line.isEmpty()) {
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = colon > 0 ? line.left(colon).trimmed().toLower() : QByteArray();
            if (name == "content-length")
                m_length = line.mid(colon + 1).trimmed().toLongLong();
            m_saysConnection = m_saysConnection || name == "connection";
            return false;
        }
        m_inHead = false;
        if (m_status >= 100 && m_status < 200)
            return false; // "100 Continue": the answer is still to come
        if (m_length < 0)
            m_untilClose = true;
        else if (m_length == 0)
            ++m_answers;
        else
            m_bodyLeft = m_length;
        return true;
    }

    QByteArray m_line;
    bool m_inHead = false;
    bool m_untilClose = false;
    bool m_saysConnection = false;
    int m_status = 0;
    qint64 m_length = -1;
    qint64 m_bodyLeft = 0;
    int m_answers = 0;
};

QByteArray reason(int status)
{
    switch (status) {
    case 400:
        return "Bad Request";
    case 405:
        return "Method Not Allowed";
    case 411:
        return "Length Required";
    case 408:
        return "Request Timeout";
    case 413:
        return "Payload Too Large";
    case 503:
        return "Service Unavailable";
    default:
        return "Request Header Fields Too Large";
    }
}

QByteArray refusalText(int status)
{
    const QByteArray text = reason(status);
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + text + "\r\nContent-Type: text/plain\r\nContent-Length: " +
           QByteArray::number(text.size()) + "\r\nConnection: close\r\n\r\n" + text;
}

// Answers `status`, takes the connection from the HTTP server, drops what else comes and closes.
void refuse(QTcpSocket *socket, int status, qint64 bodyLeft)
{
    QObject::disconnect(socket, &QIODevice::readyRead, nullptr, nullptr);
    if (socket->isTransactionStarted())
        socket->commitTransaction();
    socket->readAll();
    socket->write(refusalText(status));
    if (bodyLeft <= 0 || bodyLeft > kMaxDrainBytes) {
        socket->disconnectFromHost();
        return;
    }
    auto left = std::make_shared<qint64>(bodyLeft);
    QObject::connect(socket, &QIODevice::readyRead, socket, [socket, left] {
        *left -= socket->readAll().size();
        if (*left <= 0)
            socket->disconnectFromHost();
    });
    QTimer::singleShot(kDrainTimeoutMs, socket, [socket] { socket->abort(); });
}

// A socket that shows what is handed to it to send before it goes, and sends with it the header
// lines its watch puts into the answers' heads.
class GuardedSocket : public QTcpSocket
{
public:
    using QTcpSocket::QTcpSocket;
    struct Line
    {
        qint64 at = 0; // before this offset of the bytes handed over
        QByteArray text;
    };
    // What to put into the bytes handed over.
    std::function<QList<Line>(const char *data, qint64 size)> handingOver;
    // How many bytes went to be sent, put-in lines included.
    std::function<void(qint64 bytes)> handedOver;
    // Who sent it, told once when it came.
    QString caller;

protected:
    qint64 writeData(const char *data, qint64 size) override
    {
        const QList<Line> lines = handingOver ? handingOver(data, size) : QList<Line>();
        qint64 from = 0;
        qint64 total = 0;
        const auto part = [&](const char *bytes, qint64 n) {
            const qint64 written = n > 0 ? QTcpSocket::writeData(bytes, n) : 0;
            if (written < 0 || total < 0)
                total = -1;
            else
                total += written;
        };
        for (const Line &line : lines) {
            part(data + from, line.at - from);
            part(line.text.constData(), line.text.size());
            from = line.at;
        }
        part(data + from, size - from);
        if (total > 0 && handedOver)
            handedOver(total);
        return total < 0 ? -1 : size;
    }
};

// The bytes a connection moved lately, read or written: those of the window under way and of the one
// before it, so that what is counted always spans at least a whole window.
class Progress
{
public:
    void add(qint64 bytes, qint64 now)
    {
        roll(now);
        m_current += bytes;
        m_last = now;
    }
    qint64 lately(qint64 now) const
    {
        const qint64 age = now - m_windowAt;
        return age >= 2 * kProgressWindowMs ? 0 : age >= kProgressWindowMs ? m_current : m_previous + m_current;
    }
    // When it last moved a byte.
    qint64 last() const { return m_last; }

private:
    void roll(qint64 now)
    {
        const qint64 age = now - m_windowAt;
        if (age < kProgressWindowMs)
            return;
        m_previous = age < 2 * kProgressWindowMs ? m_current : 0;
        m_current = 0;
        m_windowAt = age < 2 * kProgressWindowMs ? m_windowAt + kProgressWindowMs : now;
    }
    qint64 m_windowAt = 0;
    qint64 m_current = 0;
    qint64 m_previous = 0;
    qint64 m_last = 0;
};

class ConnectionWatch;

// The connections open, by caller, and what all of them hold: large bodies (in all and by caller),
// answers unsent.
struct ConnectionBook
{
    QHash<QString, QList<ConnectionWatch *>> byCaller;
    int total = 0;
    qint64 bodies = 0;
    QHash<QString, qint64> bodiesOf;
    qint64 unsent = 0;
};

// Watches one connection: frames its requests and answers, refuses what it must, and keeps its
// time limits. Its reading runs before the HTTP server's (connected first).
class ConnectionWatch : public QObject
{
public:
    ConnectionWatch(GuardedSocket *socket, std::shared_ptr<ConnectionBook> book,
                    std::shared_ptr<const QMConnectionLimits> limits, QString caller)
        : QObject(socket), m_socket(socket), m_bookHeld(std::move(book)), m_book(*m_bookHeld), m_limits(std::move(limits)), m_caller(std::move(caller))
    {
        m_request.setSingleShot(true);
        m_idle.setSingleShot(true);
        m_stall.setSingleShot(true);
        connect(&m_request, &QTimer::timeout, this, [this] { refuseWith(408, 0); });
        // A request that came while the server's thread was held past the limit (a loaded
        // machine) is read, not lost with the connection: the peer kept it open as every browser
        // does, and the server was not looking.
        connect(&m_idle, &QTimer::timeout, this, [this] {
            if (sentUnread())
                m_idle.start(m_limits->idleMs);
            else
                close(false);
        });
        // A peer that reads nothing of its answer is not waited for. What can still leave at that
        // moment shows the peer reads, and only the server paused (a loaded machine).
        connect(&m_stall, &QTimer::timeout, this, [this] {
            if (m_socket->flush()) {
                if (!m_stall.isActive())
                    settle();
                return;
            }
            close(true);
        });
        connect(socket, &QIODevice::readyRead, this, &ConnectionWatch::read);
        connect(socket, &QIODevice::bytesWritten, this, &ConnectionWatch::sent);
        connect(socket, &QAbstractSocket::disconnected, this, &ConnectionWatch::leave);
        socket->handingOver = [this](const char *data, qint64 size) { return handingOver(data, size); };
        socket->handedOver = [this](qint64 bytes) { handedOver(bytes); };
        m_framing.reserveBody = [this](qint64 bytes) {
            m_bodyRoom = bytes;
            // A small body is one of a connection's own, which the caps bound.
            if (bytes <= kQMKeptBodyBytes)
                return true;
            if (m_book.bodies + bytes > kQMMaxBodiesInFlight || m_book.bodiesOf.value(m_caller) + bytes > kQMMaxBodiesPerCaller)
                return false;
            m_book.bodies += bytes;
            m_book.bodiesOf[m_caller] += bytes;
            m_reserved += bytes;
            return true;
        };
        m_framing.bodyEnded = [this] { m_bodyRoom = 0; };
        m_progress.add(0, QDateTime::currentMSecsSinceEpoch());
        m_book.byCaller[m_caller].append(this);
        ++m_book.total;
        settle();
    }
    ~ConnectionWatch() override { leave(); }

    QTcpSocket *socket() const { return m_socket; }
    // After each read of the HTTP server: what it left unread, so the watch sees every byte once.
    // The HTTP server takes one request a read, and reads again at once while bytes are left; what
    // the watch held back from it comes back.
    void noteUnread()
    {
        if (std::exchange(m_heldBack, false))
            m_socket->rollbackTransaction();
        m_unread = m_socket->bytesAvailable();
        noteTaken();
        handOnWaiting();
        settle();
    }
    // Idle, and with nothing come that the server has not read yet: a connection closed for
    // another must have no request on it.
    bool idle() const { return m_idle.isActive() && !sentUnread(); }
    qint64 idleSince() const { return m_idleSince; }
    // Waiting on its peer for longer than the slow limit while the server owes it nothing: a
    // request has been coming, or an answer going out, all that while.
    bool waitsOnPeer(qint64 now) const
    {
        if (m_done || m_taken > m_answers.answers())
            return false;
        return (m_request.isActive() && now - m_readingSince >= m_limits->slowMs) ||
               (writing() && now - m_writingSince >= m_limits->slowMs);
    }
    // Whether it moved fewer bytes lately than `other`, or as many and has been still longer.
    bool movedLess(const ConnectionWatch &other, qint64 now) const
    {
        const qint64 mine = m_progress.lately(now);
        const qint64 theirs = other.m_progress.lately(now);
        return mine != theirs ? mine < theirs : m_progress.last() < other.m_progress.last();
    }
    bool reading() const { return !m_done && m_request.isActive(); }
    bool writing() const { return !m_done && m_writingSince > 0 && m_socket->bytesToWrite() > 0; }
    // Closes the connection to make room for another.
    void evict()
    {
        leave();
        close(false);
    }

private:
    bool working() const { return m_framing.requestsEnded() > m_answers.answers(); }
    // Whether the system holds bytes from the peer that the socket has not read yet.
    bool sentUnread() const
    {
        int bytes = 0;
        return ::ioctl(int(m_socket->socketDescriptor()), FIONREAD, &bytes) == 0 && bytes > 0;
    }
    void read()
    {
        const QByteArray buffered = m_socket->peek(m_socket->bytesAvailable());
        const qsizetype seen = qsizetype(qMin<qint64>(m_unread, buffered.size()));
        m_arrived += buffered.size() - seen;
        m_progress.add(buffered.size() - seen, QDateTime::currentMSecsSinceEpoch());
        const auto verdict = m_framing.feed(buffered.constData() + seen, buffered.size() - seen);
        m_unread = buffered.size();
        if (verdict.status) {
            refuseWith(verdict.status, verdict.bodyLeft);
            return;
        }
        // More requests while earlier answers wait unread: the peer is not reading.
        if (buffered.size() > seen && m_socket->bytesToWrite() > kQMMaxUnsent) {
            close(true);
            return;
        }
        // Between two requests, the next is kept from the HTTP server while it may not have it: the
        // server reads on from where this read leaves off, and finds nothing.
        noteTaken();
        if (!m_socket->isTransactionStarted() && m_socket->bytesAvailable() > 0 && holdBack()) {
            m_socket->startTransaction();
            m_socket->skip(m_socket->bytesAvailable());
            m_heldBack = true;
        }
        settle();
    }
    // Counts the requests the HTTP server has read past.
    void noteTaken()
    {
        const qint64 consumed = m_arrived - m_socket->bytesAvailable();
        auto &ends = m_framing.requestEnds();
        while (!ends.empty() && ends.front() <= consumed) {
            ends.pop_front();
            ++m_taken;
        }
    }
    // Whether the HTTP server may not have the next request yet: one it has is still unanswered (or
    // its answer is still being made), the answers before it wait to be read, or the one that
    // closes the connection has been taken.
    bool holdBack() const
    {
        return m_taken > m_answers.answers() || m_socket->bytesToWrite() > kQMMaxUnsent ||
               (m_framing.closed() && m_taken >= m_framing.closesAt());
    }
    // Puts into each answer's head what it says of the connection: `Connection: close` where it
    // closes after the answer, `Connection: keep-alive` where an HTTP/1.0 request asked it to stay.
    QList<GuardedSocket::Line> handingOver(const char *data, qint64 size)
    {
        QList<GuardedSocket::Line> lines;
        if (m_done)
            return lines;
        m_answers.feed(data, size, [&](qint64 at, bool saysConnection) {
            auto &owed = m_framing.answersOwed();
            const Persistence p = owed.empty() ? Persistence::Stays : owed.front();
            if (!owed.empty())
                owed.pop_front();
            if (saysConnection || p == Persistence::Stays)
                return;
            lines.append({at, p == Persistence::Closes ? QByteArray("Connection: close\r\n")
                                                       : QByteArray("Connection: keep-alive\r\n")});
        });
        return lines;
    }
    void handedOver(qint64 size)
    {
        if (m_done)
            return;
        m_unsent += size;
        m_book.unsent += size;
        if (m_writingSince == 0)
            m_writingSince = QDateTime::currentMSecsSinceEpoch();
        // Answers waiting for peers that read slowly take all of them over their share: the peer
        // with more than its own share waiting is cut, once the answer being written is out of
        // the way.
        if (m_book.unsent > kQMMaxUnsentInAll && m_unsent > kQMMaxUnsent)
            QMetaObject::invokeMethod(this, [this] { close(true); }, Qt::QueuedConnection);
        if (!m_stall.isActive())
            m_stall.start(m_limits->idleMs);
        m_idle.stop();
    }
    void sent(qint64 bytes)
    {
        const qint64 n = qMin(bytes, m_unsent);
        m_unsent -= n;
        m_book.unsent -= n;
        m_progress.add(bytes, QDateTime::currentMSecsSinceEpoch());
        // Each byte that leaves starts the wait for the next one anew.
        if (m_socket->bytesToWrite() > 0)
            m_stall.start(m_limits->idleMs);
        handOnWaiting();
        settle();
    }
    // Hands the HTTP server the next request already read, once the answers before it are out of
    // the way: a peer that asks without reading gets no more answers than it reads, and answers
    // go out in the order of the requests. Nothing after a request that closes the connection is
    // handed on.
    void handOnWaiting()
    {
        if (m_done || m_heldBack || m_socket->isTransactionStarted())
            return;
        noteTaken();
        if (m_framing.requestsEnded() <= m_taken || holdBack())
            return;
        QMetaObject::invokeMethod(
            m_socket, [s = QPointer<QTcpSocket>(m_socket)] { if (s) emit s->readyRead(); }, Qt::QueuedConnection);
    }
    // Runs the one limit that fits what the connection is doing: the request's while a request is
    // being read; the idle limit only while nothing is read, worked on or written; while an answer
    // goes out, the wait for its next byte to leave; none while the server works on a request.
    void settle()
    {
        if (m_done)
            return;
        const bool reading = !m_framing.betweenRequests();
        const bool working = this->working();
        const bool writing = m_socket->bytesToWrite() > 0;
        if (!reading) {
            m_request.stop();
        } else if (!m_request.isActive()) {
            m_readingSince = QDateTime::currentMSecsSinceEpoch();
            m_request.start(m_limits->requestMs);
        }
        if (!writing) {
            m_stall.stop();
            m_writingSince = 0;
        } else if (!m_stall.isActive())
            m_stall.start(m_limits->idleMs);
        // While a request waits for its answer, or after the one that closes the connection,
        // nothing more is read; else a head, and the body that came with it.
        const bool stopped = working || m_framing.closed();
        m_socket->setReadBufferSize(stopped ? qMax<qint64>(1, m_socket->bytesAvailable()) : kHeadBufferBytes + m_bodyRoom);
        if (reading || working || writing) {
            m_idle.stop();
            return;
        }
        if (m_framing.closed()) {
            close(false);
            return;
        }
        // Blank lines between requests start no request and keep nothing alive.
        if (!m_idle.isActive()) {
            m_idleSince = QDateTime::currentMSecsSinceEpoch();
            m_idle.start(m_limits->idleMs);
        }
    }
    void close(bool cut)
    {
        stopTimers();
        if (cut || m_socket->bytesToWrite() > 0)
            m_socket->abort();
        else
            m_socket->disconnectFromHost();
    }
    void refuseWith(int status, qint64 bodyLeft)
    {
        stopTimers();
        releaseBodies();
        disconnect(m_socket, nullptr, this, nullptr);
        refuse(m_socket, status, bodyLeft);
    }
    void stopTimers()
    {
        m_done = true;
        m_request.stop();
        m_idle.stop();
        m_stall.stop();
    }
    void releaseBodies()
    {
        const qint64 n = std::exchange(m_reserved, 0);
        m_book.bodies -= n;
        if (n > 0 && (m_book.bodiesOf[m_caller] -= n) <= 0)
            m_book.bodiesOf.remove(m_caller);
    }
    // Leaves the book once: the connection no longer counts, nor what it held.
    void leave()
    {
        if (m_left)
            return;
        m_left = true;
        m_book.byCaller[m_caller].removeOne(this);
        if (m_book.byCaller[m_caller].isEmpty())
            m_book.byCaller.remove(m_caller);
        --m_book.total;
        releaseBodies();
        m_book.unsent -= std::exchange(m_unsent, 0);
    }

    QTcpSocket *m_socket;
    std::shared_ptr<ConnectionBook> m_bookHeld; // the listener may go first
    ConnectionBook &m_book;
    std::shared_ptr<const QMConnectionLimits> m_limits;
    QString m_caller;
    RequestFraming m_framing;
    AnswerFraming m_answers;
    qint64 m_unread = 0;
    qint64 m_arrived = 0;  // all bytes that have come
    int m_taken = 0;       // requests the HTTP server has read
    qint64 m_bodyRoom = 0; // of the body being read, room in the read buffer
    qint64 m_reserved = 0; // of the large bodies counted in the book
    qint64 m_unsent = 0;
    qint64 m_idleSince = 0;
    qint64 m_readingSince = 0;
    qint64 m_writingSince = 0; // since when answers have waited to go out, 0 while none do
    Progress m_progress;
    QTimer m_request;
    QTimer m_idle;
    QTimer m_stall;
    bool m_heldBack = false; // what has come is kept from the HTTP server for this read
    bool m_done = false;
    bool m_left = false;
};

class GuardedTcpServer : public QTcpServer
{
public:
    GuardedTcpServer(std::shared_ptr<const QMConnectionLimits> limits, QObject *parent)
        : QTcpServer(parent), m_limits(std::move(limits))
    {
    }

    // Once the HTTP server has connected to the new sockets: the watches note after each of its
    // reads what it left unread.
    void followHandedOver()
    {
        for (const QPointer<ConnectionWatch> &watch : std::as_const(m_handedOver)) {
            if (watch)
                connect(watch->socket(), &QIODevice::readyRead, watch, [w = watch.data()] { w->noteUnread(); });
        }
        m_handedOver.clear();
    }
    int connections(const QString &caller) const
    {
        return caller.isEmpty() ? m_book->total : int(m_book->byCaller.value(caller).size());
    }
    QMConnectionUse use() const
    {
        QMConnectionUse use{m_book->total, 0, 0, m_book->bodies, m_book->unsent};
        for (const QList<ConnectionWatch *> &theirs : std::as_const(m_book->byCaller)) {
            for (const ConnectionWatch *w : theirs) {
                use.reading += w->reading();
                use.writing += w->writing();
            }
        }
        return use;
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new GuardedSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // Asked once, at once: the peer may close while it waits. One that has closed or reset its
        // socket already (a request sent, say) can no longer be told: the kernel lists what is left
        // of it as the superuser's, whoever made it, which would spend the budgets of a server run
        // as root. Its request is not served.
        const QMPeerUser peer = m_limits->peerUser ? m_limits->peerUser(*socket) : QMLocalPeerUser(*socket);
        if (peer.gone) {
            socket->abort();
            delete socket;
            return;
        }
        const QString caller = QMCallerOf(*socket, peer);
        socket->caller = caller;
        if (!makeRoom(caller)) {
            turnAway(socket);
            return;
        }
        socket->setReadBufferSize(kHeadBufferBytes);
        // What the system takes of the answers is bounded too, so that a peer that does not read
        // gets no more answers than it reads (left to itself the system would take megabytes).
        socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kQMSystemSendBuffer);
        m_handedOver.append(new ConnectionWatch(socket, m_book, m_limits, caller));
        addPendingConnection(socket);
    }

private:
    // The connection of `watches` to close for a new one: the longest idle, or with `stuckToo` else
    // of those waiting on their peers past the slow limit the one that moved least lately (an
    // upload that goes on outlasts heads that stopped, however long it has been coming); none
    // when neither is.
    static ConnectionWatch *evictable(const QList<ConnectionWatch *> &watches, bool stuckToo)
    {
        ConnectionWatch *idle = nullptr;
        ConnectionWatch *stuck = nullptr;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (ConnectionWatch *w : watches) {
            if (w->idle()) {
                if (!idle || w->idleSince() < idle->idleSince())
                    idle = w;
            } else if (stuckToo && w->waitsOnPeer(now) && (!stuck || w->movedLess(*stuck, now))) {
                stuck = w;
            }
        }
        return idle ? idle : stuck;
    }
    // Room for one more connection of `caller`: within its own cap, and within the cap of all, a
    // connection closed where that takes one: an idle one (the caller's own, else the busiest
    // caller's), else one waiting on its peer too long (the caller's own, else anyone's).
    bool makeRoom(const QString &caller)
    {
        const QList<ConnectionWatch *> mine = m_book->byCaller.value(caller);
        if (mine.size() >= m_limits->perCaller) {
            ConnectionWatch *gone = evictable(mine, true);
            if (!gone)
                return false;
            gone->evict();
        }
        if (m_book->total < m_limits->total)
            return true;
        QList<QList<ConnectionWatch *>> callers = m_book->byCaller.values();
        std::sort(callers.begin(), callers.end(), [](const auto &a, const auto &b) { return a.size() > b.size(); });
        for (const QList<ConnectionWatch *> &theirs : std::as_const(callers)) {
            if (ConnectionWatch *idle = evictable(theirs, false)) {
                idle->evict();
                return true;
            }
        }
        QList<ConnectionWatch *> all;
        for (const QList<ConnectionWatch *> &theirs : std::as_const(callers))
            all += theirs;
        if (ConnectionWatch *stuck = evictable(all, true)) {
            stuck->evict();
            return true;
        }
        return false;
    }
    static void turnAway(QTcpSocket *socket)
    {
        connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(kDrainTimeoutMs, socket, [socket] { socket->abort(); });
        socket->write(refusalText(503));
        socket->disconnectFromHost();
    }

    std::shared_ptr<const QMConnectionLimits> m_limits;
    std::shared_ptr<ConnectionBook> m_book = std::make_shared<ConnectionBook>();
    QList<QPointer<ConnectionWatch>> m_handedOver;
};

} // namespace

QTcpServer *QMListenGuarded(QAbstractHttpServer &http, const QHostAddress &address, quint16 port,
                            std::shared_ptr<const QMConnectionLimits> limits)
{
    auto *tcp = new GuardedTcpServer(std::move(limits), &http);
    if (!tcp->listen(address, port)) {
        delete tcp;
        return nullptr;
    }
    http.bind(tcp);
    // After the HTTP server's own handling of new connections (bound first).
    QObject::connect(tcp, &QTcpServer::newConnection, tcp, [tcp] { tcp->followHandedOver(); });
    return tcp;
}

QString QMCallerOf(const QHostAddress &address)
{
    bool v4 = false;
    const quint32 ip = address.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip).toString() : address.toString();
}

namespace {
constexpr QLatin1String kUnknownUser(" (user unknown)");
constexpr QLatin1String kOtherUser("user ");
} // namespace

QString QMCallerOf(const QTcpSocket &socket, const QMPeerUser &peer)
{
    const QString address = QMCallerOf(socket.peerAddress());
    if (!peer.user)
        return address + kUnknownUser;
    return *peer.user == uint(::geteuid()) ? address : QString(kOtherUser) + QString::number(*peer.user);
}

bool QMCallerUserKnown(const QString &caller)
{
    return !caller.endsWith(kUnknownUser);
}

bool QMCallerOfOwnUser(const QString &caller)
{
    return QMCallerUserKnown(caller) && !caller.startsWith(kOtherUser);
}

QString QMGuardedCaller(const QTcpSocket *socket)
{
    if (const auto *guarded = dynamic_cast<const GuardedSocket *>(socket))
        return guarded->caller;
    return socket ? QMCallerOf(socket->peerAddress()) + kUnknownUser : QString();
}

QMConnectionUse QMGuardedUse(const QTcpServer *listener)
{
    const auto *guarded = dynamic_cast<const GuardedTcpServer *>(listener);
    return guarded ? guarded->use() : QMConnectionUse();
}

int QMGuardedConnections(const QTcpServer *listener, const QHostAddress &caller)
{
    const auto *guarded = dynamic_cast<const GuardedTcpServer *>(listener);
    if (!guarded)
        return 0;
    return guarded->connections(caller.isNull() ? QString() : QMCallerOf(caller));
}
