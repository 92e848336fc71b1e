/*
 * Test HTTP proxy on loopback. The server passes each new connection to serve, which keeps a
 * buffer per connection, cuts it into whole requests by the blank line and Content-Length, and
 * answers each with a 407 or passes it to forward. forward rewrites the request into origin form
 * and copies the origin socket's bytes back to the client. The origin socket is a child of the
 * client socket, and both go once the client disconnects.
 */
#include "QMTestProxy.h"

#include <QTcpSocket>
#include <QUrl>

#include <memory>

namespace {
// Trimmed and lowercased text before the first colon, so header names compare without regard to
// case: "Content-Length: 12" gives "content-length".
QByteArray fieldName(const QByteArray &line)
{
    return line.left(line.indexOf(':')).trimmed().toLower();
}
// Trimmed text after the first colon: "Content-Length: 12" gives "12".
QByteArray fieldValue(const QByteArray &line)
{
    return line.mid(line.indexOf(':') + 1).trimmed();
}
} // namespace

QMTestProxy::QMTestProxy(quint16 originPort, const QByteArray &user, const QByteArray &password, Scheme scheme)
    : m_originPort(originPort), m_credentials("Basic " + (user + ':' + password).toBase64()), m_scheme(scheme)
{
    // No port is given, so the system picks a free one, which port() reports.
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // Takes every queued connection, because one newConnection signal can stand for several.
        while (QTcpSocket *client = m_server.nextPendingConnection())
            serve(client);
    });
}

void QMTestProxy::serve(QTcpSocket *client)
{
    // Shared with the lambda copies so the bytes of a request that is not yet complete live as
    // long as the connection.
    auto pending = std::make_shared<QByteArray>();
    connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    connect(client, &QTcpSocket::readyRead, client, [this, client, pending] {
        pending->append(client->readAll());
        // Loops so that several requests arriving in one read are each handled in turn.
        for (;;) {
            const qsizetype headEnd = pending->indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            QList<QByteArray> lines = pending->left(headEnd).split('\n');
            qsizetype length = 0;
            QByteArray authorization;
            for (const QByteArray &line : lines) {
                if (fieldName(line) == "content-length")
                    length = fieldValue(line).toLongLong();
                else if (fieldName(line) == "proxy-authorization")
                    authorization = fieldValue(line);
            }
            // Waits for the whole body: with the head ending at 100 and a length of 12, it needs
            // 116 bytes.
            if (pending->size() < headEnd + 4 + length)
                return;
            const QByteArray body = pending->mid(headEnd + 4, length);
            pending->remove(0, headEnd + 4 + length);
            // NeverEndingNtlm challenges every request, even one that carries the right
            // credentials.
            if (m_scheme == Scheme::NeverEndingNtlm || authorization != m_credentials) {
                ++challenged;
                client->write(m_scheme == Scheme::Basic
                                  ? "HTTP/1.1 407 Proxy Authentication Required\r\n"
                                    "Proxy-Authenticate: Basic realm=\"zento-test\"\r\nContent-Length: 0\r\n\r\n"
                                  : "HTTP/1.1 407 Proxy Authentication Required\r\n"
                                    "Proxy-Authenticate: NTLM\r\nContent-Length: 0\r\n\r\n");
                // The connection stays open and the next buffered request is handled, so a client
                // can retry with credentials on the same socket.
                continue;
            }
            ++forwarded;
            forward(client, lines, body);
            // Once one request is forwarded, parsing stops; any bytes left over stay in pending
            // until the next read.
            return;
        }
    });
}

// The request in origin form, without the proxy's own fields, on a connection of its own.
void QMTestProxy::forward(QTcpSocket *client, QList<QByteArray> lines, const QByteArray &body)
{
    QList<QByteArray> requestLine = lines.takeFirst().trimmed().split(' ');
    const QUrl target = QUrl::fromEncoded(requestLine.value(1));
    requestLine[1] = target.path(QUrl::FullyEncoded).toLatin1()
                     + (target.hasQuery() ? "?" + target.query(QUrl::FullyEncoded).toLatin1() : QByteArray());
    QByteArray head = requestLine.join(' ') + "\r\n";
    for (const QByteArray &line : std::as_const(lines)) {
        const QByteArray name = fieldName(line);
        // Drops Proxy-Authorization, every other proxy- field and Connection.
        if (!name.startsWith("proxy-") && name != "connection")
            head += line.trimmed() + "\r\n";
    }
    // The origin closes after answering, and its disconnect then closes the client connection.
    head += "Connection: close\r\n\r\n";
    auto *origin = new QTcpSocket(client);
    // The request is written only once the connection is up, so no bytes are written before it is
    // open.
    connect(origin, &QTcpSocket::connected, origin, [origin, head, body] { origin->write(head + body); });
    connect(origin, &QTcpSocket::readyRead, client, [origin, client] { client->write(origin->readAll()); });
    connect(origin, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
    origin->connectToHost(QHostAddress::LocalHost, m_originPort);
}
