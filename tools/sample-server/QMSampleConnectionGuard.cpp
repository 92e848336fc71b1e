#include "QMSampleConnectionGuard.h"

#include <QAbstractHttpServer>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cstring>
#include <memory>
#include <utility>

namespace {

// A refused body up to this size is read and dropped, so that the answer reaches a client that is
// still sending; past it the connection is closed at once.
constexpr qint64 kMaxDrainBytes = 16 * 1024 * 1024;
constexpr int kDrainTimeoutMs = 10000;

// Follows the requests of one connection as their bytes arrive: where each head ends and how long
// its body is. Keeps nothing but the current head line.
class RequestFraming
{
public:
    struct Verdict
    {
        int status = 0;          // the refusal, 0 while all is well
        qint64 bodyLeft = 0;     // of the refused request, beyond the bytes fed
    };

    Verdict feed(const char *data, qsizetype size)
    {
        qsizetype i = 0;
        while (i < size) {
            if (m_bodyLeft > 0) {
                const qint64 n = qMin<qint64>(m_bodyLeft, size - i);
                m_bodyLeft -= n;
                i += qsizetype(n);
                if (m_bodyLeft == 0)
                    ++m_requestsEnded;
                continue;
            }
            const auto *nl = static_cast<const char *>(std::memchr(data + i, '\n', size_t(size - i)));
            const qsizetype end = nl ? qsizetype(nl - data) : size;
            m_line.append(data + i, end - i);
            if (m_line.size() > kQMMaxHeaderLine)
                return {431, 0};
            i = end;
            if (!nl)
                break;
            ++i;
            if (const int status = endOfLine())
                return {status, status == 413 ? m_declared - (size - i) : 0};
        }
        return {};
    }

    // Between two requests: no head or body begun (a blank line between them is none).
    bool betweenRequests() const { return !m_inHead && m_bodyLeft == 0 && (m_line.isEmpty() || m_line == "\r"); }
    // How many requests have come whole.
    int requestsEnded() const { return m_requestsEnded; }
    // Whether the last request that came whole said `Connection: close`.
    bool closeAsked() const { return m_closeAsked; }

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
            m_inHead = !line.isEmpty(); // blank lines between requests are skipped
            return 0;
        }
        if (!line.isEmpty())
            return headerLine(line);
        // The end of the head.
        m_declared = std::exchange(m_length, -1);
        if (m_declared < 0)
            m_declared = 0;
        m_closeAsked = std::exchange(m_close, false);
        m_inHead = false;
        m_headBytes = 0;
        if (m_declared > kQMMaxBodyBytes)
            return 413;
        m_bodyLeft = m_declared;
        if (m_bodyLeft == 0)
            ++m_requestsEnded;
        return 0;
    }
    int headerLine(const QByteArray &line)
    {
        // A line continuing the one before: folded, which the HTTP server may read otherwise.
        if (line.startsWith(' ') || line.startsWith('\t'))
            return 400;
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            return 0; // the HTTP server's parser answers a malformed head
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            bool ok = false;
            m_length = m_length < 0 ? value.toLongLong(&ok) : -1;
            // One length only: with two, a reader that takes the other frames the body otherwise
            // (equal ones are refused too, which keeps the rule plain).
            if (!ok || m_length < 0)
                return 400;
        } else if (name == "transfer-encoding") {
            // Only bodies of a declared length are taken.
            return 411;
        } else if (name == "connection") {
            for (const QByteArray &option : value.split(','))
                m_close = m_close || option.trimmed().toLower() == "close";
        }
        return 0;
    }

    QByteArray m_line;
    qsizetype m_headBytes = 0;
    bool m_inHead = false;
    bool m_close = false;
    bool m_closeAsked = false;
    qint64 m_length = -1; // none declared yet
    qint64 m_declared = 0;
    qint64 m_bodyLeft = 0;
    int m_requestsEnded = 0;
};

