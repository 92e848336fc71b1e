/*
 * The withdrawal form: a grid with the balance line and the amount row, and the confirm button
 * below it. From setupXIBControlsAttribute on, the balance label follows allEarningsChanged. A tap
 * checks that the amount is not empty, ends editing and builds a MoneyAction. That action
 * describes the spending from the typed amount in cents and the current earnings, and it refreshes
 * the balance label when an outcome is shown. Pressing it sends the request through
 * QMChannelEarningsAPIManager; on success, returnAfterSpending refreshes the balances and returns
 * to the earnings page.
 */
#include "Class/My/C/Earnings/QMChannelEarningsWithdrawViewController.h"

#include "Class/My/Support/QMAccountFormStyle.h"
#include "Class/My/Support/QMBehaviorFormSupport.h"
#include "Class/My/Support/QMEarningsFormStyle.h"
#include "Class/My/APIManager/Channel/QMChannelEarningsAPIManager.h"
#include "Class/My/C/Earnings/QMChannelEarningsViewController.h"
#include "Config/QMConst.h"
#include "Platform/QMElidedLabel.h"
#include "Platform/QMFont.h"
#include "Platform/QMTheme.h"
#include "Class/My/M/QMLoignModel.h"
#include "Expand/Category/QMOnePress.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Expand/Category/QMTextFieldExtension.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QMChannelEarningsWithdrawViewController::QMChannelEarningsWithdrawViewController(QWidget *parent)
    : QMRootViewController(parent), m_moneyLabel(new QMElidedLabel),
      m_moneyTextField(QMBehaviorForm::makeField(QStringLiteral("请输入提现金额"))),
      m_withdrawButton(QMBehaviorForm::makeButton(QStringLiteral("确认提现"))), m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("QMChannelEarningsWithdrawViewController"));
    // Laid out as the exchange form, its sister: the balance line, then the amount beside its
    // caption, then the button.
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(kGlobalMargin);
    grid->setVerticalSpacing(QMEarningsForm::kBalanceTop);
    // Column 0 holds the captions at a fixed minimum width, and column 1 holds the values,
    // stretched over the rest of the row.
    grid->setColumnMinimumWidth(0, QMEarningsForm::kCaptionWidth);
    grid->setColumnStretch(1, 1);
    m_moneyLabel->setTextFormat(Qt::PlainText); // the server's figure, never markup
    m_moneyLabel->setFont(QMFont::boldSystemFontOfSize(QMEarningsForm::kBalanceFontSize));
    m_moneyLabel->setFixedHeight(QMEarningsForm::kBalanceHeight);
    // addRow returns the caption label. It gets the same fixed height as the balance so that both
    // sides of the row line up.
    QLabel *balanceCaption = QMBehaviorForm::addRow(grid, QStringLiteral("我的收益"), m_moneyLabel);
    balanceCaption->setFixedHeight(QMEarningsForm::kBalanceHeight);
    m_moneyTextField->setFixedHeight(QMEarningsForm::kRowHeight);
    QMBehaviorForm::addRow(grid, QStringLiteral("提现金额"), m_moneyTextField);
    m_layout->addLayout(grid);
    m_layout->addSpacing(QMEarningsForm::kButtonGap);
    QMAccountForm::styleFilledButton(m_withdrawButton, QMTheme::blue(), QMEarningsForm::kButtonFontSize);
    m_withdrawButton->setFixedHeight(QMEarningsForm::kRowHeight);
    m_layout->addWidget(m_withdrawButton);
    m_layout->addStretch(1);
    connect(m_withdrawButton, &QPushButton::clicked, this, &QMChannelEarningsWithdrawViewController::withdrawBtnClick);
    // Return only closes the keyboard; it does not submit the withdrawal.
    connect(m_moneyTextField, &QLineEdit::returnPressed, this, [this] { QMAccountForm::endEditing(this); });
}

void QMChannelEarningsWithdrawViewController::viewDidLoad()
{
    QMRootViewController::viewDidLoad();
    setTitle(QStringLiteral("收益提现"));
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("QMChannelEarningsWithdrawViewController { background: white; }"));
}

void QMChannelEarningsWithdrawViewController::setupXIBControlsAttribute()
{
    // The top margin equals the grid's vertical spacing, kBalanceTop.
    m_layout->setContentsMargins(kGlobalMargin, QMEarningsForm::kBalanceTop, kGlobalMargin, 0);
    m_moneyLabel->setText(QMLoignModel::shareQMLogin()->allEarnings());
    // Whatever read the earnings since (the watch of an outcome, a tap, a refresh), the form
    // shows them as they are.
    connect(QMLoignModel::shareQMLogin(), &QMLoignModel::allEarningsChanged, m_moneyLabel,
            [label = m_moneyLabel](const QString &earnings) { label->setText(earnings); });
    setTextFieldInputAccessoryView(m_moneyTextField);
}

void QMChannelEarningsWithdrawViewController::withdrawBtnClick()
{
    const QString money = QMAccountForm::text(m_moneyTextField);
    // Only emptiness is checked here; the amount's format and limits are left to the server.
    if (money.isEmpty()) {
        QMProgressHUD::showMsgWithoutView(QStringLiteral("请输入金额"));
        return;
    }
    QMAccountForm::endEditing(this);
    // Without an answer the withdrawal may have gone through: the form shows what is left.
    const QMBehaviorForm::MoneyAction withdrawal(
        this,
        [money] {
            return QMBehaviorForm::spendingOf(kSpendsEarnings, QStringLiteral("收益提现"), QStringLiteral("收益"),
                                              QMBehaviorForm::typedCents(money),
                                              QMLoignModel::shareQMLogin()->allEarnings(), QString(), kKindWithdrawal);
        },
        [this](const std::function<void()> &shown) {
            // This runs when an outcome is shown. It reloads the label from the session's earnings
            // first, then calls shown to go on.
            m_moneyLabel->setText(QMLoignModel::shareQMLogin()->allEarnings());
            shown();
        });
    // self is a QPointer, so returnAfterSpending finds it null if the form has closed by then.
    // hold is copied into the success handler, so it lives as long as that handler does. A failure
    // goes to reply.failed.
    withdrawal.press(m_withdrawButton, [self = QPointer<QMViewController>(this),
                                        money](const QMHold &hold, const QMBehaviorForm::MoneyReply &reply) {
        // No context: the balance refresh after spending comes even when the form has closed.
        QMChannelEarningsAPIManager::earningsWithdrawWithMoney(
            reply.caller(QMFeedback::BlockingSpinner | QMFeedback::SuccessToast | QMFeedback::RefusalToast), money,
            [self, hold] { QMChannelEarningsViewController::returnAfterSpending(self); }, reply.failed);
    });
}
