/*
 * One code-checked form serves four account changes, chosen by the type number passed in: binding
 * a phone or an email, and changing an email or a phone in two steps. The constructor takes the
 * title, placeholder, icon and button text from kKinds. The type, as text, is sent as the code
 * type when a code is requested. A change first checks the old value with "checkold" and then
 * pushes a bind screen for the new one. A bind checks the new value with "checknew" and returns to
 * the user centre.
 */
#include "Class/My/C/UserCentre/QMUserBindingViewController.h"

#include "Class/My/Support/QMAccountFormStyle.h"
#include "Expand/Category/QMButtonExtension.h"
#include "Config/QMConst.h"
#include "Expand/Category/QMOnePress.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Expand/Category/QMStringExtension.h"
#include "Expand/Category/QMTextFieldExtension.h"
#include "Class/My/APIManager/QMUserCenterAPIManager.h"
#include "Class/My/C/UserCentre/QMUserCentreViewController.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace QMAccountForm;

namespace {
const QString kNextTitle = QStringLiteral("下一步");
const QString kConfirmTitle = QStringLiteral("确认");

// type is the number callers pass. enter is the button title, and in enterBtnClick it decides
// whether a press checks the old value or binds the new one.
struct BindingKind
{
    int type;
    const char *title;
    const char *placeholder;
    const char *image;
    const char *enter;
};

// Types 4 and 5 are the two-step changes and end in "下一步"; types 1 and 2 confirm at once.
const BindingKind kKinds[] = {
    {1, "绑定手机号码", "请输入手机号", "vnt_icon_mobile", "确认"},
    {2, "绑定邮箱", "请输入邮箱", "icon_mail", "确认"},
    {4, "更改邮箱", "请输入旧邮箱", "icon_mail", "下一步"},
    {5, "更改手机号码", "请旧输入手机号", "vnt_icon_mobile", "下一步"},
};
} // namespace

QMUserBindingViewController::QMUserBindingViewController(int userType, QWidget *parent)
    : QMRootViewController(parent),
      m_phoneTextField(new QLineEdit(this)),
      m_getCodeButton(new QPushButton(kGetCodeTitle, this)),
      m_userCodeTextField(new QLineEdit(this)),
      m_enterBtnClick(new QPushButton(this))
{
    setObjectName(QStringLiteral("QMUserBindingViewController"));
    // An unknown type leaves every string empty, so the button title matches neither branch in
    // enterBtnClick and the press does nothing.
    for (const BindingKind &kind : kKinds) {
        if (kind.type != userType)
            continue;
        m_titleStr = QString::fromUtf8(kind.title);
        m_placeholderStr = QString::fromUtf8(kind.placeholder);
        m_tfdImg = QString::fromUtf8(kind.image);
        m_enterTitle = QString::fromUtf8(kind.enter);
    }
    // Kept as text for the code request.
    m_type = QString::number(userType);

    m_phoneTextField->setObjectName(QStringLiteral("phoneTextField"));
    m_getCodeButton->setObjectName(QStringLiteral("getCodeButton"));
    m_userCodeTextField->setObjectName(QStringLiteral("userCodeTextField"));
    m_enterBtnClick->setObjectName(QStringLiteral("enterBtnClick"));
    m_userCodeTextField->setPlaceholderText(QStringLiteral("请输入验证码"));
    layoutCodeForm(this, m_phoneTextField, m_getCodeButton, m_userCodeTextField, m_enterBtnClick);

    connect(m_getCodeButton, &QPushButton::clicked, this, &QMUserBindingViewController::getCodeBtnClick);
    connect(m_enterBtnClick, &QPushButton::clicked, this, &QMUserBindingViewController::enterBtnClick);
}

void QMUserBindingViewController::viewDidLoad()
{
    QMRootViewController::viewDidLoad();
    setTitle(m_titleStr);
}

void QMUserBindingViewController::setupXIBControlsAttribute()
{
    // Our content already starts under the bar; the value is kept for what reads it.
    m_topTFdCons = kGlobalMargin;
    m_phoneTextField->setPlaceholderText(m_placeholderStr);
    m_enterBtnClick->setText(m_enterTitle);
    setupTFdControlWithTFd(m_phoneTextField, m_tfdImg);
    setupTFdControlWithTFd(m_userCodeTextField, QStringLiteral("qm_icon_code"));
}

void QMUserBindingViewController::setupTFdControlWithTFd(QLineEdit *field, const QString &leftImageName)
{
    showClearButtonWhileEditing(field);
    zp_SetLeftViewWithImageName(field, leftImageName);
    connect(field, &QLineEdit::returnPressed, this, [this, field] { textFieldShouldReturn(field); });
}

bool QMUserBindingViewController::textFieldShouldReturn(QLineEdit *field)
{
    // Return in the address field moves on to the code field; in the code field it ends editing.
    if (field == m_phoneTextField)
        m_userCodeTextField->setFocus();
    else
        endEditing(this);
    return true;
}

void QMUserBindingViewController::getCodeBtnClick()
{
    const QString target = text(m_phoneTextField);
    if (isEmpty(target)) {
        m_phoneTextField->setFocus();
        return;
    }
    endEditing(this);
    // The code request is made through sendCode with this screen's caller; the entered address and
    // m_type go with it.
    sendCode(m_getCodeButton, kUserCentreCallFeedback, [&](const QMCaller &caller, std::function<void()> success) {
        QMUserCenterAPIManager::userGetCodeWithCodeType(caller, m_type, target, std::move(success), nullptr);
    });
}

void QMUserBindingViewController::enterBtnClick()
{
    const QString target = text(m_phoneTextField);
    const QString code = text(m_userCodeTextField);
    if (isEmpty(target)) {
        m_phoneTextField->setFocus();
        return;
    }
    if (isEmpty(code)) {
        m_userCodeTextField->setFocus();
        return;
    }
    const QMCaller caller(this, kUserCentreCallFeedback);
    // Held until the next screen is pushed or the stack went back: a second tap does neither twice.
    if (m_enterTitle == kNextTitle) {
        // Only the two change kinds reach this branch: "更改手机号码" leads to a phone bind (type 1) and
        // "更改邮箱" to an email bind (type 2).
        const int nextType = m_titleStr == QStringLiteral("更改手机号码") ? 1 : 2;
        qmOnePress(m_enterBtnClick, [&](const QMHold &hold) {
            QMUserCenterAPIManager::userBindingWithPhone(
                caller, target, code, QStringLiteral("checkold"),
                [this, nextType, hold] {
                    // The new screen is pushed over this one, which stays on the stack beneath it.
                    if (navigationController())
                        navigationController()->pushViewController(new QMUserBindingViewController(nextType), true);
                },
                nullptr);
        });
    } else if (m_enterTitle == kConfirmTitle) {
        qmOnePress(m_enterBtnClick, [&](const QMHold &hold) {
            QMUserCenterAPIManager::userBindingWithPhone(
                caller, target, code, QStringLiteral("checknew"),
                [this, hold] {
                    QMRootNavigationController *nav = navigationController();
                    if (!nav)
                        return;
                    // popToViewController is called for each user-centre screen in the stack, from
                    // the bottom up; with none in it, nothing is popped.
                    for (QMViewController *vc : nav->viewControllers()) {
                        if (qobject_cast<QMUserCentreViewController *>(vc))
                            nav->popToViewController(vc, true);
                    }
                },
                nullptr);
        });
    }
}
