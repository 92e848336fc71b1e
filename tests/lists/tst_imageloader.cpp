#include "QMInterimServer.h"
#include "QMTestSupport.h"
#include "QMScreenTestSupport.h"

#include "Config/QMConst.h"
#include "Platform/QMCycleScrollView.h"
#include "Platform/QMImage.h"
#include "Platform/QMImageLoader.h"

#include <QBuffer>
#include <QDirIterator>
#include <QHttpServer>
#include <QHttpServerResponder>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray png(const QColor &color, int side = 16)
{
    QImage img(side, side, QImage::Format_RGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// A JPEG of noise (so that it compresses as a photo does), red on the left half and blue on the
// right: progressive when asked, read in several scans that together cover the whole picture.
QByteArray noisyJPEG(int side, bool progressive)
{
    QImage img(side, side, QImage::Format_RGB32);
    QRandomGenerator random(side);
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<quint32 *>(img.scanLine(y));
        random.fillRange(line, side);
        for (int x = 0; x < side; ++x)
            line[x] = (x < side / 2 ? 0xffc81e1eu : 0xff1e1ec8u) ^ (line[x] & 0x0f0f0fu);
    }
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QImageWriter writer(&buf, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    writer.setQuality(60);
    writer.write(img);
    return bytes;
}

// Pictures on loopback: /red/NAME and /blue/NAME at once, /slow/NAME (green) after 400 ms,
// /missing/NAME a 404, /junk/NAME a body that is no picture, /loop/NAME a redirect to itself,
// /later/NAME a 404 until `laterComes`, then red. Every request is counted by its path.
class PictureServer
{
public:
    PictureServer()
    {
        auto answer = [this](const QString &path, const QColor &color) {
            ++hits[path];
            return QHttpServerResponse("image/png", png(color));
        };
        http.route("/red/<arg>", [answer](const QString &name) { return answer("/red/" + name, Qt::red); });
        http.route("/blue/<arg>", [answer](const QString &name) { return answer("/blue/" + name, Qt::blue); });
        http.route("/missing/<arg>", [this](const QString &name) {
            ++hits["/missing/" + name];
            return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
        });
        http.route("/later/<arg>", [this, answer](const QString &name) {
            if (laterComes)
                return answer("/later/" + name, Qt::red);
            ++hits["/later/" + name];
            return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
        });
        http.route("/junk/<arg>", [this](const QString &name) {
            ++hits["/junk/" + name];
            return QHttpServerResponse("image/png", QByteArray(64 * 1024, 'x'));
        });
        http.route("/loop/<arg>", [this](const QString &name) {
            ++hits["/loop/" + name];
            QHttpServerResponse moved(QHttpServerResponder::StatusCode::Found);
            moved.setHeader("Location", url("/loop/" + name).toUtf8());
            return moved;
        });
        http.route("/slow/<arg>", [this](const QString &name, const QHttpServerRequest &, QHttpServerResponder &&responder) {
            ++hits["/slow/" + name];
            auto keep = std::make_shared<QHttpServerResponder>(std::move(responder));
            QPointer<QTcpSocket> socket = keep->socket();
            QTimer::singleShot(400, [keep, socket] {
                if (socket && socket->state() == QAbstractSocket::ConnectedState)
                    keep->write(png(Qt::green), "image/png");
            });
        });
        port = http.listen(QHostAddress::LocalHost, 0);
    }
    QString url(const QString &path) const { return QString("http://127.0.0.1:%1%2").arg(port).arg(path); }
    int total() const
    {
        int n = 0;
        for (int v : hits)
            n += v;
        return n;
    }

    QHttpServer http;
    quint16 port = 0;
    QHash<QString, int> hits;
    bool laterComes = false;
};

// A JPEG of full noise at the highest quality: as many bytes a pixel as a detailed photo and more;
// 3100 × 3100 makes 19 MB.
QByteArray photoJPEG(int side)
{
    QImage img(side, side, QImage::Format_RGB32);
    QRandomGenerator random(side);
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<quint32 *>(img.scanLine(y));
        random.fillRange(line, side);
        for (int x = 0; x < side; ++x)
            line[x] |= 0xff000000u;
    }
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QImageWriter writer(&buf, "jpeg");
    writer.setQuality(100);
    writer.write(img);
    return bytes;
}

const QByteArray &photoOf19MB()
{
    static const QByteArray photo = photoJPEG(3100);
    return photo;
}

// Pictures served from a thread of their own, so that serving them costs the window's thread
// nothing: /NAME-ANYTHING serves the picture NAME, /slow-NAME-ANYTHING the same after 300 ms.
class PictureThread : public QThread
{
public:
    explicit PictureThread(QHash<QString, QByteArray> pictures) : m_pictures(std::move(pictures))
    {
        start();
        m_ready.acquire();
    }
    ~PictureThread() override
    {
        quit();
        wait();
    }
    QString url(const QString &name) const { return QString("http://127.0.0.1:%1/%2").arg(m_port).arg(name); }
    int hits() const { return m_hits; }

protected:
    void run() override
    {
        QHttpServer http;
        http.route("/<arg>", [this](const QString &file, const QHttpServerRequest &, QHttpServerResponder &&responder) {
            ++m_hits;
            const bool slow = file.startsWith("slow-");
            const QByteArray bytes = m_pictures.value(file.section('-', slow ? 1 : 0, slow ? 1 : 0));
            if (!slow) {
                responder.write(bytes, "image/jpeg");
                return;
            }
            auto keep = std::make_shared<QHttpServerResponder>(std::move(responder));
            QTimer::singleShot(300, [keep, bytes] { keep->write(bytes, "image/jpeg"); });
        });
        m_port = http.listen(QHostAddress::LocalHost, 0);
        m_ready.release();
        exec();
    }

private:
    const QHash<QString, QByteArray> m_pictures;
    QSemaphore m_ready;
    std::atomic<quint16> m_port{0};
    std::atomic<int> m_hits{0};
};

// What the window's thread spends on the loader's own events (the pictures it is handed).
class LoaderEventCost : public QObject
{
public:
    explicit LoaderEventCost(QObject *loader) : m_loader(loader) { loader->installEventFilter(this); }
    ~LoaderEventCost() override { m_loader->removeEventFilter(this); }
    qint64 spent = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_loader || event->type() != QEvent::MetaCall)
            return false;
        spent += qmThreadCpuNs([&] { m_loader->event(event); }, 1);
        return true;
    }

