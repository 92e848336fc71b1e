#pragma once

#include "Class/My/M/Wallet/QMBehaviorDetailModel.h"
#include "Class/My/M/Wallet/QMBehaviorValueModel.h"
#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "Config/FoundationClass/Refresh/QMListPaging.h"
#include "Config/FoundationClass/Network/QMRootAPIManager.h"

#include <functional>

// The channel member's earnings: the income ("list") and expense ("spending") records, one
// record's detail, a withdrawal and the exchange of earnings into coins or a game's vouchers.
// Amounts go out as typed: the server judges them and its `msg` is what the user reads (the
// caller's success or refusal toast). The record lists hand a refusal to their failure callback as
// a refused error with that `msg`.
class QMChannelEarningsAPIManager : public QMRootAPIManager
{
public:
    static void fetchDetailDataWithOP(const QMCaller &caller, const QString &op,
                                      QMListSuccessBlock<QMBehaviorValueModel> success, QMFailureBlock fail);
    static void fetchMoreDetailDataWithOP(const QMCaller &caller, const QString &op, unsigned long page,
                                          QMListSuccessBlock<QMBehaviorValueModel> success, QMFailureBlock fail);
    static void fetchPublicDetailDataWithOP(const QMCaller &caller, const QString &op, unsigned long page,
                                            QMListSuccessBlock<QMBehaviorValueModel> success, QMFailureBlock fail);

    // An accepted call hands over its success, then the server's message is the success toast; a
    // refused one says the message and hands `fail` a refused error.
    static void earningsWithdrawWithMoney(const QMCaller &caller, const QString &money, std::function<void()> success,
                                          QMFailureBlock fail);
    // `exchangeType` "coupon" (a game's vouchers, `appID` the game) or "currency" (coins).
    static void earningsExchangeWithExchangeType(const QMCaller &caller, const QString &exchangeType,
                                                 const QString &money, const QString &appID,
                                                 std::function<void()> success, QMFailureBlock fail);

    // `dataType` "income" or "spending".
    static void fetchDetailClickDataWithDataType(const QMCaller &caller, const QString &dataType,
                                                 const QString &orderID,
                                                 std::function<void(const QMBehaviorDetailModel &)> success,
                                                 QMFailureBlock fail);

    // The text a call's sign hashes: the MD5 of the session's uid, the signing key, the op, and
    // for the detail the order id.
    static QString signText(const QString &op, const QString &orderID = QString());
};
