#include "Platform/QMImageLoader.h"

#include "Platform/QMProxyChoice.h"

#include "Platform/QMPrivateFolder.h"

#include "Platform/QMImage.h"
#include "Platform/QMInterimAnswer.h"
#include "Platform/QMLog.h"
#include "Platform/QMReplyLimit.h"
#include "Platform/QMScreen.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QImageReader>
#include <QLabel>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QtMath>

#include <cstring>
#include <future>
#include <sys/stat.h>

namespace {
constexpr int kTimeoutMs = 15000;
// A picture may take longer than an API answer and be larger, but not without end.
constexpr int kWholeDownloadMs = 60000;
constexpr qint64 kMaximumPictureBytes = 20LL * 1024 * 1024;
// A download larger than this goes to a temporary file as it comes rather than into memory.
constexpr qint64 kHeldInMemoryBytes = 1024 * 1024;
constexpr qint64 kCopyChunkBytes = 256 * 1024;
constexpr qint64 kReadBufferBytes = 256 * 1024;
constexpr qint64 kDiskLimitBytes = 200LL * 1024 * 1024;
constexpr int kMemoryLimitKB = 64 * 1024;
// Downloads to one host that start at once; one that has run this long stops counting.
constexpr int kConnectionsPerHost = 6;
constexpr int kStuckMs = 4000;
constexpr int kMaximumLanes = 4;
// A redirect or two is a moved picture; a chain of them (one to itself) is a broken one.
constexpr int kMaximumRedirects = 3;
constexpr int kFailuresKept = 1000;
// How long a question to the loader's thread waits for its answer.
constexpr int kAskWaitMs = 5000;
// The URL a view was last given, on the view.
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
// whatever size it is read at. Read from the markers before the first frame header; the device is
// left where it was.
bool isProgressiveJPEG(QIODevice *device)
{
    const qint64 start = device->pos();
    const auto back = qScopeGuard([device, start] { device->seek(start); });
    const auto read = [device, start](qint64 at, qint64 n) {
        return device->seek(start + at) ? device->read(n) : QByteArray();
    };
    const QByteArray head = read(0, 2);
    if (head.size() < 2 || quint8(head.at(0)) != 0xFF || quint8(head.at(1)) != 0xD8)
        return false;
    qint64 i = 2;
    for (;;) {
        const QByteArray segment = read(i, 4);
        if (segment.size() < 4 || quint8(segment.at(0)) != 0xFF)
            return false;
        const quint8 marker = quint8(segment.at(1));
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        // SOF0..SOF15 but DHT (C4), JPG (C8) and DAC (CC): a frame header; C2, C6, CA, CE progressive.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
        if (marker == 0xDA || marker == 0xD9)
            return false;
        i += 2 + ((qint64(quint8(segment.at(2))) << 8) | quint8(segment.at(3)));
    }
}

// Whether a reader of this format holds only the scaled picture while it reads; the others hold
// the whole picture first and scale it afterwards.
bool readsScaled(const QByteArray &format, bool progressiveJPEG)
{
    if (format == "jpeg")
        return !progressiveJPEG;
    return format == "png" || format == "svg" || format == "svgz";
}

QString hostOf(const QString &url)
{
    return QUrl(url).authority();
}

bool writeAll(QFileDevice &file, const QByteArray &bytes)
{
    return file.write(bytes) == bytes.size() && file.flush();
}

// Where the disk store keeps a URL's file, named as QNetworkDiskCache names it (it does not say):
// its data folder, a folder by the last character of an id, and the id, the first 64 bits of the
// SHA-1 of the URL (without password or fragment) in base 36, cut to 8 characters.
QString storedFilePath(const QString &directory, const QUrl &url)
{
    QUrl clean = url;
    clean.setPassword(QString());
    clean.setFragment(QString());
    const QByteArray hash = QCryptographicHash::hash(clean.toEncoded(), QCryptographicHash::Sha1);
    qlonglong head = 0;
    std::memcpy(&head, hash.constData(), sizeof head);
    const QByteArray id = QByteArray::number(head, 36).left(8);
    const uint folder = uint(id.at(id.size() - 1)) % 16;
    return QDir(directory).filePath(QStringLiteral("data8/%1/%2.d").arg(QString::number(folder, 16), QLatin1String(id)));
}

// Whether what stands at `path`, if anything, is a regular file: the store opens a file to read
// it, and opening a FIFO there (or a device) would hold the thread for good.
bool nothingButAFile(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return true; // nothing there: the store finds nothing either
    return S_ISREG(st.st_mode);
}

// The bytes of the store's files under `directory`, counted as the store counts them, without
// opening one.
qint64 storedBytes(const QString &directory)
{
    qint64 total = 0;
    QDirIterator it(directory, QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        if (info.isFile() && info.fileName().endsWith(QLatin1String(".d")))
            total += info.size();
    }
    return total;
}
} // namespace

