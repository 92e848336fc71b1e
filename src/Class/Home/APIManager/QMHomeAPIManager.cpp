/*
 * Fetches the home page feed with one GET, with "ac" set to "index" and the session's uid, and
 * turns the answer into a QMHomeFeed. The success and failure callbacks are bound to the caller
 * before sending, and success receives the feed built from whatever the answer holds.
 */
#include "Class/Home/APIManager/QMHomeAPIManager.h"

#include "Platform/QMLog.h"
#include "Class/My/M/QMLoignModel.h"
#include "Config/FoundationClass/QMRootModel.h"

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

void QMHomeAPIManager::fetchHomeInfoCompletionHandlerSuccess(const QMCaller &caller,
                                                             std::function<void(const QMHomeFeed &)> success,
                                                             QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("index"));
    setFormValue(form, QStringLiteral("uid"), QMLoignModel::shareQMLogin()->uid());
    QMRequestLog(QStringLiteral("*** HomeInfo HTTPRequest ***"));
    QMHTTPSessionManager::send(
        QMHTTPMethod::GET, QMAnswerOwner::Public, caller, form,
        [success = caller.bind(std::move(success))](const QJsonValue &answer) {
            // When the bound callback is empty, the answer is dropped without being parsed.
            if (success)
                success(homeFeedFromAnswer(answer));
        },
        caller.bind(std::move(fail)));
}
