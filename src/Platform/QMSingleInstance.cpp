#include "QMSingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

namespace {
constexpr int kConnectMs = 1000;
constexpr int kRetryMs = 250;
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

bool QMSingleInstance::start(const QStringList &urls, int patienceMs)
{
    m_lock = std::make_unique<QLockFile>(lockPath());
    // A lock is never stale by age: an owner that hangs still owns.
    m_lock->setStaleLockTime(0);
    const QDeadlineTimer patience(patienceMs);
    for (;;) {
        // Takes a free lock, or one whose process is gone.
        if (m_lock->tryLock(0)) {
            listen();
            return true;
        }
        if (m_lock->error() != QLockFile::LockFailedError) {
            // The folder takes no lock file: the socket alone decides, as best it can.
            if (handOver(urls)) {
                m_handedOver = true;
                return false;
            }
            m_lock.reset();
            listen();
            return true;
        }
        if (handOver(urls)) {
            m_handedOver = true;
            return false;
        }
        if (patience.hasExpired()) {
            qWarning("The running client did not answer; not started a second time.");
            return false;
        }
        QThread::msleep(kRetryMs);
    }
}

bool QMSingleInstance::handOver(const QStringList &urls) const
{
    QLocalSocket probe;
    probe.connectToServer(m_path);
    if (!probe.waitForConnected(kConnectMs))
        return false;
    // Written into the connection's buffer: a stopped owner reads it when it runs again.
    probe.write(urls.join(QLatin1Char('\n')).toUtf8() + '\n');
    if (probe.bytesToWrite() > 0 && !probe.waitForBytesWritten(kConnectMs))
        return false;
    probe.disconnectFromServer();
    return true;
}

void QMSingleInstance::listen()
{
    // Whoever left a socket file behind is gone: its lock was free or stale.
    QLocalServer::removeServer(m_path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path))
        return; // run alone all the same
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
}