struct QMImageLoader::Link
{
    QMutex mutex;
    QMImageLoader *loader = nullptr;
    std::atomic<int> jobs{0};
    std::atomic<int> working{0};
};

class QMImageLoader::Ticket
{
public:
    explicit Ticket(const QSize &bound) : m_bound(bound) {}
    QSize bound() const
    {
        QMutexLocker lock(&m_mutex);
        return m_bound;
    }
    void expand(const QSize &bound)
    {
        QMutexLocker lock(&m_mutex);
        m_bound = m_bound.expandedTo(bound);
    }

    std::atomic<bool> dropped{false};

private:
    mutable QMutex m_mutex;
    QSize m_bound;
};

// The loader's other half, on a thread of its own: the disk store, the downloads and the decoding
// thread. Nothing else touches the disk store, so its reads and writes keep the order they were
// asked in.
class QMImageFetcher : public QObject
{
public:
    using Decoded = QMImageLoader::Decoded;
    using Ticket = QMImageLoader::Ticket;

    QMImageFetcher(std::shared_ptr<QMImageLoader::Link> link, std::shared_ptr<QMImageLoader::DiskState> diskState)
        : m_link(std::move(link)), m_diskState(std::move(diskState)), m_disk(new QNetworkDiskCache(this))
    {
        m_disk->setMaximumCacheSize(kDiskLimitBytes);
        // One picture decoded at a time: a large one holds much memory while it is read.
        m_decoder.setMaxThreadCount(1);
    }
    // On its own thread, as it stops: the decoding under way ends (it tells this fetcher), the
    // downloads are cut off and their network managers go while the fetcher is still whole.
    ~QMImageFetcher() override
    {
        m_decoder.clear();
        m_decoder.waitForDone();
        for (const Lane &lane : std::as_const(m_lanes)) {
            if (!lane.network)
                continue;
            const auto replies = lane.network->findChildren<QNetworkReply *>();
            for (QNetworkReply *reply : replies) {
                disconnect(reply, nullptr, this, nullptr);
                reply->abort();
            }
            delete lane.network;
        }
        m_lanes.clear();
        m_link->working = 0;
    }

    void setDirectory(const QString &path)
    {
        m_disk->setCacheDirectory(path);
        updateSize();
    }

    void fetch(const QString &url, const std::shared_ptr<Ticket> &ticket)
    {
        if (ticket->dropped)
            return;
        if (const std::shared_ptr<Fetch> older = m_fetches.value(url))
            end(older);
        auto f = std::make_shared<Fetch>();
        f->url = url;
        f->ticket = ticket;
        f->fromDisk = exists(url);
        m_fetches.insert(url, f);
        // The newest ask first: a row in sight does not wait behind the rows that passed.
        if (f->fromDisk) {
            m_decodes.prepend(f);
            startDecodes();
        } else {
            m_downloads.prepend(f);
            startDownloads();
        }
    }

    void drop(const QString &url, const std::shared_ptr<Ticket> &ticket)
    {
        const std::shared_ptr<Fetch> f = m_fetches.value(url);
        if (f && f->ticket == ticket)
            end(f);
    }

