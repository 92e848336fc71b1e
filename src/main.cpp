#include "AppDelegate.h"
#include "QMArticleWebModule.h"
#include "QMFont.h"
#include "QMSingleInstance.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QMArticleWebModule::prepareApplication();
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("zento"));
    app.setApplicationVersion(QStringLiteral(QM_APP_VERSION));

    // Arguments that are URLs are returns from other applications (payment, share).
    QStringList urls = app.arguments().mid(1);
    urls.erase(std::remove_if(urls.begin(), urls.end(), [](const QString &a) { return !a.contains(QLatin1String(":")); }),
               urls.end());
    QMSingleInstance instance;
    if (!instance.start(urls))
        return instance.handedOver() ? 0 : 1; // handed to the running client, or it hangs

    QMFont::installApplicationFont();

    AppDelegate delegate;
    QObject::connect(&instance, &QMSingleInstance::urlReceived, &delegate, &AppDelegate::openURL);
    delegate.didFinishLaunching(app.arguments());
    for (const QString &u : urls)
        delegate.openURL(QUrl(u));
    return app.exec();
}
