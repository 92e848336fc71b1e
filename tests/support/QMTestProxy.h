#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

// An HTTP proxy on loopback that answers 407 to every request without its credentials and passes
// one with them on to the origin on loopback, whose answer it hands back; it counts both. Basic
// takes the credentials it was given; NTLM never lets the handshake end (it answers every message,
// the client's negotiation too, with a bare "NTLM" challenge), as a broken proxy does.
class QMTestProxy : public QObject
{
public:
    enum class Scheme { Basic, NeverEndingNtlm };
    QMTestProxy(quint16 originPort, const QByteArray &user, const QByteArray &password, Scheme scheme = Scheme::Basic);
    quint16 port() const { return m_server.serverPort(); }
    int challenged = 0;
    int forwarded = 0;

private:
    void serve(QTcpSocket *client);
    void forward(QTcpSocket *client, QList<QByteArray> lines, const QByteArray &body);

    QTcpServer m_server;
    quint16 m_originPort;
    QByteArray m_credentials;
    Scheme m_scheme;
};
