#pragma once

#include "Class/My/M/Wallet/QMBehaviorDetailModel.h"
#include "Class/My/M/Wallet/QMBehaviorExchangeGameTicketModel.h"
#include "Class/My/M/Wallet/QMBehaviorValueModel.h"
#include "Class/Common/M/QMGameModel.h"
#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "Config/FoundationClass/Refresh/QMListPaging.h"
#include "Config/FoundationClass/Network/QMRootAPIManager.h"

#include <QJsonValue>
#include <functional>

// The wallet's calls: the point, experience, income and expense records, an order's detail, the
// vouchers by game, payment orders, the voucher recharge the held vouchers pay, the games whose
// vouchers are sold and the exchange of coins for a game's vouchers. None writes the session. A
// list call hands a refusal to its failure callback as a refused error with the server's `msg`;
// the other calls show it as the caller's refusal toast. A list shows its spinner on its first
// page only.
class QMBehaviorAPIManager : public QMRootAPIManager
{
public:
    // Points ("credit") or experience ("experience").
    static void fetchValueDataWithOP(const QMCaller &caller, const QString &op,
                                     QMListSuccessBlock<QMBehaviorValueModel> success, QMFailureBlock fail);
    static void fetchMoreValueDataWithOP(const QMCaller &caller, const QString &op, unsigned long page,
                                         QMListSuccessBlock<QMBehaviorValueModel> success, QMFailureBlock fail);
    static void fetchPublicValueDataWithOP(const QMCaller &caller, const QString &op, unsigned long page,
                                           QMListSuccessBlock<QMBehaviorValueModel> success, QMFailureBlock fail);

    // Income and expense: ac "userdata" with data type "charge" (coin charges), or "recharge" /
    // "quanrecharge" with "pay" / "consume".
    static void fetchDetailDataWithAC(const QMCaller &caller, const QString &ac, const QString &dataType,
                                      QMListSuccessBlock<QMBehaviorValueModel> success, QMFailureBlock fail);
    static void fetchMoreDetailDataWithAC(const QMCaller &caller, const QString &ac, const QString &dataType,
                                          unsigned long page, QMListSuccessBlock<QMBehaviorValueModel> success,
                                          QMFailureBlock fail);
    static void fetchPublicDetailDataWithAC(const QMCaller &caller, const QString &ac, const QString &dataType,
                                            unsigned long page, QMListSuccessBlock<QMBehaviorValueModel> success,
                                            QMFailureBlock fail);

    // A refusal reaches nobody.
    static void fetchDetailClickDataWithOrderID(const QMCaller &caller, const QString &orderID,
                                                std::function<void(const QMBehaviorDetailModel &)> success,
                                                QMFailureBlock fail);

    // The user's vouchers by game (`daibi` of each game).
    static void fetchGameTicketDataWithCompletionHandlerSuccess(const QMCaller &caller,
                                                                QMListSuccessBlock<QMGameModel> success,
                                                                QMFailureBlock fail);
    static void fetchMoreGameTicketDataWithPage(const QMCaller &caller, unsigned long page,
                                                QMListSuccessBlock<QMGameModel> success, QMFailureBlock fail);
    static void fetchPublicGameTicketDataWithPage(const QMCaller &caller, unsigned long page,
                                                  QMListSuccessBlock<QMGameModel> success, QMFailureBlock fail);

    // A payment order; success gets the answer's `content` as decoded (an Alipay order text or
    // the WeChat pay fields). `isDiscount` travels as `money`, the amount as `amount`.
    static void fetchPayOrderDataWithAC(const QMCaller &caller, const QString &ac, const QString &op,
                                        const QString &account, const QString &money, const QString &appID,
                                        const QString &isDiscount, const QString &payType, const QString &payTypeKey,
                                        std::function<void(const QJsonValue &content)> success, QMFailureBlock fail);
    // A voucher recharge the held vouchers pay in full. A refusal is said and reaches `fail` as a
    // refused error, as it does for the coin exchange.
    static void gameTicketDiscountPayWithAccount(const QMCaller &caller, const QString &account, const QString &money,
                                                 const QString &appID, std::function<void()> success,
                                                 QMFailureBlock fail);

    static void fetchExchangeGameListWithCompletionHandlerSuccess(
        const QMCaller &caller, std::function<void(const QList<QMBehaviorExchangeGameTicketModel> &)> success,
        QMFailureBlock fail);
    static void exchangeGameTicketWithMonye(const QMCaller &caller, const QString &money, const QString &appID,
                                            std::function<void()> success, QMFailureBlock fail);

    // The texts the signs hash, for the session's uid and user name.
    static QString valueListSignText(const QString &op);
    static QString detailListSignText(const QString &ac);
    static QString orderDetailSignText();
    static QString gameTicketSignText();
    static QString payOrderSignText(const QString &op);
    static QString discountPaySignText();
    static QString exchangeGameListSignText();
    static QString exchangeSignText(const QString &money);
};
