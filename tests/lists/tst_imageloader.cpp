#include "QMTestSupport.h"

#include "QMImage.h"
#include "QMImageLoader.h"

#include <QBuffer>
#include <QDirIterator>
#include <QHttpServer>
#include <QHttpServerResponder>
#include <QLabel>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

namespace {

QByteArray png(const QColor &color)
{
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// Pictures on loopback: /red/NAME and /blue/NAME at once, /slow/NAME (green) after 400 ms,
// /missing/NAME a 404. Every request is counted by its path.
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
};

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

    bool waitLoaded(const QString &url)
    {
        QSignalSpy spy(loader, &QMImageLoader::imageLoaded);
        return spy.wait(5000) && spy.last().at(0).toString() == url;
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
        QTest::qWait(100);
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
        QCOMPARE(shown(again), QColor(Qt::blue));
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
        QTest::qWait(150);
        QCOMPARE(loaded.count(), 0);
        QCOMPARE(server->total(), 0);
    }

    void failedDownloadKeepsPlaceholder()
    {
        const QString url = server->url("/missing/d.png");
        QLabel label;
        label.resize(60, 60);
        loader->setImageWithURL(&label, url, "adapps_placeholderImage");
        QSignalSpy loaded(loader, &QMImageLoader::imageLoaded);
        QVERIFY(loaded.wait(5000));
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
        QVERIFY(loaded.wait(20000));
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
        QTRY_COMPARE(server->hits.value("/slow/e.png"), 1);
        QTest::qWait(600);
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