    void remove(const QString &url)
    {
        m_disk->remove(QUrl(url));
        updateSize();
    }

    void clear()
    {
        m_disk->clear();
        updateSize();
        --m_diskState->clearsPending;
    }

    // Whether the store holds the picture; anything but a regular file at its place is passed over.
    bool exists(const QString &url)
    {
        return readable(url) && m_disk->metaData(QUrl(url)).isValid();
    }

    void updateSize() { m_diskState->size = m_disk->cacheSize(); }

    // Tells the loader how many pictures are under way here; after what it told of them.
    void publish() { m_link->working = int(m_fetches.size()) + (m_decoding ? 1 : 0); }

private:
    // One picture under way: waiting for its download, downloading, or waiting to be decoded.
    struct Fetch
    {
        QString url;
        std::shared_ptr<Ticket> ticket;
        bool fromDisk = false;
        QNetworkReply *reply = nullptr;
        // Asked once more after an interim answer dropped its download.
        bool askedAgain = false;
        // The download as it comes: in memory while it is small, then in a temporary file.
        QByteArray held;
        std::shared_ptr<QTemporaryFile> file;
        qint64 received = 0;
    };
    // A network manager and its running downloads by host.
    struct Lane
    {
        // Gone once it was set aside for an interim answer and its downloads ended.
        QPointer<QNetworkAccessManager> network;
        QHash<QString, int> running;
    };

    bool readable(const QString &url) const { return nothingButAFile(storedFilePath(m_disk->cacheDirectory(), QUrl(url))); }
    bool current(const std::shared_ptr<Fetch> &f) const { return m_fetches.value(f->url) == f; }
    bool wanted(const std::shared_ptr<Fetch> &f) const { return current(f) && !f->ticket->dropped; }

    // No view asks for it any more: its download stops; a decoding under way still lands in memory.
    void end(const std::shared_ptr<Fetch> &f)
    {
        m_fetches.remove(f->url);
        m_downloads.removeOne(f);
        m_decodes.removeOne(f);
        if (f->reply)
            f->reply->abort();
    }

    template<typename Call>
    void tell(Call call)
    {
        // Under the lock: a loader that stopped is not told, and is not destroyed meanwhile.
        QMutexLocker lock(&m_link->mutex);
        if (QMImageLoader *loader = m_link->loader)
            QMetaObject::invokeMethod(loader, [loader, call] { call(loader); }, Qt::QueuedConnection);
    }

    void startDownloads()
    {
        for (auto it = m_downloads.begin(); it != m_downloads.end();) {
            const std::shared_ptr<Fetch> f = *it;
            if (!wanted(f)) {
                if (current(f))
                    m_fetches.remove(f->url);
                it = m_downloads.erase(it);
                continue;
            }
            if (m_fresh.value(hostOf(f->url)) >= kConnectionsPerHost) {
                ++it;
                continue;
            }
            it = m_downloads.erase(it);
            startDownload(f);
        }
    }

    QNetworkAccessManager *laneFor(const QString &host)
    {
        // A network manager keeps six connections to a host and queues the rest behind them: a
        // download that is stuck on one of them gets the next one a manager of its own.
        // A manager that met an interim answer takes no more downloads: the answer that follows it
        // would be read as another picture's (QMInterimAnswer).
        m_lanes.removeIf([](const Lane &l) { return !l.network; });
        Lane *quietest = nullptr;
        qsizetype live = 0;
        for (Lane &lane : m_lanes) {
            if (QMInterimAnswer::setAside(lane.network))
                continue;
            ++live;
            if (lane.running.value(host) < kConnectionsPerHost)
                return lane.network;
            if (!quietest || lane.running.value(host) < quietest->running.value(host))
                quietest = &lane;
        }
        if (quietest && live >= kMaximumLanes)
            return quietest->network;
        auto *network = new QNetworkAccessManager(this);
        // The disk store is kept by hand: answers carry no cache headers worth obeying.
        network->setCache(nullptr);
        // A picture's redirect stays with the picture's own host.
        network->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
        // No proxy to this machine, as for every request of the client.
        QMProxyChoice::apply(network);
        m_lanes.append(Lane{network, {}});
        return network;
    }

