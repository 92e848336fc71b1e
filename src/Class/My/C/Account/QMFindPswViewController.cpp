/*
 * Runs the first password-recovery screen: a phone field with a code button, a code field and a
 * "下一步" button, placed by the shared account-form helper. Clicking the code button validates the
 * phone and asks the server to send a recovery code. Clicking "下一步" validates both fields, asks
 * the server to accept the pair and, on success, pushes a QMResetViewController carrying them.
 * Return in the phone field moves to the code field; Return in the code field ends editing.
 */
#include "Class/My/C/Account/QMFindPswViewController.h"

#include "Class/My/Support/QMAccountFormStyle.h"
#include "Expand/Category/QMButtonExtension.h"
#include "Config/QMConst.h"
#include "Expand/Category/QMOnePress.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Class/My/C/Account/QMResetViewController.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMScreen.h"
#include "Expand/Category/QMStringExtension.h"
#include "Expand/Category/QMTextFieldExtension.h"
#include "Class/My/APIManager/QMUserAPIManager.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace QMAccountForm;

QMFindPswViewController::QMFindPswViewController(QWidget *parent)
    : QMRootViewController(parent),
      m_phoneTextField(new QLineEdit(this)),
      m_getCodeButton(new QPushButton(kGetCodeTitle, this)),
      m_userCodeTextField(new QLineEdit(this)),
      m_nextButton(new QPushButton(QStringLiteral("下一步"), this))
{
    setObjectName(QStringLiteral("QMFindPswViewController"));
    m_phoneTextField->setObjectName(QStringLiteral("phoneTextField"));
    m_getCodeButton->setObjectName(QStringLiteral("getCodeButton"));
    m_userCodeTextField->setObjectName(QStringLiteral("userCodeTextField"));
    m_nextButton->setObjectName(QStringLiteral("nextButton"));
    m_phoneTextField->setPlaceholderText(QStringLiteral("请输入手机号"));
    m_userCodeTextField->setPlaceholderText(QStringLiteral("请输入验证码"));
    // layoutCodeForm places the four widgets; this constructor adds only object names,
    // placeholders and the two click connections.
    layoutCodeForm(this, m_phoneTextField, m_getCodeButton, m_userCodeTextField, m_nextButton);

    connect(m_getCodeButton, &QPushButton::clicked, this, &QMFindPswViewController::getCodeButtonClick);
    connect(m_nextButton, &QPushButton::clicked, this, &QMFindPswViewController::nextBtnClick);
}

void QMFindPswViewController::viewDidLoad()
{
    QMRootViewController::viewDidLoad();
    setTitle(QStringLiteral("找回密码"));
}

void QMFindPswViewController::setupXIBControlsAttribute()
{
    // Our content already starts under the bar; the value is kept for what reads it.
    m_topCons = kGlobalMargin + QMScreen::navigationBarHeight();
    setupTFdControlWithTFd(m_userCodeTextField, QStringLiteral("qm_icon_code"));
    setupTFdControlWithTFd(m_phoneTextField, QStringLiteral("vnt_icon_mobile"));
    setTextFieldInputAccessoryView(m_userCodeTextField);
}

void QMFindPswViewController::setupTFdControlWithTFd(QLineEdit *field, const QString &leftImageName)
{
    showClearButtonWhileEditing(field);
    zp_SetLeftViewWithImageName(field, leftImageName);
    // Every field's Return goes through textFieldShouldReturn, which decides what to do by which
    // field sent it.
    connect(field, &QLineEdit::returnPressed, this, [this, field] { textFieldShouldReturn(field); });
}

bool QMFindPswViewController::textFieldShouldReturn(QLineEdit *field)
{
    if (field == m_phoneTextField)
        m_userCodeTextField->setFocus();
    else if (field == m_userCodeTextField)
        endEditing();
    // Returns true for every field, including fields this screen does not handle.
    return true;
}

void QMFindPswViewController::endEditing()
{
    QMAccountForm::endEditing(this);
}

void QMFindPswViewController::getCodeButtonClick()
{
    const QString phone = text(m_phoneTextField);
    // An empty phone only takes the focus and shows no message; a filled but malformed phone shows
    // kBadPhoneMsg.
    if (isEmpty(phone)) {
        m_phoneTextField->setFocus();
        return;
    }
    if (!checkPhone(phone)) {
        endEditing();
        QMProgressHUD::showMsgWithoutView(kBadPhoneMsg);
        return;
    }
    endEditing();
    // sendCode drives the button around the request; the API call gets no failure callback of its
    // own.
    sendCode(m_getCodeButton, kAccountCallFeedback, [&](const QMCaller &caller, std::function<void()> success) {
        QMUserAPIManager::getFindPswPhoneCodeWithPhone(caller, phone, std::move(success), nullptr);
    });
}

void QMFindPswViewController::nextBtnClick()
{
    const QString phone = text(m_phoneTextField);
    // The phone is checked before the code, so a bad phone with an empty code shows the phone
    // message first.
    if (!checkPhone(phone)) {
        endEditing();
        QMProgressHUD::showMsgWithoutView(kBadPhoneMsg);
        return;
    }
    if (isEmpty(text(m_userCodeTextField))) {
        m_userCodeTextField->setFocus();
        return;
    }
    const QString code = text(m_userCodeTextField);
    endEditing();
    // The reset screen gets the pair the server has just accepted.
    // Held until the reset screen is pushed: a second "下一步" pushes no second one.
    qmOnePress(m_nextButton, [&](const QMHold &hold) {
        QMUserAPIManager::fetchNextRessetVCWithPhone(
            {this, kAccountCallFeedback}, phone, code,
            [this, phone, code, hold] {
                // Checked again inside the callback because the answer arrives later, when the
                // screen may no longer be in a stack.
                if (!navigationController())
                    return;
                // phone and code are captured by value, so the reset screen receives the texts as
                // they were when the request was sent, not the fields' later contents.
                auto *reset = new QMResetViewController;
                reset->setPhoneStr(phone);
                reset->setCodeStr(code);
                navigationController()->pushViewController(reset, true);
            },
            nullptr);
    });
}
