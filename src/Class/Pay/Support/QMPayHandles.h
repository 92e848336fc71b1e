#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>

class QWidget;

// What a payment's success (or a return that names no order of ours) refreshes: the account's
// balance. The account area sits beside this one, so start-up hands the refresh in.
void QMPaySetBalanceRefresh(std::function<void()> refresh);

// The Alipay bridge: begins payments and reads the results that come back.
class AliPayHandle
{
public:
    static AliPayHandle *shareAliPayHandle();
    static void aliPayBeginPay(const QString &orderString, std::function<void()> result);
    void processOrderWithPaymentResult(const QUrl &url, QObject *application = nullptr);

    // Kept until the next payment replaces it; a success calls it.
    std::function<void()> resultBlock;

    // Acts on an Alipay result: the message, and on success the balance refresh and `onSuccess`.
    static void handleResultStatus(const QVariantMap &result, const std::function<void()> &onSuccess);

    // Whether the order, begun in this run, still waits for its result; without an order,
    // whether any does. A return link is no proof of payment: one in the registered scheme that
    // names no waiting order only refreshes the balance.
    bool awaitsResult(const QString &orderId) const { return m_awaited.contains(orderId); }
    bool awaitsResult() const { return !m_awaited.isEmpty(); }
    // Calls `returned` once, when a result for the order of `orderString` comes back, whatever
    // it says, or when its cashier page did not open; never for an order that names no number.
    // Asked before the payment begins, as a page may fail to open at once.
    void whenOrderReturns(const QString &orderString, std::function<void()> returned);
    // Whether the system said that the cashier page of the order of `orderString`, last begun,
    // opened in the browser.
    bool cashierOpened(const QString &orderString) const;

private:
    AliPayHandle() = default;
    // Acts on the result for `orderId` when that order waits for one: a final result ends its
    // wait. Returns false, doing nothing, when it does not wait.
    bool takeResult(const QString &orderId, const QVariantMap &result, const std::function<void()> &onSuccess);
    QSet<QString> m_awaited;
    QSet<QString> m_pageOpened;
    QHash<QString, QList<std::function<void()>>> m_onReturn;
};

// The WeChat payment bridge: the receiver of the WeChat side's responses.
class WeChatHandle
{
public:
    static WeChatHandle *shareWeChatHandle();
    static void weChatBeginPay(const QVariantMap &payFields, std::function<void()> result);
    // A WeChat return counts only while a payment begun in this run waits for one; any other
    // only refreshes the balance.
    void processOrderWithPaymentResult(const QUrl &url, QObject *application = nullptr);
    void onResp(int errCode, const QString &errStr);
    bool awaitsResult() const { return m_awaited > 0; }

    std::function<void()> resultBlock;

private:
    WeChatHandle() = default;
    int m_awaited = 0; // pay requests a WeChat client took, not yet answered
};

// The third bridge has the same shape and no behaviour.
class HeePayHandle
{
public:
    static HeePayHandle *shareHeePayHandle();
    static void heePayBeginPay(const QVariant &order, QWidget *viewController, std::function<void()> result);
    static void heePayWillEnterForeground();
    void processOrderWithPaymentResult(const QUrl &url, QObject *application = nullptr);

    std::function<void()> resultBlock;

private:
    HeePayHandle() = default;
};
