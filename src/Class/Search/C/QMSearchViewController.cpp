/*
 * Builds the results page for one search key: a segmented control over a pager that holds one
 * search tab per title. viewDidLoad creates the tabs in title order, so a tab's index is also its
 * search type. It then shows the control and the pager, lays them out, and puts the games tab's
 * view into the pager. The pager and its control are made on first use, and the click, scroll and
 * add-view methods pass straight on to the pager.
 */
#include "Class/Search/C/QMSearchViewController.h"

#include "Config/QMConst.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Class/Search/C/QMSearchTableViewController.h"
#include "Expand/Tool/QMSegmentPager.h"
#include "Expand/Tool/QMSegmentedControl.h"

namespace {
const QStringList kSegmentTitles = {QStringLiteral("礼包"), QStringLiteral("游戏"), QStringLiteral("资讯")};
// The control is inset by two global margins on each side, and the pages start below it at five
// margins.
constexpr int kSegmentedX = 2 * kGlobalMargin;
constexpr int kSegmentedY = kGlobalMargin;
constexpr int kSegmentedHeight = 30;
constexpr int kPagesTop = 5 * kGlobalMargin;
} // namespace

const QStringList &QMSearchViewController::segmentTitles()
{
    return kSegmentTitles;
}

QMSearchViewController::QMSearchViewController(const QString &searchKey, QWidget *parent)
    : QMRootViewController(parent), m_searchKey(searchKey)
{
    setObjectName(QStringLiteral("QMSearchViewController"));
}

QMSegmentPager *QMSearchViewController::searchScrollView()
{
    if (!m_searchScrollView) {
        m_searchScrollView = new QMSegmentPager(kSegmentTitles, this);
        m_searchScrollView->setObjectName(QStringLiteral("searchScrollView"));
        // The pager starts on the games page, which matches the selection segmented() sets on the
        // control.
        m_searchScrollView->setContentOffsetPage(kGamesIndex);
    }
    return m_searchScrollView;
}

QMSegmentedControl *QMSearchViewController::segmented()
{
    QMSegmentedControl *control = searchScrollView()->segmented();
    // The control comes from the pager but is reparented to this page so it can sit above the
    // pager; the parent check makes this setup run only once.
    if (control->parentWidget() != this) {
        control->setParent(this);
        control->setObjectName(QStringLiteral("segmented"));
        control->setSelectedSegmentIndex(kGamesIndex);
    }
    return control;
}

QList<QMSearchTableViewController *> QMSearchViewController::searchTables() const
{
    QList<QMSearchTableViewController *> out;
    if (!m_searchScrollView)
        return out;
    for (QMViewController *child : m_searchScrollView->childViewControllers()) {
        if (auto *table = qobject_cast<QMSearchTableViewController *>(child))
            out << table;
    }
    return out;
}

void QMSearchViewController::viewDidLoad()
{
    QMRootViewController::viewDidLoad();
    setupAllChilders();
    segmented()->show();
    searchScrollView()->show();
    layoutControls();
    addChildVcViewIntoScrollView(kGamesIndex);
}

void QMSearchViewController::setupAllChilders()
{
    // The loop index becomes the search type, so the tabs follow kSegmentTitles: 0 packs, 1 games,
    // 2 news.
    for (unsigned long type = 0; type < unsigned(kSegmentTitles.size()); ++type) {
        auto *table = new QMSearchTableViewController(type, m_searchKey);
        // Details open on the stack the search page lies on.
        table->setNavigationController(navigationController());
        searchScrollView()->addChildViewController(table);
    }
}

void QMSearchViewController::layoutControls()
{
    // This is skipped until the view has loaded, because resizeEvent calls it on every resize.
    if (!isViewLoaded())
        return;
    // qMax keeps the sizes at zero or more; if the page is shorter than kPagesTop, the pager gets
    // height 0 instead of a negative height.
    segmented()->setGeometry(kSegmentedX, kSegmentedY, qMax(0, width() - 2 * kSegmentedX), kSegmentedHeight);
    searchScrollView()->setGeometry(0, kPagesTop, width(), qMax(0, height() - kPagesTop));
}

void QMSearchViewController::resizeEvent(QResizeEvent *event)
{
    QMRootViewController::resizeEvent(event);
    layoutControls();
}

void QMSearchViewController::segmentedClick()
{
    searchScrollView()->segmentedClick();
}

void QMSearchViewController::scrollViewDidEndDecelerating()
{
    searchScrollView()->scrollViewDidEndDecelerating();
}

void QMSearchViewController::addChildVcViewIntoScrollView(int index)
{
    searchScrollView()->addChildVcViewIntoScrollView(index);
}
