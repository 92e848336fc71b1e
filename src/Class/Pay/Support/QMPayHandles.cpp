/*
 * Connects three payment services to the app. Alipay tracks each order by its id. Beginning a
 * payment marks the order as awaited, and the kit's three callbacks then report a result, a
 * cashier that never opened, or an opened cashier page. A result for an awaited order shows its
 * message, refreshes the balance on success, and runs any callbacks queued through
 * whenOrderReturns. WeChat counts the requests it sends and only handles return links while that
 * count is positive. All services share one balance-refresh callback registered through
 * QMPaySetBalanceRefresh; the HeePay parts only log or do nothing.
 */
#include "Class/Pay/Support/QMPayHandles.h"

#include "Config/QMConst.h"
#include "Platform/QMLog.h"
#include "Platform/Kits/QMPaymentKits.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Config/FoundationClass/QMRootModel.h"
#include "Expand/Category/QMStringExtension.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {
QString describe(const QVariantMap &result)
{
    // Compact JSON of the result, used only in log lines.
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(result)).toJson(QJsonDocument::Compact));
}

// A whole number from a number or a text's leading digits.
long long wholeNumber(const QVariant &v)
{
    // Text goes through integerValue. Any other value converts as a number, and a failed
    // conversion gives 0, which matches no status case.
    if (v.typeId() == QMetaType::QString)
        return integerValue(v.toString());
    bool ok = false;
    const long long n = v.toLongLong(&ok);
    return ok ? n : 0;
}

std::function<void()> &balanceRefresh()
{
    // A function-local static, empty until QMPaySetBalanceRefresh sets it.
    static std::function<void()> refresh;
    return refresh;
}

void refreshBalance()
{
    // Does nothing if no refresh has been registered.
    if (balanceRefresh())
        balanceRefresh()();
}
} // namespace

void QMPaySetBalanceRefresh(std::function<void()> refresh)
{
    balanceRefresh() = std::move(refresh);
}

// ---- Alipay -----------------------------------------------------------------------------------

AliPayHandle *AliPayHandle::shareAliPayHandle()
{
    // Created on first call and never deleted, so every caller shares one handle.
    static AliPayHandle *handle = new AliPayHandle;
    return handle;
}

void AliPayHandle::handleResultStatus(const QVariantMap &result, const std::function<void()> &onSuccess)
{
    // 8000 and any other code fall through to default: no message and no balance refresh.
    switch (wholeNumber(result.value(QStringLiteral("resultStatus")))) {
    case 9000:
        QMProgressHUD::showMsgWithoutView(QStringLiteral("支付成功!"));
        refreshBalance();
        if (onSuccess)
            onSuccess();
        break;
    case 4000:
        QMProgressHUD::showMsgWithoutView(QStringLiteral("支付失败!"));
        break;
    case 6001:
        QMProgressHUD::showMsgWithoutView(QStringLiteral("用户中途取消!"));
        break;
    case 6002:
        QMProgressHUD::showMsgWithoutView(QStringLiteral("网络连接出错!"));
        break;
    default:
        break;
    }
}

bool AliPayHandle::takeResult(const QString &orderId, const QVariantMap &result, const std::function<void()> &onSuccess)
{
    // Refuses an empty or unknown order id; false tells the caller that no payment of ours
    // matched.
    if (orderId.isEmpty() || !m_awaited.contains(orderId))
        return false;
    // A final result ends the order's wait; "still processing" (8000) does not.
    static const QList<long long> kFinal{9000, 4000, 6001, 6002};
    if (kFinal.contains(wholeNumber(result.value(QStringLiteral("resultStatus"))))) {
        m_awaited.remove(orderId);
        // Both sets are cleared only for final codes, so after an 8000 result a later final result
        // for the same order is still accepted.
        m_pageOpened.remove(orderId);
    }
    handleResultStatus(result, onSuccess);
    // take removes the queued callbacks, so each runs at most once, even when the status is 8000.
    for (const auto &returned : m_onReturn.take(orderId))
        returned();
    return true;
}

void AliPayHandle::whenOrderReturns(const QString &orderString, std::function<void()> returned)
{
    const QString orderId = QMAlipayKit::orderIdOf(orderString);
    // An order whose id cannot be read, or an empty callback, is not queued.
    if (!orderId.isEmpty() && returned)
        m_onReturn[orderId].append(std::move(returned));
}

bool AliPayHandle::cashierOpened(const QString &orderString) const
{
    return m_pageOpened.contains(QMAlipayKit::orderIdOf(orderString));
}

void AliPayHandle::aliPayBeginPay(const QString &orderString, std::function<void()> result)
{
    const QString orderId = QMAlipayKit::orderIdOf(orderString);
    // An order with an empty id is never awaited; its result goes straight to handleResultStatus.
    if (!orderId.isEmpty())
        shareAliPayHandle()->m_awaited.insert(orderId);
    // Cleared so that cashierOpened reports only this attempt's page.
    shareAliPayHandle()->m_pageOpened.remove(orderId);
    QMAlipayKit::defaultService()->payOrder(
        orderString, AliPayUrlScheme, kQMCashierURL(),
        [orderId, result](const QVariantMap &r) {
            QMLog(QStringLiteral("-- 支付宝 回调 %1").arg(describe(r)));
            // The kit answers for the order it was given; one already answered is not paid again.
            if (orderId.isEmpty())
                handleResultStatus(r, result);
            else
                shareAliPayHandle()->takeResult(orderId, r, result);
        },
        [orderId] {
            // No cashier page opened: no result will come back, so nothing waits for one.
            for (const auto &returned : shareAliPayHandle()->m_onReturn.take(orderId))
                returned();
        },
        [orderId] {
            // Records the opened page that cashierOpened reports.
            if (!orderId.isEmpty())
                shareAliPayHandle()->m_pageOpened.insert(orderId);
        });
}

