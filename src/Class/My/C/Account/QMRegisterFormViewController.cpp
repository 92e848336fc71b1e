/*
 * Implements the shared registration form. On load it builds a scroll view with a content widget,
 * lets the subclass add its top rows, then adds the real-name notice and rows, the agreement check
 * box and link, and the register, login and switch buttons. Layout is done by hand on every
 * resize: the subclass places its rows and returns their bottom, and this code stacks the rest
 * beneath and sizes the content so the scroll view can scroll. The agreement flag starts ticked
 * and toggles with the check box. After an accepted registration, loginAfterRegistration logs in
 * and pops to the root.
 */
#include "Class/My/C/Account/QMRegisterFormViewController.h"

#include "Class/My/C/Mine/QMAboutCompanyViewController.h"
#include "Class/My/Support/QMAccountFormStyle.h"
#include "Config/QMConst.h"
#include "Platform/QMDragScrollArea.h"
#include "Platform/QMFont.h"
#include "Platform/QMImage.h"
#include "Class/My/M/QMLoignModel.h"
#include "Expand/Category/QMOnePress.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMScreen.h"
#include "Expand/Category/QMTextFieldExtension.h"
#include "Platform/QMTheme.h"
#include "Class/My/APIManager/QMUserAPIManager.h"
#include "Expand/Category/QMViewExtension.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace QMAccountForm;

// Shown above the real-name rows and also measured in layoutControls to size the notice label.
const QString QMRegisterFormViewController::kNoticeText =
    QStringLiteral("根据国家相关规定，网络游戏用户需使用有效身份证件进行实名认证");
const QString QMRegisterFormViewController::kAgreeFirstMsg = QStringLiteral("请阅读并同意协议!");

namespace {
// The accent blue of the registration forms.
constexpr int kCheckSide = 20;
constexpr int kAgreementLabelHeight = 11;
constexpr int kAgreementButtonHeight = 20;
constexpr int kNavButtonWidth = 100;
constexpr int kLoginGap = 5;
constexpr int kSmallFont = 11;
constexpr int kLinkFont = 15;
constexpr int kPlaceholderFont = 13;
const QString kTicked = QStringLiteral("check_open");
const QString kUnticked = QStringLiteral("check_close");

} // namespace

// Only stores the titles; no widget exists until viewDidLoad runs setupControl.
QMRegisterFormViewController::QMRegisterFormViewController(const QString &title, const QString &switchTitle,
                                                           QWidget *parent)
    : QMViewController(parent), m_title(title), m_switchTitle(switchTitle)
{
}

void QMRegisterFormViewController::viewDidLoad()
{
    QMViewController::viewDidLoad();
    setTitle(m_title);
    // Reset on each load so the box starts ticked, matching the kTicked image that setupControl
    // sets.
    m_isSelected = true;
    setupControl();
}

QLineEdit *QMRegisterFormViewController::makeField(const QString &objectName, const QString &placeholder,
                                                   const QString &leftImageName)
{
    auto *field = new QLineEdit(m_content);
    field->setObjectName(objectName);
    field->setPlaceholderText(placeholder);
    // An empty image name leaves the field unstyled and without a return-key handler; the
    // real-name fields are made this way and styled later only when they are shown.
    if (!leftImageName.isEmpty())
        setupTFdControlWithTFd(field, leftImageName);
    return field;
}

QPushButton *QMRegisterFormViewController::makeLinkButton(const QString &objectName, const QString &title, int fontSize,
                                                          Qt::Alignment alignment)
{
    auto *button = new QPushButton(title, m_content);
    button->setObjectName(objectName);
    styleLinkButton(button, QMTheme::accentBlue(), fontSize, alignment);
    return button;
}

