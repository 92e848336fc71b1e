#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <memory>

class QLocalServer;
class QLockFile;

// One running client per user. The owner is the process that holds a lock file in a folder of
// the user's own: the runtime folder (XDG_RUNTIME_DIR) when it is the user's and no one else can
// write into it, else a folder of mode 0700 in the user's cache folder; with neither, every launch
// runs alone, without the handover. The owner listens on a local socket beside the lock. A later
// launch hands its URLs to the owner over the socket and exits; while the owner lives but cannot
// take them (stopped, its queue full) the launch waits and tries again, and never becomes a second
// owner. A lock is stale when it names no living process of this user, or is empty or unreadable
// (once it has had a moment to be written), or is not a plain file. Only an owner removes a socket
// file, one left by a dead owner.
class QMSingleInstance : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPatienceMs = 120000;
    // How long a lock file may stand empty while its maker writes its process number.
    static constexpr int kLockWriteGraceMs = 2000;

    explicit QMSingleInstance(const QString &name = QStringLiteral("zento"), QObject *parent = nullptr);
    ~QMSingleInstance() override;

    // True when this process is the owner (it then listens). False when another process owns:
    // handedOver() tells whether it took `urls`, or whether it did not answer within `patienceMs`.
    bool start(const QStringList &urls, int patienceMs = kPatienceMs);
    bool handedOver() const { return m_handedOver; }
    // Empty when no folder of the user's own could be had.
    QString socketPath() const { return m_path; }
    QString lockPath() const { return m_path.isEmpty() ? QString() : m_path + QStringLiteral(".lock"); }
    // The folder of the lock and the socket named `name`; empty when there is none.
    static QString folder(const QString &name);

signals:
    void urlReceived(const QUrl &url);

private:
    bool handOver(const QStringList &urls) const;
    // Removes a stale lock; false when something that is not a plain file stays at its path.
    bool removeStaleLock() const;
    void listen();

    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    bool m_handedOver = false;
};
