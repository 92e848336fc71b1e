/*
 * Builds the wallet's signed forms and sends them through a few shared senders kept in the
 * anonymous namespace. Each sign text joins the session's uid and user name, read from the shared
 * login model at call time, with a tail chosen per call, and each form carries the MD5 of that
 * text and the uid. Paged lists go through postContentPage or directly through sendListPage, reads
 * and orders check `status` themselves or through postAccepted, and the two spending calls go
 * through postAction, which also reports a refusal to `fail`. The sign texts differ per call in
 * whether the name is hashed, whether uid and name are hashed together and which word ends them,
 * so changing one helper changes only the calls built on it.
 */
#include "Class/My/APIManager/QMBehaviorAPIManager.h"

#include "Config/QMConst.h"
#include "Platform/QMLog.h"
#include "Class/My/M/QMLoignModel.h"
#include "Class/My/APIManager/QMMyAPISupport.h"
#include "Expand/Category/QMStringExtension.h"

using QMMyAPISupport::answerMsg;
using QMMyAPISupport::putUid;

namespace {
// Both read the session afresh on every call, so a sign built after a change of account uses the
// new account.
QString uid() { return QMLoignModel::shareQMLogin()->uid(); }
QString username() { return QMLoignModel::shareQMLogin()->username(); }

// The MD5 of a value as the signs write it: a missing value stays "(null)".
QString md5Part(const QString &value)
{
    // Only a null value skips the hash; an empty value is hashed like any other.
    return value.isNull() ? signPart(value) : stringToMD5(value);
}

QString uidAndHashedName(const QString &tail)
{
    // For uid "7", name "u1" and tail "list" this gives signPart("7"), then the MD5 of "u1", then
    // "list".
    return signPart(uid()) + md5Part(username()) + tail;
}

// A list whose records come under `content`; the caller's spinner shows on its first page only. A
// refusal reaches `fail`, so the list ends its refresh and shows the server's word.
template<typename T>
void postContentPage(const QMCaller &caller, QVariantMap &form, unsigned long page, const QString &title,
                     QMListSuccessBlock<T> success, QMFailureBlock fail)
{
    // The page is put into the form here, so the request and the list paging agree on the same
    // page number.
    QMRootAPIManager::setFormPage(form, page);
    // Page 0 uses the caller as given; any later page drops the spinner, so a load-more runs
    // without it.
    const QMCaller call = page == 0 ? caller : caller.without(QMFeedback::Spinner);
    QMRequestLog(title);
    QMRootAPIManager::sendListPage<T>(call, QMHTTPMethod::ReadPOST, QMAnswerOwner::Account, form, page,
                                      std::move(success), std::move(fail), QStringLiteral("content"));
}

// A call of the account whose answer counts with `status` 1: `accepted` maps it for the screen's
// callback; the server's `msg` is the refusal otherwise. `method` says whether it reads or acts.
void postAccepted(QMHTTPMethod method, const QMCaller &caller, QVariantMap &form,
                  std::function<void(const QJsonValue &answer)> accepted, QMFailureBlock fail)
{
    QMHTTPSessionManager::send(
        method, QMAnswerOwner::Account, caller, form,
        [caller, accepted = std::move(accepted)](const QJsonValue &answer) {
            // On refusal only the toast with answerMsg appears: `accepted` does not run and `fail`
            // is not called.
            if (QMJson::status(answer) != 1) {
                caller.refused(answerMsg(answer));
                return;
            }
            accepted(answer);
        },
        caller.bind(std::move(fail)));
}

// A call that spends: success on `status` 1; any other status is the server's refusal, said and
// handed to `fail` (marked refused): the money's outcome is then known.
void postAction(const QMCaller &caller, QVariantMap &form, std::function<void()> success, QMFailureBlock fail)
{
    // `fail` is bound once and shared by the transport's failure path and the refusal path below,
    // so both reach the same callback.
    QMFailureBlock failed = caller.bind(std::move(fail));
    QMHTTPSessionManager::send(
        QMHTTPMethod::POST, caller, form,
        [caller, ok = caller.bind(std::move(success)), failed](const QJsonValue &answer) {
            if (QMJson::status(answer) != 1) {
                const QString msg = answerMsg(answer);
                caller.refused(msg);
                if (failed)
                    failed(QMError{0, 0, msg, true});
                return;
            }
            if (ok)
                ok();
        },
        failed);
}
} // namespace

