/*
 * Builds the application's tab shell: a row of checkable tool buttons and one navigation stack per
 * tab, each added in the same order, so a button's index is also its stack's index in m_children.
 * A tap emits tabTapped, which is connected to setSelectedIndex. That method swaps which stack is
 * shown and brackets the swap with appearance calls while the shell is on screen. relayout sizes
 * the bar and every stack, and hides the bar when the selected stack does not want it. It runs on
 * resize and after each push or pop, which the stacks report through their show signals.
 */
#include "Config/FoundationClass/Navigation/QMRootTabBarController.h"

#include "Expand/Category/QMBarButtonItem.h"
#include "Platform/QMOverlays.h"
#include "Platform/QMDoubleClickFilter.h"
#include "Platform/QMFont.h"
#include "Platform/QMImage.h"
#include "Platform/QMLog.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMScreen.h"
#include "Platform/QMTheme.h"

#include <QPainter>
#include <QToolButton>

namespace {
// Icons are loaded as 60 by 60 pixmaps and drawn at this side.
constexpr int kTabIconSide = 26;
} // namespace

// ---- QMTabBar ---------------------------------------------------------------------------------

QMTabBar::QMTabBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tabBar"));
}

void QMTabBar::addTab(const QString &title, const QString &image, const QString &selectedImage)
{
    auto *b = new QToolButton(this);
    b->setObjectName(QStringLiteral("tab_") + title);
    b->setText(title);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setCheckable(true);
    b->setAutoRaise(true);
    // Untinted: each state shows its own image file.
    QIcon icon;
    icon.addPixmap(QMImage::named(image, QSize(60, 60)), QIcon::Normal, QIcon::Off);
    icon.addPixmap(QMImage::named(selectedImage, QSize(60, 60)), QIcon::Normal, QIcon::On);
    b->setIcon(icon);
    b->setIconSize(QSize(kTabIconSide, kTabIconSide));
    b->setFont(QMFont::systemFontOfSize(11));
    b->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; color: rgb(142,142,147); }"
                                    "QToolButton:checked { color: %1; }")
                         .arg(QMTheme::css(QMTheme::blue())));
    // The captured index is the button's position at the time it is added, which matches the stack
    // that addChildVC appends right after addTab.
    const int index = int(m_buttons.size());
    connect(b, &QToolButton::clicked, this, [this, index] {
        // A click has already toggled the checkable button; resetting to m_current undoes that, so
        // a tap on the current tab leaves it checked, and a tap on another tab only checks it once
        // setSelectedIndex has run.
        setCurrentIndex(m_current); // a tap never unchecks: the owner decides
        emit tabTapped(index);
    });
    m_buttons << b;
    // Lays the new button out at once; resizeEvent never reads its argument, so null is harmless.
    resizeEvent(nullptr);
}

void QMTabBar::setCurrentIndex(int index)
{
    m_current = index;
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons.at(i)->setChecked(i == index);
}

void QMTabBar::resizeEvent(QResizeEvent *)
{
    if (m_buttons.isEmpty())
        return;
    // With width 375 and 4 buttons, w is 93, and the buttons start at 0, 93, 186 and 279, leaving
    // 3 pixels unused. y = 1 keeps the hairline drawn at row 0 clear.
    const int w = width() / int(m_buttons.size());
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons.at(i)->setGeometry(i * w, 1, w, qMin(height() - 1, 49));
}

void QMTabBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QMTheme::barBackground());
    p.setPen(QColor(200, 200, 200));
    p.drawLine(0, 0, width(), 0);
}

// ---- QMRootTabBarController -------------------------------------------------------------------

QMRootTabBarController::QMRootTabBarController(QList<Tab> tabs, SearchAction search, QWidget *parent)
    : QMViewController(parent), m_tabBar(new QMTabBar(this)), m_tabs(std::move(tabs)), m_search(std::move(search))
{
    setObjectName(QStringLiteral("QMRootTabBarController"));
    connect(m_tabBar, &QMTabBar::tabTapped, this, &QMRootTabBarController::setSelectedIndex);
}

void QMRootTabBarController::viewDidLoad()
{
    addAllChileVC();
    // m_selected starts at -1, so this first selection never takes the same-index early return.
    setSelectedIndex(HomeTab);
}

