/*
 * Builds the home page header: a banner carousel over the top 60% and, below it, four shortcut
 * buttons with the icon above the title, on white with a grey strip at the bottom. Each button
 * carries the tag kShortcutTagBase plus its index. A click goes to buttoncCLick, which takes the
 * base off again and hands the index 0 to 3 to the callback from setHeaderButtonClick. Banner taps
 * leave as the headerCycleScrollViewDidSelectItemAtIndex signal. All layout is in resizeEvent,
 * which looks the buttons up by object name.
 */
#include "Class/Home/V/QMHomeTableHeaderView.h"

#include "Expand/Category/QMButtonExtension.h"
#include "Config/QMConst.h"
#include "Platform/QMCycleScrollView.h"
#include "Platform/QMFont.h"
#include "Platform/QMImage.h"
#include "Platform/QMTheme.h"

#include <QPainter>
#include <QToolButton>

namespace {
constexpr int kButtonWidth = 45;
constexpr int kButtonHeight = 80;
constexpr int kButtonCount = 4;
constexpr int kGapBelowBanner = 5;
// Share of the header height given to the banner; the button row starts kGapBelowBanner below it.
constexpr double kBannerShare = 0.6;
constexpr int kImageTitleSpacing = 2;
constexpr int kIconSide = 36;

struct Shortcut
{
    const char *title;
    const char *image;
};
// The order here is the index the callback receives.
const Shortcut kShortcuts[kButtonCount] = {
    {"分类", "home_cate"}, {"资讯", "home_info"}, {"开服", "home_game_open"}, {"开测", "home_game_test"}};
} // namespace

QMHomeTableHeaderView::QMHomeTableHeaderView(const QRect &frame, QWidget *parent) : QMRootView(parent)
{
    setObjectName(QStringLiteral("QMHomeTableHeaderView"));
    setGeometry(frame);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setupViews();
}

void QMHomeTableHeaderView::setupViews()
{
    m_cycleScrollView = new QMCycleScrollView(QStringLiteral("adapps_placeholderImage"), this);
    m_cycleScrollView->setCurrentPageDotColor(Qt::white);
    connect(m_cycleScrollView, &QMCycleScrollView::didSelectItemAtIndex, this,
            &QMHomeTableHeaderView::headerCycleScrollViewDidSelectItemAtIndex);

    m_buttonView = new QWidget(this);
    m_buttonView->setObjectName(QStringLiteral("buttonView"));
    for (int i = 0; i < kButtonCount; ++i) {
        auto *b = new QToolButton(m_buttonView);
        const int tag = kShortcutTagBase + i;
        // shortcutButton finds the button by this name, so resizeEvent depends on it staying
        // "shortcut%1".
        b->setObjectName(QStringLiteral("shortcut%1").arg(i));
        b->setProperty("tag", tag);
        b->setText(QString::fromUtf8(kShortcuts[i].title));
        b->setIcon(QMImage::icon(QString::fromLatin1(kShortcuts[i].image)));
        b->setIconSize(QSize(kIconSide, kIconSide));
        b->setAutoRaise(true);
        b->setFont(QMFont::systemFontOfSize(14));
        b->setStyleSheet(QStringLiteral("QToolButton { border: none; color: black; background: transparent; }"));
        // The tag is captured by value, so each button reports its own.
        connect(b, &QToolButton::clicked, this, [this, tag] { buttoncCLick(tag); });
    }
    // Places the children once before any real resize; the handler does not read its argument, so
    // null is accepted.
    resizeEvent(nullptr);
}

QToolButton *QMHomeTableHeaderView::shortcutButton(int index) const
{
    return m_buttonView->findChild<QToolButton *>(QStringLiteral("shortcut%1").arg(index));
}

void QMHomeTableHeaderView::setImageURLStringsGroup(const QStringList &urls)
{
    m_cycleScrollView->setImageURLStringsGroup(urls);
}

void QMHomeTableHeaderView::buttoncCLick(int tag)
{
    if (m_headerButtonClick)
        m_headerButtonClick(tag - kShortcutTagBase);
}

void QMHomeTableHeaderView::resizeEvent(QResizeEvent *)
{
    const int w = width();
    // For a height of 200 the banner is 120 high and the button row starts at 125.
    const int bannerHeight = int(kBannerShare * height());
    m_cycleScrollView->setGeometry(kGlobalMargin, 0, w - 2 * kGlobalMargin, bannerHeight);
    const int buttonTop = bannerHeight + kGapBelowBanner;
    m_buttonView->setGeometry(0, buttonTop, w, qMax(0, height() - kGlobalMargin - buttonTop));
    // Equal gaps around and between the buttons: for a width of 375 the gap is (375 - 180) / 5 =
    // 39, putting the buttons at x 39, 123, 207 and 291.
    const int gap = (w - kButtonCount * kButtonWidth) / (kButtonCount + 1);
    for (int i = 0; i < kButtonCount; ++i) {
        QToolButton *b = shortcutButton(i);
        b->setGeometry(gap + i * (gap + kButtonWidth), 0, kButtonWidth, kButtonHeight);
        // Runs after setGeometry, so it works on the button's final size.
        zp_VerticalImageAndTitleWithSpacing(b, kImageTitleSpacing);
    }
}

void QMHomeTableHeaderView::paintEvent(QPaintEvent *)
{
    // The grey strip under the shortcuts separates the header from the first section.
    QPainter p(this);
    // Starts one pixel below the button row, since QRect::bottom is its last row; the painter
    // clips the extra height.
    p.fillRect(QRect(0, m_buttonView->geometry().bottom() + 1, width(), height()),
               QMTheme::lineGrey());
}
