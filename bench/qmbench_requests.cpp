// The request layer: 1,000 sequential home-feed requests (10 in a short run) through
// QMHTTPSessionManager and QMHomeAPIManager, each decoded into records, against the same requests
// made with a bare QNetworkAccessManager and parsed with QJsonDocument, on the same server.
#include "QMBenchSupport.h"

#include "Config/QMConst.h"
#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "Class/Home/APIManager/QMHomeAPIManager.h"
#include "Config/FoundationClass/QMRootModel.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>
#include <functional>

namespace {

const int kRequests = qmbSize(1000, 10);
const int kWarmUp = qmbSize(20, 2);

// Runs `count` requests one after the other; `send(done)` starts one and calls done() at its end.
double sequential(int count, const std::function<void(std::function<void()>)> &send)
{
    int left = count;
    std::function<void()> next;
    next = [&] {
        if (--left < 0)
            return;
        send(next);
    };
    const double start = qmbNowMs();
    next();
    if (!qmbWaitUntil([&] { return left < 0; }, 600000))
        qmbFail(QStringLiteral("the requests never finished"));
    return qmbNowMs() - start;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMSetDomainName(qmbEndpoint());

    int records = 0;
    auto client = [&records](std::function<void()> done) {
        QMHomeAPIManager::fetchHomeInfoCompletionHandlerSuccess(
            QMCaller(QMFeedback::Spinner), [done, &records](const QMHomeFeed &feed) {
                records = int(feed.recommended.size() + feed.newest.size() + feed.popular.size() + feed.news.size());
                QMetaObject::invokeMethod(qApp, done, Qt::QueuedConnection);
            },
            [](const QMError &e) { qmbFail(QStringLiteral("home feed failed: ") + e.message); });
    };

    // The same request the layer sends, made bare.
    QVariantMap form{{QStringLiteral("ac"), QStringLiteral("index")},
                     {QStringLiteral("from"), QStringLiteral("ios")},
                     {QStringLiteral("version"), kQMVersion_API}};
    QUrl url(qmbEndpoint());
    url.setQuery(QString::fromLatin1(QMHTTPSessionManager::formEncode(form)), QUrl::StrictMode);
    QNetworkAccessManager bare;
    int bareKeys = 0;
    auto floor = [&](std::function<void()> done) {
        QNetworkReply *reply = bare.get(QNetworkRequest(url));
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done, &bareKeys] {
            reply->deleteLater();
            const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
            if (!doc.isObject())
                qmbFail(QStringLiteral("bare request failed"));
            bareKeys = int(doc.object().size());
            QMetaObject::invokeMethod(qApp, done, Qt::QueuedConnection);
        });
    };

    sequential(kWarmUp, client);
    sequential(kWarmUp, floor);
    if (records == 0 || bareKeys == 0)
        qmbFail(QStringLiteral("the home feed came back empty"));
    qmbReport("requests.client", sequential(kRequests, client));
    qmbReport("requests.floor", sequential(kRequests, floor));
    return 0;
}
