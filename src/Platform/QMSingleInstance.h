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
// runs alone, without the handover. The owner listens on a local socket beside the lock; where that
// path is too long for a socket (a deep home), in a fresh folder of the user's own in the temporary
// folder, of a name no one can guess (so no one makes it first), which the owner names in a file
// beside the lock and removes when it ends. An owner that cannot listen lets go of the lock and
// runs alone. A later launch hands its URLs to the owner over the socket and exits; while the owner
// lives but cannot take them (stopped, its queue full, its socket not yet named) the launch waits
// and tries again, and never becomes a second owner. A lock is stale when it names no living
// process of this user (or was written before the machine last started), or is empty or
// unreadable (once it has had a moment to be written), or is not a plain file; a stale lock is
// judged and removed under QLockFile's own guard. A lock written on another machine (a home shared
// between machines) is never stale: its owner cannot be reached, and the launch runs alone, leaving
// it be. Only an owner removes a socket file, one left by a dead owner.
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
    // The owner's socket: beside the lock, or the one the owner named; empty when no folder of
    // the user's own could be had, or no owner named one.
    QString socketPath() const;
    QString lockPath() const;
    // The folder of the lock (and of the socket, when its path fits); empty when there is none.
    static QString folderFor(const QString &name);

signals:
    void urlReceived(const QUrl &url);

private:
    bool handOver(const QStringList &urls) const;
    enum class LockState {
        Free,          // no lock, or a stale one removed
        Held,          // by a living owner here, or being judged by another launch
        HeldElsewhere, // written on another machine
        Unusable,      // something that is not a plain file stays at its path
    };
    // Removes a stale lock (the caller holds the guard) and says what stands at the path.
    LockState removeStaleLock() const;
    void listen();
    QString recordPath() const;
    bool makeOwnSocketFolder();
    static void forgetOwnSocketFolder(const QString &socket);

    QString m_name;
    QString m_folder;
    QString m_socket;    // known beside the lock, or this owner's
    QString m_ownFolder; // the fresh folder this owner made for its socket
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    bool m_handedOver = false;
};