    Lane *lane(QNetworkAccessManager *network)
    {
        for (Lane &l : m_lanes) {
            if (l.network == network)
                return &l;
        }
        return nullptr;
    }

    void startDownload(const std::shared_ptr<Fetch> &f)
    {
        const QString host = hostOf(f->url);
        QNetworkAccessManager *network = laneFor(host);
        QNetworkRequest request{QUrl(f->url)};
        request.setTransferTimeout(kTimeoutMs);
        request.setMaximumRedirectsAllowed(kMaximumRedirects);
        QNetworkReply *reply = network->get(request);
        QMInterimAnswer::watch(reply);
        // The network waits while this much is unread: downloads faster than the disk take no
        // more memory.
        reply->setReadBufferSize(kReadBufferBytes);
        f->reply = reply;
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
            publish();
        });
        stuck->start(kStuckMs);
        // Read as it comes, so that a large picture never sits whole in the reply.
        connect(reply, &QNetworkReply::readyRead, this, [this, f, reply] {
            if (f->reply == reply && !take(*f, reply->readAll()))
                reply->abort();
        });
        connect(reply, &QNetworkReply::finished, this, [this, f, reply, network, host, settle, stuck] {
            stuck->stop();
            settle();
            if (Lane *l = lane(network))
                --l->running[host];
            reply->deleteLater();
            const bool interim = QMInterimAnswer::dropped(reply);
            const bool ok = !interim && f->reply == reply && reply->error() == QNetworkReply::NoError
                            && take(*f, reply->readAll());
            f->reply = nullptr;
            if (current(f)) {
                if (ok) {
                    m_decodes.prepend(f);
                    startDecodes();
                } else if (interim && !f->askedAgain) {
                    // Nothing of what came is kept; asked once more, on a fresh manager.
                    f->askedAgain = true;
                    f->held.clear();
                    f->file.reset();
                    f->received = 0;
                    m_downloads.prepend(f);
                } else {
                    m_fetches.remove(f->url);
                    tell([url = f->url, ticket = f->ticket](QMImageLoader *l) { l->failed(url, ticket); });
                }
            }
            startDownloads();
            publish();
        });
    }

    // Keeps a piece of a download; false when the picture grows past its cap.
    bool take(Fetch &f, const QByteArray &piece)
    {
        if (piece.isEmpty())
            return true;
        if (f.received + piece.size() > kMaximumPictureBytes)
            return false;
        if (!f.file && f.held.size() + piece.size() > kHeldInMemoryBytes) {
            // Nameless where the system allows, so that nothing is left behind.
            auto file = std::make_shared<QTemporaryFile>(QDir(m_disk->cacheDirectory()).filePath(QStringLiteral("incoming.XXXXXX")));
            if (file->open() && writeAll(*file, f.held)) {
                f.file = file;
                f.held.clear();
            }
        }
        if (f.file && !writeAll(*f.file, piece)) {
            // The disk is full: what came so far goes back to memory.
            const bool readBack = f.file->seek(0) && (f.held = f.file->read(f.received)).size() == f.received;
            f.file.reset();
            if (!readBack)
                return false;
        }
        if (!f.file)
            f.held.append(piece);
        f.received += piece.size();
        return true;
    }

    void startDecodes()
    {
        while (!m_decoding && !m_decodes.isEmpty()) {
            const std::shared_ptr<Fetch> f = m_decodes.takeFirst();
            if (!wanted(f)) {
                if (current(f))
                    m_fetches.remove(f->url);
                continue;
            }
            QByteArray bytes = f->held;
            if (f->fromDisk) {
                // Read when its turn comes: a picture waiting to be decoded holds no memory.
                std::unique_ptr<QIODevice> data(readable(f->url) ? m_disk->data(QUrl(f->url)) : nullptr);
                if (!data) { // cleared meanwhile: fetched anew
                    f->fromDisk = false;
                    m_downloads.prepend(f);
                    startDownloads();
                    continue;
                }
                const auto *buffer = qobject_cast<QBuffer *>(data.get());
                bytes = buffer ? buffer->data() : data->readAll();
            }
            m_decoding = true;
            const QSize bound = f->ticket->bound();
            const std::shared_ptr<QTemporaryFile> file = f->file;
            m_decoder.start([this, f, bytes, file, bound] {
                Decoded result;
                result.bound = bound;
                if (file && file->seek(0))
                    result.image = QMImageLoader::decode(file.get(), bound, &result.source);
                else if (!file)
                    result.image = QMImageLoader::decode(bytes, bound, &result.source);
                QMetaObject::invokeMethod(this, [this, f, result] { decoded(f, result); }, Qt::QueuedConnection);
            });
        }
    }

    void decoded(const std::shared_ptr<Fetch> &f, const Decoded &result)
    {
        m_decoding = false;
        const auto next = qScopeGuard([this] {
            startDecodes();
            publish();
        });
        if (result.image.isNull()) {
            if (result.source.isValid())
                QMLog(QStringLiteral("picture too large to show: %1 (%2 x %3)")
                          .arg(f->url)
                          .arg(result.source.width())
                          .arg(result.source.height()));
            if (f->fromDisk && wanted(f)) {
                // The disk copy is no picture: fetched anew.
                f->fromDisk = false;
                m_downloads.prepend(f);
                startDownloads();
                return;
            }
            if (current(f)) {
                m_fetches.remove(f->url);
                tell([url = f->url, ticket = f->ticket](QMImageLoader *l) { l->failed(url, ticket); });
            }
            return;
        }
        // A picture decoded after its views moved on still goes to memory for when they come back.
        if (current(f))
            m_fetches.remove(f->url);
        tell([url = f->url, ticket = f->ticket, result](QMImageLoader *l) { l->arrived(url, ticket, result); });
        if (!f->fromDisk) {
            const bool kept = store(*f);
            tell([url = f->url, ticket = f->ticket, kept](QMImageLoader *l) { l->stored(url, ticket, kept); });
        }
    }

    // Whether the picture is on disk now.
    bool store(Fetch &f)
    {
        const auto release = qScopeGuard([&f] {
            f.file.reset();
            f.held.clear();
        });
        QNetworkCacheMetaData meta;
        meta.setUrl(QUrl(f.url));
        meta.setSaveToDisk(true);
        meta.setLastModified(QDateTime::currentDateTimeUtc());
        QIODevice *out = m_disk->prepare(meta);
        if (!out)
            return false;
        bool written = true;
        if (f.file) {
            written = f.file->seek(0);
            for (qint64 copied = 0; written && copied < f.received;) {
                const QByteArray piece = f.file->read(kCopyChunkBytes);
                written = !piece.isEmpty() && out->write(piece) == piece.size();
                copied += piece.size();
            }
        } else {
            written = out->write(f.held) == f.held.size();
        }
        if (!written) {
            m_disk->remove(QUrl(f.url)); // the unfinished copy
            updateSize();
            return false;
        }
        m_disk->insert(out);
        // The store writes its file unchecked: a copy cut short (a full disk) is dropped, not kept.
        const std::unique_ptr<QIODevice> back(readable(f.url) ? m_disk->data(QUrl(f.url)) : nullptr);
        const bool kept = back && back->size() == f.received;
        if (!kept) {
            m_disk->remove(QUrl(f.url));
            QMLog(QStringLiteral("picture not stored on disk: %1").arg(f.url));
        }
        updateSize();
        return kept;
    }

    std::shared_ptr<QMImageLoader::Link> m_link;
    std::shared_ptr<QMImageLoader::DiskState> m_diskState;
    QNetworkDiskCache *m_disk;
    QHash<QString, std::shared_ptr<Fetch>> m_fetches;
    // Downloads and decodings not started yet, newest first.
    QList<std::shared_ptr<Fetch>> m_downloads;
    QList<std::shared_ptr<Fetch>> m_decodes;
    // By host, the started downloads that are not stuck.
    QHash<QString, int> m_fresh;
    QList<Lane> m_lanes;
    QThreadPool m_decoder;
    bool m_decoding = false;
};

