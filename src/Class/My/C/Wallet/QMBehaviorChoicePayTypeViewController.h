#pragma once

#include "Config/FoundationClass/Base/QMRootTableViewController.h"

#include "Expand/Category/QMOnePress.h"

#include <QStringList>
#include <QVariant>
#include <optional>

class QLabel;
class QPushButton;

// An order whose amount is not the one the user was shown (%1 the order's, %2 the one shown): an
// earlier order, made by a tap whose answer was lost, may hold the vouchers the screen before
// counted on. The order stays, and the screen shows its amount: the next tap opens it.
inline const QString kPayableChangedMsg = QStringLiteral("订单应付金额为%1元,与页面显示的%2元不符,未打开支付页面。"
                                                  "可能已有未支付的订单占用了代金券;如仍要支付%1元,请再次点击去支付,"
                                                  "或返回核对代金券余额");
// The same where no held vouchers take part.
inline const QString kPayableDiffersMsg = QStringLiteral("订单应付金额为%1元,与页面显示的%2元不符,未打开支付页面。"
                                                  "如仍要支付%1元,请再次点击去支付");
// A voucher order's answer lost: the order may exist and hold the vouchers for a while. %1 the
// amount recharged, %2 the amount to pay, %3 the vouchers it takes (the game's and how many).
inline const QString kOrderMayHoldVouchersMsg = QStringLiteral("网络异常,无法确认订单(充值%1,需要支付%2元)是否已创建;"
                                                        "如已创建,它抵扣的%3将暂被占用,请返回核对代金券余额后再支付");
// An order's request that never reached the server.
inline const QString kOrderNotSentMsg = QStringLiteral("连接服务器失败,订单未创建,请检查网络后重试");
// An order's answer lost, not by a time-out: the order may exist; nothing was paid.
inline const QString kOrderAnswerLostMsg = QStringLiteral("网络异常,未收到订单的答复:订单可能已创建,但尚未付款,"
                                                   "请重新点击去支付");
// 去支付 let go by its wait, the window never left: the system said the order's cashier page
// opened in the browser (one that did not take the focus), or said nothing (its opener failed
// late, or never ended). A next tap opens the same order's page again.
inline const QString kCashierInBrowserMsg = QStringLiteral("订单已创建,支付页面已在浏览器中打开,请在浏览器中完成支付");
inline const QString kCashierNotSeenMsg = QStringLiteral("订单已创建,但未能确认支付页面已在浏览器中打开;"
                                                  "如未看到,请再次点击去支付,将重新打开该订单的支付页面");

// The last screen of a coin or voucher recharge: the way to pay, and "去支付", which creates the
// order on the server and hands it to the payment bridge of the chosen way. While the order's
// cashier page is out in the browser, "去支付" says so and cannot be pressed (qmShowHeld). A
// reported success takes the stack back to its root. An order made here that the user has not
// been to (its page did not open, or opened unseen, or its amount was not the one shown) is
// kept: the next "去支付" opens its page again and makes no other order, until its result comes
// back or the user has been away to its page.
class QMBehaviorChoicePayTypeViewController : public QMRootTableViewController
{
    Q_OBJECT
public:
    // paySource: 0 a coin recharge, 1 a voucher recharge.
    QMBehaviorChoicePayTypeViewController(int paySource, const QString &account, const QString &money,
                                          const QString &appID, bool isDiscount, QWidget *parent = nullptr);

    // What the screen before showed as the amount to pay (a voucher recharge's "需要支付"); a
    // coin recharge pays its amount. The cashier opens only for an order of that amount.
    void setPayableShown(const QString &payable) { m_payableShown = payable; }
    // The held vouchers an order with deduction counts on: the game's voucher name and how many
    // (empty when not known); a lost order's words name them.
    void setHeldVouchers(const QString &name, const QString &amount)
    {
        m_heldName = name;
        m_heldAmount = amount;
    }
    // The amount to pay the screen shows once an order came for another ("需要支付…元"); hidden
    // until then.
    QLabel *payableLabel() const { return m_payableLabel; }

    int paySource() const { return m_paySource; }
    QString account() const { return m_account; }
    QString monye() const { return m_monye; }
    QString appid() const { return m_appid; }
    bool isDiscount() const { return m_isDiscount; }
    int payType() const { return m_payType; }
    const QStringList &dataArray() const { return m_dataArray; }
    QPushButton *payButton() const { return m_payButton; }
    // The check mark of a row: "check_open" when selected.
    QString checkImageOfRow(int row) const;

    void payButtonClick();
    void alipayWithOrderID(const QString &order);
    void wechatWithOrderID(const QVariantMap &fields);
    void heepayWithOrderID(const QVariant &order);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    struct KeptOrder
    {
        QString text; // the Alipay order text
        QString uid;  // the account that made it
    };
    void selectRow(int row);
    // The amount the user was shown, as the order must ask it.
    QString payableShown() const;
    // Whether the order asks another amount than the one shown: then it is kept, its amount
    // shown, and the user told.
    bool keptForAnotherAmount(const QString &order, const QString &shown, const QString &uid);
    // Opens the order's cashier page and holds "去支付" while it is out.
    void openCashier(const QMHold &hold, const QString &order, const QString &uid);
    // What a lost order that counts on held vouchers says (kOrderMayHoldVouchersMsg).
    QString mayHoldVouchersWords() const;
    // Back to the root once a payment is reported paid; nothing when the screen has gone.
    std::function<void()> popToRootCallback();
    QWidget *payView();

    int m_paySource;
    QString m_account;
    QString m_monye;
    QString m_appid;
    bool m_isDiscount;
    QString m_payableShown;
    QString m_heldName;
    QString m_heldAmount;
    std::optional<KeptOrder> m_keptOrder;
    int m_payType = 0;
    QStringList m_dataArray{QStringLiteral("支付宝支付")};
    QStringList m_imgArray{QStringLiteral("48x48_alipay")};
    QWidget *m_payView = nullptr;
    QLabel *m_payableLabel = nullptr;
    QPushButton *m_payButton = nullptr;
};
