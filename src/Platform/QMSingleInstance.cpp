#include "QMSingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {
constexpr int kConnectMs = 1000;
constexpr qint64 kMaxMessage = 64 * 1024;
}

QMSingleInstance::QMSingleInstance(const QString &name, QObject *parent) : QObject(parent)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    m_path = QDir(dir).filePath(name + QStringLiteral(".sock"));
}

QMSingleInstance::~QMSingleInstance() = default;

bool QMSingleInstance::start(const QStringList &urls)
{
    {
        QLocalSocket probe;
        probe.connectToServer(m_path);
        if (probe.waitForConnected(kConnectMs)) {
            probe.write(urls.join(QLatin1Char('\n')).toUtf8() + '\n');
            probe.waitForBytesWritten(kConnectMs);
            probe.disconnectFromServer();
            return false;
        }
    }
    // Nobody answers: a socket file left by a crash is stale.
    QLocalServer::removeServer(m_path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path))
        return true; // run alone all the same
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *s = m_server->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (s->bytesAvailable() > kMaxMessage) {
                    s->abort();
                    return;
                }
                while (s->canReadLine()) {
                    const QString line = QString::fromUtf8(s->readLine()).trimmed();
                    const QUrl url(line, QUrl::StrictMode);
                    if (!line.isEmpty() && url.isValid() && !url.scheme().isEmpty())
                        emit urlReceived(url);
                }
            });
        }
    });
    return true;
}