private:
    QObject *m_loader;
};

// A banner of `urls` across the top of a shown `window` of the phone's size, turned only by the
// test.
QMCycleScrollView *showBanner(QWidget &window, const QStringList &urls)
{
    window.resize(kQMDefaultWindowWidth, kQMDefaultWindowHeight);
    auto *banner = new QMCycleScrollView("adapps_placeholderImage", &window);
    banner->setGeometry(0, 0, kQMDefaultWindowWidth, 180);
    banner->setAutoScrollTimeInterval(60000);
    banner->setImageURLStringsGroup(urls);
    window.show();
    return banner;
}

QColor shown(QLabel &label)
{
    return label.pixmap().toImage().pixelColor(label.pixmap().width() / 2, label.pixmap().height() / 2);
}

bool showsPlaceholder(QLabel &label, const QString &name)
{
    return label.pixmap().cacheKey() == QMImage::named(name, label.size()).cacheKey();
}

} // namespace

class ImageLoaderTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<PictureServer> server;
    QTemporaryDir cacheDir;
    QMImageLoader *loader = QMImageLoader::shared();

    // Waits for the end of `url`'s download, whatever other pictures end meanwhile; whether it
    // brought a picture.
    bool waitLoaded(const QString &url)
    {
        QSignalSpy spy(loader, &QMImageLoader::imageLoaded);
        const auto ended = [&]() -> const QList<QVariant> * {
            for (const QList<QVariant> &signal : std::as_const(spy))
                if (signal.at(0).toString() == url)
                    return &signal;
            return nullptr;
        };
        return qmWaitUntil([&] { return ended() != nullptr; }) && ended()->at(1).toBool();
    }