void AliPayHandle::processOrderWithPaymentResult(const QUrl &url, QObject *)
{
    // Only the registered scheme: any other that happens to use these hosts is not a return.
    if (url.scheme().compare(AliPayUrlScheme, Qt::CaseInsensitive) != 0)
        return;
    // Safepay results are matched by their out_trade_no against the awaited orders.
    if (url.host() == QLatin1String("safepay")) {
        QMAlipayKit::defaultService()->processOrderWithPaymentResult(url, [this](const QVariantMap &r) {
            QMLog(QStringLiteral("支付宝客户端支付result = %1").arg(describe(r)));
            // The kept callback is read when the result arrives, not when the URL did.
            const bool taken = takeResult(r.value(QStringLiteral("out_trade_no")).toString(), r, [this] {
                // A success runs whatever resultBlock holds at that moment.
                if (resultBlock)
                    resultBlock();
            });
            // No order of ours waits for this one: the balance may still have changed.
            if (!taken)
                refreshBalance();
        });
    }
    // Results from this host are only logged; no balance refresh or callback follows.
    if (url.host() == QLatin1String("alipayclient")) {
        QMAlipayKit::defaultService()->processOrderWithPaymentResult(url, [](const QVariantMap &r) {
            QMLog(QStringLiteral("支付result = %1").arg(describe(r)));
        });
    }
}

// ---- WeChat -----------------------------------------------------------------------------------

WeChatHandle *WeChatHandle::shareWeChatHandle()
{
    static WeChatHandle *handle = new WeChatHandle;
    return handle;
}

void WeChatHandle::weChatBeginPay(const QVariantMap &payFields, std::function<void()> result)
{
    // The WeChat success path runs resultBlock instead of this callback.
    Q_UNUSED(result)
    QMWeChatPayKit::registerApp(payFields.value(QStringLiteral("appid")).toString());
    QMWeChatPayKit::PayReq req;
    req.partnerId = payFields.value(QStringLiteral("partnerid")).toString();
    req.prepayId = payFields.value(QStringLiteral("prepayid")).toString();
    req.package = payFields.value(QStringLiteral("package")).toString();
    req.nonceStr = payFields.value(QStringLiteral("noncestr")).toString();
    // wholeNumber accepts the timestamp as either a number or a text.
    req.timeStamp = quint32(wholeNumber(payFields.value(QStringLiteral("timestamp"))));
    req.sign = payFields.value(QStringLiteral("sign")).toString();
    // Counted only when the request was sent, so only sent requests make later returns count.
    if (QMWeChatPayKit::sendReq(req))
        ++shareWeChatHandle()->m_awaited;
}

void WeChatHandle::processOrderWithPaymentResult(const QUrl &url, QObject *)
{
    if (!QMWeChatPayKit::isPayReturn(url))
        return;
    // With nothing awaited, the kit is not asked at all. The count drops inside the response
    // callback, once per response.
    const bool taken = m_awaited > 0 && QMWeChatPayKit::handleOpenURL(url, [this](const QMWeChatPayKit::Response &r) {
        --m_awaited;
        onResp(r.errCode, r.errStr);
    });
    // Nothing of ours waits for it: the balance may still have changed.
    if (!taken)
        refreshBalance();
}

void WeChatHandle::onResp(int errCode, const QString &errStr)
{
    QString message;
    // Code 0 is success: it refreshes the balance and runs resultBlock. Any other code reports the
    // code and its text.
    if (errCode == 0) {
        message = QStringLiteral("支付结果：成功！");
        refreshBalance();
        if (resultBlock)
            resultBlock();
        QMLog(QStringLiteral("支付成功－PaySuccess，retcode = %1").arg(errCode));
    } else {
        message = QStringLiteral("支付结果：失败！retcode = %1, retstr = %2").arg(errCode).arg(errStr);
        QMLog(QStringLiteral("错误，retcode = %1, retstr = %2").arg(errCode).arg(errStr));
    }
    // The message shows in both cases.
    QMProgressHUD::showMsgWithoutView(message);
}

// ---- HeePay -----------------------------------------------------------------------------------

HeePayHandle *HeePayHandle::shareHeePayHandle()
{
    static HeePayHandle *handle = new HeePayHandle;
    return handle;
}

// Only logs the order; the widget and the callback are ignored.
void HeePayHandle::heePayBeginPay(const QVariant &order, QWidget *, std::function<void()>)
{
    QMLog(QStringLiteral("-- orderDetail %1").arg(order.toString()));
}

void HeePayHandle::heePayWillEnterForeground() {}

void HeePayHandle::processOrderWithPaymentResult(const QUrl &, QObject *) {}
