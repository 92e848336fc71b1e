/*
 * Builds the phone-number registration screen on top of the shared registration form. It supplies
 * the code button and the phone, code and password rows, lays them out above the shared rows, and
 * chains the return key through them. The code button checks the phone number and asks the server
 * for a text-message code. The register button checks the agreement, the phone, a non-empty code
 * and the password length, then registers with those texts plus the shared real-name and ID texts,
 * and on success hands over to the shared login-after-registration step. The switch button pushes
 * QMNormalRegisterViewController.
 */
#include "Class/My/C/Account/QMPhoneNumRegisterViewController.h"

#include "Class/My/Support/QMAccountFormStyle.h"
#include "Expand/Category/QMButtonExtension.h"
#include "Config/QMConst.h"
#include "Class/My/C/Account/QMNormalRegisterViewController.h"
#include "Expand/Category/QMOnePress.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Expand/Category/QMStringExtension.h"
#include "Platform/QMTheme.h"
#include "Class/My/APIManager/QMUserAPIManager.h"
#include "Expand/Category/QMViewExtension.h"

#include <QLineEdit>
#include <QPushButton>

using namespace QMAccountForm;

namespace {
// Font size for the code button only; the register button keeps the shared style's default size.
constexpr int kCodeButtonFont = 16;
} // namespace

QMPhoneNumRegisterViewController::QMPhoneNumRegisterViewController(QWidget *parent)
    : QMRegisterFormViewController(QStringLiteral("手机注册"), QStringLiteral("普通注册"), parent)
{
    setObjectName(QStringLiteral("QMPhoneNumRegisterViewController"));
}

void QMPhoneNumRegisterViewController::buildTopRows()
{
    // The base calls this before it makes its own rows, so these widgets come first among the
    // content's children.
    m_codeBtn = new QPushButton(kGetCodeTitle, content());
    m_codeBtn->setObjectName(QStringLiteral("codeBtn"));
    styleFilledButton(m_codeBtn, QMTheme::accentBlue(), kCodeButtonFont);
    connect(m_codeBtn, &QPushButton::clicked, this, &QMPhoneNumRegisterViewController::codeBtnClick);
    m_phoneTextField = makeField(QStringLiteral("phoneTextField"), QStringLiteral("请输入手机号"), QStringLiteral("vnt_icon_mobile"));
    m_codeTextField = makeField(QStringLiteral("codeTextField"), QStringLiteral("请输入验证码"), QStringLiteral("qm_icon_code"));
    m_pswTextField = makeField(QStringLiteral("pswTextField"), QStringLiteral("请输入密码"), QStringLiteral("icon_password"));
    m_pswTextField->setEchoMode(QLineEdit::Password);
}

int QMPhoneNumRegisterViewController::layoutTopRows(int w)
{
    const int M = kGlobalMargin;
    // The code button sits at the top right and the phone field fills the row to its left,
    // stopping M short of it: with w 375, M 15 and a 100-wide button, the button starts at x 260
    // and the phone field is 230 wide; qMax keeps that width from going negative on a narrow view.
    m_codeBtn->setGeometry(w - M - kCodeButtonWidth, M, kCodeButtonWidth, kFieldHeight);
    m_phoneTextField->setGeometry(M, zp_y(m_codeBtn), qMax(0, zp_x(m_codeBtn) - 2 * M), kFieldHeight);
    m_codeTextField->setGeometry(M, zp_bottom(m_phoneTextField) + M, w - 2 * M, kFieldHeight);
    m_pswTextField->setGeometry(M, zp_bottom(m_codeTextField) + M, w - 2 * M, kFieldHeight);
    // The base places the notice, or the agreement row when there is no notice, below this bottom.
    return zp_bottom(m_pswTextField);
}

// Return moves down the rows; the base takes the password field, the last of ours.
void QMPhoneNumRegisterViewController::textFieldShouldReturn(QLineEdit *field)
{
    if (field == m_phoneTextField)
        m_codeTextField->setFocus();
    else if (field == m_codeTextField)
        m_pswTextField->setFocus();
    else
        QMRegisterFormViewController::textFieldShouldReturn(field);
}

void QMPhoneNumRegisterViewController::codeBtnClick()
{
    const QString phone = text(m_phoneTextField);
    // An empty number only moves the focus there, with no message.
    if (isEmpty(phone)) {
        m_phoneTextField->setFocus();
        return;
    }
    if (!checkPhone(phone)) {
        QMProgressHUD::showMsgWithoutView(kBadPhoneMsg);
        return;
    }
    endEditing();
    // sendCode gets the button and a request builder, and the builder passes on the success
    // callback it is handed.
    sendCode(m_codeBtn, kAccountCallFeedback, [&](const QMCaller &caller, std::function<void()> success) {
        QMUserAPIManager::getPhoneRegisterCodeWithPhone(caller, phone, std::move(success), nullptr);
    });
}

void QMPhoneNumRegisterViewController::registerBtnClick()
{
    if (!isSelected()) {
        endEditing();
        QMProgressHUD::showMsgWithoutView(kAgreeFirstMsg);
        return;
    }
    const QString phone = text(m_phoneTextField);
    if (!checkPhone(phone)) {
        endEditing();
        QMProgressHUD::showMsgWithoutView(kBadPhoneMsg);
        return;
    }
    if (isEmpty(text(m_codeTextField))) {
        m_codeTextField->setFocus();
        return;
    }
    // Only a minimum length is checked here; the name and ID texts are sent without any check.
    if (text(m_pswTextField).size() < kMinPasswordLength) {
        QMProgressHUD::showMsgWithoutView(kShortPasswordMsg);
        m_pswTextField->setFocus();
        return;
    }
    qmOnePress(registerBtn(), [&](const QMHold &hold) {
        QMUserAPIManager::phoneRegisterwithPhone(
            {this, kAccountCallFeedback}, phone, text(m_codeTextField), text(m_pswTextField),
            text(nameTextField()), text(idCodeTextField()),
            [this, hold] { loginAfterRegistration(m_phoneTextField, m_pswTextField, hold); }, nullptr);
    });
}

void QMPhoneNumRegisterViewController::loginBtnClick()
{
    if (navigationController())
        navigationController()->popViewControllerAnimated(true);
}

void QMPhoneNumRegisterViewController::normalRegisterBtnClick()
{
    if (navigationController())
        navigationController()->pushViewController(new QMNormalRegisterViewController, true);
}
