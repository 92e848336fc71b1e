#include "Platform/QMSingleInstance.h"

#include "Platform/QMPrivateFolder.h"
#include "Platform/QMSafeWrite.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
constexpr int kConnectMs = 1000;
constexpr int kRetryMs = 250;
constexpr qint64 kMaxMessage = 64 * 1024;

// What a lock names, as QLockFile writes it: the process number (0 when there is none to read),
// the host's name, the machine's and the boot's ids.
struct LockHolder
{
    qint64 pid = 0;
    QByteArray host;
    QByteArray machine;
    QByteArray boot;
};

LockHolder lockHolder(const QByteArray &path)
{
    LockHolder holder;
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return holder;
    char buffer[1024];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n <= 0)
        return holder;
    const QList<QByteArray> lines = QByteArray(buffer, n).split('\n');
    bool ok = false;
    const qint64 pid = lines.value(0).trimmed().toLongLong(&ok);
    holder.pid = ok && pid > 0 && pid <= 0x7fffffff ? pid : 0;
    holder.host = lines.value(2).trimmed();
    holder.machine = lines.value(3).trimmed();
    holder.boot = lines.value(4).trimmed();
    return holder;
}

// Whether a lock was written on this machine, as QLockFile judges it: a process number means
// nothing on another host (a home shared between machines).
bool writtenHere(const LockHolder &holder)
{
    bool here = holder.host.isEmpty() || holder.host == QSysInfo::machineHostName().toUtf8();
    const QByteArray machine = QSysInfo::machineUniqueId();
    if (!holder.machine.isEmpty() && !machine.isEmpty())
        here = holder.machine == machine;
    return here;
}

// Written on this machine before it last started: its process number is someone else's now.
bool writtenBeforeBoot(const LockHolder &holder)
{
    const QByteArray boot = QSysInfo::bootUniqueId();
    return !holder.boot.isEmpty() && !boot.isEmpty() && holder.boot != boot;
}

// A socket's path has room for 107 bytes; Qt first binds in a folder of its own beside the path
// ("<folder>/.XXXXXX/s") and renames the socket into place.
constexpr qsizetype kSocketPathRoom = qsizetype(sizeof(sockaddr_un::sun_path)) - 1;
constexpr qsizetype kQtBindRoom = 10;

bool socketFits(const QString &folder, const QString &file)
{
    const qsizetype length = QFile::encodeName(folder).size();
    return length + 1 + QFile::encodeName(file).size() <= kSocketPathRoom && length + kQtBindRoom <= kSocketPathRoom;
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

QString QMSingleInstance::folderFor(const QString &name)
{
    // The runtime folder only when it is the user's own; never a shared folder such as /tmp.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && QMIsOwnUnsharedFolder(runtime))
        return QDir::cleanPath(runtime);
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    QString error;
    if (!cache.isEmpty() && QMMakePrivateFolder(cache + QLatin1Char('/') + name, &error)) {
        const QString folder = cache + QLatin1Char('/') + name;
        if (!runtime.isEmpty())
            qWarning("The runtime folder %s is not this user's own; using %s.", qPrintable(runtime), qPrintable(folder));
        return folder;
    }
    qWarning("No folder of this user's own for the running client's socket (%s); this launch runs alone.",
             qPrintable(error));
    return QString();
}

QMSingleInstance::QMSingleInstance(const QString &name, QObject *parent)
    : QObject(parent), m_name(name), m_folder(folderFor(name))
{
    const QString file = name + QStringLiteral(".sock");
    if (!m_folder.isEmpty() && socketFits(m_folder, file))
        m_socket = m_folder + QLatin1Char('/') + file;
}

QString QMSingleInstance::lockPath() const
{
    return m_folder.isEmpty() ? QString() : m_folder + QLatin1Char('/') + m_name + QStringLiteral(".sock.lock");
}

QString QMSingleInstance::recordPath() const
{
    return m_folder.isEmpty() ? QString() : m_folder + QLatin1Char('/') + m_name + QStringLiteral(".sock.where");
}

QString QMSingleInstance::socketPath() const
{
    if (!m_socket.isEmpty() || m_folder.isEmpty())
        return m_socket;
    // Named by its owner in a folder only this user writes into; used only while its folder is
    // still this user's own and no one else's to write into.
    QFile record(recordPath());
    if (!record.open(QIODevice::ReadOnly))
        return QString();
    const QString path = QFile::decodeName(record.read(kSocketPathRoom + 1));
    const QString folder = QFileInfo(path).path();
    if (!QDir::isAbsolutePath(path) || QFileInfo(path).fileName() != m_name + QStringLiteral(".sock")
        || !QFileInfo(folder).fileName().startsWith(m_name + QLatin1Char('-')) || !QMIsOwnUnsharedFolder(folder))
        return QString();
    return path;
}

bool QMSingleInstance::makeOwnSocketFolder()
{
    // Too long a path for a socket beside the lock (a deep home): a fresh folder of the user's own
    // in the temporary folder, of a name no one can guess and so make first, which the owner
    // names beside the lock for later launches.
    forgetOwnSocketFolder(socketPath());
    const QString file = m_name + QStringLiteral(".sock");
    for (const QString &temporary : {QDir::tempPath(), QStringLiteral("/tmp")}) {
        QByteArray folder = QFile::encodeName(QDir::cleanPath(temporary) + QLatin1Char('/') + m_name) + "-XXXXXX";
        if (!socketFits(QFile::decodeName(folder), file) || !::mkdtemp(folder.data()))
            continue;
        m_socket = QFile::decodeName(folder) + QLatin1Char('/') + file;
        m_ownFolder = QFile::decodeName(folder);
        return true;
    }
    qWarning("The path of the running client's socket in %s is too long, and no short folder of this user's own "
             "could be made in the temporary folder; this launch runs alone.",
             qPrintable(m_folder));
    return false;
}

void QMSingleInstance::forgetOwnSocketFolder(const QString &socket)
{
    if (socket.isEmpty())
        return;
    // A folder socketPath() accepted: this user's, named as ours; an owner that died left it.
    const QByteArray native = QFile::encodeName(socket);
    struct stat st {};
    if (::lstat(native.constData(), &st) == 0 && S_ISSOCK(st.st_mode))
        ::unlink(native.constData());
    ::rmdir(QFile::encodeName(QFileInfo(socket).path()).constData());
}

QMSingleInstance::LockState QMSingleInstance::removeStaleLock() const
{
    const QByteArray path = QFile::encodeName(lockPath());
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return LockState::Free;
    bool stale = true;
    if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
        const LockHolder holder = lockHolder(path);
        if (holder.pid > 0 && !writtenHere(holder))
            return LockState::HeldElsewhere;
        // An empty lock may be one a launch has just made and is writing its number into.
        stale = holder.pid > 0 ? writtenBeforeBoot(holder) || !isOwnLivingProcess(holder.pid)
                               : qAbs(ageMs(st)) > kLockWriteGraceMs;
    }
    if (!stale)
        return LockState::Held;
    // Removed only as it was judged: a launch may have taken its place since.
    struct stat again {};
    if (::lstat(path.constData(), &again) != 0)
        return LockState::Free;
    if (again.st_ino != st.st_ino || again.st_dev != st.st_dev || again.st_size != st.st_size
        || again.st_mtim.tv_sec != st.st_mtim.tv_sec || again.st_mtim.tv_nsec != st.st_mtim.tv_nsec)
        return LockState::Held;
    if (S_ISDIR(st.st_mode))
        return ::rmdir(path.constData()) == 0 ? LockState::Free : LockState::Unusable;
    return ::unlink(path.constData()) == 0 || errno == ENOENT ? LockState::Free : LockState::Unusable;
}