void QMRegisterFormViewController::setupControl()
{
    // Its geometry is set in layoutControls, which setupControl calls once all widgets exist.
    m_contentScrollView = new QMDragScrollArea(Qt::Vertical, this);
    m_contentScrollView->setObjectName(QStringLiteral("contentScrollView"));
    // The scroll view covers the screen, so its white is the screen's background.
    QPalette white = m_contentScrollView->viewport()->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_contentScrollView->viewport()->setPalette(white);
    m_contentScrollView->viewport()->setAutoFillBackground(true);
    // Created without a parent; setWidget below gives it to the scroll view once all rows are in
    // it.
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("contentView"));

    // Both labels start without a parent and are moved into the content after buildTopRows, so the
    // subclass rows come before them among the content's children.
    m_agreementLabel = new QLabel(QStringLiteral("我已阅读并同意"));
    m_agreementLabel->setObjectName(QStringLiteral("agreementLabel"));
    m_agreementLabel->setFont(QMFont::systemFontOfSize(kSmallFont));
    m_noticeLabel = new QLabel(kNoticeText);
    m_noticeLabel->setObjectName(QStringLiteral("noticeLabel"));
    m_noticeLabel->setFont(QMFont::systemFontOfSize(kSmallFont));
    m_noticeLabel->setWordWrap(true);
    m_noticeLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_noticeLabel->setStyleSheet(QStringLiteral("color: %1;").arg(QMTheme::css(QMTheme::accentBlue())));

    // Must run after m_content exists, since the subclass makes its rows with content() as their
    // parent.
    buildTopRows();
    m_noticeLabel->setParent(m_content);
    m_nameTextField = makeField(QStringLiteral("nameTextField"), QStringLiteral("请输入真实姓名"), QString());
    m_idCodeTextField = makeField(QStringLiteral("idCodeTextField"), QStringLiteral("请输入身份证号码"), QString());

    m_selectBtn = new QPushButton(m_content);
    m_selectBtn->setObjectName(QStringLiteral("selectBtn"));
    m_selectBtn->setFlat(true);
    m_selectBtn->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    m_selectBtn->setIconSize(QSize(kCheckSide, kCheckSide));
    keepEditingOnTap(m_selectBtn);
    // The image name is kept beside the icon so selectBtnImageName can report it.
    m_selectImageName = kTicked;
    m_selectBtn->setIcon(QMImage::icon(m_selectImageName));
    connect(m_selectBtn, &QPushButton::clicked, this, &QMRegisterFormViewController::selectBtnClick);

    m_agreementLabel->setParent(m_content);
    m_accountProtocolBtn = makeLinkButton(QStringLiteral("accountProtocolBtn"), QStringLiteral("《用户协议》"), kSmallFont, Qt::AlignLeft);
    connect(m_accountProtocolBtn, &QPushButton::clicked, this, &QMRegisterFormViewController::accountProtocolBtnClick);

    m_registerBtn = new QPushButton(QStringLiteral("注册"), m_content);
    m_registerBtn->setObjectName(QStringLiteral("registerBtn"));
    styleFilledButton(m_registerBtn, QMTheme::accentBlue());
    connect(m_registerBtn, &QPushButton::clicked, this, &QMRegisterFormViewController::registerBtnClick);

    m_loginBtn = makeLinkButton(QStringLiteral("loginBtn"), QStringLiteral("立即登录"), kLinkFont, Qt::AlignLeft);
    connect(m_loginBtn, &QPushButton::clicked, this, &QMRegisterFormViewController::loginBtnClick);
    m_switchBtn = makeLinkButton(QStringLiteral("switchBtn"), m_switchTitle, kLinkFont, Qt::AlignRight);
    connect(m_switchBtn, &QPushButton::clicked, this, &QMRegisterFormViewController::switchBtnClick);

    // The switch is read once: a screen keeps the rows it was made with.
    m_realNameRows = QMLoignModel::shareQMLogin()->isShiMingRenZheng();
    // Only shown rows get icons, borders and the return-key chain.
    if (m_realNameRows) {
        setupTFdControlWithTFd(m_nameTextField, QStringLiteral("icon_user"));
        setupTFdControlWithTFd(m_idCodeTextField, QStringLiteral("qm_icon_code"));
    }
    m_noticeLabel->setVisible(m_realNameRows);
    m_nameTextField->setVisible(m_realNameRows);
    m_idCodeTextField->setVisible(m_realNameRows);

    m_contentScrollView->setWidget(m_content);
    m_contentScrollView->show();
    layoutControls();
}

void QMRegisterFormViewController::resizeEvent(QResizeEvent *event)
{
    QMViewController::resizeEvent(event);
    layoutControls();
}

