/*
 * Exchanges a channel's earnings into coins or into vouchers for a chosen game, switching between
 * two forms with a pair of mode buttons. The constructor lays out the balance row and the mode
 * buttons. setupXIBControlsAttribute sets the balance, keeps it in step with the session, makes
 * the mode buttons exclusive and shows the coin form. The coin form is built on its first use. The
 * voucher form is built on the first switch to vouchers, together with a single request for the
 * game list, and stays hidden until that list arrives. m_isGameTicket records the current mode and
 * decides what exchangeButtonClick reads and sends. Both forms' exchange buttons lead to that one
 * handler.
 */
#include "Class/My/C/Earnings/QMChannelEarningsExchangeViewController.h"

#include "Class/My/Support/QMAccountFormStyle.h"
#include "Class/My/Support/QMBehaviorFormSupport.h"
#include "Class/My/Support/QMEarningsFormStyle.h"
#include "Expand/Category/QMButtonExtension.h"
#include "Class/My/APIManager/Channel/QMChannelEarningsAPIManager.h"
#include "Class/My/C/Earnings/QMChannelEarningsViewController.h"
#include "Config/QMConst.h"
#include "Platform/QMElidedLabel.h"
#include "Platform/QMFont.h"
#include "Class/My/M/QMLoignModel.h"
#include "Expand/Category/QMOnePress.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Platform/QMScreen.h"
#include "Expand/Category/QMTextFieldExtension.h"
#include "Platform/QMTheme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
using QMEarningsForm::kBalanceFontSize;
using QMEarningsForm::kBalanceHeight;
using QMEarningsForm::kBalanceTop;
using QMEarningsForm::kCaptionFontSize;
using QMEarningsForm::kCaptionWidth;
// The balance and the two mode buttons above the forms.
constexpr int kTopHeight = 95;
// A field beside a caption fills the rest of its form (W - 20 wide).
constexpr int kFieldInset = kCaptionWidth + kGlobalMargin + 2 * kGlobalMargin;
// Fields and exchange buttons share the row height of the earnings forms.
constexpr int kButtonHeight = QMEarningsForm::kRowHeight;
// A form's frame; the voucher form is as tall as its exchange button reaches, so all of the
// button shows and takes taps.
constexpr int kCoinFormHeight = 200;
constexpr int kTicketFormHeight = 225;

// A caption sits in the left column at a fixed 15 high. Callers place it below the field beside it
// so the two line up; for example, a field at y 10 has its caption at y 25.
QLabel *caption(const QString &text, QWidget *form, int y)
{
    auto *label = new QLabel(text, form);
    label->setFont(QMFont::systemFontOfSize(kCaptionFontSize));
    label->setGeometry(0, y, kCaptionWidth, 15);
    return label;
}

// The field starts right of the caption column. Callers pass w - kFieldInset as the width so it
// ends inside the form.
QLineEdit *moneyField(QWidget *form, int y, int width)
{
    auto *field = new QLineEdit(form);
    field->setFont(QMFont::systemFontOfSize(15));
    QMAccountForm::styleField(field);
    setTextFieldInputAccessoryView(field);
    field->setGeometry(kCaptionWidth + kGlobalMargin, y, width, kButtonHeight);
    return field;
}

// Reads form->width(), so the form's geometry must be set before this is called. coinView and
// makeGameTicketView both set it first.
QPushButton *exchangeButton(QWidget *form, int y)
{
    auto *button = new QPushButton(QStringLiteral("兑换"), form);
    QMAccountForm::styleFilledButton(button, QMTheme::blue(), QMEarningsForm::kButtonFontSize);
    button->setGeometry(0, y, form->width(), kButtonHeight);
    return button;
}
} // namespace

