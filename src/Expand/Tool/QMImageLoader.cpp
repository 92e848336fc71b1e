/*
 * Shows remote pictures on labels and buttons by trying three sources in turn: decoded images in
 * memory, the downloaded bytes on disk, and then one download shared by every view waiting on the
 * same URL. When a download ends, finished decodes it, fills both caches and shows it on each view
 * still asking for that URL. Each view's latest URL is kept as a dynamic property, and that
 * property is what keeps a late picture off a view that has moved on. One instance serves the
 * whole application and is parented to it.
 */
#include "QMImageLoader.h"

#include "QMHTTPSessionManager.h"
#include "QMImage.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QUrl>

namespace {
// The transfer timeout: a reply is dropped after this long without new data.
constexpr int kTimeoutMs = 15000;
// A picture may take longer than an API answer and be larger, but not without end.
constexpr int kWholeDownloadMs = 60000;
constexpr qint64 kMaximumPictureBytes = 20LL * 1024 * 1024;
constexpr qint64 kDiskLimitBytes = 200LL * 1024 * 1024;
constexpr int kMemoryLimitKB = 64 * 1024;
// The dynamic property holding the last URL a view was handed.
const char kURLProperty[] = "qmImageURL";

// Memory cost in kilobytes, never below 1, so tiny images still count against the 64 MB limit.
int costKB(const QImage &image)
{
    return qMax<int>(1, int(image.sizeInBytes() / 1024));
}
} // namespace

QMImageLoader *QMImageLoader::shared()
{
    // A QPointer, so a deleted loader is made anew on the next call instead of being returned
    // dangling.
    static QPointer<QMImageLoader> loader;
    if (!loader) {
        loader = new QMImageLoader;
        loader->setParent(QCoreApplication::instance());
    }
    return loader;
}

