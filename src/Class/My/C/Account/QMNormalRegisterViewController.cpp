/*
 * Fills the shared registration form with four rows (user name, e-mail, password and confirmation)
 * and handles the form's buttons. The base builds and lays out the rest; this class supplies its
 * rows through buildTopRows and layoutTopRows and moves Return down them. It validates the form
 * before calling registerwithUserName. An accepted registration hands the user-name and password
 * fields to loginAfterRegistration.
 */
#include "Class/My/C/Account/QMNormalRegisterViewController.h"

#include "Class/My/Support/QMAccountFormStyle.h"
#include "Config/QMConst.h"
#include "Class/My/C/Account/QMLoginViewController.h"
#include "Expand/Category/QMOnePress.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Expand/Category/QMStringExtension.h"
#include "Class/My/APIManager/QMUserAPIManager.h"
#include "Expand/Category/QMViewExtension.h"

#include <QLineEdit>
#include <QPushButton>

using namespace QMAccountForm;

const QString QMNormalRegisterViewController::kBadEmailMsg = QStringLiteral("您输入的邮箱格式有误!");

QMNormalRegisterViewController::QMNormalRegisterViewController(QWidget *parent)
    : QMRegisterFormViewController(QStringLiteral("普通注册"), QStringLiteral("手机注册"), parent)
{
    setObjectName(QStringLiteral("QMNormalRegisterViewController"));
}

void QMNormalRegisterViewController::buildTopRows()
{
    m_userNameTextField = makeField(QStringLiteral("userNameTextField"), QStringLiteral("请输入用户名"), QStringLiteral("icon_user"));
    m_emailTextField = makeField(QStringLiteral("emailTextField"), QStringLiteral("请输入邮箱"), QStringLiteral("qm_icon_code"));
    m_pswTextField = makeField(QStringLiteral("pswTextField"), QStringLiteral("请输入密码"), QStringLiteral("icon_password"));
    m_pswAffirmTextField = makeField(QStringLiteral("pswAffirmTextField"), QStringLiteral("请再次输入密码"), QStringLiteral("icon_password"));
    // Only the two password rows are masked.
    m_pswTextField->setEchoMode(QLineEdit::Password);
    m_pswAffirmTextField->setEchoMode(QLineEdit::Password);
}

int QMNormalRegisterViewController::layoutTopRows(int w)
{
    const int M = kGlobalMargin;
    int y = 0;
    for (QLineEdit *f : {m_userNameTextField, m_emailTextField, m_pswTextField, m_pswAffirmTextField}) {
        // Each row sits one margin below the previous row's bottom, as zp_bottom reports it. The y
        // returned to the base is the last row's bottom.
        f->setGeometry(M, y + M, w - 2 * M, kFieldHeight);
        y = zp_bottom(f);
    }
    return y;
}

// Return moves down the rows; the base takes the confirmation field, the last of ours.
void QMNormalRegisterViewController::textFieldShouldReturn(QLineEdit *field)
{
    if (field == m_userNameTextField)
        m_emailTextField->setFocus();
    else if (field == m_emailTextField)
        m_pswTextField->setFocus();
    else if (field == m_pswTextField)
        m_pswAffirmTextField->setFocus();
    else
        QMRegisterFormViewController::textFieldShouldReturn(field);
}

void QMNormalRegisterViewController::registerBtnClick()
{
    // The checks run in this order: agreement, user name, e-mail, then the password pair; the
    // first failure ends the click. When checkNewPassword fails, this method shows no message of
    // its own.
    if (!isSelected()) {
        endEditing();
        QMProgressHUD::showMsgWithoutView(kAgreeFirstMsg);
        return;
    }
    if (isEmpty(text(m_userNameTextField))) {
        m_userNameTextField->setFocus();
        return;
    }
    if (!checkEmail(text(m_emailTextField))) {
        QMProgressHUD::showMsgWithoutView(kBadEmailMsg);
        endEditing();
        return;
    }
    const QString psw = text(m_pswTextField);
    if (!checkNewPassword(this, psw, text(m_pswAffirmTextField)))
        return;
    qmOnePress(registerBtn(), [&](const QMHold &hold) {
        // The real-name and ID values come from the base's fields. The user name and e-mail are
        // read from their fields again when the call is made.
        QMUserAPIManager::registerwithUserName(
            {this, kAccountCallFeedback}, text(m_userNameTextField), text(m_emailTextField), psw,
            text(nameTextField()), text(idCodeTextField()),
            [this, hold] { loginAfterRegistration(m_userNameTextField, m_pswTextField, hold); }, nullptr);
    });
}

// Straight back to the login screen, past the phone-number registration.
void QMNormalRegisterViewController::loginBtnClick()
{
    QMRootNavigationController *nav = navigationController();
    if (!nav)
        return;
    // Pops to the first QMLoginViewController in viewControllers() order; when the stack holds
    // none, the click does nothing.
    for (QMViewController *vc : nav->viewControllers()) {
        if (qobject_cast<QMLoginViewController *>(vc)) {
            nav->popToViewController(vc, true);
            return;
        }
    }
}

void QMNormalRegisterViewController::phoneRegisterBtnClick()
{
    // Pops just this screen.
    if (navigationController())
        navigationController()->popViewControllerAnimated(true);
}
