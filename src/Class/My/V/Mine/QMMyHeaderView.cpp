/*
 * Builds the header's views once in setupViews and places them in layoutViews. layoutViews runs
 * again on every resize and every setLoginWarnText, so the hint line's width follows its text. The
 * top area of kInfoHeight holds the background, round avatar, name button and hint line. Below it,
 * a translucent strip holds four balance buttons. Each button carries a caption label as a child,
 * and each except the last carries a one-pixel separator. Balance widths come from the screen's
 * width, not the view's, so buttons, captions, separators and the elision room in setBalance all
 * agree.
 */
#include "Class/My/V/Mine/QMMyHeaderView.h"

#include "Config/QMConst.h"
#include "Expand/Category/QMButtonExtension.h"
#include "Platform/QMFont.h"
#include "Platform/QMImage.h"
#include "Platform/QMScreen.h"
#include "Platform/QMTheme.h"

#include <QLabel>
#include <QPushButton>
#include <QRegion>

namespace {
// The caption sits 40 below the balance button's top and is 13 high, so it ends at 53 inside the
// 60-high button.
constexpr int kCaptionTop = 40;
constexpr int kCaptionHeight = 13;
constexpr int kCaptionFontSize = 13;
constexpr int kNameHeight = 40;
constexpr int kNameRightInset = 80;
constexpr int kHintHeight = 30;
constexpr int kUpdateSize = 40;
constexpr int kChannelWidth = 70;
constexpr int kChannelHeight = 30;
// The balance's title sits above the middle of its button, clear of the caption.
constexpr int kTitleRaise = 15;
// Room left at each side of a balance's figure.
constexpr int kFigureInset = 4;

// A quarter of the screen's width, whole points.
int balanceWidth()
{
    // Integer division: on a 375-wide screen each balance is 93, so the four cover 372 and leave 3
    // pixels at the right.
    return QMScreen::width() / 4;
}
} // namespace

QMMyHeaderView::QMMyHeaderView(const QRect &frame, const QString &integralTitle, const QString &experienceTitle,
                               QWidget *parent)
    : QMRootView(parent), m_intergralTitle(integralTitle), m_experienceTitle(experienceTitle)
{
    setObjectName(QStringLiteral("QMMyHeaderView"));
    // The geometry is set before setupViews so that size() already matches the frame when the
    // background pixmap is made.
    setGeometry(frame);
    setupViews();
}