QMSingleInstance::~QMSingleInstance()
{
    if (m_ownFolder.isEmpty())
        return;
    // A later launch finds no owner named rather than a socket that no one answers.
    if (m_server)
        m_server->close();
    QFile record(recordPath());
    if (record.open(QIODevice::ReadOnly) && record.read(kSocketPathRoom + 1) == QFile::encodeName(m_socket))
        QFile::remove(recordPath());
    forgetOwnSocketFolder(m_socket);
}

bool QMSingleInstance::start(const QStringList &urls, int patienceMs)
{
    if (m_folder.isEmpty())
        return true; // alone: no folder of our own to meet in
    m_lock = std::make_unique<QLockFile>(lockPath());
    // A lock is never stale by age: an owner that hangs still owns.
    m_lock->setStaleLockTime(0);
    const QDeadlineTimer patience(patienceMs);
    for (;;) {
        // A stale lock is judged and removed under the guard QLockFile itself takes to remove one:
        // two launches never both find it stale, and the second never removes the first's new lock.
        LockState state = LockState::Held;
        {
            QLockFile guard(lockPath() + QStringLiteral(".rmlock"));
            // A guard that cannot be made at all guards nothing: the lock cannot be made there either.
            if (guard.tryLock(0) || guard.error() != QLockFile::LockFailedError)
                state = removeStaleLock();
        }
        if (state == LockState::Free && m_lock->tryLock(0)) {
            listen();
            return true;
        }
        if (state == LockState::HeldElsewhere) {
            // Its owner runs on another machine and cannot be reached from here; its lock and
            // socket stay as they are.
            qWarning("The lock %s was written on another machine; this launch runs alone.", qPrintable(lockPath()));
            m_lock.reset();
            return true;
        }
        if (state == LockState::Unusable
            || (state == LockState::Free && m_lock->error() != QLockFile::LockFailedError)) {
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
    const QString socket = socketPath();
    if (socket.isEmpty())
        return false; // no owner named yet
    QLocalSocket probe;
    probe.connectToServer(socket);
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
    if (m_socket.isEmpty() && !makeOwnSocketFolder()) {
        m_lock.reset();
        return;
    }
    // Whoever left a socket file behind is gone: its lock was free or stale.
    QLocalServer::removeServer(m_socket);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QString error;
    if (!m_server->listen(m_socket))
        error = m_server->errorString();
    else if (!m_ownFolder.isEmpty() && !QMSafeWrite(recordPath(), QFile::encodeName(m_socket), &error))
        m_server->close();
    if (!error.isEmpty()) {
        // Run alone all the same, and let go of the lock: a later launch that found it held would
        // wait for an owner that can never take its URLs.
        qWarning("The running client cannot listen on %s (%s); this launch runs alone.", qPrintable(m_socket),
                 qPrintable(error));
        if (!m_ownFolder.isEmpty()) {
            forgetOwnSocketFolder(m_socket);
            m_ownFolder.clear();
            m_socket.clear();
        }
        m_lock.reset();
        return;
    }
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
