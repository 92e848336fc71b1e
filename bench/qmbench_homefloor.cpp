// The second start-up floor: the home page's visible work done by hand with Qt alone. A window of
// the client's size asks the sample server for the home feed with a bare QNetworkAccessManager,
// parses it with QJsonDocument and paints the first rows' Chinese titles; it reports the time
// since its process started at the first paint that shows them, and exits.
#include "QMBenchSupport.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPaintEvent>
#include <QPainter>
#include <QUrlQuery>
#include <QWidget>

namespace {
constexpr int kRowHeight = 80;

class HomeFloorWindow : public QWidget
{
public:
    QStringList titles;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        int y = 0;
        for (const QString &title : titles) {
            if (y >= height())
                break;
            p.drawText(QRect(10, y, width() - 20, kRowHeight), Qt::AlignVCenter | Qt::TextWordWrap, title);
            y += kRowHeight;
        }
        if (titles.isEmpty() || m_done)
            return;
        m_done = true;
        qmbReport("startup.homefloor", qmbSinceProcessStartMs());
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }

private:
    bool m_done = false;
};
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    HomeFloorWindow w;
    w.resize(375, 667);
    w.show();

    // The request the client makes for its home feed.
    QUrl url(qmbEndpoint());
    url.setQuery(QUrlQuery{{QStringLiteral("ac"), QStringLiteral("index")},
                           {QStringLiteral("from"), QStringLiteral("ios")},
                           {QStringLiteral("version"), QStringLiteral("210")}});
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(QNetworkRequest(url));
    QObject::connect(reply, &QNetworkReply::finished, &w, [reply, &w] {
        reply->deleteLater();
        const QJsonObject feed = QJsonDocument::fromJson(reply->readAll()).object();
        // The home page's first rows: the news, then the recommended games.
        for (const QJsonValue &v : feed.value(QStringLiteral("news")).toArray())
            w.titles << v.toObject().value(QStringLiteral("title")).toString();
        for (const QJsonValue &v : feed.value(QStringLiteral("recomapps")).toArray())
            w.titles << v.toObject().value(QStringLiteral("name")).toString();
        if (w.titles.isEmpty())
            qmbFail(QStringLiteral("the home feed has no rows"));
        w.update();
    });
    return app.exec();
}