void QMMyHeaderView::setupViews()
{
    m_backImgView = new QLabel(this);
    m_backImgView->setObjectName(QStringLiteral("backImgView"));
    m_backImgView->setScaledContents(true);
    // The pixmap is made at the current size; later resizes only scale it, through
    // setScaledContents.
    m_backImgView->setPixmap(QMImage::named(QStringLiteral("bg1ios"), size()));
    m_backImgView->setGeometry(rect());

    m_userBehaviorView = new QWidget(this);
    m_userBehaviorView->setObjectName(QStringLiteral("userBehaviorView"));
    m_userBehaviorView->setAttribute(Qt::WA_StyledBackground);
    // An alpha of 77 out of 255 dims the strip with about 30% black over the background.
    m_userBehaviorView->setStyleSheet(QStringLiteral("#userBehaviorView { background: rgba(0,0,0,77); }"));

    m_headerImageBtn = new QPushButton(this);
    m_headerImageBtn->setObjectName(QStringLiteral("headerImageBtn"));
    m_headerImageBtn->setFlat(true);
    m_headerImageBtn->setStyleSheet(QStringLiteral("QPushButton { border: none; }"));
    // The same icon name the binder passes as the avatar's default.
    m_headerImageBtn->setIcon(QMImage::icon(QStringLiteral("icon_centeruser")));
    m_headerImageBtn->setIconSize(QSize(kAvatarSize, kAvatarSize));
    m_headerImageBtn->setCursor(Qt::PointingHandCursor);

    m_loginBtn = new QPushButton(QStringLiteral("立即登录"), this);
    m_loginBtn->setObjectName(QStringLiteral("loginBtn"));
    m_loginBtn->setFlat(true);
    m_loginBtn->setStyleSheet(QStringLiteral("QPushButton { border: none; color: white; text-align: left; }"));
    m_loginBtn->setCursor(Qt::PointingHandCursor);

    m_loginWarnLab = new QLabel(this);
    m_loginWarnLab->setObjectName(QStringLiteral("loginWarnLab"));
    m_loginWarnLab->setTextFormat(Qt::PlainText);
    m_loginWarnLab->setFont(QMFont::systemFontOfSize(kCaptionFontSize));
    m_loginWarnLab->setStyleSheet(QStringLiteral("color: %1;").arg(QMTheme::css(QMTheme::lightGrey())));

    m_updataBtn = new QPushButton(this);
    m_updataBtn->setObjectName(QStringLiteral("updataBtn"));
    m_updataBtn->setFlat(true);
    m_updataBtn->setStyleSheet(QStringLiteral("QPushButton { border: none; }"));
    m_updataBtn->setIcon(QMImage::icon(QStringLiteral("manage_update")));
    m_updataBtn->setIconSize(QSize(24, 24));
    m_updataBtn->setToolTip(QStringLiteral("刷新"));
    // Hidden until the binder sees a login.
    m_updataBtn->hide();

    m_channelBtn = new QPushButton(this);
    m_channelBtn->setObjectName(QStringLiteral("channelBtn"));
    m_channelBtn->setFlat(true);
    m_channelBtn->setStyleSheet(QStringLiteral("QPushButton { border: none; color: white; text-align: right; }"));
    // Hidden until the binder shows it for a player whose channel flag reads as true.
    m_channelBtn->hide();

    // The balance buttons are parented to the strip, so their geometry in layoutViews is relative
    // to it.
    m_coinBtn = setBtnControls();
    m_ticketBtn = setBtnControls();
    m_integralBtn = setBtnControls();
    m_experienceBtn = setBtnControls();
    m_coinBtn->setObjectName(QStringLiteral("coinBtn"));
    m_ticketBtn->setObjectName(QStringLiteral("ticketBtn"));
    m_integralBtn->setObjectName(QStringLiteral("integralBtn"));
    m_experienceBtn->setObjectName(QStringLiteral("experienceBtn"));
    const QList<QPair<QPushButton *, QString>> captions = {{m_coinBtn, kQMBehaviorCoinName},
                                                           {m_ticketBtn, kQMBehaviorTicketName},
                                                           {m_integralBtn, m_intergralTitle},
                                                           {m_experienceBtn, m_experienceTitle}};
    // The last button gets no separator, so none is drawn at the strip's right edge.
    for (const auto &[button, caption] : captions) {
        setLabControlsWithText(caption, button);
        if (button != m_experienceBtn)
            setImgViewControls(button);
    }
    // Also runs the first layoutViews, through setLoginWarnText.
    setLoginWarnText(QStringLiteral("登录签到领积分"));
    layoutViews();
}

QPushButton *QMMyHeaderView::setBtnControls()
{
    // A button starts at "0" until its balance arrives. The bottom padding lifts the figure 15
    // above the middle, clear of the caption.
    auto *button = new QPushButton(QStringLiteral("0"), m_userBehaviorView);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; color: rgb(255,255,255); padding-bottom: %1px; }")
                              .arg(kTitleRaise));
    return button;
}

QLabel *QMMyHeaderView::setLabControlsWithText(const QString &text, QWidget *button)
{
    auto *label = new QLabel(text, button);
    label->setObjectName(QStringLiteral("caption"));
    label->setTextFormat(Qt::PlainText);
    label->setFont(QMFont::systemFontOfSize(kCaptionFontSize));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QMTheme::css(QMTheme::lightGrey())));
    label->setAlignment(Qt::AlignCenter);
    // Taps on the caption belong to the button.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // As wide as the button, so the centred caption is centred under the figure.
    label->setGeometry(0, kCaptionTop, balanceWidth(), kCaptionHeight);
    return label;
}