void QMRegisterFormViewController::layoutControls()
{
    // A resize that arrives before setupControl finds no widgets and is ignored.
    if (!m_contentScrollView)
        return;
    // Our content already starts under the navigation bar.
    m_contentScrollView->setGeometry(rect());
    const int w = width();
    const int M = kGlobalMargin;
    int bottom = layoutTopRows(w);
    if (m_realNameRows) {
        // The notice wraps to the screen width less both margins, not to this view's width; the
        // 10000-high box lets boundingRect measure the wrapped text with no practical height
        // limit.
        const int maxWidth = QMScreen::width() - 2 * M;
        const QRect text = m_noticeLabel->fontMetrics().boundingRect(QRect(0, 0, maxWidth, 10000),
                                                                     Qt::TextWordWrap, kNoticeText);
        // The width is the measured text width capped at maxWidth, and the height is the wrapped
        // height.
        m_noticeLabel->setGeometry(M, bottom + M, qMin(text.width(), maxWidth), text.height());
        m_nameTextField->setGeometry(M, zp_bottom(m_noticeLabel) + M, w - 2 * M, kFieldHeight);
        m_idCodeTextField->setGeometry(M, zp_bottom(m_nameTextField) + M, w - 2 * M, kFieldHeight);
        bottom = zp_bottom(m_idCodeTextField);
    } else {
        // Hidden rows get an empty frame, and the agreement row follows the top rows directly.
        for (QWidget *v : {static_cast<QWidget *>(m_noticeLabel), static_cast<QWidget *>(m_nameTextField),
                           static_cast<QWidget *>(m_idCodeTextField)})
            v->setGeometry(0, 0, 0, 0);
    }
    m_selectBtn->setGeometry(M, bottom + M, kCheckSide, kCheckSide);
    // The agreement label and link are centred on the check box: if the box's centre is at y 100,
    // the 11-high label goes to 95 and the 20-high link goes to 90.
    const int checkCentre = zp_centerY(m_selectBtn);
    const int labelWidth = m_agreementLabel->fontMetrics().horizontalAdvance(m_agreementLabel->text());
    m_agreementLabel->setGeometry(zp_right(m_selectBtn) + M, checkCentre - kAgreementLabelHeight / 2, labelWidth,
                                  kAgreementLabelHeight);
    const int linkLeft = zp_right(m_agreementLabel);
    // The link stretches from the label's end to the right margin, clamped at zero width.
    m_accountProtocolBtn->setGeometry(linkLeft, checkCentre - kAgreementButtonHeight / 2, qMax(0, w - M - linkLeft),
                                      kAgreementButtonHeight);
    m_registerBtn->setGeometry(M, zp_bottom(m_accountProtocolBtn) + 2 * M, w - 2 * M, kFieldHeight);
    m_loginBtn->setGeometry(M, zp_bottom(m_registerBtn) + kLoginGap, kNavButtonWidth, kFieldHeight);
    m_switchBtn->setGeometry(w - M - kNavButtonWidth, zp_y(m_loginBtn), kNavButtonWidth, kFieldHeight);
    // The content ends M below the bottom buttons; the scroll view scrolls when this is taller
    // than the view itself.
    m_content->resize(w, zp_bottom(m_switchBtn) + M);
}

void QMRegisterFormViewController::setupTFdControlWithTFd(QLineEdit *field, const QString &leftImageName)
{
    drawPlaceholderInBold(field, kPlaceholderFont);
    showClearButtonWhileEditing(field);
    styleField(field);
    zp_SetLeftViewWithImageName(field, leftImageName);
    // Connects once per call: a second call for the same field would run textFieldShouldReturn
    // twice per return.
    connect(field, &QLineEdit::returnPressed, this, [this, field] { textFieldShouldReturn(field); });
}

void QMRegisterFormViewController::textFieldShouldReturn(QLineEdit *field)
{
    // Return never sends the form: the last of a screen's own rows keeps the keyboard, the real
    // name leads on to the ID number, which ends editing.
    if (field == m_nameTextField)
        m_idCodeTextField->setFocus();
    else if (field == m_idCodeTextField)
        endEditing();
}

void QMRegisterFormViewController::endEditing()
{
    QMAccountForm::endEditing(this);
}

void QMRegisterFormViewController::selectBtnClick()
{
    // The flag and the image name change together, so after a tap the icon matches isSelected.
    m_isSelected = !m_isSelected;
    m_selectImageName = m_isSelected ? kTicked : kUnticked;
    m_selectBtn->setIcon(QMImage::icon(m_selectImageName));
}

void QMRegisterFormViewController::accountProtocolBtnClick()
{
    // Pushes the agreement page only when a navigation controller holds this screen.
    if (navigationController())
        navigationController()->pushViewController(
            new QMAboutCompanyViewController(QStringLiteral("用户协议"), QStringLiteral("agreement")), true);
}

void QMRegisterFormViewController::loginAfterRegistration(QLineEdit *nameField, QLineEdit *pswField,
                                                          const QMHold &hold)
{
    // hold is captured by value in the success callback, so the register button stays held for as
    // long as that callback exists.
    QMUserAPIManager::fetchUserLoginWithAutoLogin(
        {this, kLoginScreenFeedback}, false, text(nameField), text(pswField),
        [this, hold] {
            if (navigationController())
                navigationController()->popToRootViewControllerAnimated(true);
        },
        nullptr);
}
