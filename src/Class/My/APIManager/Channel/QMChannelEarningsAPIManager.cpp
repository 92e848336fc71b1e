/*
 * Sends the channel member's earnings requests under the "profit" action: paged record lists, one
 * record's detail, a withdrawal and an exchange. earningsForm builds every form, adding the op,
 * the call's own keys, a sign hashed from signText and the session's uid, so the op given to
 * signText is always the one the form carries. Withdrawal and exchange share postSpend, which
 * turns any status other than 1 into a refusal. The lists go through sendListPage, and the detail
 * parses its "content" object. Every callback is wrapped with caller.bind before the request is
 * sent.
 */
#include "Class/My/APIManager/Channel/QMChannelEarningsAPIManager.h"

#include "Class/My/APIManager/QMBehaviorAPIManager.h"
#include "Platform/QMLog.h"
#include "Class/My/APIManager/QMMyAPISupport.h"
#include "Expand/Category/QMStringExtension.h"

namespace {
const QString kAC = QStringLiteral("profit");

// A form under `ac` "profit": its op, its own keys, then the sign and the session's uid.
QVariantMap earningsForm(const QString &op, const QList<QPair<QString, QString>> &keys,
                         const QString &orderID = QString())
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), kAC);
    QMRootAPIManager::setFormValue(form, QStringLiteral("op"), op);
    for (const auto &[key, value] : keys)
        QMRootAPIManager::setFormValue(form, key, value);
    // MD5 of the text signText builds for this op and order id.
    form.insert(QStringLiteral("sign"), stringToMD5(QMChannelEarningsAPIManager::signText(op, orderID)));
    QMMyAPISupport::putUid(form);
    return form;
}

// Withdrawal and exchange: an accepted call reports success and then the server's message, a
// refused one the message, and hands the refusal to `fail` (marked refused): the money's outcome
// is then known.
void postSpend(const QMCaller &caller, QVariantMap &form, std::function<void()> success, QMFailureBlock fail)
{
    // Bound once and used twice: for a refusal in the answer and as the transport failure handler.
    QMFailureBlock failed = caller.bind(std::move(fail));
    QMHTTPSessionManager::send(
        QMHTTPMethod::POST, QMAnswerOwner::Account, caller, form,
        [caller, ok = caller.bind(std::move(success)), failed](const QJsonValue &answer) {
            const QString msg = QMMyAPISupport::answerMsg(answer);
            // A refusal is shown first, then reported to fail; the QMError's last field set to
            // true marks it refused.
            if (QMJson::status(answer) != 1) {
                caller.refused(msg);
                if (failed)
                    failed(QMError{0, 0, msg, true});
                return;
            }
            // The success callback runs before the server's message is shown as the success toast.
            if (ok)
                ok();
            caller.succeeded(msg);
        },
        failed);
}
} // namespace

// Op "list" signs head + signPart("list"), while op "detail" with order X signs head +
// signPart("detail") + signPart(X). The order id is ignored for every other op.
QString QMChannelEarningsAPIManager::signText(const QString &op, const QString &orderID)
{
    // The wallet's exchange-game list signs the same head: the hashed uid and the key.
    QString text = QMBehaviorAPIManager::exchangeGameListSignText() + signPart(op);
    if (op == QLatin1String("detail"))
        text += signPart(orderID);
    return text;
}

void QMChannelEarningsAPIManager::fetchDetailDataWithOP(const QMCaller &caller, const QString &op,
                                                        QMListSuccessBlock<QMBehaviorValueModel> success,
                                                        QMFailureBlock fail)
{
    // The first page is page 0; fetchMoreDetailDataWithOP passes on whatever page it is given.
    fetchPublicDetailDataWithOP(caller, op, 0, std::move(success), std::move(fail));
}

void QMChannelEarningsAPIManager::fetchMoreDetailDataWithOP(const QMCaller &caller, const QString &op,
                                                            unsigned long page,
                                                            QMListSuccessBlock<QMBehaviorValueModel> success,
                                                            QMFailureBlock fail)
{
    fetchPublicDetailDataWithOP(caller, op, page, std::move(success), std::move(fail));
}

void QMChannelEarningsAPIManager::fetchPublicDetailDataWithOP(const QMCaller &caller, const QString &op,
                                                              unsigned long page,
                                                              QMListSuccessBlock<QMBehaviorValueModel> success,
                                                              QMFailureBlock fail)
{
    // The list form has no keys of its own beyond op; the page is added afterwards.
    QVariantMap form = earningsForm(op, {});
    setFormPage(form, page);
    QMRequestLog(QStringLiteral("*** Earnings明细列表展示接口 ***"));
    // The records are read from the answer's "content".
    sendListPage<QMBehaviorValueModel>(caller, QMHTTPMethod::ReadPOST, QMAnswerOwner::Account, form, page,
                                       std::move(success), std::move(fail), QStringLiteral("content"));
}

void QMChannelEarningsAPIManager::earningsWithdrawWithMoney(const QMCaller &caller, const QString &money,
                                                            std::function<void()> success, QMFailureBlock fail)
{
    QVariantMap form = earningsForm(QStringLiteral("withdrawalsub"), {{QStringLiteral("money"), money}});
    QMRequestLog(QStringLiteral("*** 收益提现接口 ***"));
    postSpend(caller, form, std::move(success), std::move(fail));
}

void QMChannelEarningsAPIManager::earningsExchangeWithExchangeType(const QMCaller &caller,
                                                                   const QString &exchangeType, const QString &money,
                                                                   const QString &appID,
                                                                   std::function<void()> success, QMFailureBlock fail)
{
    QVariantMap form = earningsForm(QStringLiteral("exchange"), {{QStringLiteral("changetype"), exchangeType},
                                                                  {QStringLiteral("money"), money},
                                                                  {QStringLiteral("appid"), appID}});
    QMRequestLog(QStringLiteral("*** 收益兑换接口 ***"));
    postSpend(caller, form, std::move(success), std::move(fail));
}

void QMChannelEarningsAPIManager::fetchDetailClickDataWithDataType(
    const QMCaller &caller, const QString &dataType, const QString &orderID,
    std::function<void(const QMBehaviorDetailModel &)> success, QMFailureBlock fail)
{
    // The order id goes both into the form and into the sign.
    QVariantMap form = earningsForm(QStringLiteral("detail"), {{QStringLiteral("orderid"), orderID},
                                                               {QStringLiteral("dtype"), dataType}},
                                    orderID);
    QMRequestLog(QStringLiteral("*** ChannelEarnings明细详情接口 ***"));
    QMHTTPSessionManager::send(
        QMHTTPMethod::ReadPOST, QMAnswerOwner::Account, caller, form,
        [caller, ok = caller.bind(std::move(success))](const QJsonValue &answer) {
            QMRequestLog(QStringLiteral("-- dic %1").arg(QMLogDescription(answer)));
            // A refusal here is only shown; fail is not called, unlike in postSpend.
            if (QMJson::status(answer) != 1) {
                caller.refused(QMMyAPISupport::answerMsg(answer));
                return;
            }
            if (ok)
                ok(QMModelFromJSON<QMBehaviorDetailModel>(QMJson::object(answer, QStringLiteral("content"))));
        },
        caller.bind(std::move(fail)));
}
