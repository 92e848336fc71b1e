/*
 * Starts and runs the client. connectLayers hands the request, link-opening and payment layers
 * what they need from this layer. The command-line helpers parse the arguments after Qt's and the
 * web engine's own options are removed, and answer help, version and parse errors. chooseEndpoint
 * picks the server and keeps any warning text, so it must run before didFinishLaunching, which
 * shows that text as a toast once the fixed-size tab window is up. didFinishLaunching also starts
 * the update check, the keyboard setup and the stored-login read, and tracks the application state
 * so the background and foreground handlers run once per change.
 */
#include "AppDelegate/AppDelegate.h"

#include "Class/My/Support/QMAccountFormStyle.h"
#include "Class/My/Support/QMBehaviorFormSupport.h"
#include "Platform/QMAlertController.h"
#include "Config/QMConst.h"
#include "Platform/QMFont.h"
#include "Platform/QMImage.h"
#include "Class/Game/C/QMGameViewController.h"
#include "Class/Gift/C/QMGiftViewController.h"
#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "Class/Home/C/QMHomeViewController.h"
#include "Platform/QMKeyboardManager.h"
#include "Platform/QMLog.h"
#include "Class/My/M/QMLoignModel.h"
#include "Class/My/APIManager/QMMyAPIManager.h"
#include "Class/My/C/Mine/QMMyViewController.h"
#include "Class/My/Support/QMStoredLogin.h"
#include "Class/Pay/Support/QMPayHandles.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Config/FoundationClass/Navigation/QMRootTabBarController.h"
#include "Platform/QMScreen.h"
#include "Class/Search/Support/QMSearchHelper.h"
#include "Platform/Kits/QMShareKit.h"
#include "Platform/QMURLOpener.h"
#include "Class/My/APIManager/QMUserAPIManager.h"
#include "Platform/QMUserDefaults.h"

#include <QCommandLineParser>
#include <QApplication>
#include <QNetworkProxyFactory>
#include <QTimer>
#include <QWidget>

namespace {
constexpr Qt::WindowStates kLargerStates = Qt::WindowMaximized | Qt::WindowFullScreen;

// A window manager may maximise a window whatever its fixed size; it is put back at once.
class QMKeepsNormalState : public QObject
{
public:
    using QObject::QObject;

protected:
    // Always returns false, so every event, the state change included, still reaches the window.
    // Clearing the state causes another WindowStateChange, but that one has neither larger bit, so
    // the filter stops there.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = qobject_cast<QWidget *>(watched);
        // Only the maximised and full-screen bits are removed, on the next pass of the event loop.
        // A state of Maximized plus Minimized becomes Minimized alone.
        if (window && event->type() == QEvent::WindowStateChange && (window->windowState() & kLargerStates))
            QTimer::singleShot(0, window, [window] { window->setWindowState(window->windowState() & ~kLargerStates); });
        return false;
    }
};

// Set by each constructor, so the last delegate built is the one shared() returns. The destructor
// clears it only while it still points at that delegate.
AppDelegate *g_shared = nullptr;
// The channel name given to the share kit along with its app key.
const QString kChannel = QStringLiteral("App Store");
const QString kEndpointSetting = QStringLiteral("Config/Endpoint");
const QString kEndpointOption = QStringLiteral("endpoint");
const QString kLogRequestsOption = QStringLiteral("log-requests");
const QString kLogDebugOption = QStringLiteral("log-debug");
// The logo the desktop entry's icon is installed from.
const QString kWindowIcon = QStringLiteral("about_logo");
} // namespace

AppDelegate::AppDelegate(QObject *parent) : QObject(parent)
{
    g_shared = this;
    connectLayers();
}

void AppDelegate::connectLayers()
{
    // A desktop program goes through the proxy its user set for the desktop (the environment's
    // http_proxy, https_proxy and no_proxy, or the desktop's settings): the calls, the pictures.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    // The providers are lambdas, so each request reads the token and uid the login model holds at
    // that moment, not values captured at start.
    QMHTTPSessionManager::setTokenProvider([] { return QMLoignModel::shareQMLogin()->token(); });
    QMHTTPSessionManager::setUidProvider([] { return QMLoignModel::shareQMLogin()->uid(); });
    QMURLOpener::setToast([](const QString &message) { QMProgressHUD::showMsgWithoutView(message); });
    // A payment changes the balances whatever screen is left by then: the refresh has no context.
    QMPaySetBalanceRefresh([] {
        // The refresh reports refusals and failures as toasts and passes no success or failure
        // handlers.
        QMMyAPIManager::userUpdataCompletionHandlerSuccess(QMCaller(QMFeedback::RefusalToast | QMFeedback::FailureToast),
                                                           nullptr, nullptr);
    });
}

