#include "QMURLOpener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {
QMURLOpener::Handler &handler()
{
    static QMURLOpener::Handler h;
    return h;
}
QMURLOpener::CanOpen &canOpenHandler()
{
    static QMURLOpener::CanOpen c;
    return c;
}
} // namespace

bool QMURLOpener::isWebURL(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool QMURLOpener::openURL(const QUrl &url, const QStringList &extraSchemes)
{
    const bool allowed = isWebURL(url) || (url.isValid() && extraSchemes.contains(url.scheme(), Qt::CaseInsensitive));
    if (!allowed)
        return false;
    if (handler())
        return handler()(url);
    return QDesktopServices::openUrl(url);
}

bool QMURLOpener::canOpenURL(const QUrl &url)
{
    if (canOpenHandler())
        return canOpenHandler()(url);
    if (isWebURL(url))
        return true;
    // A scheme is taken when some desktop entry declares a handler for it.
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return false;
    QProcess p;
    p.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/") + url.scheme()});
    if (!p.waitForFinished(2000))
        return false;
    return !p.readAllStandardOutput().trimmed().isEmpty();
}

void QMURLOpener::setHandler(Handler h, CanOpen canOpen)
{
    handler() = std::move(h);
    canOpenHandler() = std::move(canOpen);
}
