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
        const bool chunked = std::exchange(m_chunked, false);
        m_declared = std::exchange(m_length, 0);
        m_inHead = false;
        m_headBytes = 0;
        if (chunked)
            return 411;
        if (m_declared > kQMMaxBodyBytes)
            return 413;
        m_bodyLeft = m_declared;
        return 0;
    }
    int headerLine(const QByteArray &line)
    {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            return 0; // the HTTP server's parser answers a malformed head
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            bool ok = false;
            m_length = value.toLongLong(&ok);
            if (!ok || m_length < 0)
                return 400;
        } else if (name == "transfer-encoding" && value.toLower().contains("chunked")) {
            m_chunked = true;
        }
        return 0;
    }

    QByteArray m_line;
    qsizetype m_headBytes = 0;
    bool m_inHead = false;
    bool m_chunked = false;
    qint64 m_length = 0;
    qint64 m_declared = 0;
    qint64 m_bodyLeft = 0;
};

QByteArray reason(int status)
{
    switch (status) {
    case 400:
        return "Bad Request";
    case 411:
        return "Length Required";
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

class GuardedTcpServer : public QTcpServer
{
public:
    using QTcpServer::QTcpServer;

    // Once the HTTP server has connected to the new sockets: notes after each of its reads what
    // it left unread, so the guard sees every byte once.
    void followHandedOver()
    {
        for (const auto &[socket, unread] : std::as_const(m_handedOver)) {
            if (socket)
                connect(socket, &QIODevice::readyRead, socket,
                        [s = socket.data(), unread] { *unread = s->bytesAvailable(); });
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
        auto framing = std::make_shared<RequestFraming>();
        auto unread = std::make_shared<qint64>(0);
        // Connected before the HTTP server's own reading, so it runs first.
        connect(socket, &QIODevice::readyRead, socket, [socket, framing, unread] {
            const QByteArray buffered = socket->peek(socket->bytesAvailable());
            const qsizetype seen = qsizetype(qMin<qint64>(*unread, buffered.size()));
            const auto verdict = framing->feed(buffered.constData() + seen, buffered.size() - seen);
            *unread = buffered.size();
            if (verdict.status)
                refuse(socket, verdict.status, verdict.bodyLeft);
        });
        m_handedOver.append({QPointer<QTcpSocket>(socket), unread});
        addPendingConnection(socket);
    }

private:
    QList<std::pair<QPointer<QTcpSocket>, std::shared_ptr<qint64>>> m_handedOver;
};

} // namespace

QTcpServer *QMListenGuarded(QAbstractHttpServer &http, const QHostAddress &address, quint16 port)
{
    auto *tcp = new GuardedTcpServer(&http);
    if (!tcp->listen(address, port)) {
        delete tcp;
        return nullptr;
    }
    http.bind(tcp);
    // After the HTTP server's own handling of new connections (bound first).
    QObject::connect(tcp, &QTcpServer::newConnection, tcp, [tcp] { tcp->followHandedOver(); });
    return tcp;
}