QMChannelEarningsExchangeViewController::QMChannelEarningsExchangeViewController(QWidget *parent)
    : QMRootViewController(parent)
{
    setObjectName(QStringLiteral("QMChannelEarningsExchangeViewController"));
    // The whole layout is computed from the screen width.
    const int w = QMScreen::width();
    auto *caption = new QLabel(QStringLiteral("我的收益"), this);
    caption->setFont(QMFont::systemFontOfSize(kCaptionFontSize));
    caption->setGeometry(kGlobalMargin, kBalanceTop, kCaptionWidth, kBalanceHeight);
    m_balanceLabel = new QMElidedLabel(this);
    m_balanceLabel->setTextFormat(Qt::PlainText); // the server's figure, never markup
    m_balanceLabel->setFont(QMFont::boldSystemFontOfSize(kBalanceFontSize));
    m_balanceLabel->setGeometry(kGlobalMargin + kCaptionWidth + kGlobalMargin, kBalanceTop,
                                w - 3 * kGlobalMargin - kCaptionWidth, kBalanceHeight);
    // Two equal buttons share the width left after three margins. With w = 375 and a margin of 15,
    // each is (375 - 45) / 2 = 165 wide.
    const int buttonWidth = (w - 3 * kGlobalMargin) / 2;
    m_youbiButton = new QPushButton(this);
    m_youbiButton->setGeometry(kGlobalMargin, 50, buttonWidth, 35);
    m_chitButton = new QPushButton(this);
    m_chitButton->setGeometry(2 * kGlobalMargin + buttonWidth, 50, buttonWidth, 35);
    connect(m_youbiButton, &QPushButton::clicked, this, &QMChannelEarningsExchangeViewController::coinBtnClick);
    connect(m_chitButton, &QPushButton::clicked, this, &QMChannelEarningsExchangeViewController::gameTicketBtnClick);
}

void QMChannelEarningsExchangeViewController::viewDidLoad()
{
    QMRootViewController::viewDidLoad();
    setTitle(QStringLiteral("收益兑换"));
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("QMChannelEarningsExchangeViewController { background: white; }"));
    // The screen opens in coin mode.
    m_isGameTicket = false;
}

void QMChannelEarningsExchangeViewController::setupXIBControlsAttribute()
{
    // Shows the session's earnings now. The connection below then keeps the label current, and it
    // ends when the label is destroyed because the label is the context object.
    m_balanceLabel->setText(QMLoignModel::shareQMLogin()->allEarnings());
    // Whatever read the earnings since (the watch of an outcome, a tap, a refresh), the form
    // shows them as they are.
    connect(QMLoignModel::shareQMLogin(), &QMLoignModel::allEarningsChanged, m_balanceLabel,
            [label = m_balanceLabel](const QString &earnings) { label->setText(earnings); });
    m_chitButton->setText(kQMBehaviorTicketName);
    m_youbiButton->setText(kQMBehaviorCoinName);
    // setupPublicButton replaces the whole style sheet. It must run before the loop, which appends
    // the :checked rule, or that rule would be wiped out.
    setupPublicButton(m_youbiButton);
    setupPublicButton(m_chitButton);
    // The mode shows as the checked one of the two, filled, wherever the focus goes.
    for (QPushButton *mode : {m_youbiButton, m_chitButton}) {
        mode->setCheckable(true);
        // Both buttons share this widget as parent, so checking one unchecks the other.
        mode->setAutoExclusive(true);
        mode->setStyleSheet(mode->styleSheet()
                            + QStringLiteral(" QPushButton:checked { background: %1; color: white; }")
                                  .arg(QMTheme::css(QMTheme::blue())));
    }
    m_youbiButton->setChecked(true);
    coinView()->show();
}

// The unchecked look: white with a blue outline and text.
void QMChannelEarningsExchangeViewController::setupPublicButton(QPushButton *button)
{
    button->setFont(QMFont::systemFontOfSize(15));
    button->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; "
                                         "border: 0.5px solid %1; border-radius: 4px; }")
                              .arg(QMTheme::css(QMTheme::blue())));
}

QWidget *QMChannelEarningsExchangeViewController::coinView()
{
    // Built on the first call only. Later calls return the same form, so its exchange button is
    // connected once.
    if (!m_coinView) {
        const int w = QMScreen::width();
        m_coinView = new QWidget(this);
        m_coinView->setGeometry(kGlobalMargin, kTopHeight, w - 2 * kGlobalMargin, kCoinFormHeight);
        caption(QStringLiteral("兑换金额"), m_coinView, 25);
        // The field sits at y 10 beside the caption at y 25, and the exchange button is at y 75.
        m_coinMoneyTFd = moneyField(m_coinView, 10, w - kFieldInset);
        m_coinExchangeButton = exchangeButton(m_coinView, 75);
        connect(m_coinExchangeButton, &QPushButton::clicked, this,
                &QMChannelEarningsExchangeViewController::exchangeButtonClick);
    }
    return m_coinView;
}

