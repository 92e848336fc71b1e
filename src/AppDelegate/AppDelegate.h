#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <QWidget>

// Start-up and lifecycle of the application.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    // Returns false when the process should end at once.
    bool didFinishLaunching(const QStringList &arguments);
    QWidget *window() const { return m_window; }

private:
    QPointer<QWidget> m_window;
};