namespace {
QPointer<QMImageLoader> sharedLoader;
} // namespace

QMImageLoader *QMImageLoader::shared()
{
    if (!sharedLoader) {
        sharedLoader = new QMImageLoader;
        sharedLoader->setParent(QCoreApplication::instance());
        // Stopped while the application is whole (its instance and event loop are gone by the
        // time its children are destroyed): when its loop is about to end, or, where none ran,
        // first thing in its destructor.
        if (QCoreApplication *app = QCoreApplication::instance()) {
            connect(app, &QCoreApplication::aboutToQuit, sharedLoader, &QMImageLoader::stop);
            static const bool routineAdded = [] {
                qAddPostRoutine([] {
                    if (sharedLoader)
                        sharedLoader->stop();
                });
                return true;
            }();
            Q_UNUSED(routineAdded)
        }
    }
    return sharedLoader;
}

QMImageLoader::QMImageLoader()
    : m_memory(kMemoryLimitKB), m_diskState(std::make_shared<DiskState>()), m_link(std::make_shared<Link>()),
      m_thread(new QThread)
{
    m_clock.start();
    m_link->loader = this;
    m_fetcher = new QMImageFetcher(m_link, m_diskState);
    m_fetcher->moveToThread(m_thread);
    // The fetcher goes on its own thread, once its loop has ended.
    QMImageFetcher *fetcher = m_fetcher;
    connect(m_thread, &QThread::finished, m_thread, [fetcher] { delete fetcher; }, Qt::DirectConnection);
    m_thread->setObjectName(QStringLiteral("pictures"));
    m_thread->start();
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QMMakePrivateFolder(cache);
    setCacheDirectory(cache + QStringLiteral("/images"));
}

