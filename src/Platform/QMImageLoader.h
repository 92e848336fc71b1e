#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QThreadPool>

class QAbstractButton;
class QLabel;
class QNetworkAccessManager;
class QNetworkDiskCache;
class QNetworkReply;
class QWidget;

// The placeholder of remote pictures unless a screen names another.
inline const QString kQMDefaultPlaceholderImage = QStringLiteral("icon_default_rect.9");

// Remote pictures for labels and buttons: decoded images in memory, the downloaded bytes on disk
// (a QNetworkDiskCache, whose files are named by a hash of the URL). A view shows its placeholder
// until the picture arrives, and keeps it when the picture cannot be had. Only http and https
// URLs are fetched; anything else leaves the placeholder. When a view is given a new URL before
// the old picture arrives, the old one no longer lands on it.
// A picture is decoded off the window's thread, at most at the size it is shown (the view's size, a
// button's icon size, the window when the view has no size yet, or `shownSize` when a caller shows
// it larger elsewhere), and again for a view that asks for it larger while it decodes; one whose
// decoding would hold more than kMaximumDecodePixels before it can be scaled (a progressive JPEG
// keeps the whole picture's coefficients) is refused from its header.
// A download ends at its size cap or after a minute; one still running after a few seconds no
// longer holds back the next pictures of its host.
class QMImageLoader : public QObject
{
    Q_OBJECT
public:
    static QMImageLoader *shared();

    static constexpr qint64 kMaximumDecodePixels = 4096 * 2048;

    void setImageWithURL(QLabel *view, const QString &url, const QString &placeholder = kQMDefaultPlaceholderImage,
                         const QSize &shownSize = QSize());
    void setImageWithURL(QAbstractButton *button, const QString &url, const QString &placeholder = kQMDefaultPlaceholderImage,
                         const QSize &shownSize = QSize());

    // Forgets the picture of one URL, in memory and on disk.
    void removeImageForKey(const QString &url);
    void clearMemory();
    void clearDisk();
    // Bytes held by the disk store.
    qint64 getSize() const;

    QImage imageFromMemoryCacheForKey(const QString &url) const;
    bool diskImageExistsForKey(const QString &url) const;
    static bool isWebURL(const QString &url);
    // The folder of the disk store; tests point it elsewhere.
    QString cacheDirectory() const;
    void setCacheDirectory(const QString &path);

    // The picture in `bytes`, decoded to cover `bound` (device pixels) at most; null when the bytes
    // are no picture or the picture is too large to decode. `sourceSize` gets its full size.
    static QImage decode(const QByteArray &bytes, const QSize &bound, QSize *sourceSize = nullptr);
    // How many pictures were decoded on the window's thread (tests: none should be).
    static int windowThreadDecodes();

signals:
    // A download ended; `ok` when a picture came and was decoded.
    void imageLoaded(const QString &url, bool ok);

private:
    // A decoded picture and the full size of the picture it came from.
    struct Decoded
    {
        QImage image;
        QSize source;
    };
    struct Download
    {
        QList<QPointer<QWidget>> views;
        QSize bound;
    };
    // A network manager and its running downloads by host.
    struct Lane
    {
        QNetworkAccessManager *network;
        QHash<QString, int> running;
    };

    QMImageLoader();
    void setImageOn(QWidget *view, const QString &url, const QString &placeholder, const QSize &shownSize);
    static QSize boundFor(QWidget *view, const QSize &shownSize);
    static void show(QWidget *view, const QImage &image);
    static void showPlaceholder(QWidget *view, const QString &placeholder);
    void startDownloads();
    void startDownload(const QString &url);
    static QString hostOf(const QString &url);
    QNetworkAccessManager *laneFor(const QString &host);
    Lane *lane(QNetworkAccessManager *network);
    void finished(QNetworkReply *reply, const QString &url);
    // `again`: the picture was decoded already, smaller than a view that joined since shows it.
    void startDecode(const QString &url, const QByteArray &bytes, bool downloaded, bool again = false);
    void decoded(const QString &url, const Decoded &result, const QByteArray &bytes, bool downloaded, bool again);
    QByteArray diskBytes(const QString &url);
    void storeOnDisk(const QString &url, const QByteArray &bytes);

    QList<Lane> m_lanes;
    QNetworkDiskCache *m_disk;
    QCache<QString, Decoded> m_memory;
    // Downloads and decodes under way, with the views that wait for each and the largest size they
    // show.
    QHash<QString, Download> m_waiting;
    // One decoding thread: a large picture at a time, and the reader's allocation limit, which is
    // the whole process's, is only changed there.
    QThreadPool m_decoders;
    // Downloads not started yet, oldest first, and by host the started ones that are not stuck.
    QStringList m_queue;
    QHash<QString, int> m_fresh;
};
