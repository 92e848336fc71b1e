#pragma once

#include "Config/FoundationClass/Base/QMRootViewController.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// Withdrawal of earnings ("收益提现"): the total earnings and the amount, sent as typed; the
// server judges it. On success the balances are refreshed and the stack returns to the earnings page.
class QMChannelEarningsWithdrawViewController : public QMRootViewController
{
    Q_OBJECT
public:
    explicit QMChannelEarningsWithdrawViewController(QWidget *parent = nullptr);

    QLabel *moneyLabel() const { return m_moneyLabel; }
    QLineEdit *moneyTextField() const { return m_moneyTextField; }
    QPushButton *withdrawButton() const { return m_withdrawButton; }

    void withdrawBtnClick();

protected:
    void viewDidLoad() override;
    void setupXIBControlsAttribute() override;

private:
    QLabel *m_moneyLabel;
    QLineEdit *m_moneyTextField;
    QPushButton *m_withdrawButton;
    QVBoxLayout *m_layout;
};
