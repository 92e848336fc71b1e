#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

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
class QMImageLoader : public QObject
{
    Q_OBJECT
public:
    static QMImageLoader *shared();

    void setImageWithURL(QLabel *view, const QString &url, const QString &placeholder = kQMDefaultPlaceholderImage);
    void setImageWithURL(QAbstractButton *button, const QString &url, const QString &placeholder = kQMDefaultPlaceholderImage);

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

signals:
    // A download ended; `ok` when a picture came and was decoded.
    void imageLoaded(const QString &url, bool ok);

private:
    QMImageLoader();
    void setImageOn(QWidget *view, const QString &url, const QString &placeholder);
    static void show(QWidget *view, const QImage &image);
    static void showPlaceholder(QWidget *view, const QString &placeholder);
    void finished(QNetworkReply *reply, const QString &url);
    QImage diskImage(const QString &url);
    void storeOnDisk(const QString &url, const QByteArray &bytes);

    QNetworkAccessManager *m_network;
    QNetworkDiskCache *m_disk;
    QCache<QString, QImage> m_memory;
    // Downloads under way, with the views that wait for each.
    QHash<QString, QList<QPointer<QWidget>>> m_waiting;
};
