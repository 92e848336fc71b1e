/*
 * Talks to the server about one game: its detail with related games, whether the account follows
 * it, following or unfollowing it, its comment pages, and posting a comment. Each call builds a
 * form, logs the request and sends it through QMHTTPSessionManager, with the callbacks bound to
 * the caller. The anonymous-namespace helpers turn answers into results. The follow calls and the
 * comment post take the uid from the shared login model at call time, and the follow calls also
 * sign it with the game id. Refusals show the server's "msg" through caller.refused.
 */
#include "Class/Game/APIManager/QMGameDetailAPIManager.h"

#include "Config/QMConst.h"
#include "Platform/QMLog.h"
#include "Class/My/M/QMLoignModel.h"
#include "Expand/Category/QMStringExtension.h"

namespace {

// This text is shown through caller.succeeded once the server accepts a comment.
const QString kCommentAcceptedMsg = QStringLiteral("评论成功,已提交后台审核!");

// `game` stays empty when the answer has no game object. `related` is filled only alongside a
// game.
struct GameDetail
{
    std::optional<QMGameDetaiModel> game;
    QList<QMGameModel> related;
};

// The detail answer: the game under `list`, its related games under `lovelist`. An answer without
// a game record has no detail at all, so no page is built from nothing.
GameDetail gameDetailFromAnswer(const QJsonValue &answer)
{
    GameDetail out;
    const QJsonObject game = QMJson::object(answer, QStringLiteral("list"));
    // An empty "list" object counts as no game, so `lovelist` is not read either.
    if (game.isEmpty())
        return out;
    out.game = QMModelFromJSON<QMGameDetaiModel>(game);
    out.related = QMModelsFromJSON<QMGameModel>(QMJson::array(answer, QStringLiteral("lovelist")));
    return out;
}

// The followed flag is the low byte of `status`, as the server's clients always read it; an
// answer that is not an object reads as one without `status`, so not followed.
bool followedFromAnswer(const QJsonValue &answer)
{
    const long long status = answer.isObject() ? QMJson::status(answer) : 0;
    // Only the low byte matters. Status 1 reads as followed, 256 has a low byte of 0 and reads as
    // not followed, and 255 becomes -1 as a signed char, which is non-zero and so followed.
    return static_cast<signed char>(status & 0xff) != 0;
}

// The follow calls sign the key, the user and the game; a missing user or game signs "(null)".
QString followSign(const QString &uid, const QString &gameID)
{
    // The digest covers the key, then the uid part, then the game part, in that order.
    return stringToMD5(kQMSignKey() + signPart(uid) + signPart(gameID));
}

} // namespace

void QMGameDetailAPIManager::fetchInfoDetailWithGameID(const QMCaller &caller, const QString &gameID,
                                                       QMGameDetailBlock success, QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("appdetail"));
    setFormValue(form, QStringLiteral("appid"), gameID);
    QMRequestLog(QStringLiteral("*** 游戏详情展示接口 ***"));
    QMHTTPSessionManager::send(
        QMHTTPMethod::GET, QMAnswerOwner::Public, caller, form,
        [success = caller.bind(std::move(success))](const QJsonValue &answer) {
            const long long status = QMJson::status(answer);
            // Any status other than 0 or 1 ends here, and neither success nor fail runs.
            if (status != 0 && status != 1)
                return;
            // Status 0 is treated like an answer without a game: success gets the empty state.
            const GameDetail detail = status == 1 ? gameDetailFromAnswer(answer) : GameDetail();
            if (!success)
                return;
            if (detail.game)
                success(kQMListStateData, detail.game, detail.related);
            else
                success(kQMListStateEmpty, std::nullopt, {});
        },
        caller.bind(std::move(fail)));
}

void QMGameDetailAPIManager::isCollectGameWithGameID(const QMCaller &caller, const QString &gameID,
                                                     QMGameFlagBlock success, QMFailureBlock fail)
{
    const QString uid = QMLoignModel::shareQMLogin()->uid();
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("common"));
    form.insert(QStringLiteral("op"), QStringLiteral("chkremind"));
    setFormValue(form, QStringLiteral("uid"), uid);
    setFormValue(form, QStringLiteral("appid"), gameID);
    form.insert(QStringLiteral("sign"), followSign(uid, gameID));
    QMRequestLog(QStringLiteral("*** 是否关注游戏接口 ***"));
    // The account's own flag, signed with its uid.
    QMHTTPSessionManager::send(
        QMHTTPMethod::GET, QMAnswerOwner::Account, caller, form,
        [success = caller.bind(std::move(success))](const QJsonValue &answer) {
            QMRequestLog(QStringLiteral("returen 是否关注游戏 %1").arg(QMLogDescription(answer)));
            if (success)
                success(followedFromAnswer(answer));
        },
        caller.bind(std::move(fail)));
}

