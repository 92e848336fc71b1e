#include "QMImageLoader.h"

#include "QMPrivateFolder.h"

#include "QMImage.h"
#include "QMLog.h"
#include "QMReplyLimit.h"
#include "QMScreen.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QFutureWatcher>
#include <QImageReader>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <QUrl>
#include <QtMath>
#include <atomic>
#include <memory>

namespace {
constexpr int kTimeoutMs = 15000;
// A picture may take longer than an API answer and be larger, but not without end.
constexpr int kWholeDownloadMs = 60000;
constexpr qint64 kMaximumPictureBytes = 20LL * 1024 * 1024;
constexpr qint64 kDiskLimitBytes = 200LL * 1024 * 1024;
constexpr int kMemoryLimitKB = 64 * 1024;
// Downloads to one host that start at once; one that has run this long stops counting.
constexpr int kConnectionsPerHost = 6;
constexpr int kStuckMs = 4000;
constexpr int kMaximumLanes = 4;
const char kURLProperty[] = "qmImageURL";
std::atomic<int> windowThreadDecodeCount{0};

int costKB(const QImage &image)
{
    return qMax<int>(1, int(image.sizeInBytes() / 1024));
}

qint64 pixels(const QSize &size)
{
    return qint64(size.width()) * size.height();
}

// The size a picture of `source` is decoded at to cover `bound`: never larger than the picture,
// and a long thin one fits inside rather than covering (it would stay huge along its length).
QSize coveringSize(const QSize &source, const QSize &bound)
{
    if (source.width() <= bound.width() && source.height() <= bound.height())
        return source;
    QSize s = source.scaled(bound, Qt::KeepAspectRatioByExpanding);
    if (s.width() > 2 * bound.width() || s.height() > 2 * bound.height())
        s = source.scaled(bound, Qt::KeepAspectRatio);
    if (s.width() >= source.width() || s.height() >= source.height())
        return source;
    return s.expandedTo(QSize(1, 1));
}

// Whether the JPEG's frame is progressive: its decoder keeps the coefficients of the whole picture
// whatever size it is read at. Read from the markers before the first frame header.
bool isProgressiveJPEG(const QByteArray &bytes)
{
    const auto byte = [&bytes](qsizetype i) { return quint8(bytes.at(i)); };
    if (bytes.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8)
        return false;
    qsizetype i = 2;
    while (i + 3 < bytes.size()) {
        if (byte(i) != 0xFF)
            return false;
        const quint8 marker = byte(i + 1);
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        // SOF0..SOF15 but DHT (C4), JPG (C8) and DAC (CC): a frame header; C2, C6, CA, CE progressive.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
        if (marker == 0xDA || marker == 0xD9)
            return false;
        i += 2 + ((qsizetype(byte(i + 2)) << 8) | byte(i + 3));
    }
    return false;
}

// QImageReader's allocation limit is the whole process's: held low only while a downloaded picture
// is decoded, so that what the size check could not foresee is refused before it is allocated.
class DecodeAllocationLimit
{
public:
    DecodeAllocationLimit() : m_old(QImageReader::allocationLimit())
    {
        QImageReader::setAllocationLimit(int(QMImageLoader::kMaximumDecodePixels * 4 / (1024 * 1024)));
    }
    ~DecodeAllocationLimit() { QImageReader::setAllocationLimit(m_old); }
    Q_DISABLE_COPY_MOVE(DecodeAllocationLimit)

private:
    int m_old;
};
} // namespace

QMImageLoader *QMImageLoader::shared()
{
    static QPointer<QMImageLoader> loader;
    if (!loader) {
        loader = new QMImageLoader;
        loader->setParent(QCoreApplication::instance());
    }
    return loader;
}

QMImageLoader::QMImageLoader()
    : m_disk(new QNetworkDiskCache(this)), m_memory(kMemoryLimitKB)
{
    m_decoders.setMaxThreadCount(1);
    m_disk->setMaximumCacheSize(kDiskLimitBytes);
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QMMakePrivateFolder(cache);
    setCacheDirectory(cache + QStringLiteral("/images"));
}

QString QMImageLoader::cacheDirectory() const
{
    return m_disk->cacheDirectory();
}

void QMImageLoader::setCacheDirectory(const QString &path)
{
    // The pictures a user looked at are the user's own business.
    QMMakePrivateFolder(path);
    m_disk->setCacheDirectory(path);
}

