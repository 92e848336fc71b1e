#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include "QMRootTabBarController.h"
class QWidget;

// Start-up and lifecycle: the services, the window with the tab shell, the update check, the
// keyboard settings and the silent login; then the URLs other applications hand back.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    // The one delegate of the running application (null before launch).
    static AppDelegate *shared();

    bool didFinishLaunching(const QStringList &arguments);
    QWidget *window() const;
    QMRootTabBarController *rootTabBarC() const { return m_rootTabBarC; }

    // Share returns and payment returns; answers the share kit's result.
    bool openURL(const QUrl &url);

    void setupKeyboard();
    void autoLogin(bool autoLogin);
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();

private:
    void setupShareAndAnalytics();
    void showUpdateAlert(bool update, const QString &notes, const QString &downloadLink);

    QPointer<QMRootTabBarController> m_rootTabBarC;
    bool m_inBackground = false;
};