// Called once, from the first gameTicketBtnClick. The amount field drives updatePreview on every
// edit.
QWidget *QMChannelEarningsExchangeViewController::makeGameTicketView()
{
    const int w = QMScreen::width();
    auto *view = new QWidget(this);
    // Stays hidden until the game list has arrived.
    view->hide();
    view->setGeometry(kGlobalMargin, kTopHeight, w - 2 * kGlobalMargin, kTicketFormHeight);
    caption(QStringLiteral("选择游戏"), view, 25);
    m_selectGameButton = new QPushButton(view);
    m_selectGameButton->setFont(QMFont::systemFontOfSize(15));
    m_selectGameButton->setStyleSheet(QStringLiteral("QPushButton { background: white; color: black; "
                                                     "border: 0.5px solid lightgray; border-radius: 4px; }"));
    m_selectGameButton->setGeometry(kCaptionWidth + kGlobalMargin, 10, w - kFieldInset, kButtonHeight);
    connect(m_selectGameButton, &QPushButton::clicked, this, &QMChannelEarningsExchangeViewController::selectGameClick);
    caption(QStringLiteral("兑换金额"), view, 85);
    m_gameTickeyMoneyTFd = moneyField(view, 75, w - kFieldInset);
    connect(m_gameTickeyMoneyTFd, &QLineEdit::textChanged, this,
            &QMChannelEarningsExchangeViewController::updatePreview);
    caption(QStringLiteral("需要支出"), view, 145);
    // Shows 0.00 until the first preview.
    m_payLabel = new QLabel(QStringLiteral("0.00"), view);
    m_payLabel->setFont(QMFont::systemFontOfSize(15));
    m_payLabel->setGeometry(kCaptionWidth + kGlobalMargin, 145, w - kFieldInset, 15);
    m_ticketExchangeButton = exchangeButton(view, 180);
    connect(m_ticketExchangeButton, &QPushButton::clicked, this,
            &QMChannelEarningsExchangeViewController::exchangeButtonClick);
    return view;
}

void QMChannelEarningsExchangeViewController::coinBtnClick()
{
    // The voucher form exists only after the first switch to vouchers.
    if (m_gameTicketView)
        m_gameTicketView->hide();
    coinView()->show();
    m_isGameTicket = false;
    m_youbiButton->setChecked(true);
}

void QMChannelEarningsExchangeViewController::gameTicketBtnClick()
{
    // The game list is asked once, on the first switch, whatever its outcome.
    const bool first = !m_gameTicketView;
    // The form is built before the request because the reply writes to its game button, field and
    // visibility.
    if (first)
        m_gameTicketView = makeGameTicketView();
    if (first)
        httpRequest();
    coinView()->hide();
    // Before the list arrives m_gameTicketPlaced is false, so the form stays hidden; the reply
    // shows it if the user is still in voucher mode.
    m_gameTicketView->setVisible(m_gameTicketPlaced);
    m_isGameTicket = true;
    m_chitButton->setChecked(true);
}

void QMChannelEarningsExchangeViewController::httpRequest()
{
    // Games are appended to the list. The first game becomes the selection only if none has been
    // picked yet.
    QMBehaviorForm::loadExchangeGames(this, [this](const QList<QMBehaviorExchangeGameTicketModel> &games) {
        m_dataArray.append(games);
        if (!m_model && !m_dataArray.isEmpty())
            m_model = m_dataArray.first();
        // An empty list leaves the form without a game; the exchange then says so.
        zp_SetPlainTitle(m_selectGameButton, m_model ? m_model->name : QStringLiteral("暂无游戏"));
        // The preview is recomputed because the cost depends on the selected game's percent.
        updatePreview(m_gameTickeyMoneyTFd->text());
        m_gameTicketPlaced = true;
        // If the user switched back to coins in the meantime, the form stays hidden until the next
        // switch to vouchers.
        if (m_isGameTicket)
            m_gameTicketView->show();
    });
}

