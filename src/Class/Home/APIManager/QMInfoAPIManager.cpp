/*
 * Builds the news requests and turns their answers into records: the news home with its
 * categories, one category's paged article list, and one article's detail. Each request binds the
 * caller's callbacks before sending and sets "ac" to the matching action. Answers the code treats
 * as carrying no data are reported with the empty list state rather than as failures. A category
 * request without an id never reaches the server and is answered later with an empty list.
 */
#include "Class/Home/APIManager/QMInfoAPIManager.h"

#include "Platform/QMLog.h"
#include "Expand/Category/QMStringExtension.h"

#include <QCoreApplication>

namespace {

// The three lists run in parallel: the ads and articles at index i belong to the category at index
// i.
struct InfoHome
{
    QList<QMInfoHomeModel> categories;
    QList<QList<QMInfoADModel>> ads;
    QList<QList<QMInfoListModel>> articles;
};

// The categories under `list`, each keeping its raw arrays; their ads and articles become records
// at the category's index, an empty list where a category has none.
InfoHome infoHomeFromAnswer(const QJsonValue &answer)
{
    InfoHome out;
    for (const QJsonValue &item : QMJson::array(answer, QStringLiteral("list"))) {
        // A non-object item is skipped in all three lists at once, which keeps their indexes
        // aligned.
        if (!item.isObject())
            continue;
        const QJsonObject json = item.toObject();
        auto category = QMModelFromJSON<QMInfoHomeModel>(json);
        // The raw arrays stay on the category in addition to being parsed into records below.
        category.newsad = QMJson::array(json, QStringLiteral("newsad"));
        category.newslist = QMJson::array(json, QStringLiteral("newslist"));
        out.ads.append(QMModelsFromJSON<QMInfoADModel>(category.newsad));
        out.articles.append(QMModelsFromJSON<QMInfoListModel>(category.newslist));
        out.categories.append(category);
    }
    return out;
}

struct InfoDetail
{
    QMInfoListModel article;
    std::optional<QMGameDetaiModel> game;
    // hasGame can be true with no game, when info is present but is not an object.
    bool hasGame = false;
};

// The article under `content`; `info` names its game unless it is null, "" or "<null>".
InfoDetail infoDetailFromAnswer(const QJsonValue &answer)
{
    InfoDetail out;
    out.article = QMModelFromJSON<QMInfoListModel>(QMJson::object(answer, QStringLiteral("content")));
    const QJsonValue info = answer.toObject().value(QStringLiteral("info"));
    if (isEmpty(QMJson::stored(info)))
        return out;
    out.hasGame = true;
    if (info.isObject())
        out.game = QMModelFromJSON<QMGameDetaiModel>(info.toObject());
    return out;
}

} // namespace

void QMInfoAPIManager::fetchInfoCompletionHandlerSuccess(const QMCaller &caller, QMInfoHomeBlock success,
                                                         QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("news"));
    QMRequestLog(QStringLiteral("*** Info资讯 HTTPRequest ***"));
    QMHTTPSessionManager::send(
        QMHTTPMethod::GET, QMAnswerOwner::Public, caller, form,
        [success = caller.bind(std::move(success))](const QJsonValue &answer) {
            if (!success)
                return;
            // A status other than 1, or a totalpage of 0, is reported as empty before the list is
            // read.
            if (QMJson::status(answer) != 1 || QMJson::integer(answer, QStringLiteral("totalpage")) == 0) {
                success(kQMListStateEmpty, {}, {}, {});
                return;
            }
            const InfoHome home = infoHomeFromAnswer(answer);
            // Without a single category there is nothing to lay out: no data, never a blank page.
            if (home.categories.isEmpty()) {
                success(kQMListStateEmpty, {}, {}, {});
                return;
            }
            success(kQMListStateData, home.categories, home.ads, home.articles);
        },
        caller.bind(std::move(fail)));
}

void QMInfoAPIManager::fetchInfoDataWithClassify(const QMCaller &caller, const QString &classify,
                                                 QMInfoListBlock success, QMFailureBlock fail)
{
    fetchPublicInfoDataWithClassify(caller, classify, 0, std::move(success), std::move(fail));
}

void QMInfoAPIManager::fetchMoreInfoDataWithClassify(const QMCaller &caller, const QString &classify,
                                                     unsigned long page, QMInfoListBlock success, QMFailureBlock fail)
{
    fetchPublicInfoDataWithClassify(caller, classify, page, std::move(success), std::move(fail));
}

void QMInfoAPIManager::fetchPublicInfoDataWithClassify(const QMCaller &caller, const QString &classify,
                                                       unsigned long page, QMInfoListBlock success, QMFailureBlock fail)
{
    // Without `cid` the request would be the news home's; a category without an id lists nothing,
    // answered later like any answer.
    if (classify.isNull()) {
        // Queued on the application object, so the callback runs on a later pass of the event
        // loop, never inside this call.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [success = caller.bind(std::move(success))] {
                if (success)
                    success(kQMListStateEmpty, {}, 0, 0);
            },
            Qt::QueuedConnection);
        return;
    }
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("news"));
    form.insert(QStringLiteral("cid"), classify);
    // Page 0 is the first page; fetchInfoDataWithClassify always passes 0.
    setFormPage(form, page);
    QMRequestLog(QStringLiteral("*** 游戏列表展示接口 ***"));
    sendListPage<QMInfoListModel>(caller, QMHTTPMethod::GET, QMAnswerOwner::Public, form, page, std::move(success), std::move(fail));
}

void QMInfoAPIManager::fetchInfoDetailWithInfoID(const QMCaller &caller, const QString &infoID,
                                                 QMInfoDetailBlock success, QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("newsdetail"));
    setFormValue(form, QStringLiteral("newid"), infoID);
    QMRequestLog(QStringLiteral("*** Info资讯详情 HTTPRequest ***"));
    QMHTTPSessionManager::send(
        QMHTTPMethod::GET, QMAnswerOwner::Public, caller, form,
        [success = caller.bind(std::move(success))](const QJsonValue &answer) {
            if (!success)
                return;
            // An accepted answer without an article is no data either, never an empty page.
            const QJsonObject content = QMJson::object(answer, QStringLiteral("content"));
            // Status 1 alone is not enough: content must carry at least one field of the article
            // model. Otherwise the empty state is reported with a default article and no game.
            if (QMJson::status(answer) != 1 || !QMHasAnyField(QMInfoListModel::staticMetaObject, content)) {
                success(kQMListStateEmpty, QMInfoListModel(), std::nullopt, false);
                return;
            }
            const InfoDetail detail = infoDetailFromAnswer(answer);
            success(kQMListStateData, detail.article, detail.game, detail.hasGame);
        },
        caller.bind(std::move(fail)));
}
