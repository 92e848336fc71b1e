#include "QMSingleInstance.h"

#include "QMPrivateFolder.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kConnectMs = 1000;
constexpr int kRetryMs = 250;
constexpr qint64 kMaxMessage = 64 * 1024;

// The process number on the lock's first line; 0 when there is none to read.
qint64 lockHolder(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char buffer[64];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n <= 0)
        return 0;
    const QByteArray text(buffer, n);
    bool ok = false;
    const qint64 pid = text.left(text.indexOf('\n')).trimmed().toLongLong(&ok);
    return ok && pid > 0 && pid <= 0x7fffffff ? pid : 0;
}

// Whether `pid` is a running process of this user (another user's process holds no lock of ours).
bool isOwnLivingProcess(qint64 pid)
{
    if (::kill(pid_t(pid), 0) != 0)
        return false; // gone, or another user's (EPERM)
    struct stat st {};
    if (::stat(QByteArray("/proc/" + QByteArray::number(pid)).constData(), &st) != 0)
        return ::stat("/proc/self", &st) != 0; // no /proc to ask: the signal's answer stands
    return st.st_uid == ::geteuid();
}

qint64 ageMs(const struct stat &st)
{
    return QDateTime::currentMSecsSinceEpoch() - (qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
}
} // namespace

QString QMSingleInstance::folder(const QString &name)
{
    // The runtime folder only when it is the user's own; never a shared folder such as /tmp.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && QMIsOwnUnsharedFolder(runtime))
        return QDir::cleanPath(runtime);
    const QString own = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QLatin1Char('/') + name;
    QString error;
    if (!QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation).isEmpty()
        && QMMakePrivateFolder(own, &error)) {
        if (!runtime.isEmpty())
            qWarning("The runtime folder %s is not this user's own; using %s.", qPrintable(runtime), qPrintable(own));
        return own;
    }
    qWarning("No folder of this user's own for the running client's socket (%s); this launch runs alone.",
             qPrintable(error));
    return QString();
}

QMSingleInstance::QMSingleInstance(const QString &name, QObject *parent) : QObject(parent)
{
    const QString dir = folder(name);
    if (!dir.isEmpty())
        m_path = QDir(dir).filePath(name + QStringLiteral(".sock"));
}

bool QMSingleInstance::removeStaleLock() const
{
    const QByteArray path = QFile::encodeName(lockPath());
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return true;
    bool stale = true;
    if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
        const qint64 pid = lockHolder(path);
        // An empty lock may be one a launch has just made and is writing its number into.
        stale = pid > 0 ? !isOwnLivingProcess(pid) : qAbs(ageMs(st)) > kLockWriteGraceMs;
    }
    if (!stale)
        return true;
    // Removed only as it was judged: a launch may have taken its place since.
    struct stat again {};
    if (::lstat(path.constData(), &again) != 0)
        return true;
    if (again.st_ino != st.st_ino || again.st_dev != st.st_dev || again.st_size != st.st_size
        || again.st_mtim.tv_sec != st.st_mtim.tv_sec || again.st_mtim.tv_nsec != st.st_mtim.tv_nsec)
        return true;
    if (S_ISDIR(st.st_mode))
        return ::rmdir(path.constData()) == 0;
    return ::unlink(path.constData()) == 0 || errno == ENOENT;
}

QMSingleInstance::~QMSingleInstance() = default;

bool QMSingleInstance::start(const QStringList &urls, int patienceMs)
{
    if (m_path.isEmpty())
        return true; // alone: no folder of our own to meet in
    m_lock = std::make_unique<QLockFile>(lockPath());
    // A lock is never stale by age: an owner that hangs still owns.
    m_lock->setStaleLockTime(0);
    const QDeadlineTimer patience(patienceMs);
    for (;;) {
        // Takes a free lock, or a stale one.
        const bool lockable = removeStaleLock();
        if (lockable && m_lock->tryLock(0)) {
            listen();
            return true;
        }
        if (!lockable || m_lock->error() != QLockFile::LockFailedError) {
            // No lock file can be had there: the socket alone decides, as best it can.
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
