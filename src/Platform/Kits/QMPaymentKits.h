#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>

// Our own payment kits. Paying opens the order in the browser; the payment service comes back
// through the application's URL scheme, and the return URL carries the result.
class QMAlipayKit
{
public:
    using Completion = std::function<void(const QVariantMap &result)>;
    static QMAlipayKit *defaultService();

    // Opens the order (the server's signed order text) in the browser on the cashier page (the
    // setting kQMCashierURL, which the caller reads), as its encoded `order` parameter. When no
    // browser opened it (said in a toast), `notOpened` runs: no result will come back; once the
    // system says the page opened, `opened` runs.
    void payOrder(const QString &orderString, const QString &fromScheme, const QString &cashierURL, Completion completion,
                  std::function<void()> notOpened = {}, std::function<void()> opened = {});
    // Reads the result a return URL carries: a JSON object or plain query items
    // ("resultStatus", "out_trade_no" naming the order, "memo", "result").
    void processOrderWithPaymentResult(const QUrl &url, Completion standby);
    static QVariantMap resultFromURL(const QUrl &url);
    // The order an order text names (its `out_trade_no`); empty when it names none.
    static QString orderIdOf(const QString &orderString);
};

// The WeChat side: a pay request goes out, a response comes back through the return URL.
class QMWeChatPayKit
{
public:
    struct PayReq
    {
        QString partnerId;
        QString prepayId;
        QString package;
        QString nonceStr;
        quint32 timeStamp = 0;
        QString sign;
    };
    // The general failure a return without a readable code reports.
    static constexpr int kErrCodeCommon = -1;
    struct Response
    {
        int errCode = kErrCodeCommon;
        QString errStr;
    };
    using Receiver = std::function<void(const Response &)>;
    // What hands a pay request to a WeChat client; true when one took it.
    using Client = std::function<bool(const PayReq &)>;

    static bool registerApp(const QString &appId);
    // False when no WeChat client takes the request (none is set on this machine).
    static bool sendReq(const PayReq &req);
    static void setClient(Client client);
    // Whether the URL has the shape of a WeChat pay return ("wx…://pay/…"), for whatever app.
    static bool isPayReturn(const QUrl &url);
    // A pay return of the registered app ("wx<appid>://pay/?ret=<code>&errStr=<text>") is
    // answered to `receiver`; any other URL is not taken (false).
    static bool handleOpenURL(const QUrl &url, const Receiver &receiver);
};