// ---- signs --------------------------------------------------------------------------------------

QString QMBehaviorAPIManager::valueListSignText(const QString &op) { return uidAndHashedName(signPart(op)); }

QString QMBehaviorAPIManager::detailListSignText(const QString &ac)
{
    // "userdata" signs the hashed-name form ending in "youbi", the op fetchPublicDetailDataWithAC
    // sends for it; any other ac ends in "list", its op there.
    if (ac == QLatin1String("userdata"))
        return uidAndHashedName(QStringLiteral("youbi"));
    // Here uid and name are joined first and hashed together, unlike uidAndHashedName: for uid "7"
    // and name "u1" the text is the MD5 of signPart("7") + signPart("u1") followed by "list".
    return md5Part(signPart(uid()) + signPart(username())) + QStringLiteral("list");
}

QString QMBehaviorAPIManager::orderDetailSignText() { return uidAndHashedName(QStringLiteral("orderdetail")); }
QString QMBehaviorAPIManager::gameTicketSignText() { return uidAndHashedName(QStringLiteral("daibi")); }

QString QMBehaviorAPIManager::payOrderSignText(const QString &op)
{
    // Op "pay" signs uid and name with neither hashed; any other op uses the hashed-name form with
    // the op as tail, so op "x" gives uid, hashed name, "x".
    if (op == QLatin1String("pay"))
        return signPart(uid()) + signPart(username()) + QStringLiteral("pay");
    return uidAndHashedName(signPart(op));
}

QString QMBehaviorAPIManager::discountPaySignText() { return uidAndHashedName(QStringLiteral("daibicharge")); }

// The only sign here that leaves the user name out: the MD5 of the uid followed by kQMSignKey().
QString QMBehaviorAPIManager::exchangeGameListSignText() { return md5Part(uid()) + kQMSignKey(); }

QString QMBehaviorAPIManager::exchangeSignText(const QString &money)
{
    // The amount is part of the sign, so the money sent has to be the same string that was signed;
    // exchangeGameTicketWithMonye passes one string to both.
    return md5Part(signPart(uid()) + signPart(username())) + QStringLiteral("exchange") + signPart(money);
}

// ---- records ------------------------------------------------------------------------------------

void QMBehaviorAPIManager::fetchValueDataWithOP(const QMCaller &caller, const QString &op,
                                                QMListSuccessBlock<QMBehaviorValueModel> success, QMFailureBlock fail)
{
    // Page 0 starts the list; fetchMoreValueDataWithOP continues it.
    fetchPublicValueDataWithOP(caller, op, 0, std::move(success), std::move(fail));
}

void QMBehaviorAPIManager::fetchMoreValueDataWithOP(const QMCaller &caller, const QString &op, unsigned long page,
                                                    QMListSuccessBlock<QMBehaviorValueModel> success,
                                                    QMFailureBlock fail)
{
    fetchPublicValueDataWithOP(caller, op, page, std::move(success), std::move(fail));
}

void QMBehaviorAPIManager::fetchPublicValueDataWithOP(const QMCaller &caller, const QString &op, unsigned long page,
                                                      QMListSuccessBlock<QMBehaviorValueModel> success,
                                                      QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("userdata"));
    setFormValue(form, QStringLiteral("op"), op);
    // The uid goes in before the sign here and after it elsewhere; QVariantMap orders its keys, so
    // the order of insertion does not change the form.
    putUid(form);
    form.insert(QStringLiteral("sign"), stringToMD5(valueListSignText(op)));
    postContentPage(caller, form, page, QStringLiteral("*** 积分/经验值列表展示接口 ***"), std::move(success),
                    std::move(fail));
}

void QMBehaviorAPIManager::fetchDetailDataWithAC(const QMCaller &caller, const QString &ac, const QString &dataType,
                                                 QMListSuccessBlock<QMBehaviorValueModel> success, QMFailureBlock fail)
{
    fetchPublicDetailDataWithAC(caller, ac, dataType, 0, std::move(success), std::move(fail));
}

