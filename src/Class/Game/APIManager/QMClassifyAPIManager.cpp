#include "Class/Game/APIManager/QMClassifyAPIManager.h"

#include "Platform/QMLog.h"

#include <optional>

namespace {

struct Categories
{
    int state = kQMListStateEmpty;
    QList<QMClassifyModel> records;
};

// The category list: with `status` 1, its records unless `totalpage` is 0 or missing (then none,
// whatever `list` holds); a list without a single record is empty too; any other `status` gives
// a refusal.
std::optional<Categories> categoriesFromAnswer(const QJsonValue &answer)
{
    if (QMJson::status(answer) != 1)
        return std::nullopt;
    if (QMJson::integer(answer, QStringLiteral("totalpage")) == 0)
        return Categories();
    auto records = QMModelsFromJSON<QMClassifyModel>(QMJson::array(answer, QStringLiteral("list")));
    if (records.isEmpty())
        return Categories();
    return Categories{kQMListStateData, std::move(records)};
}

// A page of a category's games. Besides the usual paged answer, this call's server reports an
// empty category as `status` 0 with `totalpage` 0; `status` 0 with pages is a refusal.
std::optional<QMListPage<QMGameModel>> gamesFromAnswer(const QJsonValue &answer, unsigned long page)
{
    if (QMJson::status(answer) == 0 && QMJson::integer(answer, QStringLiteral("totalpage")) == 0)
        return QMListPage<QMGameModel>();
    return QMRootAPIManager::listPageFromAnswer<QMGameModel>(answer, page);
}

} // namespace

void QMClassifyAPIManager::fetchClassifyInfoCompletionHandlerSuccess(const QMCaller &caller, QMClassifyListBlock success,
                                                                     QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("cate"));
    form.insert(QStringLiteral("op"), QStringLiteral("catelist"));
    QMRequestLog(QStringLiteral("*** 游戏分类接口 ***"));
    // A refusal is the call's failure: the grid ends its pull and shows the server's word.
    auto refused = refusalAsFailure(caller, fail);
    QMHTTPSessionManager::send(
        QMHTTPMethod::GET, QMAnswerOwner::Public, caller, form,
        [refused, success = caller.bind(std::move(success))](const QJsonValue &answer) {
            QMRequestLog(QStringLiteral("returen 游戏分类 %1").arg(QMLogDescription(answer)));
            const auto categories = categoriesFromAnswer(answer);
            if (!categories)
                refused(answer);
            else if (success)
                success(categories->state, categories->records);
        },
        caller.bind(std::move(fail)));
}

void QMClassifyAPIManager::fetchGameDataWithGameID(const QMCaller &caller, const QString &gameID,
                                                   QMListSuccessBlock<QMGameModel> success, QMFailureBlock fail)
{
    fetchPublicGameDataWithGameID(caller, gameID, 0, std::move(success), std::move(fail));
}

void QMClassifyAPIManager::fetchMoreGameDataWithGameID(const QMCaller &caller, const QString &gameID,
                                                       unsigned long page, QMListSuccessBlock<QMGameModel> success,
                                                       QMFailureBlock fail)
{
    fetchPublicGameDataWithGameID(caller, gameID, page, std::move(success), std::move(fail));
}

void QMClassifyAPIManager::fetchPublicGameDataWithGameID(const QMCaller &caller, const QString &gameID,
                                                         unsigned long page, QMListSuccessBlock<QMGameModel> success,
                                                         QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("cate"));
    form.insert(QStringLiteral("op"), QStringLiteral("cateinfo"));
    setFormValue(form, QStringLiteral("cname"), gameID);
    setFormPage(form, page);
    QMRequestLog(QStringLiteral("*** 分类游戏列表展示接口 ***"));
    // Any other answer is a refusal, as on every paged list.
    auto refused = refusalAsFailure(caller, fail);
    QMHTTPSessionManager::send(
        QMHTTPMethod::GET, QMAnswerOwner::Public, caller, form,
        [page, refused, success = caller.bind(std::move(success))](const QJsonValue &answer) {
            const auto games = gamesFromAnswer(answer, page);
            if (!games)
                refused(answer);
            else if (success)
                success(games->state, games->records, games->totalpage, games->nextPage);
        },
        caller.bind(std::move(fail)));
}
