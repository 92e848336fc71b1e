/*
 * Finds the application's images by name in the resource system, trying an SVG before a PNG.
 * named() keeps every pixmap it makes, a null one for a missing name too, per name and size.
 */
#include "Platform/QMImage.h"

#include <QFile>
#include <QHash>
#include <QIcon>

static void initResources()
{
    // The images live in the static library: register them before the first look-up.
    static const bool done = [] {
        Q_INIT_RESOURCE(images);
        return true;
    }();
    Q_UNUSED(done)
}

namespace {
QString pathFor(const QString &name)
{
    initResources();
    for (const char *ext : {".svg", ".png"}) {
        const QString p = QStringLiteral(":/images/") + name + QLatin1String(ext);
        if (QFile::exists(p))
            return p;
    }
    // An empty path is how callers learn the name has no image.
    return QString();
}
} // namespace

namespace QMImage {

bool exists(const QString &name)
{
    return !pathFor(name).isEmpty();
}

QPixmap named(const QString &name, const QSize &size)
{
    static QHash<QString, QPixmap> cache;
    // For example "icon_back@24x24"; the default QSize() gives "@-1x-1".
    const QString key = name + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height());
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    QPixmap pm;
    const QString path = pathFor(name);
    if (!path.isEmpty()) {
        QIcon icon(path);
        // Without a valid size: the icon's first listed size, else 64 x 64.
        const QSize s = size.isValid() ? size : icon.availableSizes().value(0, QSize(64, 64));
        pm = icon.pixmap(s);
    }
    cache.insert(key, pm);
    return pm;
}

QIcon icon(const QString &name)
{
    const QString path = pathFor(name);
    return path.isEmpty() ? QIcon() : QIcon(path);
}

} // namespace QMImage