QMRootTabBarController *AppDelegate::makeRootTabBarController(QWidget *parent)
{
    // Each tab gets a factory lambda rather than a built screen, plus its title and its normal and
    // pressed icon names.
    const QList<QMRootTabBarController::Tab> tabs{
        {[] { return new QMHomeViewController; }, QStringLiteral("首页"), QStringLiteral("tab_home"), QStringLiteral("tab_home_press")},
        {[] { return new QMGameViewController; }, QStringLiteral("游戏"), QStringLiteral("tab_mg"), QStringLiteral("tab_mg_press")},
        {[] { return new QMGiftViewController; }, QStringLiteral("礼包"), QStringLiteral("tab_soft"), QStringLiteral("tab_soft_press")},
        // "我的" draws its own top: no search button.
        {[] { return new QMMyViewController; }, QStringLiteral("我的"), QStringLiteral("tab_manage"), QStringLiteral("tab_manage_press"), false},
    };
    // The callback receives the tab's navigation controller and pushes the shared search screen
    // onto it.
    return new QMRootTabBarController(
        tabs, [](QMRootNavigationController *nav) { QMSearchHelper::shareSearchHelper()->pushSearchViewController(nav); },
        parent);
}

AppDelegate::~AppDelegate()
{
    // A newer delegate may already have replaced this one; its pointer is left alone.
    if (g_shared == this)
        g_shared = nullptr;
    // m_rootTabBarC is a QPointer, so it is null if the window was already destroyed, and deleting
    // null does nothing.
    delete m_rootTabBarC;
}

AppDelegate *AppDelegate::shared()
{
    return g_shared;
}

QWidget *AppDelegate::window() const
{
    return m_rootTabBarC;
}

namespace {
// The arguments without those Qt's application takes for itself (-platform, -style, -reverse...,
// with one dash or two) and without the web engine's (everything after --webEngineArgs): the
// client's own parser would read them as options of its own it does not know.
QStringList withoutQtOptions(const QStringList &arguments)
{
    // These options take their value as the next argument, so both the option and that argument
    // are dropped. With "-platform xcb", both words go.
    static const QStringList withValue{
        QStringLiteral("platform"),  QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
        QStringLiteral("plugin"),    QStringLiteral("qwindowgeometry"),    QStringLiteral("qwindowicon"),
        QStringLiteral("qwindowtitle"), QStringLiteral("session"),         QStringLiteral("display"),
        QStringLiteral("geometry"),  QStringLiteral("style"),              QStringLiteral("stylesheet")};
    // Bare switches that are dropped on their own.
    static const QStringList flags{QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("nograb"),
                                   QStringLiteral("dograb"), QStringLiteral("sync")};
    // These take their value after '=' in the same argument. "style" and "stylesheet" appear in
    // both lists: "-style fusion" drops two arguments, while "--style=fusion" yields the name
    // "style=fusion", which is matched here by its part before '='.
    static const QStringList withJoinedValue{QStringLiteral("qmljsdebugger"), QStringLiteral("style"),
                                             QStringLiteral("stylesheet")};
    QStringList out;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        // Keeps the program name, "--" and every argument without a leading dash.
        // QCommandLineParser then treats what follows "--" as positional arguments.
        if (i == 0 || a == QLatin1String("--") || !a.startsWith(QLatin1Char('-'))) {
            out.append(a);
            continue;
        }
        // Everything from here on belongs to the web engine, so the rest of the line is dropped.
        if (a == QLatin1String("--webEngineArgs"))
            break;
        // Strips one or two dashes, so "-platform" and "--platform" both give "platform".
        const QString name = a.mid(a.startsWith(QLatin1String("--")) ? 2 : 1);
        if (withValue.contains(name)) {
            // If the option is the last argument, the loop simply ends.
            ++i; // and its value
            continue;
        }
        if (flags.contains(name) || withJoinedValue.contains(name.section(QLatin1Char('='), 0, 0)))
            continue;
        // An unknown option is kept so the client's parser reports it as an error.
        out.append(a);
    }
    return out;
}