void QMBehaviorAPIManager::fetchMoreDetailDataWithAC(const QMCaller &caller, const QString &ac,
                                                     const QString &dataType, unsigned long page,
                                                     QMListSuccessBlock<QMBehaviorValueModel> success,
                                                     QMFailureBlock fail)
{
    fetchPublicDetailDataWithAC(caller, ac, dataType, page, std::move(success), std::move(fail));
}

void QMBehaviorAPIManager::fetchPublicDetailDataWithAC(const QMCaller &caller, const QString &ac,
                                                       const QString &dataType, unsigned long page,
                                                       QMListSuccessBlock<QMBehaviorValueModel> success,
                                                       QMFailureBlock fail)
{
    // "userdata" and every other ac use different field names: `type` with op "youbi" against
    // `datatype` with op "list", and their records come under `content` against `list`.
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
    // The sign depends on ac alone, so every data type of one ac carries the same sign.
    form.insert(QStringLiteral("sign"), stringToMD5(detailListSignText(ac)));
    putUid(form);
    setFormPage(form, page);
    QMRequestLog(QStringLiteral("*** Behavior明细列表展示接口 ***"));
    const QString key = userdata ? QStringLiteral("content") : QStringLiteral("list");
    // This list goes straight to sendListPage, not through postContentPage, so the caller's
    // spinner is kept on every page, not just the first.
    sendListPage<QMBehaviorValueModel>(caller, QMHTTPMethod::ReadPOST, QMAnswerOwner::Account, form, page,
                                       std::move(success), std::move(fail), key);
}

void QMBehaviorAPIManager::fetchDetailClickDataWithOrderID(const QMCaller &caller, const QString &orderID,
                                                           std::function<void(const QMBehaviorDetailModel &)> success,
                                                           QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("userdata"));
    form.insert(QStringLiteral("op"), QStringLiteral("orderdetail"));
    setFormValue(form, QStringLiteral("orderid"), orderID);
    form.insert(QStringLiteral("sign"), stringToMD5(orderDetailSignText()));
    putUid(form);
    QMRequestLog(QStringLiteral("*** Behavior明细详情接口 ***"));
    QMHTTPSessionManager::send(
        QMHTTPMethod::ReadPOST, QMAnswerOwner::Account, caller, form,
        [ok = caller.bind(std::move(success))](const QJsonValue &answer) {
            // Any status other than 1 runs no callback and shows no toast.
            if (QMJson::status(answer) == 1 && ok)
                ok(QMModelFromJSON<QMBehaviorDetailModel>(QMJson::object(answer, QStringLiteral("content"))));
        },
        caller.bind(std::move(fail)));
}

void QMBehaviorAPIManager::fetchGameTicketDataWithCompletionHandlerSuccess(const QMCaller &caller,
                                                                           QMListSuccessBlock<QMGameModel> success,
                                                                           QMFailureBlock fail)
{
    // Page 0 starts the voucher list; fetchMoreGameTicketDataWithPage continues it.
    fetchPublicGameTicketDataWithPage(caller, 0, std::move(success), std::move(fail));
}

void QMBehaviorAPIManager::fetchMoreGameTicketDataWithPage(const QMCaller &caller, unsigned long page,
                                                           QMListSuccessBlock<QMGameModel> success,
                                                           QMFailureBlock fail)
{
    fetchPublicGameTicketDataWithPage(caller, page, std::move(success), std::move(fail));
}

void QMBehaviorAPIManager::fetchPublicGameTicketDataWithPage(const QMCaller &caller, unsigned long page,
                                                             QMListSuccessBlock<QMGameModel> success,
                                                             QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("userdata"));
    form.insert(QStringLiteral("op"), QStringLiteral("daibi"));
    putUid(form);
    // The sign ends in the fixed word "daibi", the same as the op above, with no op passed in.
    form.insert(QStringLiteral("sign"), stringToMD5(gameTicketSignText()));
    postContentPage(caller, form, page, QStringLiteral("*** 代金券列表展示接口 ***"), std::move(success),
                    std::move(fail));
}

