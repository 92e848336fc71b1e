/*
 * Builds the request forms for the gift-pack calls and turns their JSON answers into callbacks.
 * Both list entry points pass through fetchPublicGiftDataWithOrder. It picks either the card-box
 * action or the pack-list action by order, then hands paging and parsing to sendListPage. Detail
 * and claim send their own requests and read `status`: 1 with usable content reports success, 0
 * hands the server's `msg` to the caller's refusal handler, and a failed request reaches the bound
 * fail block. Every form carries the signed-in user's uid from the shared login model.
 */
#include "Class/Gift/APIManager/QMGiftAPIManager.h"

#include "Platform/QMLog.h"
#include "Class/My/M/QMLoignModel.h"

namespace {

// The order of the card box, which is its own call.
const QString kCardBoxOrder = QStringLiteral("mypacks");

// The claimed code under `content`.`card`; missing stays null.
QString codeFromAnswer(const QJsonValue &answer)
{
    return QMJson::message(QMJson::object(answer, QStringLiteral("content")), QStringLiteral("card"));
}

} // namespace

void QMGiftAPIManager::fetchGiftDataWithOrder(const QMCaller &caller, const QString &order, QMGameListBlock success,
                                              QMFailureBlock fail)
{
    // The first page is page 0; a fresh load and a later page differ only in this number.
    fetchPublicGiftDataWithOrder(caller, order, 0, std::move(success), std::move(fail));
}

void QMGiftAPIManager::fetchMoreGiftDataWithOrder(const QMCaller &caller, const QString &order, unsigned long page,
                                                  QMGameListBlock success, QMFailureBlock fail)
{
    fetchPublicGiftDataWithOrder(caller, order, page, std::move(success), std::move(fail));
}

void QMGiftAPIManager::fetchPublicGiftDataWithOrder(const QMCaller &caller, const QString &order, unsigned long page,
                                                    QMGameListBlock success, QMFailureBlock fail)
{
    QVariantMap form;
    // The card box uses its own action and sends no `order` field; every other order goes as a
    // parameter of the packlist action.
    if (order == kCardBoxOrder) {
        form.insert(QStringLiteral("ac"), order);
    } else {
        form.insert(QStringLiteral("ac"), QStringLiteral("packlist"));
        setFormValue(form, QStringLiteral("order"), order);
    }
    setFormValue(form, QStringLiteral("uid"), QMLoignModel::shareQMLogin()->uid());
    setFormPage(form, page);
    QMRequestLog(QStringLiteral("*** 礼包列表展示接口 ***"));
    // The card box is the account's; the other lists anyone's, its claims shown as they stand.
    const QMAnswerOwner owner = order == kCardBoxOrder ? QMAnswerOwner::Account : QMAnswerOwner::Public;
    sendListPage<QMGameModel>(caller, QMHTTPMethod::GET, owner, form, page, std::move(success), std::move(fail));
}

void QMGiftAPIManager::fetchGiftDetailWithGiftID(const QMCaller &caller, const QString &giftID,
                                                 QMGiftDetailBlock success, QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("packdetail"));
    setFormValue(form, QStringLiteral("packid"), giftID);
    setFormValue(form, QStringLiteral("uid"), QMLoignModel::shareQMLogin()->uid());
    QMRequestLog(QStringLiteral("*** 礼包详情展示接口 ***"));
    QMHTTPSessionManager::send(
        QMHTTPMethod::GET, QMAnswerOwner::Public, caller, form,
        [caller, success = caller.bind(std::move(success))](const QJsonValue &answer) {
            const long long status = QMJson::status(answer);
            // An accepted answer without a pack is no data, as a refusal without its message.
            const QJsonObject content = QMJson::object(answer, QStringLiteral("content"));
            // Status 1 with at least one QMGiftDetailModel field under `content` is parsed into
            // the model. Status 1 without any such field reports the empty state with no model.
            if (status == 1 && QMHasAnyField(QMGiftDetailModel::staticMetaObject, content)) {
                if (success)
                    success(kQMListStateData, QMModelFromJSON<QMGiftDetailModel>(content));
            } else if (status == 1) {
                if (success)
                    success(kQMListStateEmpty, std::nullopt);
            } else if (status == 0) {
                // A refusal passes its message to the caller and still reports the empty state to
                // success. Any other status value calls neither block.
                caller.refused(QMJson::message(answer, QStringLiteral("msg")));
                if (success)
                    success(kQMListStateEmpty, std::nullopt);
            }
        },
        caller.bind(std::move(fail)));
}

QNetworkReply *QMGiftAPIManager::getGiftWithGiftID(const QMCaller &caller, const QString &giftID,
                                                   QMGiftCodeBlock success, QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("getcard"));
    setFormValue(form, QStringLiteral("packid"), giftID);
    setFormValue(form, QStringLiteral("uid"), QMLoignModel::shareQMLogin()->uid());
    QMRequestLog(QStringLiteral("*** 领取礼包接口 ***"));
    // Sent as POST with the Account owner, unlike the detail read, which is a public GET.
    return QMHTTPSessionManager::send(
        QMHTTPMethod::POST, QMAnswerOwner::Account, caller, form,
        [caller, success = caller.bind(std::move(success))](const QJsonValue &answer) {
            const long long status = QMJson::status(answer);
            const QString code = codeFromAnswer(answer);
            // An accepted claim without a code gives nothing to show or mark as claimed.
            if (status == 1 && !code.isEmpty()) {
                if (success)
                    success(code);
            } else if (status == 0) {
                // Status 0 passes `msg` to the refusal handler. Status 1 with an empty code, or
                // any other status, calls no block at all.
                caller.refused(QMJson::message(answer, QStringLiteral("msg")));
            }
        },
        caller.bind(std::move(fail)));
}
