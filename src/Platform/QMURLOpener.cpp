#include "Platform/QMURLOpener.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {
const QString kNoLinkMessage = QStringLiteral("没有可打开的链接");
const QString kRefusedLinkMessage = QStringLiteral("无法打开此类链接");
const QString kNoApplicationMessage = QStringLiteral("没有可以打开此链接的应用");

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
QStringList &listDirectories()
{
    static QStringList dirs;
    return dirs;
}

// The folders whose mimeapps.list and mimeinfo.cache name the handlers, as the desktop reads them.
QStringList handlerListDirectories()
{
    if (!listDirectories().isEmpty())
        return listDirectories();
    QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    for (const QString &data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        dirs << QDir(data).filePath(QStringLiteral("applications"));
    return dirs;
}

// Whether a handler list names a program for `mimeType` (a "Default Applications", "Added
// Associations" or "MIME Cache" line with at least one entry).
bool listNamesHandler(const QString &path, const QString &mimeType)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    bool inRemoved = false;
    const QByteArray key = mimeType.toUtf8() + '=';
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        if (line.startsWith('[')) {
            inRemoved = line == "[Removed Associations]";
            continue;
        }
        if (!inRemoved && line.startsWith(key)) {
            const QByteArray handlers = line.mid(key.size()).trimmed();
            if (!handlers.isEmpty() && handlers != ";")
                return true;
        }
    }
    return false;
}

QMURLOpener::Toast &toast()
{
    static QMURLOpener::Toast t;
    return t;
}

void tell(const QString &message)
{
    if (toast())
        toast()(message);
}
} // namespace

void QMURLOpener::setToast(Toast toast)
{
    ::toast() = std::move(toast);
}

bool QMURLOpener::isWebURL(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool QMURLOpener::openURL(const QUrl &url, const QStringList &extraSchemes, Failure failure)
{
    const bool allowed = isWebURL(url) || (url.isValid() && !url.scheme().isEmpty() && extraSchemes.contains(url.scheme(), Qt::CaseInsensitive));
    if (!allowed) {
        if (failure == Failure::Tell)
            tell(url.isEmpty() ? kNoLinkMessage : kRefusedLinkMessage);
        return false;
    }
    const bool opened = handler() ? handler()(url) : QDesktopServices::openUrl(url);
    if (!opened && failure == Failure::Tell)
        tell(kNoApplicationMessage);
    return opened;
}

bool QMURLOpener::canOpenURL(const QUrl &url)
{
    if (canOpenHandler())
        return canOpenHandler()(url);
    if (isWebURL(url))
        return true;
    if (url.scheme().isEmpty())
        return false;
    // A scheme is taken when a handler list names a program for it.
    const QString mimeType = QStringLiteral("x-scheme-handler/") + url.scheme().toLower();
    for (const QString &dir : handlerListDirectories()) {
        const QDir d(dir);
        for (const QString &name : {QStringLiteral("mimeapps.list"), QStringLiteral("mimeinfo.cache")}) {
            if (listNamesHandler(d.filePath(name), mimeType))
                return true;
        }
    }
    return false;
}

void QMURLOpener::setHandler(Handler h, CanOpen canOpen)
{
    handler() = std::move(h);
    canOpenHandler() = std::move(canOpen);
}

const QString &QMURLOpener::noLinkMessage()
{
    return kNoLinkMessage;
}

const QString &QMURLOpener::refusedLinkMessage()
{
    return kRefusedLinkMessage;
}

const QString &QMURLOpener::noApplicationMessage()
{
    return kNoApplicationMessage;
}

void QMURLOpener::setHandlerListDirectories(const QStringList &directories)
{
    listDirectories() = directories;
}