QMImageLoader::~QMImageLoader()
{
    stop();
}

void QMImageLoader::stop()
{
    if (!m_thread)
        return;
    {
        QMutexLocker lock(&m_link->mutex);
        m_link->loader = nullptr;
    }
    m_fetcher = nullptr;
    m_thread->quit();
    if (m_thread->wait(m_stopWaitMs))
        delete m_thread;
    else
        QMWarn(QStringLiteral("the pictures thread did not stop; it is left to the exit"));
    m_thread = nullptr;
}

bool QMImageLoader::isLoading()
{
    if (!sharedLoader || !sharedLoader->m_thread)
        return false;
    // The jobs first: a job publishes what it put under way before it counts as run.
    const Link &link = *sharedLoader->m_link;
    return link.jobs > 0 || link.working > 0;
}

template<typename Work>
void QMImageLoader::onFetcher(Work work) const
{
    QMImageFetcher *fetcher = m_fetcher;
    if (!fetcher)
        return;
    const std::shared_ptr<Link> link = m_link;
    ++link->jobs;
    QMetaObject::invokeMethod(
        fetcher,
        [fetcher, work, link] {
            work(fetcher);
            fetcher->publish();
            --link->jobs;
        },
        Qt::QueuedConnection);
}

QString QMImageLoader::cacheDirectory() const
{
    return m_cacheDirectory;
}

void QMImageLoader::setCacheDirectory(const QString &path)
{
    // The pictures a user looked at are the user's own business.
    QMMakePrivateFolder(path);
    m_cacheDirectory = path;
    onFetcher([path](QMImageFetcher *f) { f->setDirectory(path); });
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

bool QMImageLoader::covers(const Decoded &decoded, const QSize &bound)
{
    const QSize wanted = coveringSize(decoded.source, bound);
    return wanted.width() <= decoded.image.width() && wanted.height() <= decoded.image.height();
}

QImage QMImageLoader::decode(const QByteArray &bytes, const QSize &bound, QSize *sourceSize)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return decode(&buffer, bound, sourceSize);
}