// ---- payments -----------------------------------------------------------------------------------

void QMBehaviorAPIManager::fetchPayOrderDataWithAC(const QMCaller &caller, const QString &ac, const QString &op,
                                                   const QString &account, const QString &money, const QString &appID,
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
    // The pay-type key comes from the caller; an empty key leaves the pay type out of the form
    // entirely.
    if (!payTypeKey.isEmpty())
        setFormValue(form, payTypeKey, payType);
    // Only op shapes the sign (see payOrderSignText); account, amount, discount flag and appid go
    // out unsigned.
    form.insert(QStringLiteral("sign"), stringToMD5(payOrderSignText(op)));
    putUid(form);
    QMRequestLog(QStringLiteral("*** 第三方充值接口 ***"));
    QMHTTPSessionManager::send(
        QMHTTPMethod::POST, QMAnswerOwner::Account, caller, form,
        [caller, ok = caller.bind(std::move(success))](const QJsonValue &answer) {
            // The whole answer is logged before its status is checked, so refused orders appear in
            // the log too.
            QMRequestLog(QStringLiteral("*** 第三方充值接口 return %1 ***").arg(QMLogDescription(answer)));
            if (QMJson::status(answer) != 1) {
                caller.refused(answerMsg(answer));
                return;
            }
            if (ok)
                ok(answer.toObject().value(QStringLiteral("content")));
        },
        caller.bind(std::move(fail)));
}

void QMBehaviorAPIManager::gameTicketDiscountPayWithAccount(const QMCaller &caller, const QString &account,
                                                            const QString &money, const QString &appID,
                                                            std::function<void()> success, QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("channel"));
    form.insert(QStringLiteral("op"), QStringLiteral("daibicharge"));
    setFormValue(form, QStringLiteral("toUserName"), account);
    setFormValue(form, QStringLiteral("amount"), money);
    // The discount flag is fixed to "1" and the pay type to "wx" here, where
    // fetchPayOrderDataWithAC takes both from its caller.
    form.insert(QStringLiteral("money"), QStringLiteral("1"));
    setFormValue(form, QStringLiteral("appid"), appID);
    form.insert(QStringLiteral("paytype"), QStringLiteral("wx"));
    form.insert(QStringLiteral("sign"), stringToMD5(discountPaySignText()));
    putUid(form);
    QMRequestLog(QStringLiteral("*** 折扣充值接口 ***"));
    // Through postAction, a refusal is shown and also handed to `fail`.
    postAction(caller, form, std::move(success), std::move(fail));
}

void QMBehaviorAPIManager::fetchExchangeGameListWithCompletionHandlerSuccess(
    const QMCaller &caller, std::function<void(const QList<QMBehaviorExchangeGameTicketModel> &)> success,
    QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("unionapp"));
    // No op is sent; the sign is built from the uid alone.
    form.insert(QStringLiteral("sign"), stringToMD5(exchangeGameListSignText()));
    putUid(form);
    postAccepted(
        QMHTTPMethod::ReadPOST, caller, form,
        [ok = caller.bind(std::move(success))](const QJsonValue &answer) {
            // The models come from `content.list`, one level deeper than the paged lists, which
            // read `content` directly.
            const QJsonObject content = QMJson::object(answer, QStringLiteral("content"));
            if (ok)
                ok(QMModelsFromJSON<QMBehaviorExchangeGameTicketModel>(QMJson::array(content, QStringLiteral("list"))));
        },
        std::move(fail));
}

void QMBehaviorAPIManager::exchangeGameTicketWithMonye(const QMCaller &caller, const QString &money,
                                                       const QString &appID, std::function<void()> success,
                                                       QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("recharge"));
    form.insert(QStringLiteral("op"), QStringLiteral("exchange"));
    setFormValue(form, QStringLiteral("appid"), appID);
    // The same `money` string is sent and signed, so the two agree.
    setFormValue(form, QStringLiteral("money"), money);
    form.insert(QStringLiteral("sign"), stringToMD5(exchangeSignText(money)));
    putUid(form);
    postAction(caller, form, std::move(success), std::move(fail));
}
