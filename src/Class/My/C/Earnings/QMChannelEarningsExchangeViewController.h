#pragma once

#include "Class/My/M/Wallet/QMBehaviorExchangeGameTicketModel.h"
#include "Class/My/V/Wallet/QMBehaviorGamePickerView.h"
#include "Config/FoundationClass/Base/QMRootViewController.h"

#include <QList>
#include <QPointer>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// Exchange of earnings ("收益兑换"): into coins ("平台币" mode, the start) or into a game's
// vouchers ("代金券" mode: the game, the amount and what it costs at the game's rate). The game
// list is asked on the first switch into voucher mode. On success the balances are refreshed and
// the stack returns to the earnings page.
class QMChannelEarningsExchangeViewController : public QMRootViewController, public QMBehaviorGamePickerViewDelegate
{
    Q_OBJECT
public:
    explicit QMChannelEarningsExchangeViewController(QWidget *parent = nullptr);

    bool isGameTicket() const { return m_isGameTicket; }
    QLabel *balanceLabel() const { return m_balanceLabel; }
    QPushButton *youbiButton() const { return m_youbiButton; }
    QPushButton *chitButton() const { return m_chitButton; }
    QWidget *coinView();
    QWidget *gameTicketView() const { return m_gameTicketView; }
    QLineEdit *coinMoneyTFd() const { return m_coinMoneyTFd; }
    QLineEdit *gameTickeyMoneyTFd() const { return m_gameTickeyMoneyTFd; }
    QPushButton *selectGameButton() const { return m_selectGameButton; }
    QLabel *payLabel() const { return m_payLabel; }
    QPushButton *coinExchangeButton() const { return m_coinExchangeButton; }
    QPushButton *ticketExchangeButton() const { return m_ticketExchangeButton; }
    const QList<QMBehaviorExchangeGameTicketModel> &dataArray() const { return m_dataArray; }
    const std::optional<QMBehaviorExchangeGameTicketModel> &model() const { return m_model; }
    QMBehaviorGamePickerView *pickView() const { return m_pickView; }

    void coinBtnClick();
    void gameTicketBtnClick();
    void httpRequest();
    void selectGameClick();
    void exchangeButtonClick();

    void PickerEnterActionWithModel(const QMBehaviorExchangeGameTicketModel &model) override;
    void PickerCancleAction() override;

    // The voucher form's preview of `amountText` at `percent`.
    static QString costPreview(const QString &amountText, const QString &percent);

protected:
    void viewDidLoad() override;
    void setupXIBControlsAttribute() override;

private:
    QWidget *makeGameTicketView();
    void updatePreview(const QString &amountText);
    static void setupPublicButton(QPushButton *button);

    bool m_isGameTicket = false;
    QLabel *m_balanceLabel = nullptr;
    QPushButton *m_youbiButton = nullptr;
    QPushButton *m_chitButton = nullptr;
    QWidget *m_coinView = nullptr;
    QWidget *m_gameTicketView = nullptr;
    bool m_gameTicketPlaced = false; // after the first game list
    QLineEdit *m_coinMoneyTFd = nullptr;
    QLineEdit *m_gameTickeyMoneyTFd = nullptr;
    QPushButton *m_selectGameButton = nullptr;
    QLabel *m_payLabel = nullptr;
    QPushButton *m_coinExchangeButton = nullptr;
    QPushButton *m_ticketExchangeButton = nullptr;
    QList<QMBehaviorExchangeGameTicketModel> m_dataArray;
    std::optional<QMBehaviorExchangeGameTicketModel> m_model;
    QPointer<QMBehaviorGamePickerView> m_pickView;
};
