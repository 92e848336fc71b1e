#include "AppDelegate/AppDelegate.h"
#include "Platform/QMAppStyle.h"
#include "Platform/QMArticleWebModule.h"
#include "Platform/QMFont.h"
#include "Platform/QMLanguage.h"
#include "Platform/QMLog.h"
#include "Platform/QMSingleInstance.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QMArticleWebModule::prepareApplication();
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("zento"));
    app.setApplicationVersion(QStringLiteral(QM_APP_VERSION));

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
