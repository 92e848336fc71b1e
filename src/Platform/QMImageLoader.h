#pragma once

#include <QCache>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

class QAbstractButton;
class QIODevice;
class QLabel;
class QMImageFetcher;
class QWidget;

// The placeholder of remote pictures unless a screen names another.
inline const QString kQMDefaultPlaceholderImage = QStringLiteral("icon_default_rect.9");

// Remote pictures for labels and buttons: decoded images in memory, the downloaded bytes on disk
// (a QNetworkDiskCache, whose files are named by a hash of the URL). A view shows its placeholder
// until the picture arrives, and keeps it when the picture cannot be had. Only http and https
// URLs are fetched; anything else leaves the placeholder.
// A view asks for one picture at a time: given another URL (or gone), it drops its ask, and a
// picture no view asks for any more is no longer fetched or decoded. The newest asks are served
// first, so the rows in sight do not wait behind the rows that passed.
// Downloads, every disk read and write and the decoding run off the window's thread, which only
// shows what is decoded: a picture is decoded at most at the size it is shown (the view's size, a
// button's icon size, the window when the view has no size yet, or `shownSize` when a caller shows
// it larger elsewhere; a view that shows it larger than it was decoded gets it again at its size);
// one whose decoding would hold more than kMaximumDecodePixels (a format that cannot scale while
// it reads, a progressive JPEG, which keeps the whole picture's coefficients) is refused from its
// header. A download ends at its size cap or after a minute, and follows a few redirects at most;
// one still running after a few seconds no longer holds back the next pictures of its host. A
// picture that failed is not asked again before a while, which doubles at each failure (a banner
// asks for its pages at every turn). The disk store reads only regular files: anything else at a
// picture's place (a FIFO) is passed over, never opened. The loader's thread, its downloads and
// decodings stop when the application is about to quit, while it is still whole.
class QMImageLoader : public QObject
{
    Q_OBJECT
public:
    static QMImageLoader *shared();
    ~QMImageLoader() override;

    static constexpr qint64 kMaximumDecodePixels = 4096 * 2048;
    // A picture that failed is asked again after this, then after twice as long at each further
    // failure, up to kLastRetryMs.
    static constexpr qint64 kFirstRetryMs = 30000;
    static constexpr qint64 kLastRetryMs = 30 * 60000;
    // How long quitting waits for the loader's thread before it leaves the thread to the exit.
    static constexpr int kStopWaitMs = 10000;

    void setImageWithURL(QLabel *view, const QString &url, const QString &placeholder = kQMDefaultPlaceholderImage,
                         const QSize &shownSize = QSize());
    void setImageWithURL(QAbstractButton *button, const QString &url, const QString &placeholder = kQMDefaultPlaceholderImage,
                         const QSize &shownSize = QSize());

    // Forgets the picture of one URL, in memory and on disk, and that it failed.
    void removeImageForKey(const QString &url);
    // Forgets the pictures in memory and the failures.
    void clearMemory();
    void clearDisk();
    // Bytes held by the disk store; never waits for the loader's thread.
    qint64 getSize() const;

    QImage imageFromMemoryCacheForKey(const QString &url) const;
    bool diskImageExistsForKey(const QString &url) const;
    static bool isWebURL(const QString &url);
    // The folder of the disk store; tests point it elsewhere.
    QString cacheDirectory() const;
    void setCacheDirectory(const QString &path);

    // The picture in `bytes` (or read from `device`), decoded to cover `bound` (device pixels) at
    // most; null when the bytes are no picture or the picture is too large to decode. `sourceSize`
    // gets its full size.
    static QImage decode(const QByteArray &bytes, const QSize &bound, QSize *sourceSize = nullptr);
    static QImage decode(QIODevice *device, const QSize &bound, QSize *sourceSize = nullptr);
    // How many pictures were decoded on the window's thread (tests: none should be).
    static int windowThreadDecodes();
    // Whether a picture is on its way (handed to the loader's thread, downloading, decoding or
    // being stored); false when no loader was made. Tests wait for it to end.
    static bool isLoading();
    // Tests: moves the clock by which a failed picture is asked again on by `ms`, so its next try
    // comes without waiting for it; runs `work` on the loader's thread (as a disk that hangs holds
    // it); shortens the wait at quit.
    void advanceClock(qint64 ms);
    void runOnLoaderThread(std::function<void()> work);
    void setStopWait(int ms);

signals:
    // A download ended; `ok` when a picture came, was decoded and is on disk (one shown but not
    // stored, on a full disk, ends with false). A picture that no view asks for any more ends
    // without it.
    void imageLoaded(const QString &url, bool ok);

private:
    friend class QMImageFetcher;

    // A decoded picture, the full size of the picture it came from and the size it was asked to
    // cover.
    struct Decoded
    {
        QImage image;
        QSize source;
        QSize bound;
    };
    // One fetch of a URL, shared with the fetching thread: the size it is decoded at grows while
    // views join, and it is dropped when no view asks for it any more.
    class Ticket;
    struct Asking
    {
        QPointer<QWidget> view;
        QSize bound;
    };
    struct Request
    {
        QList<Asking> views;
        std::shared_ptr<Ticket> ticket;
    };
    // What the fetching thread tells about the disk store without being asked.
    struct DiskState
    {
        std::atomic<qint64> size{-1};
        std::atomic<int> clearsPending{0};
    };
    // The two halves' link: the loader the fetching thread tells (none once it stops), the jobs
    // handed over and not yet run, and the pictures the fetching thread has under way.
    struct Link;
    // A picture that failed, and when it may be asked again.
    struct Failure
    {
        int count = 0;
        qint64 retryAtMs = 0;
    };

    QMImageLoader();
    void setImageOn(QWidget *view, const QString &url, const QString &placeholder, const QSize &shownSize);
    static QSize boundFor(QWidget *view, const QSize &shownSize);
    static bool covers(const Decoded &decoded, const QSize &bound);
    static void show(QWidget *view, const QImage &image);
    static void showPlaceholder(QWidget *view, const QString &placeholder);
    void ask(QWidget *view, const QString &url, const QSize &bound);
    void forget(QObject *view);
    void drop(const QString &url);
    void fetch(const QString &url, const std::shared_ptr<Ticket> &ticket);
    // From the fetching thread.
    void arrived(const QString &url, const std::shared_ptr<Ticket> &ticket, const Decoded &result);
    void failed(const QString &url, const std::shared_ptr<Ticket> &ticket);
    void stored(const QString &url, const std::shared_ptr<Ticket> &ticket, bool kept);
    template<typename Work>
    void onFetcher(Work work) const;
    qint64 clockMs() const;
    bool failedLately(const QString &url) const;
    void noteFailure(const QString &url);
    // Ends the downloads and decodings and the loader's thread (waiting a bounded time for it).
    void stop();

    QCache<QString, Decoded> m_memory;
    // The fetches under way by URL, with the views that wait for each and the size each shows it.
    QHash<QString, Request> m_waiting;
    // The URL each waiting view waits for.
    QHash<QObject *, QString> m_asked;
    QHash<QString, Failure> m_failures;
    QElapsedTimer m_clock;
    qint64 m_clockOffsetMs = 0;
    int m_stopWaitMs = kStopWaitMs;
    QString m_cacheDirectory;
    std::shared_ptr<DiskState> m_diskState;
    std::shared_ptr<Link> m_link;
    // None once stopped; a thread that does not stop in time is left to the exit.
    QThread *m_thread;
    QMImageFetcher *m_fetcher;
};
