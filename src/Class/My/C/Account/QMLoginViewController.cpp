/*
 * Builds the login screen in code: two fixed-height rows for name and password, a blue login
 * button, and a row of flat links to phone registration and password recovery. A click on "登录"
 * checks the fields locally, clears the focus and sends a non-automatic login through
 * QMUserAPIManager inside qmOnePress. A successful login pops this screen. The links push a new
 * registration or recovery screen onto the same navigation stack.
 */
#include "Class/My/C/Account/QMLoginViewController.h"

#include "Class/My/Support/QMAccountFormStyle.h"
#include "Config/QMConst.h"
#include "Class/My/C/Account/QMFindPswViewController.h"
#include "Platform/QMFont.h"
#include "Platform/QMImage.h"
#include "Expand/Category/QMOnePress.h"
#include "Class/My/C/Account/QMPhoneNumRegisterViewController.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMScreen.h"
#include "Expand/Category/QMStringExtension.h"
#include "Platform/QMTheme.h"
#include "Class/My/APIManager/QMUserAPIManager.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The login's rows stand a point shorter than the other account forms' fields.
constexpr int kLoginRowHeight = 44;

// The theme's blue as CSS text, used for the login button's background and the links' text.
QString blue()
{
    return QMTheme::css(QMTheme::blue());
}
} // namespace

QMLoginViewController::QMLoginViewController(QWidget *parent)
    : QMRootViewController(parent),
      m_nameTextField(new QLineEdit(this)),
      m_pswTextField(new QLineEdit(this)),
      m_loginButton(new QPushButton(QStringLiteral("登录"), this)),
      m_registerButton(new QPushButton(QStringLiteral("手机注册"), this)),
      m_forgetPswButton(new QPushButton(QStringLiteral("忘记密码?"), this))
{
    setObjectName(QStringLiteral("QMLoginViewController"));
    m_nameTextField->setObjectName(QStringLiteral("nameTextField"));
    m_pswTextField->setObjectName(QStringLiteral("pswTextField"));
    m_nameTextField->setPlaceholderText(QStringLiteral("请输入用户名/手机号"));
    m_pswTextField->setPlaceholderText(QStringLiteral("请输入密码"));
    m_pswTextField->setEchoMode(QLineEdit::Password);
    // Both rows get the same fixed height as the login button, plus a rounded grey border.
    for (QLineEdit *f : {m_nameTextField, m_pswTextField}) {
        f->setFixedHeight(kLoginRowHeight);
        f->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid rgb(220,220,220); border-radius: 4px; padding-left: 4px; }"));
    }
    m_loginButton->setObjectName(QStringLiteral("loginButton"));
    m_loginButton->setFixedHeight(kLoginRowHeight);
    m_loginButton->setFont(QMFont::labelFont());
    m_loginButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 4px; }").arg(blue()));
    // The two links are flat and borderless, so only their blue text shows.
    for (QPushButton *b : {m_registerButton, m_forgetPswButton}) {
        b->setFlat(true);
        b->setFont(QMFont::systemFontOfSize(14));
        b->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; }").arg(blue()));
    }
    m_registerButton->setObjectName(QStringLiteral("registerButton"));
    m_forgetPswButton->setObjectName(QStringLiteral("forgetPswButton"));

    // The links sit at the two ends of one row, registration on the left and recovery on the
    // right, with a stretch between them.
    auto *links = new QHBoxLayout;
    links->addWidget(m_registerButton);
    links->addStretch();
    links->addWidget(m_forgetPswButton);
    auto *form = new QVBoxLayout(this);
    form->setContentsMargins(20, kGlobalMargin, 20, kGlobalMargin);
    form->setSpacing(12);
    form->addWidget(m_nameTextField);
    form->addWidget(m_pswTextField);
    form->addSpacing(8);
    form->addWidget(m_loginButton);
    form->addLayout(links);
    // The final stretch takes the spare height, which keeps the form at the top of the screen.
    form->addStretch();

    connect(m_loginButton, &QPushButton::clicked, this, &QMLoginViewController::loginButtonClick);
    connect(m_registerButton, &QPushButton::clicked, this, &QMLoginViewController::registerButtonClick);
    connect(m_forgetPswButton, &QPushButton::clicked, this, &QMLoginViewController::forgetPswButtonClick);
    connect(m_nameTextField, &QLineEdit::returnPressed, this, [this] { textFieldShouldReturn(m_nameTextField); });
    connect(m_pswTextField, &QLineEdit::returnPressed, this, [this] { textFieldShouldReturn(m_pswTextField); });
}

void QMLoginViewController::viewDidLoad()
{
    QMRootViewController::viewDidLoad();
    setTitle(QStringLiteral("登录"));
}

void QMLoginViewController::setupXIBControlsAttribute()
{
    // The form sits a margin below the top bars; our content already starts under the bar.
    m_topCons = kGlobalMargin + QMScreen::navigationBarHeight();
    setupTFdControlWithTFd(m_nameTextField, QStringLiteral("icon_user"));
    setupTFdControlWithTFd(m_pswTextField, QStringLiteral("icon_password"));
}

void QMLoginViewController::setupTFdControlWithTFd(QLineEdit *field, const QString &leftImageName)
{
    QMAccountForm::showClearButtonWhileEditing(field);
    // Unlike the recovery screen, which uses zp_SetLeftViewWithImageName, this screen adds the
    // icon as a leading QLineEdit action.
    field->addAction(QMImage::icon(leftImageName), QLineEdit::LeadingPosition);
}

bool QMLoginViewController::textFieldShouldReturn(QLineEdit *field)
{
    // Return moves between the two fields and sends nothing: only "登录" starts a login.
    if (field == m_nameTextField)
        m_pswTextField->setFocus();
    else
        m_nameTextField->setFocus();
    return true;
}

void QMLoginViewController::loginButtonClick()
{
    const QString name = m_nameTextField->text();
    const QString psw = m_pswTextField->text();
    // The name is checked only for being empty and the password only for length: a password of
    // kMinPasswordLength - 1 characters is refused with kShortPasswordMsg, while one of exactly
    // kMinPasswordLength passes.
    if (isEmpty(name)) {
        m_nameTextField->setFocus();
        return;
    }
    if (psw.size() < QMAccountForm::kMinPasswordLength) {
        QMProgressHUD::showMsgWithoutView(QMAccountForm::kShortPasswordMsg);
        m_pswTextField->setFocus();
        return;
    }
    // Clearing the focus ends editing before the request, so no field stays active while the call
    // runs.
    if (QWidget *f = focusWidget())
        f->clearFocus();
    qmOnePress(m_loginButton, [&](const QMHold &hold) {
        // "登录成功!" is the call's word, shown even when this screen has closed meanwhile; then
        // the screen pops, while it lives.
        QMUserAPIManager::fetchUserLoginWithAutoLogin(
            {this, QMAccountForm::kLoginScreenFeedback}, false, name, psw,
            [this, hold] {
                // The pop is guarded because the answer can arrive after this screen has left its
                // navigation stack.
                if (navigationController())
                    navigationController()->popViewControllerAnimated(true);
            },
            nullptr);
    });
}

void QMLoginViewController::registerButtonClick()
{
    // No new screen is created when this screen is in no navigation stack.
    if (navigationController())
        navigationController()->pushViewController(new QMPhoneNumRegisterViewController, true);
}

void QMLoginViewController::forgetPswButtonClick()
{
    if (navigationController())
        navigationController()->pushViewController(new QMFindPswViewController, true);
}
