/*
 * Builds the password-change form: three masked fields and a confirm button in a vertical layout,
 * styled by the account-form helpers. Pressing return in a field moves focus down the form, and in
 * the last field it ends editing. changePswBtnClick checks the fields in a fixed order and stops
 * at the first failure, with focus on that field. The checks are: old password present, new
 * password long enough, both new entries equal. Only then does it send the change. Success logs
 * out on this device and, if the screen still has a navigation controller, pops to the root.
 */
#include "Class/My/C/UserCentre/QMUserChangePswViewController.h"

#include "Class/My/Support/QMAccountFormStyle.h"
#include "Config/QMConst.h"
#include "Expand/Category/QMOnePress.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Expand/Category/QMStringExtension.h"
#include "Expand/Category/QMTextFieldExtension.h"
#include "Platform/QMTheme.h"
#include "Class/My/APIManager/QMUserAPIManager.h"
#include "Class/My/APIManager/QMUserCenterAPIManager.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace QMAccountForm;

namespace {
// This form's own text: without the exclamation mark of the registration forms.
const QString kPswDifferMsg = QStringLiteral("两次输入的密码不一致");
} // namespace

QMUserChangePswViewController::QMUserChangePswViewController(QWidget *parent)
    : QMRootViewController(parent),
      m_oldPswTextField(new QLineEdit(this)),
      m_onePswTextField(new QLineEdit(this)),
      m_twoPswTextField(new QLineEdit(this)),
      m_changeButton(new QPushButton(QStringLiteral("确认修改"), this))
{
    setObjectName(QStringLiteral("QMUserChangePswViewController"));
    m_oldPswTextField->setObjectName(QStringLiteral("oldPswTextField"));
    m_onePswTextField->setObjectName(QStringLiteral("onePswTextField"));
    m_twoPswTextField->setObjectName(QStringLiteral("twoPswTextField"));
    m_changeButton->setObjectName(QStringLiteral("changeButton"));
    m_oldPswTextField->setPlaceholderText(QStringLiteral("请输入旧密码"));
    m_onePswTextField->setPlaceholderText(QStringLiteral("请输入新密码"));
    m_twoPswTextField->setPlaceholderText(QStringLiteral("请再次输入新密码"));
    auto *form = new QVBoxLayout(this);
    form->setContentsMargins(20, kGlobalMargin, 20, kGlobalMargin);
    form->setSpacing(12);
    // The order of addWidget is both the order on screen and the order that textFieldShouldReturn
    // walks.
    for (QLineEdit *f : {m_oldPswTextField, m_onePswTextField, m_twoPswTextField}) {
        f->setFixedHeight(kFieldHeight);
        f->setEchoMode(QLineEdit::Password);
        styleField(f);
        form->addWidget(f);
    }
    m_changeButton->setFixedHeight(kFieldHeight);
    styleFilledButton(m_changeButton, QMTheme::blue(), 17);
    form->addSpacing(8);
    form->addWidget(m_changeButton);
    form->addStretch();
    connect(m_changeButton, &QPushButton::clicked, this, &QMUserChangePswViewController::changePswBtnClick);
}

void QMUserChangePswViewController::viewDidLoad()
{
    QMRootViewController::viewDidLoad();
    setTitle(QStringLiteral("修改密码"));
}

void QMUserChangePswViewController::setupXIBControlsAttribute()
{
    // Our content already starts under the bar; the value is kept for what reads it.
    m_topTFdCons = kGlobalMargin;
    // All three fields get the same lock icon and clear button, and their return key is wired to
    // textFieldShouldReturn.
    for (QLineEdit *f : {m_oldPswTextField, m_onePswTextField, m_twoPswTextField})
        setupTFdControlWithTFd(f, QStringLiteral("icon_password"));
}

void QMUserChangePswViewController::setupTFdControlWithTFd(QLineEdit *field, const QString &leftImageName)
{
    showClearButtonWhileEditing(field);
    zp_SetLeftViewWithImageName(field, leftImageName);
    // The lambda ignores the bool that textFieldShouldReturn returns.
    connect(field, &QLineEdit::returnPressed, this, [this, field] { textFieldShouldReturn(field); });
}

bool QMUserChangePswViewController::textFieldShouldReturn(QLineEdit *field)
{
    // Focus goes old → new → repeat. Return in the repeat field only ends editing.
    if (field == m_oldPswTextField)
        m_onePswTextField->setFocus();
    else if (field == m_onePswTextField)
        m_twoPswTextField->setFocus();
    else
        endEditing(this);
    return true;
}

void QMUserChangePswViewController::changePswBtnClick()
{
    const QString oldPsw = text(m_oldPswTextField);
    const QString newPsw = text(m_onePswTextField);
    // The old password is checked only for being non-empty. A blank one gets focus and no toast.
    if (isEmpty(oldPsw)) {
        m_oldPswTextField->setFocus();
        return;
    }
    // Length is counted in QString units. A new password one character shorter than
    // kMinPasswordLength is refused, and one of exactly that length passes.
    if (newPsw.size() < kMinPasswordLength) {
        QMProgressHUD::showMsgWithoutView(kShortPasswordMsg);
        m_onePswTextField->setFocus();
        return;
    }
    // The repeat is compared only after the length check, so a short password gets the length
    // message even when the two entries differ.
    if (newPsw != text(m_twoPswTextField)) {
        QMProgressHUD::showMsgWithoutView(kPswDifferMsg);
        m_twoPswTextField->setFocus();
        return;
    }
    // Editing ends before the request, so no field keeps focus or a keyboard while it runs.
    endEditing(this);
    // The logout after a change must happen even if this screen has closed meanwhile: the answer
    // comes through the application, and the screen is only guarded for its own return.
    QPointer<QMUserChangePswViewController> self(this);
    qmOnePress(m_changeButton, [&](const QMHold &hold) {
        QMUserCenterAPIManager::changeUserPswWithOldPsw(
            {QCoreApplication::instance(), kUserCentreCallFeedback}, oldPsw, newPsw,
            [self, hold] {
                // A full logout: the old session must not go on under the token.
                QMUserAPIManager::logoutLocally();
                // self is null once the screen has been destroyed, and then only the logout
                // happens.
                if (self && self->navigationController())
                    self->navigationController()->popToRootViewControllerAnimated(true);
            },
            nullptr);
    });
}
