#include "AppDelegate/AppDelegate.h"
#include "Platform/QMAppStyle.h"
#include "Platform/QMArticleWebModule.h"
#include "Platform/QMCleanExit.h"
#include "Platform/QMFont.h"
#include "Platform/QMLanguage.h"
#include "Platform/QMLog.h"
#include "Platform/QMQuitOnSignal.h"
#include "Platform/QMSingleInstance.h"

#include <QApplication>
#include <QScopeGuard>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {
QtMessageHandler g_qtMessages = nullptr;
// While the application opens its display: Qt ends the process (and dumps its core) when none
// can be had. What Qt says meanwhile is held, and said only once a display is open: without one,
// a line of ours says it all.
bool g_openingDisplay = false;
struct HeldMessage
{
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};
QList<HeldMessage> g_heldMessages;

// Where the client looked for a display, for the message that it found none.
QByteArray displayTried()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return "QT_QPA_PLATFORM=" + qgetenv("QT_QPA_PLATFORM");
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && !qEnvironmentVariableIsSet("DISPLAY"))
        return "WAYLAND_DISPLAY=" + qgetenv("WAYLAND_DISPLAY");
    return qEnvironmentVariableIsSet("DISPLAY") ? "DISPLAY=" + qgetenv("DISPLAY") : "DISPLAY is not set";
}

// Qt says so whenever the session sets no runtime folder (a console, a container, a virtual
// display), though the client keeps nothing in Qt's stand-in for one: that notice stays out of a
// plain start, every other message goes on. No display is said in one line, and the run ends
// with an error instead of a core dump.
void dropRuntimeFolderNotice(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    if (g_openingDisplay) {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "zento: no display could be opened (%s); the client needs a desktop session\n",
                         displayTried().constData());
            std::fflush(stderr);
            std::_Exit(EXIT_FAILURE);
        }
        g_heldMessages.append({type, context.file, context.line, context.function, context.category, message});
        return;
    }
    g_qtMessages(type, context, message);
}

void displayOpened()
{
    g_openingDisplay = false;
    for (const HeldMessage &m : std::exchange(g_heldMessages, {})) {
        const QMessageLogContext context(m.file.constData(), m.line, m.function.constData(), m.category.constData());
        g_qtMessages(m.type, context, m.text);
    }
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("zento"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QM_APP_VERSION));
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // Answered without a display, and without a window.
    if (AppDelegate::answeredWithoutDisplay(arguments)) {
        QCoreApplication console(argc, argv);
        AppDelegate::answerWithoutDisplay(console.arguments());
        return 0;
    }

    g_qtMessages = qInstallMessageHandler(dropRuntimeFolderNotice);
    QMArticleWebModule::prepareApplication();
    g_openingDisplay = true;
    QApplication app(argc, argv);
    displayOpened();
    // An exit() on the window's thread from here on ends the process at once.
    QMSetEndAtOnceOnExit(true);
    // A return from main ends as usual.
    const auto disarm = qScopeGuard([] { QMSetEndAtOnceOnExit(false); });
    // The session's end, a closed terminal, Ctrl-C: a clean quit, which keeps what must be kept.
    if (!QMQuitOnSignal::install({SIGTERM, SIGHUP, SIGINT}))
        QMWarn(QStringLiteral("the signals that end the client could not be taken: it ends on the spot"));

    // Arguments that are URLs are returns from other applications (payment, share).
    const AppDelegate::LaunchOptions options = AppDelegate::launchOptions(app.arguments());
    if (options.logRequests)
        QMSetRequestLogShown(true);
    if (options.logDebug)
        QMSetDebugLogShown(true);
    QMSingleInstance instance;
    if (!instance.start(options.urls)) {
        if (!instance.handedOver())
            return 1; // the running client hangs
        std::fputs("zento: the client already runs for this user; this launch was handed over to it\n", stderr);
        return 0;
    }

    QMFont::installApplicationFont();
    QMAppStyle::installApplicationStyle();
    QMLanguage::installQtTranslations();

    AppDelegate delegate;
    QObject::connect(&instance, &QMSingleInstance::urlReceived, &delegate, &AppDelegate::openURL);
    delegate.chooseEndpoint(options.endpoint);
    delegate.didFinishLaunching(app.arguments());
    for (const QString &u : options.urls)
        delegate.openURL(QUrl(u));
    return app.exec();
}
