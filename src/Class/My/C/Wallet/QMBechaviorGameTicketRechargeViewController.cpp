/*
 * Builds the voucher recharge form in the constructor, styles it in setupXIBControlsAttribute, and
 * loads the games once from viewDidLoad; each later showing only asks for the held vouchers again.
 * The chosen game is kept in m_model as a copy of an entry of m_dataArray, so balance updates are
 * written to both. Each change to the amount, the deduction switch, the chosen game or a fetched
 * balance goes through updatePayable, which rewrites the amount-to-pay label. rechargeBtnClick
 * checks the accounts and then either pushes the pay-type screen or goes through a
 * QMBehaviorForm::MoneyAction; a label reading exactly "0.00" settles the recharge at once.
 */
#include "Class/My/C/Wallet/QMBechaviorGameTicketRechargeViewController.h"

#include "Class/My/Support/QMAccountFormStyle.h"
#include "Class/My/APIManager/QMBehaviorAPIManager.h"
#include "Class/My/C/Wallet/QMBehaviorChoicePayTypeViewController.h"
#include "Class/My/Support/QMBehaviorFormSupport.h"
#include "Expand/Category/QMButtonExtension.h"
#include "Config/QMConst.h"
#include "Platform/QMElidedLabel.h"
#include "Platform/QMFont.h"
#include "Platform/QMImage.h"
#include "Expand/Category/QMOnePress.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Expand/Category/QMTextFieldExtension.h"
#include "Platform/QMTheme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Side of both tick-box pixmaps and of the icon size, so the pixmap asked for and the size drawn
// stay equal.
constexpr int kDeductionBoxSide = 18;
} // namespace

QMBechaviorGameTicketRechargeViewController::QMBechaviorGameTicketRechargeViewController(QWidget *parent)
    : QMRootViewController(parent), m_rechargeName(QMBehaviorForm::makeField(QStringLiteral("请输入充值账号"))),
      m_okName(QMBehaviorForm::makeField(QStringLiteral("请再次输入充值账号"))),
      m_rechargeMoney(QMBehaviorForm::makeField(QStringLiteral("请输入充值金额"))), m_moneyLabel(new QLabel),
      m_selectGame(new QPushButton(QStringLiteral("选择游戏"))), m_balance(new QMElidedLabel),
      m_deduction(new QPushButton(QStringLiteral("使用已有%1抵扣").arg(kQMBehaviorTicketName))),
      m_balanceCaption(new QLabel), m_rechargeButton(QMBehaviorForm::makeButton(QStringLiteral("立即充值"))),
      m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("QMBechaviorGameTicketRechargeViewController"));
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(kGlobalMargin);
    m_selectGame->setFixedHeight(45);
    m_selectGame->setFont(QMFont::systemFontOfSize(15));
    QMBehaviorForm::addRow(grid, QStringLiteral("选择游戏"), m_selectGame);
    m_balanceCaption->setFont(QMFont::systemFontOfSize(15));
    m_balance->setFont(QMFont::systemFontOfSize(15));
    m_balance->setTextFormat(Qt::PlainText);
    // Read once, before the caption is added: after that addWidget rowCount() is one higher, so
    // asking again would put the balance on a row of its own.
    const int balanceRow = grid->rowCount();
    grid->addWidget(m_balanceCaption, balanceRow, 0);
    grid->addWidget(m_balance, balanceRow, 1);
    QMBehaviorForm::addRow(grid, QStringLiteral("充值账号"), m_rechargeName);
    QMBehaviorForm::addRow(grid, QStringLiteral("确认账号"), m_okName);
    QMBehaviorForm::addRow(grid, QStringLiteral("充值金额"), m_rechargeMoney);
    m_deduction->setCheckable(true);
    m_deduction->setFont(QMFont::systemFontOfSize(15));
    // A switch shows its state as a tick box, not by the text's colour alone.
    QIcon box;
    box.addPixmap(QMImage::named(QStringLiteral("check_close"), QSize(kDeductionBoxSide, kDeductionBoxSide)),
                  QIcon::Normal, QIcon::Off);
    box.addPixmap(QMImage::named(QStringLiteral("check_open"), QSize(kDeductionBoxSide, kDeductionBoxSide)),
                  QIcon::Normal, QIcon::On);
    m_deduction->setIcon(box);
    m_deduction->setIconSize(QSize(kDeductionBoxSide, kDeductionBoxSide));
    m_deduction->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; color: gray; }"
                                              "QPushButton:checked { color: %1; }")
                                   .arg(QMTheme::css(QMTheme::blue())));
    // Column 1 only, on a new row with no caption, so the switch lines up under the fields.
    grid->addWidget(m_deduction, grid->rowCount(), 1);
    m_moneyLabel->setFont(QMFont::systemFontOfSize(15));
    QMBehaviorForm::addRow(grid, QStringLiteral("需要支付"), m_moneyLabel);
    m_layout->addLayout(grid);
    m_layout->addSpacing(20);
    m_layout->addWidget(m_rechargeButton);
    m_layout->addStretch(1);

    connect(m_selectGame, &QPushButton::clicked, this, &QMBechaviorGameTicketRechargeViewController::choiceGameBtn);
    // The switch's selected state is flipped here, before the rule reads it.
    connect(m_deduction, &QPushButton::clicked, this, &QMBechaviorGameTicketRechargeViewController::deductionBtnClick);
    connect(m_rechargeButton, &QPushButton::clicked, this,
            &QMBechaviorGameTicketRechargeViewController::rechargeBtnClick);
    // Return moves from the account to the confirmation, then to the amount, where it ends
    // editing.
    connect(m_rechargeName, &QLineEdit::returnPressed, m_okName, qOverload<>(&QWidget::setFocus));
    connect(m_okName, &QLineEdit::returnPressed, m_rechargeMoney, qOverload<>(&QWidget::setFocus));
    connect(m_rechargeMoney, &QLineEdit::returnPressed, this, [this] { QMAccountForm::endEditing(this); });
    // Each keystroke in the amount recomputes the payable.
    connect(m_rechargeMoney, &QLineEdit::textChanged, this, &QMBechaviorGameTicketRechargeViewController::updatePayable);
}

