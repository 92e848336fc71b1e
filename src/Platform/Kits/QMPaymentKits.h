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

    // Opens the order (the server's signed order text) in the browser on the cashier page
    // (kQMCashierURL), as its encoded `order` parameter.
    void payOrder(const QString &orderString, const QString &fromScheme, Completion completion);
    // Reads the result a return URL carries: a JSON object or plain query items
    // ("resultStatus", "memo", "result").
    void processOrderWithPaymentResult(const QUrl &url, Completion standby);
    static QVariantMap resultFromURL(const QUrl &url);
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

    static bool registerApp(const QString &appId);
    static bool sendReq(const PayReq &req);
    // A WeChat pay return ("wx<appid>://pay/?ret=<code>&errStr=<text>") is answered to `receiver`.
    static bool handleOpenURL(const QUrl &url, const Receiver &receiver);
};