// The command line the client takes, as --help lists it.
struct QMCommandLine
{
    // Built first: the parser reads this filtered list, not the raw arguments.
    QStringList arguments;
    QCommandLineParser parser;
    // help and version are declared after parser and initialised from it, so the parser must
    // already exist when they are built. Reordering these members would break that.
    QCommandLineOption help;
    QCommandLineOption version;
    QCommandLineOption endpoint{kEndpointOption,
                                QStringLiteral("The web API of this run: an http or https URL ending with /api.php."),
                                QStringLiteral("URL")};
    QCommandLineOption logRequests{kLogRequestsOption,
                                   QStringLiteral("Log every request and answer on the standard error stream "
                                                  "(passwords, codes and personal data masked).")};
    QCommandLineOption logDebug{kLogDebugOption,
                                QStringLiteral("Write the debug log (what the screens and kits do) on the standard "
                                               "error stream.")};
    // False when the line cannot be read: an unknown option, or `--endpoint` without its value.
    bool read = false;

    explicit QMCommandLine(const QStringList &given)
        : arguments(withoutQtOptions(given)), help(parser.addHelpOption()), version(parser.addVersionOption())
    {
        parser.setApplicationDescription(QStringLiteral("Zento game store."));
        // "-bogus" is one unknown option, as Qt's own take one dash, not five letters.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOption(endpoint);
        parser.addOption(logRequests);
        parser.addOption(logDebug);
        parser.addPositionalArgument(QStringLiteral("URL"),
                                     QStringLiteral("A return from another application (a payment or a share), "
                                                    "handed to the running client."),
                                     QStringLiteral("[URL...]"));
        // parse() reports a bad line through its return value and does not exit. process(), used
        // only by answerWithoutDisplay, prints and ends the process.
        read = parser.parse(arguments);
    }
};
} // namespace

bool AppDelegate::answeredWithoutDisplay(const QStringList &arguments)
{
    const QMCommandLine line(arguments);
    // addHelpOption also adds --help-all, which is checked by name.
    return !line.read || line.parser.isSet(line.help) || line.parser.isSet(QStringLiteral("help-all"))
           || line.parser.isSet(line.version);
}

void AppDelegate::answerWithoutDisplay(const QStringList &arguments)
{
    QMCommandLine line(arguments);
    // Called only when answeredWithoutDisplay is true. process() prints the help, the version or
    // the error, then exits, with a failure code for an error.
    line.parser.process(line.arguments);
}

AppDelegate::LaunchOptions AppDelegate::launchOptions(const QStringList &arguments)
{
    const QMCommandLine line(arguments);
    const QCommandLineParser &parser = line.parser;
    const QCommandLineOption &endpoint = line.endpoint;
    LaunchOptions options;
    options.logRequests = parser.isSet(line.logRequests);
    options.logDebug = parser.isSet(line.logDebug);
    for (const QString &a : parser.positionalArguments()) {
        if (a.contains(QLatin1Char(':')))
            options.urls.append(a);
    }
    if (parser.isSet(endpoint))
        options.endpoint = parser.value(endpoint);
    return options;
}

void AppDelegate::chooseEndpoint(const std::optional<QString> &commandLine)
{
    // The command line comes first and the setting second; the first valid value wins.
    QList<QPair<QString, QString>> candidates; // value, where it came from
    if (commandLine)
        candidates.append({*commandLine, QStringLiteral("--endpoint")});
    QSettings *settings = QMUserDefaults::standard();
    if (settings->contains(kEndpointSetting))
        candidates.append({settings->value(kEndpointSetting).toString(), kEndpointSetting});
    // Kept when neither candidate is valid or none is given.
    QString chosen = kQMDefaultDomainName;
    QStringList refused;
    for (const auto &[value, source] : candidates) {
        // A valid command-line value stops the loop, so a bad stored setting is then neither
        // checked nor reported. With a bad --endpoint and a good setting, the setting is chosen
        // and one refusal is logged.
        if (QMIsValidEndpoint(value)) {
            chosen = value;
            break;
        }
        // Credentials in it stay out of the log.
        const QString shown = QStringLiteral("%1 \"%2\"").arg(source, QMLogEndpoint(value));
        refused.append(QStringLiteral("Endpoint %1 is refused: %2")
                           .arg(shown, QMEndpointHasUserInfo(value)
                                           ? QStringLiteral("it holds a user name or password")
                                           : QStringLiteral("not an http or https URL ending with /api.php")));
    }
    QMSetDomainName(chosen);
    QStringList warnings;
    for (const QString &r : refused)
        QMWarn(QStringLiteral("%1; using %2").arg(r, chosen));
    if (!refused.isEmpty())
        warnings.append(QStringLiteral("服务器地址无效,已改用 %1").arg(chosen));
    // Checked on the chosen endpoint, so the built-in default is checked too.
    if (QMEndpointIsPlainRemote(chosen)) {
        QMWarn(QStringLiteral("Endpoint %1 is plain http to another machine: the login and everything else go "
                             "over the network unencrypted")
                  .arg(chosen));
        warnings.append(QStringLiteral("服务器连接未加密(http),密码等信息可能被他人看到"));
    }
    // Empty when nothing was refused and the connection is encrypted; didFinishLaunching then
    // shows no toast.
    m_endpointWarning = warnings.join(QLatin1Char('\n'));
}