void QMBechaviorGameTicketRechargeViewController::viewDidLoad()
{
    QMRootViewController::viewDidLoad();
    setTitle(QStringLiteral("充值"));
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("QMBechaviorGameTicketRechargeViewController { background: white; }"));
    httpRequest();
}

void QMBechaviorGameTicketRechargeViewController::viewWillAppear(bool animated)
{
    QMRootViewController::viewWillAppear(animated);
    // The first showing loads the games itself.
    if (!m_dataArray.isEmpty())
        refreshHeldVouchers([] {});
}

void QMBechaviorGameTicketRechargeViewController::setupXIBControlsAttribute()
{
    m_layout->setContentsMargins(kGlobalMargin * 2, 20, kGlobalMargin * 2, 0);
    m_selectGame->setStyleSheet(QStringLiteral("QPushButton { border: 0.5px solid rgb(205, 205, 205); "
                                               "border-radius: 4px; color: black; background: white; }"));
    setTextFieldInputAccessoryView(m_rechargeMoney);
    m_moneyLabel->setText(QStringLiteral("0.00"));
    m_balanceCaption->setText(QStringLiteral("%1余额").arg(kQMBehaviorTicketName));
}

void QMBechaviorGameTicketRechargeViewController::httpRequest()
{
    QMBehaviorForm::loadExchangeGames(
        this, [this](const QList<QMBehaviorExchangeGameTicketModel> &games) {
            // m_dataArray starts empty, so after this first load it holds just the server's list.
            m_dataArray.append(games);
            // With no games m_model stays unset: the payable is worked out from empty percent and
            // balance, and choiceGameBtn and rechargeBtnClick both stop early.
            if (m_dataArray.isEmpty()) {
                m_selectGame->setText(QStringLiteral("暂无游戏"));
                return;
            }
            // The first game is preselected.
            m_model = m_dataArray.first();
            zp_SetPlainTitle(m_selectGame, m_model->name);
            m_balance->setText(m_model->daibi);
            // The payable follows the game that has just arrived, not the empty one before.
            updatePayable(m_rechargeMoney->text());
        });
}

