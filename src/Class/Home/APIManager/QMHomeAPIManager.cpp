#include "QMHomeAPIManager.h"

#include "QMLog.h"
#include "QMLoignModel.h"
#include "QMProgressHUD.h"
#include "QMRootModel.h"

namespace {

// Any answer fills the feed; a missing or malformed list gives no records.
QMHomeFeed homeFeedFromAnswer(const QJsonValue &answer)
{
    QMHomeFeed feed;
    feed.giftPacks = QMModelsFromJSON<QMGameModel>(QMJson::array(answer, QStringLiteral("packinfos")));
    feed.bannerGames = QMModelsFromJSON<QMGameModel>(QMJson::array(answer, QStringLiteral("adapps")));
    feed.newsAds = QMModelsFromJSON<QMInfoADModel>(QMJson::array(answer, QStringLiteral("newsad")));
    feed.news = QMModelsFromJSON<QMInfoModel>(QMJson::array(answer, QStringLiteral("news")));
    feed.recommended = QMModelsFromJSON<QMGameModel>(QMJson::array(answer, QStringLiteral("recomapps")));
    feed.newest = QMModelsFromJSON<QMGameModel>(QMJson::array(answer, QStringLiteral("newapps")));
    feed.popular = QMModelsFromJSON<QMGameModel>(QMJson::array(answer, QStringLiteral("hotapps")));
    // A banner game without a picture keeps its place, so a tap opens the game it shows.
    for (const QMGameModel &g : feed.bannerGames)
        feed.bannerPictures << (g.pic.isNull() ? QString(QLatin1String("")) : g.pic);
    return feed;
}

} // namespace

void QMHomeAPIManager::fetchHomeInfoCompletionHandlerSuccess(std::function<void(const QMHomeFeed &)> success,
                                                             QMFailureBlock fail)
{
    QMetaObject::invokeMethod(QMProgressHUD::shareQMProgressHUD(), [] { QMProgressHUD::showAnimationHUD(); },
                              Qt::QueuedConnection);
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("index"));
    setFormValue(form, QStringLiteral("uid"), QMLoignModel::shareQMLogin()->uid());
    QMLog(QStringLiteral("*** HomeInfo HTTPRequest ***"));
    QMHTTPSessionManager::GETWithParameters(
        form,
        [success = std::move(success)](const QJsonValue &answer) {
            QMProgressHUD::hideHUD();
            if (success)
                success(homeFeedFromAnswer(answer));
        },
        [fail = std::move(fail)](const QMError &error) {
            QMProgressHUD::hideHUD();
            if (fail)
                fail(error);
        });
}