QWidget *QMMyHeaderView::setImgViewControls(QWidget *button)
{
    auto *line = new QWidget(button);
    line->setObjectName(QStringLiteral("separator"));
    line->setAttribute(Qt::WA_StyledBackground);
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(QMTheme::css(QMTheme::lightGrey())));
    // Half a point is a hair line here: one pixel at the button's right edge.
    line->setGeometry(balanceWidth() - 1, 25, 1, 25);
    return line;
}

void QMMyHeaderView::setLoginWarnText(const QString &text)
{
    m_loginWarnLab->setText(text);
    layoutViews();
}

void QMMyHeaderView::setBalance(QPushButton *button, const QString &figure)
{
    // Leaves 4 pixels at each side: with a 93-wide balance, a figure wider than 85 pixels is cut
    // at the right with an ellipsis.
    const int room = qMax(0, balanceWidth() - 2 * kFigureInset);
    zp_SetPlainTitle(button, button->fontMetrics().elidedText(figure, Qt::ElideRight, room));
}

void QMMyHeaderView::resizeEvent(QResizeEvent *event)
{
    QMRootView::resizeEvent(event);
    layoutViews();
}

void QMMyHeaderView::layoutViews()
{
    const int W = width();
    const int w = balanceWidth();
    m_backImgView->setGeometry(rect());
    m_userBehaviorView->setGeometry(0, kInfoHeight, W, kStripHeight);

    // (120 − 70) / 2 = 25 centres the avatar in the info area.
    const int avatarTop = (kInfoHeight - kAvatarSize) / 2;
    m_headerImageBtn->setGeometry(kGlobalMargin, avatarTop, kAvatarSize, kAvatarSize);
    // The elliptic mask clips both painting and clicks to the circle inside the square button.
    m_headerImageBtn->setMask(QRegion(0, 0, kAvatarSize, kAvatarSize, QRegion::Ellipse));

    const int textLeft = kGlobalMargin + kAvatarSize + kGlobalMargin;
    // The name button stops 80 short of the right edge, which leaves room for the channel button;
    // qMax guards narrow views.
    m_loginBtn->setGeometry(textLeft, avatarTop, qMax(0, W - kNameRightInset - textLeft), kNameHeight);

    // The hint line is as wide as its text but no wider than the screen. It ends at the avatar's
    // bottom: y = 25 + 70 − 30 = 65.
    const int hintWidth = qMin(m_loginWarnLab->sizeHint().width(), QMScreen::width());
    m_loginWarnLab->setGeometry(textLeft, avatarTop + kAvatarSize - kHintHeight, hintWidth, kHintHeight);

    const auto centreY = [](const QWidget *v) { return v->y() + v->height() / 2; };
    // Centred on the hint line: its centre is 65 + 15 = 80, so the 40-high button starts at y 60.
    m_updataBtn->setGeometry(W - kGlobalMargin - kUpdateSize, centreY(m_loginWarnLab) - kUpdateSize / 2, kUpdateSize,
                             kUpdateSize);
    // Centred on the name line: 25 + 20 = 45, so the 30-high button starts at y 30.
    m_channelBtn->setGeometry(W - kGlobalMargin - kChannelWidth, centreY(m_loginBtn) - kChannelHeight / 2,
                              kChannelWidth, kChannelHeight);

    int x = 0;
    // The buttons sit side by side at x 0, w, 2w and 3w, 60 high in the 70-high strip.
    for (QPushButton *b : {m_coinBtn, m_ticketBtn, m_integralBtn, m_experienceBtn}) {
        b->setGeometry(x, 0, w, kBalanceButtonHeight);
        x += w;
    }
    // Later siblings lie above: the refresh button over a long hint line.
    m_updataBtn->raise();
    m_channelBtn->raise();
}
