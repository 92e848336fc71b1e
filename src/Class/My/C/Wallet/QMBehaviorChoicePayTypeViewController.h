#pragma once

#include "Config/FoundationClass/Base/QMRootTableViewController.h"

#include <QStringList>
#include <QVariant>

class QPushButton;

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
    int m_payType = 0;
    QStringList m_dataArray{QStringLiteral("支付宝支付")};
    QStringList m_imgArray{QStringLiteral("48x48_alipay")};
    QWidget *m_payView = nullptr;
    QPushButton *m_payButton = nullptr;
};
