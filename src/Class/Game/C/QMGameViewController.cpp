/*
 * Builds the games tab: one list for each segment title, in the same order as QMGameOrder, all
 * inside one segmented pager that opens on page 1. The "全部" button's container and the segmented
 * title view are made lazily, handed to the navigation bar, and deleted in the destructor.
 * setupControlsLayout has to make them, through leftBarBtn and segmented, before it hands them to
 * the bar. The segment switching methods only forward to the pager.
 */
#include "Class/Game/C/QMGameViewController.h"

#include "Class/Game/C/QMClassifyViewController.h"
#include "Config/QMConst.h"
#include "Platform/QMFont.h"
#include "Class/Game/C/QMGameTableViewController.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Expand/Tool/QMSegmentPager.h"
#include "Expand/Tool/QMSegmentedControl.h"
#include "Platform/QMTheme.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The bar's side items leave the segmented control the screen's width less 128 points.
constexpr int kRecommendedPage = 1;
// The number of titles sets how many lists are made, and title i goes with QMGameOrder i: 0 is
// Newest, 1 is Recommended and 2 is Popular.
const QStringList kSegmentTitles = {QStringLiteral("最新"), QStringLiteral("推荐"), QStringLiteral("热门")};
} // namespace

QMGameViewController::QMGameViewController(QWidget *parent) : QMRootViewController(parent)
{
    setObjectName(QStringLiteral("QMGameViewController"));
}

QMGameViewController::~QMGameViewController()
{
    // Both are held by QPointer, so if one has already been destroyed it reads as null and the
    // delete does nothing.
    delete m_titleView.data();
    delete m_leftItem.data();
}

QPushButton *QMGameViewController::leftBarBtn()
{
    // Built on the first call: a parentless container with a zero-margin row layout holding the
    // button. The container is what goes into the bar.
    if (!m_leftBarBtn) {
        m_leftItem = new QWidget;
        auto *row = new QHBoxLayout(m_leftItem);
        row->setContentsMargins(0, 0, 0, 0);
        m_leftBarBtn = new QPushButton(QStringLiteral("全部"), m_leftItem);
        m_leftBarBtn->setObjectName(QStringLiteral("leftBarBtn"));
        m_leftBarBtn->setFlat(true);
        m_leftBarBtn->setCursor(Qt::PointingHandCursor);
        m_leftBarBtn->setFont(QMFont::systemFontOfSize(16));
        m_leftBarBtn->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; padding: 4px; }")
                                        .arg(QMTheme::css(QMTheme::blue())));
        row->addWidget(m_leftBarBtn);
        connect(m_leftBarBtn, &QPushButton::clicked, this, &QMGameViewController::leftAllGameButtonClick);
    }
    return m_leftBarBtn;
}

QMSegmentPager *QMGameViewController::gameScrollView()
{
    if (!m_gameScrollView) {
        m_gameScrollView = new QMSegmentPager(kSegmentTitles, this);
        m_gameScrollView->setObjectName(QStringLiteral("gameScrollView"));
        // The pager opens on the recommended page, index 1.
        m_gameScrollView->setContentOffsetPage(kRecommendedPage);
    }
    return m_gameScrollView;
}

QMSegmentedControl *QMGameViewController::segmented()
{
    // The title view is made only once, from the pager's segmented control, with page 1
    // preselected; every later call just returns the control.
    if (!m_titleView)
        m_titleView = gameScrollView()->makeSegmentedTitleView(kRecommendedPage);
    return gameScrollView()->segmented();
}

QList<QMGameTableViewController *> QMGameViewController::gameLists() const
{
    return m_gameScrollView ? m_gameScrollView->childViewControllersOfType<QMGameTableViewController>() : QList<QMGameTableViewController *>();
}

void QMGameViewController::viewDidLoad()
{
    QMRootViewController::viewDidLoad();
    setupAllChilders();
    setupControlsLayout();
}

void QMGameViewController::setupAllChilders()
{
    // The loop index is used as the order, so segment i gets the list for QMGameOrder i.
    for (unsigned long order = 0; order < unsigned(kSegmentTitles.size()); ++order) {
        auto *list = new QMGameTableViewController(QMGameOrder(order));
        // A row opens its game on this tab's stack.
        list->setNavigationController(navigationController());
        gameScrollView()->addChildViewController(list);
    }
}

void QMGameViewController::setupControlsLayout()
{
    // This call is made for its side effect of creating `m_leftItem`, which the next line reads.
    leftBarBtn();
    setLeftBarItems({m_leftItem.data()});
    // Likewise, this creates `m_titleView` before it is set as the bar's title view.
    segmented();
    setTitleView(m_titleView);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gameScrollView());
    // Only the recommended page's view is put into the pager here.
    addChildVcViewIntoScrollView(kRecommendedPage);
}

void QMGameViewController::leftAllGameButtonClick()
{
    if (QMRootNavigationController *nav = navigationController())
        nav->pushViewController(new QMClassifyViewController, true);
}

void QMGameViewController::segmentedClick()
{
    gameScrollView()->segmentedClick();
}

void QMGameViewController::scrollViewDidEndDecelerating()
{
    gameScrollView()->scrollViewDidEndDecelerating();
}

void QMGameViewController::addChildVcViewIntoScrollView(int index)
{
    gameScrollView()->addChildVcViewIntoScrollView(index);
}
