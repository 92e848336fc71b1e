#include "QMChannelEarningsAPIManager.h"

#include "QMBehaviorAPIManager.h"
#include "QMLog.h"
#include "QMLoignModel.h"
#include "QMProgressHUD.h"
#include "QMStringExtension.h"

#include <QTimer>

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
    form.insert(QStringLiteral("sign"), stringToMD5(QMChannelEarningsAPIManager::signText(op, orderID)));
    QMRootAPIManager::setFormValue(form, QStringLiteral("uid"), QMLoignModel::shareQMLogin()->uid());
    return form;
}

QString answerMsg(const QJsonValue &answer)
{
    return QMJson::message(answer, QStringLiteral("msg"));
}

// Withdrawal and exchange: the blocking spinner; an accepted call reports success and then the
// server's message, a refused one only the message.
void postSpend(QVariantMap &form, std::function<void()> success, QMFailureBlock fail)
{
    QMProgressHUD::showProgressCircleHUD();
    QMHTTPSessionManager::POSTWithParameters(
        form,
        [success = std::move(success)](const QJsonValue &answer) {
            QMProgressHUD::hideHUD();
            if (QMJson::status(answer) == 1 && success)
                success();
            QMProgressHUD::showMsgWithoutView(answerMsg(answer));
        },
        [fail = std::move(fail)](const QMError &error) {
            QMProgressHUD::hideHUD();
            if (fail)
                fail(error);
        });
}
} // namespace

QString QMChannelEarningsAPIManager::signText(const QString &op, const QString &orderID)
{
    // The wallet's exchange-game list signs the same head: the hashed uid and the key.
    QString text = QMBehaviorAPIManager::exchangeGameListSignText() + signPart(op);
    if (op == QLatin1String("detail"))
        text += signPart(orderID);
    return text;
}

void QMChannelEarningsAPIManager::fetchDetailDataWithOP(const QString &op,
                                                        QMListSuccessBlock<QMBehaviorValueModel> success,
                                                        QMFailureBlock fail)
{
    fetchPublicDetailDataWithOP(op, 0, std::move(success), std::move(fail));
}

void QMChannelEarningsAPIManager::fetchMoreDetailDataWithOP(const QString &op, unsigned long page,
                                                            QMListSuccessBlock<QMBehaviorValueModel> success,
                                                            QMFailureBlock fail)
{
    fetchPublicDetailDataWithOP(op, page, std::move(success), std::move(fail));
}

void QMChannelEarningsAPIManager::fetchPublicDetailDataWithOP(const QString &op, unsigned long page,
                                                              QMListSuccessBlock<QMBehaviorValueModel> success,
                                                              QMFailureBlock fail)
{
    QVariantMap form = earningsForm(op, {});
    setFormPage(form, page);
    QMLog(QStringLiteral("*** Earnings明细列表展示接口 ***"));
    auto refused = refusalAsFailure(fail);
    sendListPage<QMBehaviorValueModel>(Method::POST, form, page, std::move(success), std::move(fail),
                                       QStringLiteral("content"), {}, std::move(refused));
}

void QMChannelEarningsAPIManager::earningsWithdrawWithMoney(const QString &money, std::function<void()> success,
                                                            QMFailureBlock fail)
{
    QVariantMap form = earningsForm(QStringLiteral("withdrawalsub"), {{QStringLiteral("money"), money}});
    QMLog(QStringLiteral("*** 收益提现接口 ***"));
    postSpend(form, std::move(success), std::move(fail));
}

void QMChannelEarningsAPIManager::earningsExchangeWithExchangeType(const QString &exchangeType, const QString &money,
                                                                   const QString &appID,
                                                                   std::function<void()> success, QMFailureBlock fail)
{
    QVariantMap form = earningsForm(QStringLiteral("exchange"), {{QStringLiteral("changetype"), exchangeType},
                                                                  {QStringLiteral("money"), money},
                                                                  {QStringLiteral("appid"), appID}});
    QMLog(QStringLiteral("*** 收益兑换接口 ***"));
    postSpend(form, std::move(success), std::move(fail));
}

void QMChannelEarningsAPIManager::fetchDetailClickDataWithDataType(
    const QString &dataType, const QString &orderID, std::function<void(const QMBehaviorDetailModel &)> success,
    QMFailureBlock fail)
{
    QVariantMap form = earningsForm(QStringLiteral("detail"), {{QStringLiteral("orderid"), orderID},
                                                               {QStringLiteral("dtype"), dataType}},
                                    orderID);
    // The pass-through spinner, queued after the request is handed over, so the hide of an
    // answer never precedes the show.
    QTimer::singleShot(0, QMProgressHUD::shareQMProgressHUD(), [] { QMProgressHUD::showAnimationHUD(); });
    QMLog(QStringLiteral("*** ChannelEarnings明细详情接口 ***"));
    QMHTTPSessionManager::POSTWithParameters(
        form,
        [success = std::move(success)](const QJsonValue &answer) {
            QMProgressHUD::hideHUD();
            QMLog(QStringLiteral("-- dic %1").arg(QMLogDescription(answer)));
            if (QMJson::status(answer) != 1) {
                QMProgressHUD::showMsgWithoutView(answerMsg(answer));
                return;
            }
            if (success)
                success(QMModelFromJSON<QMBehaviorDetailModel>(QMJson::object(answer, QStringLiteral("content"))));
        },
        [fail = std::move(fail)](const QMError &error) {
            QMProgressHUD::hideHUD();
            if (fail)
                fail(error);
        });
}
