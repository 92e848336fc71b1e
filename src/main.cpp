#include "AppDelegate.h"
#include "QMAppStyle.h"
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
    QMFont::installApplicationFont();
    QMAppStyle::installApplicationStyle();

    // Arguments that are URLs are returns from other applications (payment, share).
    QStringList urls = app.arguments().mid(1);
    urls.erase(std::remove_if(urls.begin(), urls.end(), [](const QString &a) { return !a.contains(QLatin1String(":")); }),
               urls.end());
    QMSingleInstance instance;
    if (!instance.start(urls))
        return 0; // handed to the running client

    AppDelegate delegate;
    QObject::connect(&instance, &QMSingleInstance::urlReceived, &delegate, &AppDelegate::openURL);
    delegate.didFinishLaunching(app.arguments());
    for (const QString &u : urls)
        delegate.openURL(QUrl(u));
    return app.exec();
}
