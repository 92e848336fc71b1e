#pragma once

#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>

class QWidget;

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

    // Whether a payment begun in this run still waits for its result. A return link is no proof
    // of payment: without one waiting, a return only refreshes the balance.
    bool awaitsResult() const { return m_awaitsResult; }

private:
    AliPayHandle() = default;
    bool m_awaitsResult = false;
};

// The WeChat payment bridge: the receiver of the WeChat side's responses.
class WeChatHandle
{
public:
    static WeChatHandle *shareWeChatHandle();
    static void weChatBeginPay(const QVariantMap &payFields, std::function<void()> result);
    void processOrderWithPaymentResult(const QUrl &url, QObject *application = nullptr);
    void onResp(int errCode, const QString &errStr);

    std::function<void()> resultBlock;

private:
    WeChatHandle() = default;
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