void QMChannelEarningsExchangeViewController::selectGameClick()
{
    // Opens the picker over the games gathered so far.
    QMBehaviorGamePickerView::present(m_pickView, this, m_dataArray, this);
}

void QMChannelEarningsExchangeViewController::PickerEnterActionWithModel(const QMBehaviorExchangeGameTicketModel &model)
{
    // The picked game replaces the selection, and the cost is previewed again with its percent.
    m_model = model;
    zp_SetPlainTitle(m_selectGameButton, model.name);
    updatePreview(m_gameTickeyMoneyTFd->text());
    QMBehaviorGamePickerView::dismiss(m_pickView);
}

// Closes the picker and keeps the current game.
void QMChannelEarningsExchangeViewController::PickerCancleAction()
{
    QMBehaviorGamePickerView::dismiss(m_pickView);
}

// The voucher cost text for an amount at a game's percent, worked out by the shared form helper.
QString QMChannelEarningsExchangeViewController::costPreview(const QString &amountText, const QString &percent)
{
    return QMBehaviorForm::payableText(amountText, percent, QString(), false);
}

void QMChannelEarningsExchangeViewController::updatePreview(const QString &amountText)
{
    // With no game selected, the percent passed is an empty string.
    m_payLabel->setText(costPreview(amountText, m_model ? m_model->percent : QString()));
}

void QMChannelEarningsExchangeViewController::exchangeButtonClick()
{
    // type is "coupon" for vouchers and "currency" for coins. money is read from the field of the
    // current mode only.
    QString type;
    QString money;
    if (m_isGameTicket) {
        // With no game selected, voucher mode shows a message and sends nothing.
        if (!m_model) {
            QMProgressHUD::showMsgWithoutView(QStringLiteral("暂无可兑换的游戏"));
            return;
        }
        type = QStringLiteral("coupon");
        money = QMAccountForm::text(m_gameTickeyMoneyTFd);
    } else {
        type = QStringLiteral("currency");
        money = QMAccountForm::text(m_coinMoneyTFd);
    }
    // Editing is ended before the values go out.
    QMAccountForm::endEditing(this);
    // Coin mode too sends the game of the voucher form when it has one; the server reads it only
    // for vouchers.
    // Without an answer the earnings may be spent all the same: the form shows what is left.
    // What it takes of the earnings: the amount itself for coins, the cost shown for vouchers.
    const QString operation = QStringLiteral("收益兑换%1").arg(m_isGameTicket ? kQMBehaviorTicketName : kQMBehaviorCoinName);
    // Amount in cents. Voucher mode reads the preview label, so it takes whatever updatePreview
    // last showed for the current text and game.
    const qint64 takes = QMBehaviorForm::typedCents(m_isGameTicket ? m_payLabel->text() : money);
    const QString kind = m_isGameTicket ? kKindIntoVouchers : kKindIntoCoins;
    // The first lambda describes the spending; the second refreshes the balance label and then
    // calls shown().
    const QMBehaviorForm::MoneyAction exchange(
        this,
        [operation, takes, kind] {
            // The earnings are read from the session when the lambda runs, not when it is built;
            // operation, takes and kind are captured by value.
            return QMBehaviorForm::spendingOf(kSpendsEarnings, operation, QStringLiteral("收益"), takes,
                                              QMLoignModel::shareQMLogin()->allEarnings(), QString(), kind);
        },
        [this](const std::function<void()> &shown) {
            // The label is brought up to date from the session before shown() runs.
            m_balanceLabel->setText(QMLoignModel::shareQMLogin()->allEarnings());
            shown();
        });
    // The coin and the voucher buttons make one exchange between them.
    exchange.press(this, [self = QPointer<QMViewController>(this), type, money,
                          appID = m_model ? m_model->ID : QString()](const QMHold &hold,
                                                                                 const QMBehaviorForm::MoneyReply &reply) {
        // No context: the balance refresh after spending comes even when the form has closed.
        QMChannelEarningsAPIManager::earningsExchangeWithExchangeType(
            reply.caller(QMFeedback::BlockingSpinner | QMFeedback::SuccessToast | QMFeedback::RefusalToast), type,
            money, appID, [self, hold] { QMChannelEarningsViewController::returnAfterSpending(self); }, reply.failed);
    });
}