bool QMImageLoader::isWebURL(const QString &url)
{
    const QUrl u(url, QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    return u.isValid() && !u.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void QMImageLoader::setImageWithURL(QLabel *view, const QString &url, const QString &placeholder, const QSize &shownSize)
{
    setImageOn(view, url, placeholder, shownSize);
}

void QMImageLoader::setImageWithURL(QAbstractButton *button, const QString &url, const QString &placeholder,
                                    const QSize &shownSize)
{
    setImageOn(button, url, placeholder, shownSize);
}

QSize QMImageLoader::boundFor(QWidget *view, const QSize &shownSize)
{
    QSize points = shownSize;
    if (points.isEmpty()) {
        // A view laid out or sized by hand knows its size; a new one (a page about to be placed)
        // may be as large as the window.
        const bool sized = view->testAttribute(Qt::WA_Resized) || view->minimumSize() == view->maximumSize();
        points = sized ? view->size() : QSize(QMScreen::width(), QMScreen::height());
        if (auto *button = qobject_cast<QAbstractButton *>(view))
            points = points.expandedTo(button->iconSize());
    }
    const qreal ratio = qMax<qreal>(1, view->devicePixelRatioF());
    return QSize(qCeil(points.width() * ratio), qCeil(points.height() * ratio)).expandedTo(QSize(1, 1));
}

QImage QMImageLoader::decode(const QByteArray &bytes, const QSize &bound, QSize *sourceSize)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The header first: the size decides how the picture is read, before anything is allocated.
    const QSize source = reader.size();
    if (sourceSize)
        *sourceSize = source;
    if (!source.isValid())
        return QImage();
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        ++windowThreadDecodeCount;
    const QSize target = coveringSize(source, bound);
    // A format that cannot scale while it reads holds the whole picture first.
    const bool scalesWhileReading = reader.supportsOption(QImageIOHandler::ScaledSize)
                                    && !(reader.format() == "jpeg" && isProgressiveJPEG(bytes));
    if ((target == source || !scalesWhileReading) && pixels(source) > kMaximumDecodePixels)
        return QImage();
    if (target != source)
        reader.setScaledSize(target);
    const DecodeAllocationLimit limit;
    return reader.read();
}

int QMImageLoader::windowThreadDecodes()
{
    return windowThreadDecodeCount;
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
    const QSize size = view->size().isEmpty() ? QSize() : view->size();
    const QPixmap pm = placeholder.isEmpty() ? QPixmap() : QMImage::named(placeholder, size);
    if (auto *label = qobject_cast<QLabel *>(view))
        label->setPixmap(pm);
    else if (auto *button = qobject_cast<QAbstractButton *>(view))
        button->setIcon(pm.isNull() ? QIcon() : QIcon(pm));
}

void QMImageLoader::setImageOn(QWidget *view, const QString &url, const QString &placeholder, const QSize &shownSize)
{
    if (!view)
        return;
    view->setProperty(kURLProperty, url);
    const QSize bound = boundFor(view, shownSize);
    const Decoded *cached = m_memory.object(url);
    // A picture decoded smaller than this view shows it is decoded again from the disk copy.
    const bool largeEnough = cached && coveringSize(cached->source, bound).width() <= cached->image.width()
                             && coveringSize(cached->source, bound).height() <= cached->image.height();
    if (largeEnough) {
        show(view, cached->image);
        return;
    }
    if (cached)
        show(view, cached->image);
    else
        showPlaceholder(view, placeholder);
    if (!isWebURL(url))
        return;
    auto waiting = m_waiting.find(url);
    if (waiting != m_waiting.end()) {
        waiting->views.append(view);
        waiting->bound = waiting->bound.expandedTo(bound);
        return;
    }
    m_waiting.insert(url, {{view}, bound});
    const QByteArray stored = diskBytes(url);
    if (!stored.isNull()) {
        startDecode(url, stored, false);
        return;
    }
    m_queue.append(url);
    startDownloads();
}

void QMImageLoader::startDownloads()
{
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        if (m_fresh.value(hostOf(*it)) >= kConnectionsPerHost) {
            ++it;
            continue;
        }
        const QString url = *it;
        it = m_queue.erase(it);
        startDownload(url);
    }
}

QString QMImageLoader::hostOf(const QString &url)
{
    return QUrl(url).authority();
}

QNetworkAccessManager *QMImageLoader::laneFor(const QString &host)
{
    // A network manager keeps six connections to a host and queues the rest behind them: a
    // download that is stuck on one of them gets the next one a manager of its own.
    Lane *quietest = nullptr;
    for (Lane &lane : m_lanes) {
        if (lane.running.value(host) < kConnectionsPerHost)
            return lane.network;
        if (!quietest || lane.running.value(host) < quietest->running.value(host))
            quietest = &lane;
    }
    if (quietest && m_lanes.size() >= kMaximumLanes)
        return quietest->network;
    auto *network = new QNetworkAccessManager(this);
    // The disk store is kept by hand: answers carry no cache headers worth obeying.
    network->setCache(nullptr);
    // A picture's redirect stays with the picture's own host.
    network->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    m_lanes.append(Lane{network, {}});
    return network;
}

QMImageLoader::Lane *QMImageLoader::lane(QNetworkAccessManager *network)
{
    for (Lane &l : m_lanes) {
        if (l.network == network)
            return &l;
    }
    return nullptr;
}