void QMRootTabBarController::addAllChileVC()
{
    for (const Tab &tab : std::as_const(m_tabs))
        addChildVC(tab.make(), tab.title, tab.image, tab.selectedImage, tab.searchButton);
}

void QMRootTabBarController::addChildVC(QMViewController *vc, const QString &title, const QString &image,
                                        const QString &selectedImage, bool searchButton)
{
    vc->setTitle(title);
    m_tabBar->addTab(title, image, selectedImage);
    auto *nav = new QMRootNavigationController(vc, this);
    nav->hide();
    if (searchButton) {
        // The search closure outlives nothing it cannot check: a destroyed controller makes the
        // tap do nothing.
        QPointer<QMRootTabBarController> self(this);
        QWidget *search = QMBarButtonItem::zp_itemWithimage(QStringLiteral("icon_search"), QStringLiteral("icon_search"), [self] {
            if (self)
                self->presentRightSearchViewController();
        });
        search->setObjectName(QStringLiteral("searchButton"));
        vc->setRightBarItems({search});
    }
    // A push or pop can change wantsBottomBar, so the bar is laid out again at both the start and
    // the end of a transition.
    connect(nav, &QMRootNavigationController::willShowViewController, this, [this] { relayout(); });
    connect(nav, &QMRootNavigationController::didShowViewController, this, [this] { relayout(); });
    m_children << nav;
}

void QMRootTabBarController::presentRightSearchViewController()
{
    // An empty search action is skipped, but the log line still runs.
    if (m_search)
        m_search(selectedViewController());
    QMLog(QStringLiteral("presentRightSearchViewController:"));
}

void QMRootTabBarController::setSelectedIndex(int index)
{
    loadViewIfNeeded();
    if (index < 0 || index >= m_children.size())
        return;
    // Re-tapping the current tab only re-syncs the buttons' checked states.
    if (index == m_selected) {
        m_tabBar->setCurrentIndex(index);
        return;
    }
    QMRootNavigationController *old = selectedViewController();
    QMRootNavigationController *now = m_children.at(index);
    // Appearance calls are made only while the shell is visible; off screen, the stacks are just
    // shown and hidden.
    const bool onScreen = isVisible();
    // Both will-calls come before both did-calls. The new stack is shown before the old one is
    // hidden, so the area is never left empty.
    if (old && onScreen)
        old->beginDisappearance(false);
    m_selected = index;
    m_tabBar->setCurrentIndex(index);
    relayout();
    now->show();
    if (onScreen)
        now->beginAppearance(false);
    if (old) {
        old->hide();
        if (onScreen)
            old->endDisappearance(false);
    }
    if (onScreen)
        now->endAppearance(false);
    // Another tab's screen lies under the pointer.
    QMDoubleClickFilter::noteChange(now);
    emit selectedIndexChanged(index);
}

void QMRootTabBarController::viewWillAppear(bool animated)
{
    if (QMRootNavigationController *nav = selectedViewController())
        nav->beginAppearance(animated);
}

void QMRootTabBarController::viewDidAppear(bool animated)
{
    if (QMRootNavigationController *nav = selectedViewController())
        nav->endAppearance(animated);
}

void QMRootTabBarController::resizeEvent(QResizeEvent *event)
{
    QMViewController::resizeEvent(event);
    relayout();
}

void QMRootTabBarController::relayout()
{
    QMRootNavigationController *nav = selectedViewController();
    // With no selected stack, the bar shows.
    const bool showBar = !nav || nav->wantsBottomBar();
    const int barHeight = QMScreen::tabBarHeight();
    // True when visibility is about to flip: the bar is hidden and should now show, or is shown
    // and should now hide.
    const bool barChanges = m_tabBar->isHidden() == showBar;
    m_tabBar->setVisible(showBar);
    m_tabBar->setGeometry(0, height() - barHeight, width(), barHeight);
    for (QMRootNavigationController *child : m_children)
        child->setGeometry(0, 0, width(), showBar ? height() - barHeight : height());
    // The bar goes above the stacks, and the overlays then go above the bar.
    m_tabBar->raise();
    QMRaiseOverlays(this);
    // The bar's strip shows another thing now: the bar, or the screen grown into its place.
    if (barChanges)
        QMDoubleClickFilter::noteChange(this, m_tabBar->geometry());
}