void QMBechaviorGameTicketRechargeViewController::refreshHeldVouchers(const std::function<void()> &shown)
{
    // Quiet: the failure that asks this was said already, and the games stay as they were.
    QMBehaviorAPIManager::fetchExchangeGameListWithCompletionHandlerSuccess(
        QMCaller(this), [this, shown](const QList<QMBehaviorExchangeGameTicketModel> &games) {
            // Matches by ID. A fetched game's balance overwrites each listed entry with that ID
            // and the chosen copy; listed games missing from the answer keep their old balance,
            // and fetched games not listed are not added.
            for (const QMBehaviorExchangeGameTicketModel &game : games) {
                for (QMBehaviorExchangeGameTicketModel &mine : m_dataArray)
                    if (mine.ID == game.ID)
                        mine.daibi = game.daibi;
                if (m_model && m_model->ID == game.ID)
                    m_model->daibi = game.daibi;
            }
            // Without a chosen game nothing on screen changes, though `shown` still runs.
            if (m_model) {
                m_balance->setText(m_model->daibi);
                updatePayable(m_rechargeMoney->text());
            }
            // `shown` is called only here, in the success handler.
            shown();
        },
        nullptr);
}

void QMBechaviorGameTicketRechargeViewController::updatePayable(const QString &amountText)
{
    // With no game, empty percent and balance go to payableText; the switch state is read as it is
    // now.
    const QString percent = m_model ? m_model->percent : QString();
    const QString balance = m_model ? m_model->daibi : QString();
    m_moneyLabel->setText(QMBehaviorForm::payableText(amountText, percent, balance, m_deduction->isChecked()));
}

void QMBechaviorGameTicketRechargeViewController::deductionBtnClick()
{
    updatePayable(m_rechargeMoney->text());
}

void QMBechaviorGameTicketRechargeViewController::choiceGameBtn()
{
    // No games: no picker opens.
    if (m_dataArray.isEmpty())
        return;
    QMBehaviorGamePickerView::present(m_pickView, this, m_dataArray, this);
}

void QMBechaviorGameTicketRechargeViewController::dropPicker()
{
    QMBehaviorGamePickerView::dismiss(m_pickView);
}

void QMBechaviorGameTicketRechargeViewController::PickerCancleAction()
{
    dropPicker();
}

void QMBechaviorGameTicketRechargeViewController::PickerEnterActionWithModel(
    const QMBehaviorExchangeGameTicketModel &model)
{
    // The picker's model first, then the list's entry with the same ID if there is one, so the
    // balance shown is the last one fetched.
    m_model = model;
    // The form's own record of the game: its held vouchers may have been asked again meanwhile.
    for (const QMBehaviorExchangeGameTicketModel &mine : std::as_const(m_dataArray))
        if (mine.ID == model.ID)
            m_model = mine;
    zp_SetPlainTitle(m_selectGame, model.name);
    updatePayable(m_rechargeMoney->text());
    m_balance->setText(m_model->daibi);
    dropPicker();
}

