#pragma once

#include "Class/My/M/Wallet/QMBehaviorExchangeGameTicketModel.h"
#include "Class/My/V/Wallet/QMBehaviorGamePickerView.h"
#include "Expand/Category/QMOnePress.h"
#include "Config/FoundationClass/Base/QMRootViewController.h"

#include <QList>
#include <QPointer>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The voucher recharge form: a game from the games whose vouchers are sold, the account twice,
// the amount and the deduction switch, which spends the vouchers already held for the game. It
// shows what is left to pay; when nothing is, the recharge is settled at once, otherwise the
// pay-type screen opens for a voucher recharge.
class QMBechaviorGameTicketRechargeViewController : public QMRootViewController, public QMBehaviorGamePickerViewDelegate
{
    Q_OBJECT
public:
    explicit QMBechaviorGameTicketRechargeViewController(QWidget *parent = nullptr);

    QLineEdit *rechargeNameTextField() const { return m_rechargeName; }
    QLineEdit *okNameTextField() const { return m_okName; }
    QLineEdit *rechargeMoneyTextField() const { return m_rechargeMoney; }
    QLabel *rechaegeMoneyLabel() const { return m_moneyLabel; }
    QPushButton *selectGameButton() const { return m_selectGame; }
    QLabel *balanceLabel() const { return m_balance; }
    QPushButton *isDeductionButton() const { return m_deduction; }
    QLabel *ticketBlanceLab() const { return m_balanceCaption; }
    QPushButton *rechargeButton() const { return m_rechargeButton; }
    const QList<QMBehaviorExchangeGameTicketModel> &dataArray() const { return m_dataArray; }
    const std::optional<QMBehaviorExchangeGameTicketModel> &model() const { return m_model; }
    QMBehaviorGamePickerView *pickView() const { return m_pickView; }

    void choiceGameBtn();
    void deductionBtnClick();
    void rechargeBtnClick();
    void httpRequest();

    void PickerCancleAction() override;
    void PickerEnterActionWithModel(const QMBehaviorExchangeGameTicketModel &model) override;

protected:
    void viewDidLoad() override;
    // Back from the pay screen: an order made there may have set held vouchers aside, so the form
    // shows them, and the amount to pay, as the server has them now.
    void viewWillAppear(bool animated) override;
    void setupXIBControlsAttribute() override;

private:
    void updatePayable(const QString &amountText);
    // The held vouchers of the games again, for the chosen one's balance and amount to pay;
    // `shown` runs once they are on the form.
    void refreshHeldVouchers(const std::function<void()> &shown);
    void dropPicker();

    QLineEdit *m_rechargeName;
    QLineEdit *m_okName;
    QLineEdit *m_rechargeMoney;
    QLabel *m_moneyLabel;
    QPushButton *m_selectGame;
    QLabel *m_balance;
    QPushButton *m_deduction;
    QLabel *m_balanceCaption;
    QPushButton *m_rechargeButton;
    QVBoxLayout *m_layout;
    QList<QMBehaviorExchangeGameTicketModel> m_dataArray;
    std::optional<QMBehaviorExchangeGameTicketModel> m_model;
    QPointer<QMBehaviorGamePickerView> m_pickView;
};
