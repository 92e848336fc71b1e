/*
 * Serves HTTP on loopback for tests, parsing requests from each socket's buffer and recording the
 * `ac` of each one. Each request gets one of three answers: a whole answer, an answer cut to its
 * head and half its body followed by a close, or a 103 head with the real answer held back. A held
 * answer is written when the next request arrives on that socket or when a 300 ms timer fires,
 * whichever comes first. Partial input and owed answers are kept per socket and dropped on
 * disconnect.
 */
#include "QMInterimServer.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

namespace {
// How long a real answer waits for the next request on its connection.
constexpr int kOwedAnswerMs = 300;

// The `ac` of a request: in its query, or in its form body.
QString acOf(const QByteArray &target, const QByteArray &body)
{
    // For "/api.php?ac=login" this finds "login"; if the query has no `ac`, the form body is
    // searched.
    const qsizetype q = target.indexOf('?');
    const QString query = q < 0 ? QString() : QString::fromLatin1(target.mid(q + 1));
    const QString ac = QUrlQuery(query).queryItemValue(QStringLiteral("ac"));
    return ac.isEmpty() ? QUrlQuery(QString::fromLatin1(body)).queryItemValue(QStringLiteral("ac")) : ac;
}

QByteArray answerFor(const QString &ac)
{
    const QByteArray body = QJsonDocument(QJsonObject{{"status", 1}, {"ac", ac}}).toJson(QJsonDocument::Compact);
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\n\r\n" + body;
}
} // namespace

QMInterimServer::QMInterimServer() : m_server(new QTcpServer(this))
{
    // Port 0 lets the system pick a free port, which endpoint() then reads back.
    m_server->listen(QHostAddress::LocalHost);
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, so all of them are taken.
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                m_pending.remove(socket);
                m_buffers.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

QMInterimServer::~QMInterimServer() = default;

QString QMInterimServer::endpoint() const
{
    return QStringLiteral("http://127.0.0.1:%1/api.php").arg(m_server->serverPort());
}

void QMInterimServer::setInterim(const QString &ac, int times)
{
    m_interim.insert(ac, times);
}

void QMInterimServer::flush(QTcpSocket *socket)
{
    const QByteArray owed = m_pending.take(socket);
    if (!owed.isEmpty())
        socket->write(owed);
}

void QMInterimServer::read(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    for (;;) {
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        qsizetype length = 0;
        for (const QByteArray &line : lines) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
                length = line.mid(colon + 1).trimmed().toLongLong();
        }
        // The body has not fully arrived yet, so the buffer is kept for the next readyRead.
        if (buffer.size() < headEnd + 4 + length)
            return;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        const QString ac = acOf(requestLine.value(1), buffer.mid(headEnd + 4, length));
        buffer.remove(0, headEnd + 4 + length);
        m_requests << ac;
        // An answer still owed on this connection goes first: the client reads it as this one's.
        flush(socket);
        // A missing `ac` is inserted as 0, meaning no cut. A negative count never decreases, so
        // every answer is cut.
        if (int &cut = m_cut[ac]; cut != 0) {
            if (cut > 0)
                --cut;
            const QByteArray whole = m_answer ? m_answer(ac) : answerFor(ac);
            // For a body of 20 bytes, this writes the head plus 10 body bytes.
            socket->write(whole.left(whole.indexOf("\r\n\r\n") + 4 + (whole.size() - whole.indexOf("\r\n\r\n") - 4) / 2));
            socket->disconnectFromHost();
            return;
        }
        int &interim = m_interim[ac];
        if (interim == 0) {
            socket->write(m_answer ? m_answer(ac) : answerFor(ac));
            // More pipelined requests may already be in the buffer.
            continue;
        }
        if (interim > 0)
            --interim;
        socket->write("HTTP/1.1 103 Early Hints\r\nLink: </style.css>; rel=preload; as=style\r\n\r\n");
        socket->flush();
        // take() in flush removes the owed answer, so the timer and a later request together still
        // send it only once.
        m_pending.insert(socket, m_answer ? m_answer(ac) : answerFor(ac));
        // Using the socket as context stops the timer from firing after the socket is deleted.
        QTimer::singleShot(kOwedAnswerMs, socket, [this, socket] { flush(socket); });
    }
}
