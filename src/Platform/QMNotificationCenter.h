#pragma once

#include <QObject>
#include <QString>

// The application-wide notifier: a screen posts a named notification, every observer hears it.
// Observers connect `notified` with themselves as context, so a closed screen stops listening.
class QMNotificationCenter : public QObject
{
    Q_OBJECT
public:
    static QMNotificationCenter *defaultCenter();

    void post(const QString &name);

signals:
    void notified(const QString &name);

private:
    QMNotificationCenter() = default;
};
