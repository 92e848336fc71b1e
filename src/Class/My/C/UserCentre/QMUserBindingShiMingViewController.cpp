/*
 * Builds the real-name form. The constructor creates the notice, the name and ID-card fields and
 * the button as children of this screen. viewDidLoad styles them and stacks them through
 * setupControl. Return in the name field moves to the ID field, and return there ends editing.
 * bindingBtnClick focuses the first blank field, or else sends both values one press at a time and
 * pops the screen when the server accepts them.
 */
#include "Class/My/C/UserCentre/QMUserBindingShiMingViewController.h"

#include "Class/My/Support/QMAccountFormStyle.h"
#include "Config/QMConst.h"
#include "Platform/QMFont.h"
#include "Expand/Category/QMOnePress.h"
#include "Class/My/C/Account/QMRegisterFormViewController.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Expand/Category/QMStringExtension.h"
#include "Expand/Category/QMTextFieldExtension.h"
#include "Platform/QMTheme.h"
#include "Class/My/APIManager/QMUserCenterAPIManager.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace QMAccountForm;

namespace {
constexpr int kNoticeFont = 11;
constexpr int kPlaceholderFont = 13;
} // namespace

QMUserBindingShiMingViewController::QMUserBindingShiMingViewController(QWidget *parent)
    : QMRootViewController(parent),
      m_noticeLabel(new QLabel(this)),
      m_nameTextField(new QLineEdit(this)),
      m_idCodeTextField(new QLineEdit(this)),
      m_bindingBtn(new QPushButton(QStringLiteral("认证"), this))
{
    setObjectName(QStringLiteral("QMUserBindingShiMingViewController"));
    m_nameTextField->setObjectName(QStringLiteral("nameTextField"));
    m_idCodeTextField->setObjectName(QStringLiteral("idCodeTextField"));
    m_bindingBtn->setObjectName(QStringLiteral("bindingBtn"));
}

void QMUserBindingShiMingViewController::viewDidLoad()
{
    QMRootViewController::viewDidLoad();
    setTitle(QStringLiteral("实名认证"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QMUserBindingShiMingViewController { background: white; }"));
    setupControl();
}

void QMUserBindingShiMingViewController::setupControl()
{
    // The notice text is the register form's, so both screens show the same line.
    m_noticeLabel->setText(QMRegisterFormViewController::kNoticeText);
    m_noticeLabel->setWordWrap(true);
    m_noticeLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_noticeLabel->setFont(QMFont::systemFontOfSize(kNoticeFont));
    m_noticeLabel->setStyleSheet(QStringLiteral("color: %1;").arg(QMTheme::css(QMTheme::accentBlue())));
    m_nameTextField->setPlaceholderText(QStringLiteral("请输入真实姓名"));
    m_idCodeTextField->setPlaceholderText(QStringLiteral("请输入身份证号码"));
    setupTFdControlWithTFd(m_nameTextField, QStringLiteral("icon_user"));
    setupTFdControlWithTFd(m_idCodeTextField, QStringLiteral("qm_icon_code"));
    m_bindingBtn->setFixedHeight(kFieldHeight);
    styleFilledButton(m_bindingBtn, QMTheme::accentBlue());
    connect(m_bindingBtn, &QPushButton::clicked, this, &QMUserBindingShiMingViewController::bindingBtnClick);

    // The layout is set on this widget, so the form follows the screen's size; the stretch keeps
    // the controls at the top.
    auto *form = new QVBoxLayout(this);
    form->setContentsMargins(kGlobalMargin, kGlobalMargin, kGlobalMargin, kGlobalMargin);
    form->setSpacing(kGlobalMargin);
    form->addWidget(m_noticeLabel);
    form->addWidget(m_nameTextField);
    form->addWidget(m_idCodeTextField);
    form->addWidget(m_bindingBtn);
    form->addStretch();
}

void QMUserBindingShiMingViewController::setupTFdControlWithTFd(QLineEdit *field, const QString &leftImageName)
{
    field->setFixedHeight(kFieldHeight);
    // Each field gets the same height, bold placeholder, clear button, style and left icon; only
    // the icon differs.
    drawPlaceholderInBold(field, kPlaceholderFont);
    showClearButtonWhileEditing(field);
    styleField(field);
    zp_SetLeftViewWithImageName(field, leftImageName);
    // The field is captured so one handler knows which field sent return.
    connect(field, &QLineEdit::returnPressed, this, [this, field] { textFieldShouldReturn(field); });
}

bool QMUserBindingShiMingViewController::textFieldShouldReturn(QLineEdit *field)
{
    if (field == m_nameTextField)
        m_idCodeTextField->setFocus();
    else
        endEditing(this);
    // Returns true in every case; the returnPressed connection ignores the result.
    return true;
}

void QMUserBindingShiMingViewController::bindingBtnClick()
{
    const QString name = text(m_nameTextField);
    const QString idCode = text(m_idCodeTextField);
    // The first blank field takes focus and nothing is sent, so the server never sees a
    // half-filled form.
    if (isEmpty(name)) {
        m_nameTextField->setFocus();
        return;
    }
    if (isEmpty(idCode)) {
        m_idCodeTextField->setFocus();
        return;
    }
    endEditing(this);
    // While the request is out the button takes no second press; the hold is copied into the
    // success closure.
    qmOnePress(m_bindingBtn, [&](const QMHold &hold) {
        QMUserCenterAPIManager::userBindingShiMingWithName(
            {this, kUserCentreCallFeedback},
            name, idCode,
            [this, hold] {
                // Pops only while this screen is still on top, so a screen pushed over it
                // meanwhile is not taken off the stack.
                if (navigationController() && navigationController()->topViewController() == this)
                    navigationController()->popViewControllerAnimated(true);
            },
            nullptr);
    });
}
