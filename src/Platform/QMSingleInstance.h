#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <memory>

class QLocalServer;
class QLockFile;

// One running client per user. The owner is the process that holds a lock file in the user's
// private runtime folder (stale only when the process named in it is gone); it listens on a local
// socket there. A later launch hands its URLs to the owner over the socket and exits; while the
// owner lives but cannot take them (stopped, its queue full) the launch waits and tries again, and
// never becomes a second owner. Only an owner removes a socket file, one left by a dead owner.
class QMSingleInstance : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPatienceMs = 120000;

    explicit QMSingleInstance(const QString &name = QStringLiteral("zento"), QObject *parent = nullptr);
    ~QMSingleInstance() override;

    // True when this process is the owner (it then listens). False when another process owns:
    // handedOver() tells whether it took `urls`, or whether it did not answer within `patienceMs`.
    bool start(const QStringList &urls, int patienceMs = kPatienceMs);
    bool handedOver() const { return m_handedOver; }
    QString socketPath() const { return m_path; }
    QString lockPath() const { return m_path + QStringLiteral(".lock"); }

signals:
    void urlReceived(const QUrl &url);

private:
    bool handOver(const QStringList &urls) const;
    void listen();

    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    bool m_handedOver = false;
};
