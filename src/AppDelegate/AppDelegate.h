#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <optional>

#include "Config/FoundationClass/Navigation/QMRootTabBarController.h"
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

    // Hands the lower layers what they need from above: the login token to the request layer,
    // the HUD's toast to the link opener, the balance refresh to the payment bridges; and has the
    // network follow the desktop's proxy. The constructor calls it; the test main too.
    static void connectLayers();
    // The tab shell with its four tab screens and the search.
    static QMRootTabBarController *makeRootTabBarController(QWidget *parent = nullptr);

    // What the command line hands this run: the URLs other applications hand back (arguments
    // with a scheme), `--endpoint URL`, the server of this run only, and `--log-requests` and
    // `--log-debug`, which turn the request log and the debug log on.
    struct LaunchOptions
    {
        QStringList urls;
        std::optional<QString> endpoint;
        bool logRequests = false;
        bool logDebug = false;
    };
    static LaunchOptions launchOptions(const QStringList &arguments);
    // `--help` (`-h`), `--version` (`-v`) and a line the client cannot read (an option it does not
    // know, `--endpoint` without its value), which a launch answers as Qt's command-line parser
    // does, without a window or a display: the options, or the name and version, on the standard
    // output, or the fault on the error stream; then the process ends (with a usage error for a
    // fault). Qt's own options (-platform, -style...) and the web engine's (after --webEngineArgs)
    // are no unknown options.
    static bool answeredWithoutDisplay(const QStringList &arguments);
    static void answerWithoutDisplay(const QStringList &arguments);

    // Sets the endpoint of this run, before launching: `commandLine` when given, else the setting
    // "Config/Endpoint", else the built-in one. A bad value is logged (without a user name or
    // password it holds) and passed over, and plain http to another machine is logged; the user is
    // told of either once the window shows.
    void chooseEndpoint(const std::optional<QString> &commandLine);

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
    QString m_endpointWarning;
};
