/*
 * Builds the reset-password screen in the constructor as a vertical layout holding the phone
 * label, two password fields and a save button. setupXIBControlsAttribute later fills the label
 * from the stored phone number and adds the clear buttons and icons to the fields. Saving checks
 * the two entries through checkNewPassword, then sends the phone, the code and the first entry. On
 * success the stack is popped back to the first login screen it holds.
 */
#include "Class/My/C/Account/QMResetViewController.h"

#include "Class/My/Support/QMAccountFormStyle.h"
#include "Config/QMConst.h"
#include "Class/My/C/Account/QMLoginViewController.h"
#include "Expand/Category/QMOnePress.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMScreen.h"
#include "Expand/Category/QMTextFieldExtension.h"
#include "Platform/QMTheme.h"
#include "Class/My/APIManager/QMUserAPIManager.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace QMAccountForm;

QMResetViewController::QMResetViewController(QWidget *parent)
    : QMRootViewController(parent),
      m_currentAccountLabel(new QLabel(this)),
      m_onceNewPswTextField(new QLineEdit(this)),
      m_twicePswTextField(new QLineEdit(this)),
      m_savePswButton(new QPushButton(QStringLiteral("保存"), this))
{
    setObjectName(QStringLiteral("QMResetViewController"));
    m_currentAccountLabel->setObjectName(QStringLiteral("currentAccountLabel"));
    // Plain text keeps markup-like characters in the phone number from being rendered as markup.
    m_currentAccountLabel->setTextFormat(Qt::PlainText);
    m_onceNewPswTextField->setObjectName(QStringLiteral("onceNewPswTextField"));
    m_twicePswTextField->setObjectName(QStringLiteral("twicePswTextField"));
    m_savePswButton->setObjectName(QStringLiteral("savePswButton"));
    m_onceNewPswTextField->setPlaceholderText(QStringLiteral("请输入新密码"));
    m_twicePswTextField->setPlaceholderText(QStringLiteral("请再次输入新密码"));
    // Both password fields share height, hidden echo and border; their icons and clear buttons are
    // added later in setupXIBControlsAttribute.
    for (QLineEdit *f : {m_onceNewPswTextField, m_twicePswTextField}) {
        f->setFixedHeight(kFieldHeight);
        f->setEchoMode(QLineEdit::Password);
        styleField(f);
    }
    m_savePswButton->setFixedHeight(kFieldHeight);
    styleFilledButton(m_savePswButton, QMTheme::blue(), 17);

    auto *form = new QVBoxLayout(this);
    form->setContentsMargins(20, kGlobalMargin, 20, kGlobalMargin);
    form->setSpacing(12);
    form->addWidget(m_currentAccountLabel);
    form->addWidget(m_onceNewPswTextField);
    form->addWidget(m_twicePswTextField);
    form->addSpacing(8);
    form->addWidget(m_savePswButton);
    form->addStretch();

    connect(m_savePswButton, &QPushButton::clicked, this, &QMResetViewController::savePswButtonClick);
}

void QMResetViewController::viewDidLoad()
{
    QMRootViewController::viewDidLoad();
    setTitle(QStringLiteral("重置密码"));
}

void QMResetViewController::setupXIBControlsAttribute()
{
    // Top offset made of the margin plus the navigation bar height, exposed through topCons().
    m_topCons = kGlobalMargin + QMScreen::navigationBarHeight();
    // Reads m_phoneStr at this moment, so setPhoneStr has to be called before this runs.
    m_currentAccountLabel->setText(QStringLiteral("当前手机号:%1").arg(m_phoneStr));
    setupTFdControlWithTFd(m_onceNewPswTextField, QStringLiteral("icon_password"));
    setupTFdControlWithTFd(m_twicePswTextField, QStringLiteral("icon_password"));
}

// The return key in these fields does nothing.
void QMResetViewController::setupTFdControlWithTFd(QLineEdit *field, const QString &leftImageName)
{
    showClearButtonWhileEditing(field);
    zp_SetLeftViewWithImageName(field, leftImageName);
}

void QMResetViewController::savePswButtonClick()
{
    const QString once = text(m_onceNewPswTextField);
    // Saving stops here when checkNewPassword rejects the two entries; only the first entry is
    // sent.
    if (!checkNewPassword(this, once, text(m_twicePswTextField)))
        return;
    // The save button is held until the request ends, so repeated taps send nothing in the
    // meantime.
    qmOnePress(m_savePswButton, [&](const QMHold &hold) {
        QMUserAPIManager::resetPswWithPhone(
            {this, kAccountCallFeedback}, m_phoneStr, m_codeStr, once,
            [this, hold] {
                QMRootNavigationController *nav = navigationController();
                if (!nav)
                    return;
                // Pops to the first login screen found from the start of the stack; with none, or
                // with no navigation controller, the screen stays where it is.
                for (QMViewController *vc : nav->viewControllers()) {
                    if (qobject_cast<QMLoginViewController *>(vc)) {
                        nav->popToViewController(vc, true);
                        return;
                    }
                }
            },
            nullptr);
    });
}