void QMGameDetailAPIManager::collectGameWithGameID(const QMCaller &caller, const QString &gameID, bool collect,
                                                   QMGameFlagBlock success, QMFailureBlock fail)
{
    const QString uid = QMLoignModel::shareQMLogin()->uid();
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("common"));
    form.insert(QStringLiteral("op"), collect ? QStringLiteral("remind") : QStringLiteral("delremind"));
    setFormValue(form, QStringLiteral("appid"), gameID);
    setFormValue(form, QStringLiteral("uid"), uid);
    form.insert(QStringLiteral("sign"), followSign(uid, gameID));
    QMRequestLog(QStringLiteral("*** 收藏or取消收藏游戏接口 ***"));
    QMHTTPSessionManager::send(
        QMHTTPMethod::ActionGET, QMAnswerOwner::Account, caller, form,
        [caller, success = caller.bind(std::move(success))](const QJsonValue &answer) {
            QMRequestLog(QStringLiteral("returen 收藏or取消收藏游戏 %1").arg(QMLogDescription(answer)));
            // Only status 1 reaches success. Any other status shows the server's message and calls
            // no callback.
            if (QMJson::status(answer) == 1) {
                if (success)
                    success(true);
            } else {
                caller.refused(QMJson::message(answer, QStringLiteral("msg")));
            }
        },
        caller.bind(std::move(fail)));
}

void QMGameDetailAPIManager::fetchGameDataCommentWithGameID(const QMCaller &caller, const QString &gameID,
                                                            QMGameCommentListBlock success,
                                                            QMGameCommentFailureBlock fail)
{
    // Page 0 is the first page; the more-pages call passes its own page through the same path.
    fetchPublicGameDataCommentWithGameID(caller, gameID, 0, std::move(success), std::move(fail));
}

void QMGameDetailAPIManager::fetchMoreGameDataCommentWithGameID(const QMCaller &caller, const QString &gameID,
                                                                unsigned long page, QMGameCommentListBlock success,
                                                                QMGameCommentFailureBlock fail)
{
    fetchPublicGameDataCommentWithGameID(caller, gameID, page, std::move(success), std::move(fail));
}

void QMGameDetailAPIManager::fetchPublicGameDataCommentWithGameID(const QMCaller &caller, const QString &gameID,
                                                                  unsigned long page, QMGameCommentListBlock success,
                                                                  QMGameCommentFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("comment"));
    setFormValue(form, QStringLiteral("appid"), gameID);
    setFormPage(form, page);
    QMRequestLog(QStringLiteral("*** 游戏评论列表展示接口 ***"));
    // The one list whose refusal reaches its caller, with no error.
    auto refused = [caller, refusedFail = caller.bind(fail)](const QJsonValue &answer) {
        caller.refused(QMJson::message(answer, QStringLiteral("msg")));
        if (refusedFail)
            refusedFail(std::nullopt);
    };
    // The failure block that takes an optional error is wrapped as a plain QMFailureBlock for
    // transport errors. It stays empty when `fail` is empty. `refused` has already bound its own
    // copy of `fail`, which is why it must be built before this move.
    QMFailureBlock failed;
    if (fail)
        failed = [fail = std::move(fail)](const QMError &error) { fail(error); };
    // Public, though a comment under review shows to its author alone: asked again for a new login.
    sendListPage<QMGameCommentModel>(caller, QMHTTPMethod::GET, QMAnswerOwner::Public, form, page, std::move(success),
                                     std::move(failed), QStringLiteral("list"), std::move(refused));
}

void QMGameDetailAPIManager::submitCommentWithGameID(const QMCaller &caller, const QString &gameID,
                                                     const QString &message, QMVoidBlock success, QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("appdetail"));
    setFormValue(form, QStringLiteral("appid"), gameID);
    setFormValue(form, QStringLiteral("message"), message);
    setFormValue(form, QStringLiteral("uid"), QMLoignModel::shareQMLogin()->uid());
    QMRequestLog(QStringLiteral("*** 提交游戏评论接口 ***"));
    QMHTTPSessionManager::send(
        QMHTTPMethod::ActionGET, QMAnswerOwner::Account, caller, form,
        [caller, success = caller.bind(std::move(success))](const QJsonValue &answer) {
            QMRequestLog(QStringLiteral("returen 提交游戏评论 %1").arg(QMLogDescription(answer)));
            const long long status = QMJson::status(answer);
            // On status 1, the accepted message shows before success runs.
            if (status == 1) {
                caller.succeeded(kCommentAcceptedMsg);
                if (success)
                    success();
            } else if (status == 0) {
                // A refusal without a message shows none, never a "(null)" of its own.
                caller.refused(QMJson::message(answer, QStringLiteral("msg")));
            }
        },
        caller.bind(std::move(fail)));
}
