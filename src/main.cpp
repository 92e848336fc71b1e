#include "AppDelegate/AppDelegate.h"
#include "Platform/QMAppStyle.h"
#include "Platform/QMArticleWebModule.h"
#include "Platform/QMCleanExit.h"
#include "Platform/QMFont.h"
#include "Platform/QMLanguage.h"
#include "Platform/QMLog.h"
#include "Platform/QMSingleInstance.h"

#include <QApplication>
#include <QScopeGuard>
#include <cstdio>

namespace {
QtMessageHandler g_qtMessages = nullptr;

// Qt says so whenever the session sets no runtime folder (a console, a container, a virtual
// display), though the client keeps nothing in Qt's stand-in for one: that notice stays out of a
// plain start, every other message goes on.
void dropRuntimeFolderNotice(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    g_qtMessages(type, context, message);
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
    if (AppDelegate::asksHelpOrVersion(arguments)) {
        QCoreApplication console(argc, argv);
        AppDelegate::answerHelpOrVersion(console.arguments());
        return 0;
    }

    g_qtMessages = qInstallMessageHandler(dropRuntimeFolderNotice);
    QMArticleWebModule::prepareApplication();
    QApplication app(argc, argv);
    // An exit() on the window's thread from here on ends the process at once.
    QMSetEndAtOnceOnExit(true);
    // A return from main ends as usual.
    const auto disarm = qScopeGuard([] { QMSetEndAtOnceOnExit(false); });

    // Arguments that are URLs are returns from other applications (payment, share).
    const AppDelegate::LaunchOptions options = AppDelegate::launchOptions(app.arguments());
    if (options.logRequests)
        QMSetRequestLogShown(true);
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