QByteArray reason(int status)
{
    switch (status) {
    case 400:
        return "Bad Request";
    case 411:
        return "Length Required";
    case 408:
        return "Request Timeout";
    case 413:
        return "Payload Too Large";
    default:
        return "Request Header Fields Too Large";
    }
}

// Answers `status`, takes the connection from the HTTP server, drops what else comes and closes.
void refuse(QTcpSocket *socket, int status, qint64 bodyLeft)
{
    QObject::disconnect(socket, &QIODevice::readyRead, nullptr, nullptr);
    if (socket->isTransactionStarted())
        socket->commitTransaction();
    socket->readAll();
    const QByteArray text = reason(status);
    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + text + "\r\nContent-Type: text/plain\r\nContent-Length: "
                  + QByteArray::number(text.size()) + "\r\nConnection: close\r\n\r\n" + text);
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

// Watches one connection: frames its requests, refuses what it must, and keeps its time limits.
// Its reading runs before the HTTP server's (connected first).
class ConnectionWatch : public QObject
{
public:
    ConnectionWatch(QTcpSocket *socket, std::shared_ptr<const QMConnectionLimits> limits)
        : QObject(socket), m_socket(socket), m_limits(std::move(limits))
    {
        m_request.setSingleShot(true);
        m_idle.setSingleShot(true);
        connect(&m_request, &QTimer::timeout, this, [this] { refuseWith(408, 0); });
        connect(&m_idle, &QTimer::timeout, this, [this] {
            // A peer that reads nothing of its answer is not waited for.
            if (m_socket->bytesToWrite() > 0)
                m_socket->abort();
            else
                m_socket->disconnectFromHost();
        });
        connect(socket, &QIODevice::readyRead, this, &ConnectionWatch::read);
        connect(socket, &QIODevice::bytesWritten, this, &ConnectionWatch::written);
        m_idle.start(m_limits->idleMs);
    }

    QTcpSocket *socket() const { return m_socket; }
    // After each read of the HTTP server: what it left unread, so the watch sees every byte once.
    void noteUnread() { m_unread = m_socket->bytesAvailable(); }

private:
    void read()
    {
        const QByteArray buffered = m_socket->peek(m_socket->bytesAvailable());
        const qsizetype seen = qsizetype(qMin<qint64>(m_unread, buffered.size()));
        const int ended = m_framing.requestsEnded();
        const auto verdict = m_framing.feed(buffered.constData() + seen, buffered.size() - seen);
        m_unread = buffered.size();
        if (verdict.status) {
            refuseWith(verdict.status, verdict.bodyLeft);
            return;
        }
        if (!m_framing.betweenRequests()) {
            m_idle.stop();
            if (!m_request.isActive())
                m_request.start(m_limits->requestMs);
            return;
        }
        // Blank lines between requests start no request and keep nothing alive.
        if (m_framing.requestsEnded() == ended)
            return;
        m_request.stop();
        m_closing = m_closing || m_framing.closeAsked();
        m_idle.start(m_limits->idleMs);
    }
    void written()
    {
        if (m_socket->bytesToWrite() > 0)
            return;
        if (m_closing)
            m_socket->disconnectFromHost();
        else if (m_framing.betweenRequests())
            m_idle.start(m_limits->idleMs);
    }
    void refuseWith(int status, qint64 bodyLeft)
    {
        m_request.stop();
        m_idle.stop();
        disconnect(m_socket, nullptr, this, nullptr);
        refuse(m_socket, status, bodyLeft);
    }

    QTcpSocket *m_socket;
    std::shared_ptr<const QMConnectionLimits> m_limits;
    RequestFraming m_framing;
    qint64 m_unread = 0;
    QTimer m_request;
    QTimer m_idle;
    bool m_closing = false;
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

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        m_handedOver.append(new ConnectionWatch(socket, m_limits));
        addPendingConnection(socket);
    }

private:
    std::shared_ptr<const QMConnectionLimits> m_limits;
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
