/*
 * Declares the coin-to-voucher exchange screen, which also acts as the game picker's delegate. The
 * accessors expose the form's widgets, the games fetched and the game chosen; the widgets stay
 * null until the games' first answer builds the form, except the header, which is made on first
 * use.
 */
#pragma once

#include "Class/My/M/Wallet/QMBehaviorExchangeGameTicketModel.h"
#include "Class/My/V/Wallet/QMBehaviorGamePickerView.h"
#include "Config/FoundationClass/Base/QMRootViewController.h"

#include <QList>
#include <QPointer>
#include <optional>

class QMBehaviorHeaderView;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

// Coins into a game's vouchers: the coin balance header, the game, the amount and what it costs
// at the game's rate; on success the balances are refreshed and the stack goes back to its root.
class QMBehaviorCoinExchangeTicketViewController : public QMRootViewController, public QMBehaviorGamePickerViewDelegate
{
    Q_OBJECT
public:
    // Only names the screen and lets it extend under the bar; the layout and the request come in
    // viewDidLoad.
    explicit QMBehaviorCoinExchangeTicketViewController(QWidget *parent = nullptr);

    // Made on first call and kept.
    QMBehaviorHeaderView *headerView();
    QWidget *exchangeView() const { return m_exchangeView; }
    QPushButton *choiceGameBtn() const { return m_choiceGameBtn; }
    QLineEdit *exchangeMoneyTFd() const { return m_exchangeMoneyTFd; }
    QLabel *exchangeMonyeLab() const { return m_exchangeMonyeLab; }
    QPushButton *confirmButton() const { return m_confirmButton; }
    QMBehaviorGamePickerView *pickView() const { return m_pickView; }
    // Every game fetched so far, in the order the answers brought them.
    const QList<QMBehaviorExchangeGameTicketModel> &dataArray() const { return m_dataArray; }
    // Empty until a game is chosen, either the first of the list or one from the picker.
    const std::optional<QMBehaviorExchangeGameTicketModel> &model() const { return m_model; }

    void httpRequest();
    void choiceGameBtnClick();
    void exchangeBtnClick();

    // Closes the picker and keeps the current game.
    void PickerCancleAction() override;
    // Makes the picked game current and recomputes the cost.
    void PickerEnterActionWithModel(const QMBehaviorExchangeGameTicketModel &model) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void setupViews();
    void updatePreview(const QString &amountText);
    void dropPicker();
    QWidget *makeExchangeView();
    QScrollArea *makeWarnScrollView();

    QMBehaviorHeaderView *m_headerView = nullptr;
    QWidget *m_exchangeView = nullptr;
    QScrollArea *m_warnScrollView = nullptr;
    QPushButton *m_choiceGameBtn = nullptr;
    QLineEdit *m_exchangeMoneyTFd = nullptr;
    QLabel *m_exchangeMonyeLab = nullptr;
    QPushButton *m_confirmButton = nullptr;
    QList<QMBehaviorExchangeGameTicketModel> m_dataArray;
    std::optional<QMBehaviorExchangeGameTicketModel> m_model;
    // Guarded, so it reads null once the picker widget is destroyed.
    QPointer<QMBehaviorGamePickerView> m_pickView;
};
