#pragma once

#include "Config/FoundationClass/Base/QMRootTableViewController.h"

#include <QStringList>
#include <QVariant>

class QPushButton;

// An order whose amount is not the one the user was shown: an earlier order, made by a tap whose
// answer was lost, may hold the vouchers the screen before counted on.
inline const QString kPayableChangedMsg = QStringLiteral("订单应付金额为%1元,与页面显示的%2元不符,未打开支付页面。"
                                                  "可能已有未支付的订单占用了代金券,请返回核对代金券余额后再支付");
// A voucher order's answer lost: the order may exist and hold the vouchers for a while.
inline const QString kOrderMayHoldVouchersMsg = QStringLiteral("网络异常,无法确认订单是否已创建;如已创建,其抵扣的代金券将暂被占用,"
                                                        "请返回核对代金券余额后再支付");
// 去支付 let go with no sign that the cashier page opened (the opener failed late, or never
// ended, and the window kept its activation).
inline const QString kCashierNotSeenMsg = QStringLiteral("未能确认支付页面已打开,如未看到收银台页面,请重新点击去支付");

// The last screen of a coin or voucher recharge: the way to pay, and "去支付", which creates the
// order on the server and hands it to the payment bridge of the chosen way. While the order's
// cashier page is out in the browser, "去支付" says so and cannot be pressed (qmShowHeld). A
// reported success takes the stack back to its root.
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
    void selectRow(int row);
    // Back to the root once a payment is reported paid; nothing when the screen has gone.
    std::function<void()> popToRootCallback();
    QWidget *payView();

    int m_paySource;
    QString m_account;
    QString m_monye;
    QString m_appid;
    bool m_isDiscount;
    QString m_payableShown;
    int m_payType = 0;
    QStringList m_dataArray{QStringLiteral("支付宝支付")};
    QStringList m_imgArray{QStringLiteral("48x48_alipay")};
    QWidget *m_payView = nullptr;
    QPushButton *m_payButton = nullptr;
};
