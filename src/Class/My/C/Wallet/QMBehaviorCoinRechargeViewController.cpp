/*
 * Builds the coin recharge form and hands a checked form to the pay-type screen. The constructor
 * makes the account, confirm and amount fields, the payable label and the button, lays them out,
 * and wires the return key to walk from field to field. The payable label mirrors the amount as
 * typed, since a coin recharge pays its own amount. setupXIBControlsAttribute fills both account
 * fields with the logged-in user's name, and rechargeBtn checks the three fields before pushing
 * the pay-type screen.
 */
#include "Class/My/C/Wallet/QMBehaviorCoinRechargeViewController.h"

#include "Class/My/Support/QMAccountFormStyle.h"
#include "Class/My/C/Wallet/QMBehaviorChoicePayTypeViewController.h"
#include "Class/My/Support/QMBehaviorFormSupport.h"
#include "Config/QMConst.h"
#include "Platform/QMFont.h"
#include "Class/My/M/QMLoignModel.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Expand/Category/QMTextFieldExtension.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QMBehaviorCoinRechargeViewController::QMBehaviorCoinRechargeViewController(QWidget *parent)
    : QMRootViewController(parent), m_rechargeName(QMBehaviorForm::makeField(QStringLiteral("请输入充值账号"))),
      m_okName(QMBehaviorForm::makeField(QStringLiteral("请再次输入充值账号"))),
      m_rechargeMoney(QMBehaviorForm::makeField(QStringLiteral("请输入充值金额"))), m_moneyLabel(new QLabel),
      m_rechargeButton(QMBehaviorForm::makeButton(QStringLiteral("立即充值"))), m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("QMBehaviorCoinRechargeViewController"));
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(kGlobalMargin);
    QMBehaviorForm::addRow(grid, QStringLiteral("充值账号"), m_rechargeName);
    QMBehaviorForm::addRow(grid, QStringLiteral("确认账号"), m_okName);
    QMBehaviorForm::addRow(grid, QStringLiteral("充值金额"), m_rechargeMoney);
    m_moneyLabel->setFont(QMFont::systemFontOfSize(15));
    QMBehaviorForm::addRow(grid, QStringLiteral("需要支付"), m_moneyLabel);
    m_layout->addLayout(grid);
    m_layout->addSpacing(20);
    m_layout->addWidget(m_rechargeButton);
    m_layout->addStretch(1);
    connect(m_rechargeButton, &QPushButton::clicked, this, &QMBehaviorCoinRechargeViewController::rechargeBtn);
    // The return key walks the form.
    connect(m_rechargeName, &QLineEdit::returnPressed, m_okName, qOverload<>(&QWidget::setFocus));
    connect(m_okName, &QLineEdit::returnPressed, m_rechargeMoney, qOverload<>(&QWidget::setFocus));
    connect(m_rechargeMoney, &QLineEdit::returnPressed, this, [this] { QMAccountForm::endEditing(this); });
    connect(m_rechargeMoney, &QLineEdit::textChanged, this, [this](const QString &text) {
        // An empty amount shows 0.00; any other text is shown exactly as typed, without checks or
        // formatting.
        m_moneyLabel->setText(text.isEmpty() ? QStringLiteral("0.00") : text);
    });
}

void QMBehaviorCoinRechargeViewController::viewDidLoad()
{
    QMRootViewController::viewDidLoad();
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("QMBehaviorCoinRechargeViewController { background: white; }"));
    setTitle(QStringLiteral("%1充值").arg(kQMBehaviorCoinName));
}

void QMBehaviorCoinRechargeViewController::setupXIBControlsAttribute()
{
    // The form's top block sits 20 points below the bar.
    m_layout->setContentsMargins(kGlobalMargin * 2, 20, kGlobalMargin * 2, 0);
    // Both account fields start with the user's own name, so recharging oneself needs only the
    // amount.
    const QString name = QMLoignModel::shareQMLogin()->username();
    m_okName->setText(name);
    m_rechargeName->setText(name);
    setTextFieldInputAccessoryView(m_rechargeMoney);
    m_moneyLabel->setText(QStringLiteral("0.00"));
}

void QMBehaviorCoinRechargeViewController::rechargeBtn()
{
    const QString problem =
        QMBehaviorForm::accountsProblem(m_rechargeName->text(), m_okName->text(), m_rechargeMoney->text());
    // Null means the fields passed; any other string, even an empty one, stops here and is shown
    // as a toast.
    if (!problem.isNull()) {
        QMProgressHUD::showMsgWithoutView(problem);
        return;
    }
    QMAccountForm::endEditing(this);
    // Without a navigation controller the press only ends editing.
    if (navigationController())
        navigationController()->pushViewController(
            new QMBehaviorChoicePayTypeViewController(0, m_rechargeName->text(), m_rechargeMoney->text(), QString(QLatin1String("")),
                                                      false),
            true);
}
