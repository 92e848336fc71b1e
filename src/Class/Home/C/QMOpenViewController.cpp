/*
 * Puts the two opening lists into one segment pager built on first use, and shows the pager's
 * segmented title view in the navigation bar. viewDidLoad adds the lists in segment order, then
 * makes the title view and lays the pager out full size. It then runs segmentedClick once, so the
 * selected list slides in and loads.
 */
#include "Class/Home/C/QMOpenViewController.h"

#include "Class/Home/C/QMOpenTableViewController.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Expand/Tool/QMSegmentPager.h"
#include "Expand/Tool/QMSegmentedControl.h"

#include <QVBoxLayout>

namespace {
// The bar's side items take 40 + 44 + 44 points of the screen's width.
const QStringList kSegmentTitles = {QStringLiteral("游戏开服"), QStringLiteral("新游开测")};
} // namespace

QMOpenViewController::QMOpenViewController(QMOpeningKind gameType, QWidget *parent)
    : QMRootViewController(parent), m_gameType(gameType)
{
}

QMOpenViewController::~QMOpenViewController()
{
    // Deletes through the QPointer: if the title view is already destroyed, data() is null and the
    // delete does nothing.
    delete m_titleView.data();
}

QMSegmentPager *QMOpenViewController::gameScrollView()
{
    if (!m_gameScrollView) {
        m_gameScrollView = new QMSegmentPager(kSegmentTitles, this);
        m_gameScrollView->setObjectName(QStringLiteral("gameScrollView"));
        // Until the first segment action moves it: the test-launch page.
        m_gameScrollView->setContentOffsetPage(1);
    }
    return m_gameScrollView;
}

QMSegmentedControl *QMOpenViewController::segmented()
{
    // Made once; passes the kind's enum value, whose order follows the segments.
    if (!m_titleView)
        m_titleView = gameScrollView()->makeSegmentedTitleView(int(m_gameType));
    return gameScrollView()->segmented();
}

QList<QMOpenTableViewController *> QMOpenViewController::openLists() const
{
    return m_gameScrollView ? m_gameScrollView->childViewControllersOfType<QMOpenTableViewController>() : QList<QMOpenTableViewController *>();
}

void QMOpenViewController::viewDidLoad()
{
    QMRootViewController::viewDidLoad();
    for (QMOpeningKind type : {QMOpeningKind::ServerOpenings, QMOpeningKind::TestLaunches}) {
        // The lists are created without a parent; addChildViewController puts them in the pager.
        auto *list = new QMOpenTableViewController(type);
        // A row opens the game on this screen's stack.
        list->setNavigationController(navigationController());
        gameScrollView()->addChildViewController(list);
    }
    // Must run before setTitleView, because it is what makes m_titleView.
    segmented();
    setTitleView(m_titleView);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gameScrollView());
    // Runs the segment action once, so the list selected at start is shown and loaded.
    segmentedClick();
}

void QMOpenViewController::segmentedClick()
{
    gameScrollView()->segmentedClick();
}