QImage QMImageLoader::decode(QIODevice *device, const QSize &bound, QSize *sourceSize)
{
    const bool progressive = isProgressiveJPEG(device);
    QImageReader reader(device);
    // The header first: the size decides how the picture is read, before anything is allocated.
    const QSize source = reader.size();
    if (sourceSize)
        *sourceSize = source;
    if (!source.isValid())
        return QImage();
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        ++windowThreadDecodeCount;
    const QSize target = coveringSize(source, bound);
    // What this reader will hold, bounded here for it alone: the picture at the size asked, or the
    // whole picture when its format cannot scale while reading (a progressive JPEG neither).
    const bool scaled = readsScaled(reader.format(), progressive) && reader.supportsOption(QImageIOHandler::ScaledSize);
    if (pixels(scaled ? target : source) > kMaximumDecodePixels)
        return QImage();
    if (target != source)
        reader.setScaledSize(target);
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
    if (cached && covers(*cached, bound)) {
        forget(view);
        show(view, cached->image);
        return;
    }
    // A picture decoded smaller than this view shows it is shown until it comes at its size.
    if (cached)
        show(view, cached->image);
    else
        showPlaceholder(view, placeholder);
    // A picture that failed lately keeps the placeholder until its next try is due.
    if (!isWebURL(url) || failedLately(url)) {
        forget(view);
        return;
    }
    ask(view, url, bound);
}

qint64 QMImageLoader::clockMs() const
{
    return m_clock.elapsed() + m_clockOffsetMs;
}

void QMImageLoader::advanceClock(qint64 ms)
{
    m_clockOffsetMs += ms;
}

void QMImageLoader::runOnLoaderThread(std::function<void()> work)
{
    onFetcher([work = std::move(work)](QMImageFetcher *) { work(); });
}

void QMImageLoader::setStopWait(int ms)
{
    m_stopWaitMs = ms;
}

bool QMImageLoader::failedLately(const QString &url) const
{
    const auto it = m_failures.constFind(url);
    return it != m_failures.cend() && clockMs() < it->retryAtMs;
}

void QMImageLoader::noteFailure(const QString &url)
{
    if (m_failures.size() >= kFailuresKept && !m_failures.contains(url)) {
        const qint64 now = clockMs();
        m_failures.removeIf([now](const auto &entry) { return entry.value().retryAtMs <= now; });
        if (m_failures.size() >= kFailuresKept)
            m_failures.clear();
    }
    Failure &failure = m_failures[url];
    failure.count = qMin(failure.count + 1, 32);
    failure.retryAtMs = clockMs() + qMin(kLastRetryMs, kFirstRetryMs << qMin(failure.count - 1, 16));
}

void QMImageLoader::ask(QWidget *view, const QString &url, const QSize &bound)
{
    const auto asked = m_asked.constFind(view);
    if (asked != m_asked.cend() && *asked != url)
        forget(view);
    connect(view, &QObject::destroyed, this, &QMImageLoader::forget, Qt::UniqueConnection);
    m_asked.insert(view, url);
    auto request = m_waiting.find(url);
    const bool fresh = request == m_waiting.end();
    if (fresh)
        request = m_waiting.insert(url, Request{{}, std::make_shared<Ticket>(bound)});
    const auto same = std::find_if(request->views.begin(), request->views.end(),
                                   [view](const Asking &a) { return a.view == view; });
    if (same != request->views.end())
        same->bound = bound;
    else
        request->views.append(Asking{view, bound});
    request->ticket->expand(bound);
    if (fresh)
        fetch(url, request->ticket);
}

void QMImageLoader::forget(QObject *view)
{
    const auto asked = m_asked.constFind(view);
    if (asked == m_asked.cend())
        return;
    const QString url = *asked;
    m_asked.erase(asked);
    const auto request = m_waiting.find(url);
    if (request == m_waiting.end())
        return;
    // A view on its way out is no longer reached through its guard.
    request->views.removeIf([view](const Asking &a) { return a.view.isNull() || a.view == view; });
    if (request->views.isEmpty())
        drop(url);
}