private slots:
    void initTestCase()
    {
        server = std::make_unique<PictureServer>();
        QVERIFY(server->port);
        QVERIFY(cacheDir.isValid());
        loader->setCacheDirectory(cacheDir.path());
    }
    void init()
    {
        loader->clearMemory();
        loader->clearDisk();
        server->hits.clear();
    }
    // What a case left on its way ends before the next one looks for its own pictures.
    void cleanup()
    {
        QVERIFY(qmWaitUntilQuiet());
    }

    void secondLoadComesFromMemory()
    {
        const QString url = server->url("/red/a.png");
        QLabel first;
        first.resize(60, 60);
        loader->setImageWithURL(&first, url);
        QVERIFY(showsPlaceholder(first, "icon_default_rect.9"));
        QVERIFY(waitLoaded(url));
        QCOMPARE(shown(first), QColor(Qt::red));
        QCOMPARE(server->hits.value("/red/a.png"), 1);

        QLabel second;
        loader->setImageWithURL(&second, url);
        QCOMPARE(shown(second), QColor(Qt::red)); // at once, no placeholder
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(server->total(), 1);
    }

    void diskKeepsWhatMemoryForgot()
    {
        const QString url = server->url("/blue/b.png");
        QLabel label;
        loader->setImageWithURL(&label, url);
        QVERIFY(waitLoaded(url));
        QVERIFY(loader->getSize() > 0);
        QVERIFY(loader->diskImageExistsForKey(url));
        // Files are named by a hash, not by the address.
        QDirIterator files(cacheDir.path(), QDir::Files, QDirIterator::Subdirectories);
        int count = 0;
        while (files.hasNext()) {
            const QString name = QFileInfo(files.next()).fileName();
            QVERIFY2(!name.contains("b.png") && !name.contains("127.0.0.1"), qPrintable(name));
            ++count;
        }
        QVERIFY(count > 0);

        loader->clearMemory();
        QLabel again;
        loader->setImageWithURL(&again, url);
        QTRY_COMPARE(shown(again), QColor(Qt::blue));
        QCOMPARE(server->total(), 1);

        // Removing the one entry fetches it anew.
        loader->removeImageForKey(url);
        QVERIFY(loader->imageFromMemoryCacheForKey(url).isNull());
        QVERIFY(!loader->diskImageExistsForKey(url));
        QLabel third;
        loader->setImageWithURL(&third, url);
        QVERIFY(waitLoaded(url));
        QCOMPARE(server->total(), 2);

        loader->clearDisk();
        QCOMPARE(loader->getSize(), 0);
    }

    void onlyWebAddressesAreFetched_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("file") << "file:///etc/hosts";
        QTest::newRow("relative path") << "/red/c.png";
        QTest::newRow("empty") << "";
        QTest::newRow("absent") << QString();
        QTest::newRow("ftp") << "ftp://127.0.0.1/red/c.png";
        QTest::newRow("no host") << "http:///red/c.png";
    }
    void onlyWebAddressesAreFetched()
    {
        QFETCH(QString, url);
        QSignalSpy loaded(loader, &QMImageLoader::imageLoaded);
        QLabel label;
        label.resize(60, 60);
        loader->setImageWithURL(&label, url, "icon_homeuser");
        QVERIFY(showsPlaceholder(label, "icon_homeuser"));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(loaded.count(), 0);
        QCOMPARE(server->total(), 0);
    }

    // A picture host that sends an interim answer ("103 Early Hints") before a picture: the
    // picture that met it is asked again, and the picture that follows on that connection is never
    // shown, nor stored, as another one.
    void interimAnswerTakesNoPictureForAnother()
    {
        QMInterimServer host;
        host.setAnswers([](const QString &ac) {
            const QByteArray body = png(ac == "red" ? QColor(Qt::red) : QColor(Qt::blue));
            return "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + QByteArray::number(body.size())
                   + "\r\n\r\n" + body;
        });
        host.setInterim("red", 1);
        const QString base = host.endpoint().replace("/api.php", "/picture.png?ac=");
        QLabel red;
        red.resize(60, 60);
        loader->setImageWithURL(&red, base + "red");
        const bool redCame = waitLoaded(base + "red");
        // The next picture of that host, asked as the first one's own answer may still be owed.
        QLabel blue;
        blue.resize(60, 60);
        loader->setImageWithURL(&blue, base + "blue");
        QVERIFY(waitLoaded(base + "blue"));
        QCOMPARE(shown(blue), QColor(Qt::blue));
        QVERIFY(redCame);
        QCOMPARE(shown(red), QColor(Qt::red));
        QCOMPARE(host.requestsFor("red"), 2);
        QVERIFY(qmWaitUntilQuiet());
        // What the store keeps is each picture's own.
        loader->clearMemory();
        QLabel again;
        again.resize(60, 60);
        loader->setImageWithURL(&again, base + "blue");
        QTRY_COMPARE(shown(again), QColor(Qt::blue));
        QCOMPARE(host.requestsFor("blue"), 1);
    }

    void failedDownloadKeepsPlaceholder()
    {
        const QString url = server->url("/missing/d.png");
        QLabel label;
        label.resize(60, 60);
        loader->setImageWithURL(&label, url, "adapps_placeholderImage");
        QSignalSpy loaded(loader, &QMImageLoader::imageLoaded);
        QVERIFY(loaded.wait(kQMTestWaitMs));
        QCOMPARE(loaded.last().at(1).toBool(), false);
        QVERIFY(showsPlaceholder(label, "adapps_placeholderImage"));
        QVERIFY(!loader->diskImageExistsForKey(url));
    }

    // A picture that never ends is cut off at the loader's limit, and a redirect only stays with
    // the picture's own host; the placeholder stays when either fails.
    void badPictureAnswers_data()
    {
        QTest::addColumn<bool>("endless");
        QTest::addColumn<QString>("redirectTo");
        QTest::addColumn<bool>("shown");
        QTest::newRow("a body without end") << true << "" << false;
        QTest::newRow("redirect to another host") << false << "elsewhere" << false;
        QTest::newRow("redirect on the same host") << false << "same" << true;
    }
    void badPictureAnswers()
    {
        QFETCH(bool, endless);
        QFETCH(QString, redirectTo);
        QFETCH(bool, shown);
        QMSampleServer sample;
        QVERIFY(sample.listen(0));
        QMCannedAnswer canned;
        canned.contentType = "image/png";
        canned.endless = endless;
        if (!redirectTo.isEmpty()) {
            canned.httpStatus = 302;
            canned.location = (redirectTo == "same" ? sample.imageURL("card") : server->url("/red/r.png")).toUtf8();
        }
        sample.setCannedAnswer("picture", "", canned);
        const QString url = sample.endpoint() + "?ac=picture";
        QLabel label;
        label.resize(60, 60);
        QSignalSpy loaded(loader, &QMImageLoader::imageLoaded);
        loader->setImageWithURL(&label, url, "adapps_placeholderImage");
        QVERIFY(loaded.wait(kQMTestWaitMs));
        QCOMPARE(loaded.last().at(0).toString(), url);
        QCOMPARE(loaded.last().at(1).toBool(), shown);
        QCOMPARE(showsPlaceholder(label, "adapps_placeholderImage"), !shown);
        QCOMPARE(server->total(), 0);
    }

    // A reused row handed a new address before the old picture came shows the new one only.
    void lateOldPictureDoesNotLand()
    {
        QLabel label;
        label.resize(60, 60);
        const QString slow = server->url("/slow/e.png");
        const QString fast = server->url("/red/e.png");
        loader->setImageWithURL(&label, slow);
        loader->setImageWithURL(&label, fast);
        QTRY_COMPARE(shown(label), QColor(Qt::red));
        // Another view that still wants the old picture gets it; the row that moved on does not.
        QLabel other;
        other.resize(60, 60);
        loader->setImageWithURL(&other, slow);
        QTRY_COMPARE(shown(other), QColor(Qt::green));
        QCOMPARE(shown(label), QColor(Qt::red));
        // Two views waiting for one address share one download.
        QLabel a;
        QLabel b;
        const QString shared = server->url("/slow/f.png");
        loader->setImageWithURL(&a, shared);
        loader->setImageWithURL(&b, shared);
        QTRY_COMPARE(shown(b), QColor(Qt::green));
        QCOMPARE(shown(a), QColor(Qt::green));
        QCOMPARE(server->hits.value("/slow/f.png"), 1);
    }

    // A view given another picture, or gone, drops its ask: one label given sixty pictures in turn,
    // each answered only after a while as on a slow network, gets the last one first, and the
    // pictures it moved away from never end as loaded; nor do those of views that are gone.
    void viewsThatMoveOnDropTheirPictures_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("all in one turn") << "turn";
        QTest::newRow("one a frame") << "frame";
        QTest::newRow("views gone, one a frame") << "gone";
    }
    void viewsThatMoveOnDropTheirPictures()
    {
        QFETCH(QString, how);
        QMSampleServer sample;
        QVERIFY(sample.listen(0));
        QMCannedAnswer slow;
        slow.contentType = "image/png";
        slow.delayMs = 300;
        slow.body = png(Qt::red);
        sample.setCannedAnswer("picture", "", slow);
        slow.body = png(Qt::blue);
        sample.setCannedAnswer("wanted", "", slow);
        const QString wanted = sample.endpoint() + "?ac=wanted";
        QSignalSpy loaded(loader, &QMImageLoader::imageLoaded);
        QLabel label;
        label.resize(60, 60);
        for (int i = 0; i < 59; ++i) {
            const QString url = sample.endpoint() + "?ac=picture&n=" + QString::number(i);
            if (how == "gone") {
                QLabel gone;
                gone.resize(60, 60);
                loader->setImageWithURL(&gone, url);
                QTest::qWait(16);
                continue;
            }
            loader->setImageWithURL(&label, url);
            if (how == "frame")
                QTest::qWait(16);
        }
        loader->setImageWithURL(&label, wanted);
        QTRY_COMPARE(shown(label), QColor(Qt::blue));
        QTRY_VERIFY(!loaded.isEmpty());
        QCOMPARE(loaded.first().at(0).toString(), wanted);
        QCOMPARE(loaded.first().at(1).toBool(), true);
    }

    // A larger view that asks for a picture a smaller one waits for gets it at its own size,
    // whenever it joins: before the small one's disk read, while the picture downloads, or once it
    // was decoded for the small one but not yet shown.
    void aLargerViewGetsItsOwnSize_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("with the disk read") << "disk";
        QTest::newRow("while it downloads") << "download";
        QTest::newRow("decoded, not yet shown") << "decoded";
    }
    void aLargerViewGetsItsOwnSize()
    {
        QFETCH(QString, when);
        const PictureThread pictures({{"picture", png(Qt::darkGreen, 800)}});
        const QString url = pictures.url(when == "download" ? "slow-picture-a" : "picture-a");
        if (when == "disk") {
            QLabel first;
            first.resize(40, 40);
            loader->setImageWithURL(&first, url);
            QVERIFY(waitLoaded(url));
            loader->clearMemory();
        }
        const int hitsBefore = pictures.hits();
        QLabel small;
        small.resize(40, 40);
        QLabel large;
        large.resize(400, 400);
        loader->setImageWithURL(&small, url);
        if (when == "download")
            QVERIFY(qmWaitUntil([&] { return pictures.hits() > hitsBefore; }));
        if (when == "decoded") {
            // The picture comes, is decoded and stored while the window's thread takes no event:
            // what was decoded for the small view has not reached it yet.
            QVERIFY(qmWaitUntilWithoutEvents([&] { return loader->diskImageExistsForKey(url); }));
            QVERIFY(showsPlaceholder(small, "icon_default_rect.9"));
        }
        loader->setImageWithURL(&large, url);
        QTRY_VERIFY(shown(large) == QColor(Qt::darkGreen) && large.pixmap().size() == QSize(400, 400));
        QTRY_COMPARE(shown(small), QColor(Qt::darkGreen));
        QVERIFY2(small.pixmap().width() <= 400, qPrintable(QString::number(small.pixmap().width())));
        QCOMPARE(pictures.hits(), when == "disk" ? hitsBefore : hitsBefore + 1);
    }

    // Downloading, storing, checking the stored copy, reading it back and decoding all happen off
    // the window's thread: while it takes no event but the loader's own (and sleeps between them,
    // which is not counted), a photo of 19 MB (under the download cap) comes and shows, and costs it
    // no more than a small picture, downloaded or read from the disk copy.
    void bigPicturesCostTheWindowNoMore_data()
    {
        QTest::addColumn<bool>("fromDisk");
        QTest::newRow("downloaded") << false;
        QTest::newRow("from the disk copy") << true;
    }
    void bigPicturesCostTheWindowNoMore()
    {
        QFETCH(bool, fromDisk);
        const QByteArray &photo = photoOf19MB();
        QVERIFY2(photo.size() > 18 * 1024 * 1024 && photo.size() < 20 * 1024 * 1024, qPrintable(QString::number(photo.size())));
        const PictureThread pictures({{"big", photo}, {"small", photoJPEG(240)}});
        constexpr int kPictures = 1;
        // The least the window's thread spends, over a few tries, to show kPictures of `name`,
        // each under an address of its own; -1 when they did not show.
        const auto cost = [&](const QString &name) {
            QStringList urls;
            for (int i = 0; i < kPictures; ++i)
                urls << pictures.url(QString("%1-%2").arg(name).arg(i));
            std::vector<std::unique_ptr<QLabel>> labels;
            for (int i = 0; i < kPictures; ++i) {
                labels.push_back(std::make_unique<QLabel>());
                labels.back()->resize(120, 120);
            }
            QSignalSpy loaded(loader, &QMImageLoader::imageLoaded);
            if (fromDisk) {
                for (int i = 0; i < kPictures; ++i)
                    loader->setImageWithURL(labels[i].get(), urls[i]);
                if (!qmWaitUntil([&] { return loaded.count() == kPictures; }))
                    return qint64(-1);
            }
            qint64 least = -1;
            for (int run = 0; run < 3; ++run) {
                loader->clearMemory();
                if (!fromDisk)
                    loader->clearDisk();
                loaded.clear();
                for (const auto &label : labels)
                    label->clear();
                const auto ended = [&] {
                    return (fromDisk || loaded.count() == kPictures)
                           && std::all_of(labels.begin(), labels.end(), [](const auto &l) {
                                  return !l->pixmap().isNull() && !showsPlaceholder(*l, "icon_default_rect.9");
                              });
                };
                qint64 spent = qmThreadCpuNs([&] {
                    for (int i = 0; i < kPictures; ++i)
                        loader->setImageWithURL(labels[i].get(), urls[i]);
                }, 1);
                const LoaderEventCost handled(loader);
                const bool shownAll = qmWaitUntilWithoutEvents(
                    ended, [&] { QCoreApplication::sendPostedEvents(loader, QEvent::MetaCall); });
                spent += handled.spent;
                if (!shownAll)
                    return qint64(-1);
                least = least < 0 ? spent : qMin(least, spent);
            }
            return least;
        };
        const qint64 small = cost("small");
        const qint64 big = cost("big");
        // The floor: copying a photo's bytes once, which any read or write of it on the window's
        // thread does at the least. Beyond what a small picture costs, a photo costs less than that
        // (what remains is the caches it swept through on other threads).
        char middle = 0;
        const qint64 copy = qmThreadCpuNs([&] {
            const QByteArray copied(photo.constData(), photo.size());
            middle = copied.at(copied.size() / 2);
        });
        Q_UNUSED(middle)
        const QString figures = QString("small %1 us, big %2 us, one copy %3 us").arg(small / 1000).arg(big / 1000).arg(copy / 1000);
        QVERIFY2(small > 0 && big > 0, qPrintable(figures));
        QVERIFY2(big - small < kPictures * copy, qPrintable(figures));
    }

    // Each decoding is bounded by its own reader: QImageReader's limit, which is the whole
    // process's and which a picture read on the window's thread meanwhile obeys, stays as it is
    // while a photo is decoded, and such a picture larger than the loader's bound reads.
    void decodingLeavesTheProcessLimitAlone()
    {
        const int limit = QImageReader::allocationLimit();
        const PictureThread pictures({{"photo", photoOf19MB()}});
        const QByteArray large = qmHugePNG(4200, Qt::blue); // 70 MB when read
        QLabel label;
        label.resize(120, 120);
        loader->setImageWithURL(&label, pictures.url("photo-limit"));
        // While the photo decodes, the limit stays and a picture larger than the loader's bound
        // reads on this thread, at every look.
        bool limitKept = true;
        bool largeRead = true;
        QVERIFY(qmWaitUntil([&] {
            limitKept = limitKept && QImageReader::allocationLimit() == limit;
            QBuffer buffer;
            buffer.setData(large);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            largeRead = largeRead && reader.read().size() == QSize(4200, 4200);
            return !showsPlaceholder(label, "icon_default_rect.9");
        }));
        QVERIFY(limitKept);
        QVERIFY(largeRead);
        QCOMPARE(QImageReader::allocationLimit(), limit);
    }

    // A picture of 5600 × 5600 (120 MB decoded in full) as four banners and an avatar is decoded
    // at the size it is shown, off the window's thread: a few MB in all, and one download.
    void hugePictureDecodedAtShownSize()
    {
        QMSampleServer sample;
        QVERIFY(sample.listen(0));
        sample.storeImage("huge", qmHugePNG(5600, QColor(200, 30, 30)));
        const QString url = sample.imageURL("huge");
        QWidget window;
        window.resize(kQMDefaultWindowWidth, kQMDefaultWindowHeight);
        auto *banner = new QMCycleScrollView("adapps_placeholderImage", &window);
        banner->setGeometry(0, 0, kQMDefaultWindowWidth, 180);
        banner->setImageURLStringsGroup({url, url, url, url});
        auto *avatar = new QLabel(&window);
        avatar->setFixedSize(30, 30);
        avatar->setScaledContents(true);
        loader->setImageWithURL(avatar, url, "icon_centeruser");
        const int decodesBefore = QMImageLoader::windowThreadDecodes();
        window.show();
        // The current banner and its two neighbours.
        QList<QLabel *> views = banner->findChildren<QLabel *>(QRegularExpression("^bannerPage"));
        QCOMPARE(views.size(), 3);
        views << avatar;
        QTRY_VERIFY(std::all_of(views.begin(), views.end(), [](QLabel *v) { return shown(*v) == QColor(200, 30, 30); }));
        qint64 bytes = loader->imageFromMemoryCacheForKey(url).sizeInBytes();
        for (QLabel *v : views) {
            const QPixmap pm = v->pixmap();
            QVERIFY2(pm.width() <= 2 * kQMDefaultWindowHeight && pm.height() <= 2 * kQMDefaultWindowHeight,
                     qPrintable(QString("%1 x %2").arg(pm.width()).arg(pm.height())));
            bytes += qint64(pm.width()) * pm.height() * pm.depth() / 8;
        }
        QVERIFY2(bytes < 16 * 1024 * 1024, qPrintable(QString::number(bytes)));
        QCOMPARE(sample.imageRequests("huge"), 1);
        // A view that shows it larger than the memory copy gets a larger one, from the disk copy.
        QLabel large;
        large.resize(1000, 1000);
        loader->setImageWithURL(&large, url);
        QTRY_COMPARE(large.pixmap().size(), QSize(1000, 1000));
        QCOMPARE(sample.imageRequests("huge"), 1);
        QCOMPARE(QMImageLoader::windowThreadDecodes(), decodesBefore);
    }

    // Large pictures are decoded off the window's thread, at the size shown. A progressive JPEG is
    // read whole whatever the size asked (its decoder keeps every coefficient: 124 MB for 5600 ×
    // 5600), so one too large is refused from its header; a smaller one shows. The window's thread
    // decodes none of them, and stays free to turn a page meanwhile.
    void largePicturesDecodeOffTheWindowThread_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("shown");
        QTest::newRow("progressive jpeg of 5600 x 5600") << noisyJPEG(5600, true) << false;
        QTest::newRow("progressive jpeg of 2000 x 2000") << noisyJPEG(2000, true) << true;
        QTest::newRow("baseline jpeg of 5600 x 5600") << noisyJPEG(5600, false) << true;
        QTest::newRow("png of 5600 x 5600") << qmHugePNG(5600, QColor(200, 30, 30)) << true;
    }
    void largePicturesDecodeOffTheWindowThread()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, shown);
        QMSampleServer sample;
        QVERIFY(sample.listen(0));
        sample.storeImage("large", bytes);
        const QString url = sample.imageURL("large");
        const int decodesBefore = QMImageLoader::windowThreadDecodes();
        QLabel label;
        label.resize(120, 120);
        QSignalSpy loaded(loader, &QMImageLoader::imageLoaded);
        loader->setImageWithURL(&label, url, "adapps_placeholderImage");
        QVERIFY(loaded.wait(kQMTestWaitMs));
        QCOMPARE(loaded.last().at(1).toBool(), shown);
        QCOMPARE(QMImageLoader::windowThreadDecodes(), decodesBefore);
        if (!shown) {
            QVERIFY(showsPlaceholder(label, "adapps_placeholderImage"));
            QVERIFY(loader->imageFromMemoryCacheForKey(url).isNull());
            return;
        }
        QCOMPARE(QColor(label.pixmap().toImage().pixel(10, 60)).red() > 150, true);
        const QImage kept = loader->imageFromMemoryCacheForKey(url);
        QVERIFY2(kept.width() <= 240 && kept.height() <= 240, qPrintable(QString("%1 x %2").arg(kept.width()).arg(kept.height())));
        // Shown again from the disk copy: decoded off the window's thread too.
        loader->clearMemory();
        QLabel again;
        again.resize(120, 120);
        loader->setImageWithURL(&again, url, "adapps_placeholderImage");
        QVERIFY(showsPlaceholder(again, "adapps_placeholderImage"));
        QTRY_VERIFY(!showsPlaceholder(again, "adapps_placeholderImage"));
        QCOMPARE(QMImageLoader::windowThreadDecodes(), decodesBefore);
        QCOMPARE(sample.imageRequests("large"), 1);
    }

    // Thousands of banners: only the current page and its neighbours hold a view and a picture;
    // the others are not fetched or decoded until they come into sight, and turning the pages
    // keeps it so.
    void bannersOutOfSightKeepNoPicture()
    {
        QMSampleServer sample;
        QVERIFY(sample.listen(0));
        constexpr int kBanners = 2000;
        QStringList urls;
        const auto colorOf = [](int i) { return QColor(i % 256, (i / 256) * 20, 100); };
        for (int i = 0; i < kBanners; ++i) {
            sample.storeImage("banner" + QString::number(i), png(colorOf(i)));
            urls << sample.imageURL("banner" + QString::number(i));
        }
        const auto fetched = [&] {
            int n = 0;
            for (int i = 0; i < kBanners; ++i)
                n += sample.imageRequests("banner" + QString::number(i));
            return n;
        };
        QWidget window;
        QMCycleScrollView *banner = showBanner(window, urls);
        const auto pictures = [&] {
            int n = 0;
            for (QLabel *l : banner->findChildren<QLabel *>())
                n += !l->pixmap().isNull() && !showsPlaceholder(*l, "adapps_placeholderImage");
            return n;
        };
        for (int index : {0, 1, 2, 3, 1000, kBanners - 1}) {
            banner->scrollToIndex(index, false);
            QCOMPARE(banner->currentIndex(), index);
            QLabel *page = banner->pageLabel(index);
            QVERIFY(page);
            QTRY_COMPARE(shown(*page), colorOf(index));
            QVERIFY(banner->pageLabel((index + 1) % kBanners));
            QVERIFY(banner->pageLabel((index + kBanners - 1) % kBanners));
            QVERIFY(!banner->pageLabel((index + 2) % kBanners));
            QVERIFY(banner->findChildren<QLabel *>().size() <= 3);
            QVERIFY(pictures() <= 3);
            // The neighbours' pictures come before the next jump: one still on its way then is
            // dropped and fairly fetched again later, which the count below does not allow for.
            QVERIFY(qmWaitUntilQuiet());
        }
        // Each page fetched once as it came into sight, neighbours included: 3 + 1 + 1 + 1 + 3 + 1.
        QVERIFY2(fetched() <= 10, qPrintable(QString::number(fetched())));
    }

    // The header decides: a picture too large to decode piece by piece is refused before anything
    // of its size is allocated; one that a format reads scaled is read at the size asked.
    void decodeRefusesWhatItCannotScale_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("decoded");
        QTest::newRow("bitmap header of 20000 x 20000") << QByteArray("P6\n20000 20000\n255\n") + QByteArray(64, 'x')
                                                          << QSize();
        QTest::newRow("png of 5600 x 5600") << qmHugePNG(5600, Qt::blue) << QSize(300, 300);
        QTest::newRow("small png") << png(Qt::red) << QSize(16, 16);
    }
    void decodeRefusesWhatItCannotScale()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, decoded);
        const QImage image = QMImageLoader::decode(bytes, QSize(300, 200));
        QCOMPARE(image.isNull(), !decoded.isValid());
        if (decoded.isValid())
            QCOMPARE(image.size(), decoded);
    }

    // Pictures whose bodies never end are cut off at the cap one after another, each closing its
    // connection; pictures that drip without end hold theirs; the other pictures of the same host
    // load all the same, long before the clock of a minute ends the dripping ones.
    void stuckPicturesLeaveOthersLoading()
    {
        auto sample = std::make_unique<QMSampleServer>();
        QVERIFY(sample->listen(0));
        QMCannedAnswer endlessAnswer;
        endlessAnswer.contentType = "image/png";
        endlessAnswer.endless = true;
        sample->setCannedAnswer("picture", "", endlessAnswer);
        QMCannedAnswer drip;
        drip.contentType = "image/png";
        drip.body = QByteArray(100000, 'x');
        drip.dripMs = 20;
        sample->setCannedAnswer("slowpicture", "", drip);
        QStringList endless;
        QStringList dripping;
        QStringList plain;
        for (int i = 0; i < 8; ++i) {
            endless << sample->endpoint() + "?ac=picture&n=" + QString::number(i);
            dripping << sample->endpoint() + "?ac=slowpicture&n=" + QString::number(i);
        }
        for (int i = 0; i < 4; ++i)
            plain << sample->imageURL("plain" + QString::number(i));
        std::vector<std::unique_ptr<QLabel>> labels;
        QHash<QString, bool> ended;
        connect(loader, &QMImageLoader::imageLoaded, this, [&](const QString &url, bool ok) { ended.insert(url, ok); });
        for (const QString &url : endless + dripping + plain) {
            labels.push_back(std::make_unique<QLabel>());
            labels.back()->resize(60, 60);
            loader->setImageWithURL(labels.back().get(), url);
        }
        const auto allEnded = [&](const QStringList &urls) {
            return std::all_of(urls.begin(), urls.end(), [&](const QString &u) { return ended.contains(u); });
        };
        QTRY_VERIFY_WITH_TIMEOUT(allEnded(plain), kQMTestWaitMs);
        // Ended while every dripping one still held its connection: they kept nothing waiting.
        const auto anyEnded = [&](const QStringList &urls) {
            return std::any_of(urls.begin(), urls.end(), [&](const QString &u) { return ended.contains(u); });
        };
        QVERIFY(!anyEnded(dripping));
        for (const QString &url : plain)
            QVERIFY(ended.value(url));
        QTRY_VERIFY_WITH_TIMEOUT(allEnded(endless), kQMTestWaitMs);
        for (const QString &url : endless)
            QVERIFY(!ended.value(url));
        QVERIFY(!allEnded(dripping));
        // A server that goes away ends the dripping ones too.
        sample.reset();
        QTRY_VERIFY_WITH_TIMEOUT(allEnded(dripping), kQMTestWaitMs);
        disconnect(loader, &QMImageLoader::imageLoaded, this, nullptr);
    }

    // A banner picture that fails (a 404, a body that is no picture, a redirect to itself) is not
    // asked again at every turn of the banner for as long as the client runs, and a redirect is
    // followed a few times at most; the pages keep their placeholder.
    void failedPicturesAreNotAskedEveryTurn_data()
    {
        QTest::addColumn<QString>("path");
        // Asks of each picture in all: one try, its redirects included (a request the network
        // sends again on a connection the server closed counts too).
        QTest::addColumn<int>("mostAsks");
        QTest::newRow("a 404") << "/missing/" << 1;
        QTest::newRow("no picture") << "/junk/" << 1;
        QTest::newRow("a redirect to itself") << "/loop/" << 8;
    }
    void failedPicturesAreNotAskedEveryTurn()
    {
        QFETCH(QString, path);
        QFETCH(int, mostAsks);
        QStringList urls;
        for (int i = 0; i < 4; ++i)
            urls << server->url(path + QString("banner%1.png").arg(i));
        QWidget window;
        QMCycleScrollView *banner = showBanner(window, urls);
        for (int turn = 1; turn <= 12; ++turn) {
            QVERIFY(qmWaitUntilQuiet());
            banner->scrollToIndex(turn, false);
        }
        QVERIFY(qmWaitUntilQuiet());
        for (int i = 0; i < 4; ++i) {
            const int asks = server->hits.value(path + QString("banner%1.png").arg(i));
            QVERIFY2(asks >= 1 && asks <= mostAsks, qPrintable(QString("picture %1 asked %2 times").arg(i).arg(asks)));
        }
        for (QLabel *page : banner->findChildren<QLabel *>(QRegularExpression("^bannerPage")))
            QVERIFY(showsPlaceholder(*page, "adapps_placeholderImage"));
        // Forgetting what was kept (清除缓存) asks again.
        loader->clearMemory();
        QLabel again;
        again.resize(60, 60);
        loader->setImageWithURL(&again, urls.first());
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(server->hits.value(path + "banner0.png") > 1);
    }

    // A picture that failed is asked again once its wait is over (the loader's clock moved on as
    // time would), each wait twice the one before, up to half an hour; when it comes, it shows.
    void failedPictureIsAskedAgainLater()
    {
        const QString url = server->url("/later/p.png");
        QLabel view;
        view.resize(60, 60);
        // Asks as a view shown anew does; the server's count of asks once the loader is quiet.
        const auto asks = [&] {
            view.clear();
            loader->setImageWithURL(&view, url);
            return qmWaitUntilQuiet() ? server->hits.value("/later/p.png") : -1;
        };
        server->laterComes = false;
        QCOMPARE(asks(), 1);
        int count = 1;
        for (qint64 wait = QMImageLoader::kFirstRetryMs; count < 9; wait = qMin(2 * wait, QMImageLoader::kLastRetryMs)) {
            loader->advanceClock(wait - 1000);
            QVERIFY2(asks() == count, qPrintable(QString("asked again before %1 s").arg(wait / 1000)));
            loader->advanceClock(1000);
            QVERIFY2(asks() == count + 1, qPrintable(QString("not asked again after %1 s").arg(wait / 1000)));
            ++count;
        }
        QVERIFY(showsPlaceholder(view, "icon_default_rect.9"));
        server->laterComes = true;
        loader->advanceClock(QMImageLoader::kLastRetryMs);
        asks();
        QCOMPARE(shown(view), QColor(Qt::red));
    }

    // Anything at a picture's place in the disk store that is not a regular file (a FIFO, a link
    // to one) is passed over, never opened: the picture is fetched anew, the store's size and a
    // clear answer at once, and the loader's thread is never held (opening a FIFO waits for a
    // writer for good).
    void nothingButFilesIsReadFromTheStore_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("a fifo") << false;
        QTest::newRow("a link to a fifo") << true;
    }
    void nothingButFilesIsReadFromTheStore()
    {
        QFETCH(bool, link);
        const QString url = server->url("/red/fifo.png");
        QLabel first;
        first.resize(60, 60);
        loader->setImageWithURL(&first, url);
        QVERIFY(waitLoaded(url));
        QStringList stored;
        QDirIterator files(cacheDir.path(), {"*.d"}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            if (!file.contains("/prepared/"))
                stored << file;
        }
        QCOMPARE(stored.size(), 1);
        const QString place = stored.first();
        QTemporaryDir elsewhere;
        const QString fifo = link ? elsewhere.filePath("fifo") : place;
        // A reader held on the FIFO is let go, whatever happens below.
        const auto release = qScopeGuard([fifo] {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        });
        QVERIFY(QFile::remove(place));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        if (link)
            QVERIFY(QFile::link(fifo, place));
        loader->clearMemory();

        QVERIFY(!loader->diskImageExistsForKey(url));
        QVERIFY(loader->getSize() >= 0);
        QLabel second;
        second.resize(60, 60);
        loader->setImageWithURL(&second, url);
        QTRY_COMPARE(shown(second), QColor(Qt::red));
        QCOMPARE(server->hits.value("/red/fifo.png"), 2);
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(loader->diskImageExistsForKey(url));
        loader->clearDisk();
        QCOMPARE(loader->getSize(), 0);
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(loader->getSize(), 0);
        QVERIFY(!loader->diskImageExistsForKey(url));
    }

    // On a full disk a picture still shows, from memory, but it does not end as stored on disk,
    // and no copy cut short is kept.
    void fullDiskShowsButDoesNotStore()
    {
        const QString url = server->url("/blue/full.png");
        QSignalSpy loaded(loader, &QMImageLoader::imageLoaded);
        QLabel label;
        label.resize(60, 60);
        {
            const QMFileSizeLimit full(64);
            loader->setImageWithURL(&label, url);
            QVERIFY(qmWaitUntil([&] { return !loaded.isEmpty(); }));
        }
        QCOMPARE(loaded.first().at(0).toString(), url);
        QCOMPARE(loaded.first().at(1).toBool(), false);
        QCOMPARE(shown(label), QColor(Qt::blue));
        QVERIFY(!loader->diskImageExistsForKey(url));
        QCOMPARE(loader->getSize(), 0);
        // Shown again from memory, with room on the disk.
        QLabel again;
        loader->setImageWithURL(&again, url);
        QCOMPARE(shown(again), QColor(Qt::blue));
    }

    void buttons()
    {
        QToolButton button;
        const QString url = server->url("/blue/g.png");
        loader->setImageWithURL(&button, url, "icon_homeuser");
        QVERIFY(!button.icon().isNull());
        QVERIFY(waitLoaded(url));
        const QImage icon = button.icon().pixmap(16, 16).toImage();
        QCOMPARE(icon.pixelColor(8, 8), QColor(Qt::blue));
    }
};
QM_TEST(ImageLoaderTest)
#include "tst_imageloader.moc"
