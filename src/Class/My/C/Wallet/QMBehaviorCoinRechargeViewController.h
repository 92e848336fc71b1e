#pragma once

#include "Config/FoundationClass/Base/QMRootViewController.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The coin recharge form: the account twice (both start with the user's name) and the amount;
// recharge checks them and opens the pay-type screen for a coin recharge.
class QMBehaviorCoinRechargeViewController : public QMRootViewController
{
    Q_OBJECT
public:
    explicit QMBehaviorCoinRechargeViewController(QWidget *parent = nullptr);

    QLineEdit *rechargeNameTextField() const { return m_rechargeName; }
    QLineEdit *okNameTextField() const { return m_okName; }
    QLineEdit *rechargeMoneyTextField() const { return m_rechargeMoney; }
    QLabel *rechaegeMoneyLabel() const { return m_moneyLabel; }
    QPushButton *rechargeButton() const { return m_rechargeButton; }

    void rechargeBtn();

protected:
    void viewDidLoad() override;
    void setupXIBControlsAttribute() override;

private:
    QLineEdit *m_rechargeName;
    QLineEdit *m_okName;
    QLineEdit *m_rechargeMoney;
    QLabel *m_moneyLabel;
    QPushButton *m_rechargeButton;
    QVBoxLayout *m_layout;
};
