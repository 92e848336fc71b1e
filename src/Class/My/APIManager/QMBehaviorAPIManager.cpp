#include "QMBehaviorAPIManager.h"

#include "QMConst.h"
#include "QMLog.h"
#include "QMLoignModel.h"
#include "QMProgressHUD.h"
#include "QMStringExtension.h"

#include <QTimer>

namespace {
QString uid() { return QMLoignModel::shareQMLogin()->uid(); }
QString username() { return QMLoignModel::shareQMLogin()->username(); }

// The MD5 of a value as the signs write it: a missing value stays "(null)".
QString md5Part(const QString &value)
{
    return value.isNull() ? signPart(value) : stringToMD5(value);
}

QString uidAndHashedName(const QString &tail)
{
    return signPart(uid()) + md5Part(username()) + tail;
}

void putUid(QVariantMap &form)
{
    QMRootAPIManager::setFormValue(form, QStringLiteral("uid"), uid());
}

// The pass-through spinner, queued after the request is handed over, so the hide of an answer
// never precedes the show.
void showSpinnerSoon()
{
    QTimer::singleShot(0, QMProgressHUD::shareQMProgressHUD(), [] { QMProgressHUD::showAnimationHUD(); });
}

QString answerMsg(const QJsonValue &answer)
{
    return QMJson::message(answer, QStringLiteral("msg"));
}

// A list whose records come under `content`, with the pass-through spinner on its first page. A
// refusal reaches `fail`, so the list ends its refresh and shows the server's word.
template<typename T>
void postContentPage(QVariantMap &form, unsigned long page, const QString &title, QMListSuccessBlock<T> success,
                     QMFailureBlock fail)
{
    QMRootAPIManager::setFormPage(form, page);
    const bool spinner = page == 0;
    if (spinner)
        showSpinnerSoon();
    QMLog(title);
    auto refused = QMRootAPIManager::refusalAsFailure(fail);
    QMRootAPIManager::sendListPage<T>(
        QMRootAPIManager::Method::POST, form, page, std::move(success), std::move(fail), QStringLiteral("content"),
        [spinner] {
            if (spinner)
                QMProgressHUD::hideHUD();
        },
        std::move(refused));
}

// A call that acts: the blocking spinner, success on `status` 1, the server's `msg` otherwise.
void postAction(QVariantMap &form, std::function<void(const QJsonValue &answer)> success, QMFailureBlock fail,
                bool toastNoNetwork = false)
{
    QMProgressHUD::showProgressCircleHUD();
    QMHTTPSessionManager::POSTWithParameters(
        form,
        [success = std::move(success)](const QJsonValue &answer) {
            QMProgressHUD::hideHUD();
            if (QMJson::status(answer) == 1) {
                if (success)
                    success(answer);
            } else {
                QMProgressHUD::showMsgWithoutView(answerMsg(answer));
            }
        },
        [toastNoNetwork, fail = std::move(fail)](const QMError &error) {
            QMProgressHUD::hideHUD();
            if (toastNoNetwork)
                QMProgressHUD::showNoNetworkMsg();
            if (fail)
                fail(error);
        });
}
} // namespace

// ---- signs --------------------------------------------------------------------------------------

QString QMBehaviorAPIManager::valueListSignText(const QString &op) { return uidAndHashedName(signPart(op)); }

QString QMBehaviorAPIManager::detailListSignText(const QString &ac)
{
    if (ac == QLatin1String("userdata"))
        return uidAndHashedName(QStringLiteral("youbi"));
    return md5Part(signPart(uid()) + signPart(username())) + QStringLiteral("list");
}

QString QMBehaviorAPIManager::orderDetailSignText() { return uidAndHashedName(QStringLiteral("orderdetail")); }
QString QMBehaviorAPIManager::gameTicketSignText() { return uidAndHashedName(QStringLiteral("daibi")); }

QString QMBehaviorAPIManager::payOrderSignText(const QString &op)
{
    if (op == QLatin1String("pay"))
        return signPart(uid()) + signPart(username()) + QStringLiteral("pay");
    return uidAndHashedName(signPart(op));
}

QString QMBehaviorAPIManager::discountPaySignText() { return uidAndHashedName(QStringLiteral("daibicharge")); }

QString QMBehaviorAPIManager::exchangeGameListSignText() { return md5Part(uid()) + kQMSignKey(); }

QString QMBehaviorAPIManager::exchangeSignText(const QString &money)
{
    return md5Part(signPart(uid()) + signPart(username())) + QStringLiteral("exchange") + signPart(money);
}

// ---- records ------------------------------------------------------------------------------------

void QMBehaviorAPIManager::fetchValueDataWithOP(const QString &op, QMListSuccessBlock<QMBehaviorValueModel> success,
                                                QMFailureBlock fail)
{
    fetchPublicValueDataWithOP(op, 0, std::move(success), std::move(fail));
}