void QMBechaviorGameTicketRechargeViewController::rechargeBtnClick()
{
    // Checked first, so no account errors are shown when there is nothing to recharge.
    if (m_dataArray.isEmpty()) {
        QMProgressHUD::showMsgWithoutView(QStringLiteral("暂无可充值的游戏"));
        return;
    }
    const QString problem =
        QMBehaviorForm::accountsProblem(m_rechargeName->text(), m_okName->text(), m_rechargeMoney->text());
    // A null string means the fields are fine; any other text, even an empty one, is shown and
    // stops the recharge.
    if (!problem.isNull()) {
        QMProgressHUD::showMsgWithoutView(problem);
        return;
    }
    QMAccountForm::endEditing(this);
    // Empty when no game is chosen.
    const QString appID = m_model ? m_model->ID : QString();
    // Decided from the label's text, so it matches exactly what the user was shown.
    const bool settles = m_moneyLabel->text() == QLatin1String("0.00");
    const bool deduct = m_deduction->isChecked();
    // The held vouchers the order counts on, as the form shows them: up to the amount.
    const qint64 amountCents = QMBehaviorForm::typedCents(m_rechargeMoney->text());
    // -1 means no game or an unreadable balance.
    const qint64 heldCents = m_model ? QMBehaviorForm::typedCents(m_model->daibi) : -1;
    const QString heldName = (m_model ? m_model->name : QString()) + kQMBehaviorTicketName;
    // The vouchers counted on, e.g. an amount of 50.00 (5000 cents) and 30.00 held (3000) give
    // qMin 3000, the 30.00 held; empty when either value is unknown.
    const QString held = amountCents < 0 || heldCents < 0 ? QString() : QMMoneyOutcomeBook::money(qMin(amountCents, heldCents));
    // Takes the field values at tap time by copy; the guard drops the push once the form is gone
    // or out of a navigation stack.
    const auto payAtCashier = [self = QPointer<QMBechaviorGameTicketRechargeViewController>(this),
                               account = m_okName->text(), money = m_rechargeMoney->text(), appID, deduct,
                               payable = m_moneyLabel->text(), heldName, held] {
        if (!self || !self->navigationController())
            return;
        // Pay source 1 makes the pay screen order a channel "daibicharge" with "paytype" as its
        // key.
        auto *pay = new QMBehaviorChoicePayTypeViewController(1, account, money, appID, deduct);
        pay->setPayableShown(payable);
        // The held vouchers are passed on only when the switch is on.
        if (deduct)
            pay->setHeldVouchers(heldName, held);
        self->navigationController()->pushViewController(pay, true);
    };
    // Something to pay and no vouchers spent: straight to the pay screen, without the MoneyAction.
    if (!settles && !deduct) {
        payAtCashier();
        return;
    }
    // The held vouchers are spent: settled at once, or set aside by the order paid at the cashier.
    // Without an answer they may be spent all the same: the form shows what is left, and the
    // amount to pay on it, before the next tap.
    // What it takes: the held vouchers of the game, up to the amount.
    const QMBehaviorForm::MoneyAction vouchers(
        this,
        [self = QPointer<QMBechaviorGameTicketRechargeViewController>(this)] {
            // With the form gone or no game, the spending has an amount of -1 and no title or
            // balance.
            if (!self || !self->m_model)
                return QMBehaviorForm::spendingOf(kSpendsVouchers, QString(), kQMBehaviorTicketName, -1, QString());
            const QMBehaviorExchangeGameTicketModel &game = *self->m_model;
            // Worked out again when this runs, from the form's current fields, not from the values
            // copied at the tap.
            const qint64 amount = QMBehaviorForm::typedCents(self->m_rechargeMoney->text());
            const qint64 held = QMBehaviorForm::typedCents(game.daibi);
            return QMBehaviorForm::spendingOf(kSpendsVouchers, QStringLiteral("%1抵扣充值").arg(kQMBehaviorTicketName),
                                              game.name + kQMBehaviorTicketName,
                                              amount < 0 || held < 0 ? -1 : qMin(amount, held), game.daibi, game.ID,
                                              kKindSettledWithVouchers);
        },
        [this](const std::function<void()> &shown) { refreshHeldVouchers(shown); });
    // Vouchers spent but money still to pay: the pay screen opens through whenClear instead of
    // directly.
    if (!settles) {
        vouchers.whenClear(m_rechargeButton, [payAtCashier](const QMHold &) { payAtCashier(); });
        return;
    }
    // Nothing left to pay: press sends the voucher-settled recharge.
    vouchers.press(m_rechargeButton, [self = QPointer<QMBechaviorGameTicketRechargeViewController>(this),
                                      account = m_okName->text(), money = m_rechargeMoney->text(),
                                      appID](const QMHold &hold, const QMBehaviorForm::MoneyReply &reply) {
        // No context: a recharge paid says so even when the form has closed meanwhile; only the
        // return needs the form.
        QMBehaviorAPIManager::gameTicketDiscountPayWithAccount(
            reply.caller(QMFeedback::BlockingSpinner | QMFeedback::RefusalToast), account, money, appID,
            [self, hold] {
                // Run later from the event loop; the message shows even if the form has closed,
                // and the pop happens only while it is still in a stack.
                QTimer::singleShot(0, [self] {
                    QMProgressHUD::showMsgWithoutView(QStringLiteral("支付成功!"));
                    if (self && self->navigationController())
                        self->navigationController()->popToRootViewControllerAnimated(true);
                });
            },
            reply.failed);
    });
}
