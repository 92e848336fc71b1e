#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QTcpServer;
class QTcpSocket;

// An HTTP server on loopback that sends an interim answer ("103 Early Hints") before the real one,
// for the `ac` values it is told to, or cuts an answer off (its head and half its body, then the
// connection closes). Every real answer names its request (`{"status":1,"ac":...}`), so an answer
// read for another request shows. The real answer after an interim one follows once the next
// request comes on the same connection (ahead of that request's own answer), or after a moment
// when none comes.
class QMInterimServer : public QObject
{
    Q_OBJECT
public:
    QMInterimServer();
    ~QMInterimServer() override;
    QString endpoint() const;
    // The next `times` requests of `ac` get an interim answer first (-1: every one).
    void setInterim(const QString &ac, int times = -1);
    // The next `times` answers to `ac` are cut off half-way (-1: every one).
    void setCut(const QString &ac, int times = -1) { m_cut.insert(ac, times); }
    // The whole answer (head and body) a request of `ac` gets; by default JSON that names the `ac`.
    void setAnswers(std::function<QByteArray(const QString &ac)> answer) { m_answer = std::move(answer); }
    // The `ac` of every request that came, in order.
    QStringList requests() const { return m_requests; }
    qsizetype requestsFor(const QString &ac) const { return m_requests.count(ac); }

private:
    void read(QTcpSocket *socket);
    void flush(QTcpSocket *socket);

    QTcpServer *m_server;
    QHash<QString, int> m_interim;
    QHash<QString, int> m_cut;
    std::function<QByteArray(const QString &ac)> m_answer;
    QStringList m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers; // what came and is not read yet
    QHash<QTcpSocket *, QByteArray> m_pending; // a real answer owed after an interim one
};