void QMBehaviorAPIManager::fetchMoreValueDataWithOP(const QString &op, unsigned long page,
                                                    QMListSuccessBlock<QMBehaviorValueModel> success,
                                                    QMFailureBlock fail)
{
    fetchPublicValueDataWithOP(op, page, std::move(success), std::move(fail));
}

void QMBehaviorAPIManager::fetchPublicValueDataWithOP(const QString &op, unsigned long page,
                                                      QMListSuccessBlock<QMBehaviorValueModel> success,
                                                      QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("userdata"));
    setFormValue(form, QStringLiteral("op"), op);
    putUid(form);
    form.insert(QStringLiteral("sign"), stringToMD5(valueListSignText(op)));
    postContentPage(form, page, QStringLiteral("*** 积分/经验值列表展示接口 ***"), std::move(success), std::move(fail));
}

void QMBehaviorAPIManager::fetchDetailDataWithAC(const QString &ac, const QString &dataType,
                                                 QMListSuccessBlock<QMBehaviorValueModel> success, QMFailureBlock fail)
{
    fetchPublicDetailDataWithAC(ac, dataType, 0, std::move(success), std::move(fail));
}

void QMBehaviorAPIManager::fetchMoreDetailDataWithAC(const QString &ac, const QString &dataType, unsigned long page,
                                                     QMListSuccessBlock<QMBehaviorValueModel> success,
                                                     QMFailureBlock fail)
{
    fetchPublicDetailDataWithAC(ac, dataType, page, std::move(success), std::move(fail));
}

void QMBehaviorAPIManager::fetchPublicDetailDataWithAC(const QString &ac, const QString &dataType, unsigned long page,
                                                       QMListSuccessBlock<QMBehaviorValueModel> success,
                                                       QMFailureBlock fail)
{
    const bool userdata = ac == QLatin1String("userdata");
    QVariantMap form;
    setFormValue(form, QStringLiteral("ac"), ac);
    if (userdata) {
        setFormValue(form, QStringLiteral("type"), dataType);
        form.insert(QStringLiteral("op"), QStringLiteral("youbi"));
    } else {
        form.insert(QStringLiteral("op"), QStringLiteral("list"));
        setFormValue(form, QStringLiteral("datatype"), dataType);
    }
    form.insert(QStringLiteral("sign"), stringToMD5(detailListSignText(ac)));
    putUid(form);
    setFormPage(form, page);
    QMLog(QStringLiteral("*** Behavior明细列表展示接口 ***"));
    const QString key = userdata ? QStringLiteral("content") : QStringLiteral("list");
    auto refused = refusalAsFailure(fail);
    sendListPage<QMBehaviorValueModel>(Method::POST, form, page, std::move(success), std::move(fail), key, {},
                                       std::move(refused));
}

void QMBehaviorAPIManager::fetchDetailClickDataWithOrderID(const QString &orderID,
                                                           std::function<void(const QMBehaviorDetailModel &)> success,
                                                           QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("userdata"));
    form.insert(QStringLiteral("op"), QStringLiteral("orderdetail"));
    setFormValue(form, QStringLiteral("orderid"), orderID);
    form.insert(QStringLiteral("sign"), stringToMD5(orderDetailSignText()));
    putUid(form);
    showSpinnerSoon();
    QMLog(QStringLiteral("*** Behavior明细详情接口 ***"));
    QMHTTPSessionManager::POSTWithParameters(
        form,
        [success = std::move(success)](const QJsonValue &answer) {
            QMProgressHUD::hideHUD();
            if (QMJson::status(answer) == 1 && success)
                success(QMModelFromJSON<QMBehaviorDetailModel>(QMJson::object(answer, QStringLiteral("content"))));
        },
        [fail = std::move(fail)](const QMError &error) {
            QMProgressHUD::hideHUD();
            if (fail)
                fail(error);
        });
}

void QMBehaviorAPIManager::fetchGameTicketDataWithCompletionHandlerSuccess(QMListSuccessBlock<QMGameModel> success,
                                                                           QMFailureBlock fail)
{
    fetchPublicGameTicketDataWithPage(0, std::move(success), std::move(fail));
}

void QMBehaviorAPIManager::fetchMoreGameTicketDataWithPage(unsigned long page, QMListSuccessBlock<QMGameModel> success,
                                                           QMFailureBlock fail)
{
    fetchPublicGameTicketDataWithPage(page, std::move(success), std::move(fail));
}