bool AppDelegate::didFinishLaunching(const QStringList &arguments)
{
    Q_UNUSED(arguments)
    setupShareAndAnalytics();

    // The window is the tab shell itself, the size of a phone, and keeps it: the screens are laid
    // out for that width and height, so it can be neither resized nor maximised.
    QMScreen::setMainWindowSize(kQMDefaultWindowWidth, kQMDefaultWindowHeight);
    // Task bars and docks show the application's own logo, and find its desktop entry by name.
    QGuiApplication::setDesktopFileName(QStringLiteral("zento"));
    // The flags below leave out the maximise button, and the event filter reverses any maximising
    // the window manager still does. The filter is parented to the window and is deleted with it.
    QApplication::setWindowIcon(QMImage::icon(kWindowIcon));
    m_rootTabBarC = makeRootTabBarController();
    m_rootTabBarC->setWindowTitle(kQMMainTitle_APP);
    m_rootTabBarC->setFixedSize(kQMDefaultWindowWidth, kQMDefaultWindowHeight);
    m_rootTabBarC->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                  | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    m_rootTabBarC->installEventFilter(new QMKeepsNormalState(m_rootTabBarC));
    // Set before the toast below so that it has a window to show in.
    QMProgressHUD::setHostWindow(m_rootTabBarC);
    m_rootTabBarC->loadViewIfNeeded();
    m_rootTabBarC->show();
    m_rootTabBarC->beginAppearance(false);
    m_rootTabBarC->endAppearance(false);
    if (!m_endpointWarning.isEmpty())
        QMProgressHUD::showMsgWithoutView(m_endpointWarning);

    // RefusalToast is the only feedback asked for. The callback ignores a check that reports no
    // update; showUpdateAlert returns at once when update is false.
    QMUserAPIManager::checkUpdateisAuto(
        {this, QMFeedback::RefusalToast}, true,
        [this](bool update, const QString &notes, const QString &link) { showUpdateAlert(update, notes, link); },
        nullptr);

    setupKeyboard();
    // A spending whose outcome an earlier run left open is read and told once its account logs in.
    QMBehaviorForm::watchOpenOutcomes();
    autoLogin(true);

    // m_inBackground makes each handler run once per change. Active to Inactive and back to Active
    // calls neither, since Inactive changes nothing.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && m_inBackground)
            applicationWillEnterForeground();
        else if ((state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended) && !m_inBackground)
            applicationDidEnterBackground();
    });
    connect(qApp, &QCoreApplication::aboutToQuit, this, [] { QMLog(QStringLiteral("程序关闭")); });
    return true;
}

void AppDelegate::setupShareAndAnalytics()
{
    QMShareKit *kit = QMShareKit::shared();
    kit->setLogEnabled(false);
    kit->setClearCacheWhenGetUserInfo(false);
    kit->setUseHttpsWhenShareContent(false);
    kit->initWithAppKey(kQMShareAppKey(), kChannel);
    QMAnalyticsKit::setScenarioType(QMAnalyticsKit::Normal);
    kit->setPlatform(QMShareKit::WechatSession, kQMShareWxAppKey(), kQMShareWxSecret(), kQMShareWxRedirectURL());
    kit->setPlatform(QMShareKit::QQ, kQMShareQQAppKey(), QString(), kQMDomainName());
    kit->setPlatform(QMShareKit::Sina, kQMShareSinaAppKey(), kQMShareSinaSecret(), kQMShareSinaRedirectURL());
}