void QMImageLoader::startDownload(const QString &url)
{
    const QString host = hostOf(url);
    QNetworkAccessManager *network = laneFor(host);
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply *reply = network->get(request);
    QMReplyLimit::limitReply(reply, kMaximumPictureBytes, kWholeDownloadMs);
    ++lane(network)->running[host];
    ++m_fresh[host];
    // A download still running after a while no longer keeps the next ones waiting.
    auto fresh = std::make_shared<bool>(true);
    const auto settle = [this, fresh, host] {
        if (!*fresh)
            return false;
        *fresh = false;
        --m_fresh[host];
        return true;
    };
    auto *stuck = new QTimer(reply);
    stuck->setSingleShot(true);
    connect(stuck, &QTimer::timeout, this, [this, settle] {
        if (settle())
            startDownloads();
    });
    stuck->start(kStuckMs);
    connect(reply, &QNetworkReply::finished, this, [this, reply, url, network, host, settle, stuck] {
        stuck->stop();
        settle();
        if (Lane *l = lane(network))
            --l->running[host];
        finished(reply, url);
        startDownloads();
    });
}

void QMImageLoader::finished(QNetworkReply *reply, const QString &url)
{
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        m_waiting.remove(url);
        emit imageLoaded(url, false);
        return; // the placeholders stay
    }
    startDecode(url, reply->readAll(), true);
}

void QMImageLoader::startDecode(const QString &url, const QByteArray &bytes, bool downloaded, bool again)
{
    const QSize bound = m_waiting.value(url).bound;
    // The watcher is the loader's: what is decoded comes back to the window's thread only while the
    // loader lives, and lands only on the views that still live and still show this URL.
    auto *watcher = new QFutureWatcher<Decoded>(this);
    connect(watcher, &QFutureWatcher<Decoded>::finished, this, [this, watcher, url, bytes, downloaded, again] {
        watcher->deleteLater();
        decoded(url, watcher->result(), bytes, downloaded, again);
    });
    watcher->setFuture(QtConcurrent::run(&m_decoders, [bytes, bound] {
        Decoded result;
        result.image = decode(bytes, bound, &result.source);
        return result;
    }));
}

void QMImageLoader::decoded(const QString &url, const Decoded &result, const QByteArray &bytes, bool downloaded,
                            bool again)
{
    if (result.image.isNull() && again) {
        // The views keep the smaller picture they have.
        m_waiting.remove(url);
        if (downloaded)
            emit imageLoaded(url, true);
        return;
    }
    if (result.image.isNull()) {
        if (result.source.isValid())
            QMLog(QStringLiteral("picture too large to show: %1 (%2 x %3)")
                      .arg(url)
                      .arg(result.source.width())
                      .arg(result.source.height()));
        if (!downloaded && m_waiting.contains(url)) {
            // The disk copy is no picture: fetch it anew.
            m_queue.append(url);
            startDownloads();
            return;
        }
        m_waiting.remove(url);
        emit imageLoaded(url, false);
        return; // the placeholders stay
    }
    const Download download = m_waiting.take(url);
    m_memory.insert(url, new Decoded(result), costKB(result.image));
    if (downloaded && !again)
        storeOnDisk(url, bytes);
    for (const QPointer<QWidget> &view : download.views) {
        // A view that was handed another URL meanwhile keeps that one.
        if (view && view->property(kURLProperty).toString() == url)
            show(view, result.image);
    }
    // A view that joined once the decoding had begun (a larger one set in the same turn as a small
    // one, the disk copy decoding at once) shows this picture larger than it was decoded for: it
    // is decoded again at that size, and shows this one meanwhile.
    const QSize wanted = download.bound.isValid() ? coveringSize(result.source, download.bound) : QSize();
    if (wanted.width() > result.image.width() || wanted.height() > result.image.height()) {
        m_waiting.insert(url, download);
        startDecode(url, bytes, downloaded, true);
        return;
    }
    if (downloaded)
        emit imageLoaded(url, true);
}

QByteArray QMImageLoader::diskBytes(const QString &url)
{
    std::unique_ptr<QIODevice> data(m_disk->data(QUrl(url)));
    return data ? data->readAll() : QByteArray();
}

bool QMImageLoader::diskImageExistsForKey(const QString &url) const
{
    return m_disk->metaData(QUrl(url)).isValid();
}

void QMImageLoader::storeOnDisk(const QString &url, const QByteArray &bytes)
{
    QNetworkCacheMetaData meta;
    meta.setUrl(QUrl(url));
    meta.setSaveToDisk(true);
    meta.setLastModified(QDateTime::currentDateTimeUtc());
    QIODevice *out = m_disk->prepare(meta);
    if (!out)
        return;
    if (out->write(bytes) != bytes.size()) {
        m_disk->remove(QUrl(url));
        return;
    }
    m_disk->insert(out);
    // The store writes its file unchecked: a copy cut short (a full disk) is dropped, not kept.
    if (diskBytes(url).size() != bytes.size()) {
        m_disk->remove(QUrl(url));
        QMLog(QStringLiteral("picture not stored on disk: %1").arg(url));
    }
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
    const Decoded *cached = m_memory.object(url);
    return cached ? cached->image : QImage();
}