void QMBehaviorAPIManager::fetchPublicGameTicketDataWithPage(unsigned long page,
                                                             QMListSuccessBlock<QMGameModel> success,
                                                             QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("userdata"));
    form.insert(QStringLiteral("op"), QStringLiteral("daibi"));
    putUid(form);
    form.insert(QStringLiteral("sign"), stringToMD5(gameTicketSignText()));
    postContentPage(form, page, QStringLiteral("*** 代金券列表展示接口 ***"), std::move(success), std::move(fail));
}

// ---- payments -----------------------------------------------------------------------------------

void QMBehaviorAPIManager::fetchPayOrderDataWithAC(const QString &ac, const QString &op, const QString &account,
                                                   const QString &money, const QString &appID,
                                                   const QString &isDiscount, const QString &payType,
                                                   const QString &payTypeKey,
                                                   std::function<void(const QJsonValue &content)> success,
                                                   QMFailureBlock fail)
{
    QVariantMap form;
    setFormValue(form, QStringLiteral("ac"), ac);
    setFormValue(form, QStringLiteral("op"), op);
    setFormValue(form, QStringLiteral("toUserName"), account);
    setFormValue(form, QStringLiteral("amount"), money);
    setFormValue(form, QStringLiteral("money"), isDiscount);
    setFormValue(form, QStringLiteral("appid"), appID);
    if (!payTypeKey.isEmpty())
        setFormValue(form, payTypeKey, payType);
    form.insert(QStringLiteral("sign"), stringToMD5(payOrderSignText(op)));
    putUid(form);
    QMProgressHUD::showProgressCircleHUD();
    QMLog(QStringLiteral("*** 第三方充值接口 ***"));
    QMHTTPSessionManager::POSTWithParameters(
        form,
        [success = std::move(success)](const QJsonValue &answer) {
            QMProgressHUD::hideHUD();
            QMLog(QStringLiteral("*** 第三方充值接口 return %1 ***").arg(QMLogDescription(answer)));
            if (QMJson::status(answer) == 1) {
                if (success)
                    success(answer.toObject().value(QStringLiteral("content")));
            } else {
                QMProgressHUD::showMsgWithoutView(answerMsg(answer));
            }
        },
        [fail = std::move(fail)](const QMError &error) {
            QMProgressHUD::hideHUD();
            if (fail)
                fail(error);
        });
}

void QMBehaviorAPIManager::gameTicketDiscountPayWithAccount(const QString &account, const QString &money,
                                                            const QString &appID, std::function<void()> success,
                                                            QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("channel"));
    form.insert(QStringLiteral("op"), QStringLiteral("daibicharge"));
    setFormValue(form, QStringLiteral("toUserName"), account);
    setFormValue(form, QStringLiteral("amount"), money);
    form.insert(QStringLiteral("money"), QStringLiteral("1"));
    setFormValue(form, QStringLiteral("appid"), appID);
    form.insert(QStringLiteral("paytype"), QStringLiteral("wx"));
    form.insert(QStringLiteral("sign"), stringToMD5(discountPaySignText()));
    putUid(form);
    QMLog(QStringLiteral("*** 折扣充值接口 ***"));
    postAction(
        form,
        [success = std::move(success)](const QJsonValue &) {
            if (success)
                success();
        },
        std::move(fail));
}

void QMBehaviorAPIManager::fetchExchangeGameListWithCompletionHandlerSuccess(
    std::function<void(const QList<QMBehaviorExchangeGameTicketModel> &)> success, QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("unionapp"));
    form.insert(QStringLiteral("sign"), stringToMD5(exchangeGameListSignText()));
    putUid(form);
    showSpinnerSoon();
    QMHTTPSessionManager::POSTWithParameters(
        form,
        [success = std::move(success)](const QJsonValue &answer) {
            QMProgressHUD::hideHUD();
            if (QMJson::status(answer) == 1) {
                const QJsonObject content = QMJson::object(answer, QStringLiteral("content"));
                if (success)
                    success(QMModelsFromJSON<QMBehaviorExchangeGameTicketModel>(
                        QMJson::array(content, QStringLiteral("list"))));
            } else {
                QMProgressHUD::showMsgWithoutView(answerMsg(answer));
            }
        },
        [fail = std::move(fail)](const QMError &error) {
            QMProgressHUD::hideHUD();
            if (fail)
                fail(error);
        });
}

void QMBehaviorAPIManager::exchangeGameTicketWithMonye(const QString &money, const QString &appID,
                                                       std::function<void()> success, QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("recharge"));
    form.insert(QStringLiteral("op"), QStringLiteral("exchange"));
    setFormValue(form, QStringLiteral("appid"), appID);
    setFormValue(form, QStringLiteral("money"), money);
    form.insert(QStringLiteral("sign"), stringToMD5(exchangeSignText(money)));
    putUid(form);
    postAction(
        form,
        [success = std::move(success)](const QJsonValue &) {
            if (success)
                success();
        },
        std::move(fail), true);
}