void AppDelegate::showUpdateAlert(bool update, const QString &notes, const QString &downloadLink)
{
    if (!update)
        return;
    // Each step is queued: the alert is presented, and its upgrade action runs, on a later pass of
    // the event loop.
    auto *alert = new QMAlertController(QStringLiteral("版本更新"), QString());
    alert->addAction(QStringLiteral("升级"), QMAlertController::Default, [this, downloadLink] {
        QMetaObject::invokeMethod(
            this,
            [this, downloadLink] {
                // Out of the way first, then the download page.
                if (QWidget *w = window())
                    w->showMinimized();
                // In StrictMode a malformed link gives an invalid QUrl instead of a guessed
                // correction.
                QMURLOpener::openURL(QUrl(downloadLink, QUrl::StrictMode));
            },
            Qt::QueuedConnection);
    });
    alert->addAction(QStringLiteral("取消"), QMAlertController::Cancel);
    alert->setMessage(notes);
    QPointer<QMAlertController> shown(alert);
    QMetaObject::invokeMethod(
        this,
        [this, shown] {
            // The QPointer is null if the alert was deleted before the queued call ran, and then
            // nothing is presented.
            if (shown)
                shown->present(window());
        },
        Qt::QueuedConnection);
}

void AppDelegate::setupKeyboard()
{
    QMKeyboardManager *m = QMKeyboardManager::sharedManager();
    m->setEnable(true);
    m->setOverrideKeyboardAppearance(true);
    m->setShouldResignOnTouchOutside(true);
    m->setPlaceholderFont(QMFont::boldSystemFontOfSize(18));
    m->setEnableAutoToolbar(true);
}

void AppDelegate::autoLogin(bool autoLogin)
{
    // The balances read "0" until a login answer fills them.
    QMLoignModel *s = QMLoignModel::shareQMLogin();
    s->setMoney(QStringLiteral("0"));
    s->setTicket(QStringLiteral("0"));
    s->setIntegral(QStringLiteral("0"));
    s->setExperience(QStringLiteral("0"));

    // The password lives in the keychain; where none answers, nothing is stored and no silent
    // login runs.
    QMStoredLogin::read([autoLogin](bool found, const QString &name, const QString &password) {
        // The name is logged through QMLogValue. The password itself is never logged, only whether
        // one was found.
        QMRequestLog(QStringLiteral("name = %1 psw = %2").arg(name.isNull() ? QStringLiteral("(null)") : QMLogValue(kUserName, name),
                                                         found ? kQMLogMask : QStringLiteral("(null)")));
        if (found) {
            // No screen waits for the answer: the manager fills or clears the session by itself.
            QMUserAPIManager::fetchUserLoginWithAutoLogin(QMCaller(QMAccountForm::kLoginFeedback), autoLogin, name,
                                                          password, nullptr, nullptr);
            return;
        }
        // Written only when it changes: a start without a stored login writes nothing.
        QSettings *defaults = QMUserDefaults::standard();
        // Nothing is written when the stored status is already false. When the key is missing or
        // true, false is written and synchronised, and a failed save is only logged.
        if (defaults->contains(kUserLoginStatus) && !defaults->value(kUserLoginStatus).toBool())
            return;
        defaults->setValue(kUserLoginStatus, false);
        QString error;
        if (!QMUserDefaults::synchronize(&error))
            QMWarn(QStringLiteral("settings not saved: %1").arg(error));
    });
}

bool AppDelegate::openURL(const QUrl &url)
{
    // The payment handlers are tried only when the share kit does not take the URL. Both receive
    // it, and their outcome does not change the return value.
    const bool taken = QMShareKit::shared()->handleOpenURL(url);
    if (!taken) {
        AliPayHandle::shareAliPayHandle()->processOrderWithPaymentResult(url, qApp);
        WeChatHandle::shareWeChatHandle()->processOrderWithPaymentResult(url, qApp);
    }
    return taken;
}

void AppDelegate::applicationDidEnterBackground()
{
    // Nothing to save: the stored credentials are written at login.
    m_inBackground = true;
}

void AppDelegate::applicationWillEnterForeground()
{
    m_inBackground = false;
    // Only the return to the foreground is passed to a payment handler.
    HeePayHandle::heePayWillEnterForeground();
}