QMImageLoader::QMImageLoader()
    : m_network(new QNetworkAccessManager(this)), m_disk(new QNetworkDiskCache(this)), m_memory(kMemoryLimitKB)
{
    // The disk store is kept by hand: answers carry no cache headers worth obeying.
    m_network->setCache(nullptr);
    // A picture's redirect stays with the picture's own host.
    m_network->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    m_disk->setMaximumCacheSize(kDiskLimitBytes);
    setCacheDirectory(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/images"));
}

QString QMImageLoader::cacheDirectory() const
{
    return m_disk->cacheDirectory();
}

void QMImageLoader::setCacheDirectory(const QString &path)
{
    m_disk->setCacheDirectory(path);
}

bool QMImageLoader::isWebURL(const QString &url)
{
    const QUrl u(url, QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    return u.isValid() && !u.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void QMImageLoader::setImageWithURL(QLabel *view, const QString &url, const QString &placeholder)
{
    setImageOn(view, url, placeholder);
}

void QMImageLoader::setImageWithURL(QAbstractButton *button, const QString &url, const QString &placeholder)
{
    setImageOn(button, url, placeholder);
}

void QMImageLoader::show(QWidget *view, const QImage &image)
{
    const QPixmap pm = QPixmap::fromImage(image);
    if (auto *label = qobject_cast<QLabel *>(view))
        label->setPixmap(pm);
    else if (auto *button = qobject_cast<QAbstractButton *>(view))
        button->setIcon(QIcon(pm));
}

void QMImageLoader::showPlaceholder(QWidget *view, const QString &placeholder)
{
    // A view with an empty size passes an invalid QSize rather than a zero one.
    const QSize size = view->size().isEmpty() ? QSize() : view->size();
    // An empty placeholder name clears the pixmap or icon.
    const QPixmap pm = placeholder.isEmpty() ? QPixmap() : QMImage::named(placeholder, size);
    if (auto *label = qobject_cast<QLabel *>(view))
        label->setPixmap(pm);
    else if (auto *button = qobject_cast<QAbstractButton *>(view))
        button->setIcon(pm.isNull() ? QIcon() : QIcon(pm));
}

void QMImageLoader::setImageOn(QWidget *view, const QString &url, const QString &placeholder)
{
    if (!view)
        return;
    // Recorded before any early return, so even a memory hit or a non-web URL takes the view away
    // from a download still under way.
    view->setProperty(kURLProperty, url);
    // A memory hit is shown directly, with no placeholder flash.
    if (const QImage *cached = m_memory.object(url)) {
        show(view, *cached);
        return;
    }
    showPlaceholder(view, placeholder);
    if (!isWebURL(url))
        return;
    // An undecodable disk entry gives a null image and falls through to a fresh download.
    const QImage stored = diskImage(url);
    if (!stored.isNull()) {
        m_memory.insert(url, new QImage(stored), costKB(stored));
        show(view, stored);
        return;
    }
    // A URL already downloading gets this view added to its waiters, not a second request.
    auto waiting = m_waiting.find(url);
    if (waiting != m_waiting.end()) {
        waiting->append(view);
        return;
    }
    m_waiting.insert(url, {view});
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply *reply = m_network->get(request);
    QMHTTPSessionManager::limitReply(reply, kMaximumPictureBytes, kWholeDownloadMs);
    // The URL is captured by value, and it stays the key even if the reply was redirected.
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] { finished(reply, url); });
}

void QMImageLoader::finished(QNetworkReply *reply, const QString &url)
{
    reply->deleteLater();
    // Taken before anything else, so a call for the same URL from here on starts a new download.
    const QList<QPointer<QWidget>> views = m_waiting.take(url);
    QImage image;
    QByteArray bytes;
    if (reply->error() == QNetworkReply::NoError) {
        bytes = reply->readAll();
        image = QImage::fromData(bytes);
    }
    // A failure caches nothing, so the next request for the URL tries again.
    if (image.isNull()) {
        emit imageLoaded(url, false);
        return; // the placeholders stay
    }
    m_memory.insert(url, new QImage(image), costKB(image));
    // The raw bytes are stored, not a re-encoded image.
    storeOnDisk(url, bytes);
    for (const QPointer<QWidget> &view : views) {
        // A view that was handed another URL meanwhile keeps that one.
        if (view && view->property(kURLProperty).toString() == url)
            show(view, image);
    }
    emit imageLoaded(url, true);
}

QImage QMImageLoader::diskImage(const QString &url)
{
    // The cache hands over a device that this method must delete.
    QIODevice *data = m_disk->data(QUrl(url));
    if (!data)
        return QImage();
    const QImage image = QImage::fromData(data->readAll());
    delete data;
    return image;
}

bool QMImageLoader::diskImageExistsForKey(const QString &url) const
{
    // Checks the entry's metadata without reading or decoding the picture.
    return m_disk->metaData(QUrl(url)).isValid();
}

void QMImageLoader::storeOnDisk(const QString &url, const QByteArray &bytes)
{
    QNetworkCacheMetaData meta;
    meta.setUrl(QUrl(url));
    meta.setSaveToDisk(true);
    meta.setLastModified(QDateTime::currentDateTimeUtc());
    // A null device means the cache declined the entry, and nothing is stored.
    QIODevice *out = m_disk->prepare(meta);
    if (!out)
        return;
    out->write(bytes);
    // The entry only becomes visible to data() and metaData() once it is inserted.
    m_disk->insert(out);
}

void QMImageLoader::removeImageForKey(const QString &url)
{
    m_memory.remove(url);
    m_disk->remove(QUrl(url));
}

void QMImageLoader::clearMemory()
{
    m_memory.clear();
}

void QMImageLoader::clearDisk()
{
    m_disk->clear();
}

qint64 QMImageLoader::getSize() const
{
    return m_disk->cacheSize();
}

QImage QMImageLoader::imageFromMemoryCacheForKey(const QString &url) const
{
    const QImage *image = m_memory.object(url);
    return image ? *image : QImage();
}