void QMImageLoader::drop(const QString &url)
{
    const std::shared_ptr<Ticket> ticket = m_waiting.take(url).ticket;
    ticket->dropped = true;
    onFetcher([url, ticket](QMImageFetcher *f) { f->drop(url, ticket); });
}

void QMImageLoader::fetch(const QString &url, const std::shared_ptr<Ticket> &ticket)
{
    onFetcher([url, ticket](QMImageFetcher *f) { f->fetch(url, ticket); });
}

void QMImageLoader::arrived(const QString &url, const std::shared_ptr<Ticket> &ticket, const Decoded &result)
{
    m_failures.remove(url);
    const Decoded *kept = m_memory.object(url);
    if (!kept || kept->image.width() <= result.image.width())
        m_memory.insert(url, new Decoded(result), costKB(result.image));
    const auto request = m_waiting.find(url);
    if (request == m_waiting.end() || request->ticket != ticket)
        return;
    const QList<Asking> views = request->views;
    m_waiting.erase(request);
    QList<Asking> larger;
    QSize largerBound;
    for (const Asking &a : views) {
        if (!a.view || m_asked.value(a.view) != url)
            continue;
        show(a.view, result.image);
        // One that asked larger while it was decoded gets it again at its own size.
        if (covers(result, a.bound) || result.bound.expandedTo(a.bound) == result.bound) {
            m_asked.remove(a.view);
        } else {
            larger.append(a);
            largerBound = largerBound.expandedTo(a.bound);
        }
    }
    if (larger.isEmpty())
        return;
    const auto again = m_waiting.insert(url, Request{larger, std::make_shared<Ticket>(largerBound)});
    fetch(url, again->ticket);
}

void QMImageLoader::failed(const QString &url, const std::shared_ptr<Ticket> &ticket)
{
    noteFailure(url);
    const auto request = m_waiting.find(url);
    if (request == m_waiting.end() || request->ticket != ticket)
        return;
    for (const Asking &a : request->views) {
        if (a.view && m_asked.value(a.view) == url)
            m_asked.remove(a.view);
    }
    m_waiting.erase(request);
    emit imageLoaded(url, false); // the placeholders stay
}

void QMImageLoader::stored(const QString &url, const std::shared_ptr<Ticket> &ticket, bool kept)
{
    if (!ticket->dropped)
        emit imageLoaded(url, kept);
}

void QMImageLoader::removeImageForKey(const QString &url)
{
    m_memory.remove(url);
    m_failures.remove(url);
    onFetcher([url](QMImageFetcher *f) { f->remove(url); });
}

void QMImageLoader::clearMemory()
{
    m_memory.clear();
    m_failures.clear();
}

void QMImageLoader::clearDisk()
{
    ++m_diskState->clearsPending;
    onFetcher([](QMImageFetcher *f) { f->clear(); });
}

qint64 QMImageLoader::getSize() const
{
    // A clear asked for counts as done: the store is empty from the user's side.
    if (m_diskState->clearsPending > 0)
        return 0;
    const qint64 known = m_diskState->size;
    // Not counted by the loader's thread yet: counted here rather than waiting for it.
    return known >= 0 ? known : storedBytes(m_cacheDirectory);
}

QImage QMImageLoader::imageFromMemoryCacheForKey(const QString &url) const
{
    const Decoded *cached = m_memory.object(url);
    return cached ? cached->image : QImage();
}

bool QMImageLoader::diskImageExistsForKey(const QString &url) const
{
    // Asked in turn with the store's other work; an answer that does not come reads as no.
    if (!m_fetcher)
        return false;
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> exists = answer->get_future();
    onFetcher([url, answer](QMImageFetcher *f) { answer->set_value(f->exists(url)); });
    return exists.wait_for(std::chrono::milliseconds(kAskWaitMs)) == std::future_status::ready && exists.get();
}
