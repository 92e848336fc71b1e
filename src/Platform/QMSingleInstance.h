#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>

class QLocalServer;

// One running client per user: a second launch hands its URLs to the running one over a local
// socket in the user's private runtime folder, and exits.
class QMSingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit QMSingleInstance(const QString &name = QStringLiteral("zento"), QObject *parent = nullptr);
    ~QMSingleInstance() override;

    // True when this process is the one instance (it then listens); false when another one runs
    // and has been handed `urls`.
    bool start(const QStringList &urls);
    QString socketPath() const { return m_path; }

signals:
    void urlReceived(const QUrl &url);

private:
    QString m_path;
    QLocalServer *m_server = nullptr;
};
