/*
 * Holds two record lists, income and expense, in a segment pager whose segmented control becomes
 * the navigation bar's title view. The ac constructor supplies a maker that builds a detail list
 * for the kDataTypes entry at the given index. viewDidLoad asks the maker for both indexes, adds
 * the lists to the pager and installs the title view. It then runs segmentedClick once to show and
 * load the starting page.
 */
#include "Class/My/C/Wallet/QMBehaviorDetailViewController.h"

#include "Class/My/C/Wallet/QMBehaviorDetailTableViewController.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Expand/Tool/QMSegmentPager.h"
#include "Expand/Tool/QMSegmentedControl.h"

#include <QVBoxLayout>

namespace {
// Same order as kDataTypes and as kIncomeIndex and kExpenseIndex: index 0 pairs with pay, index 1
// with consume.
const QStringList kSegmentTitles = {QStringLiteral("收入"), QStringLiteral("支出")};
const QStringList kDataTypes = {QStringLiteral("pay"), QStringLiteral("consume")};
} // namespace

QMBehaviorDetailViewController::QMBehaviorDetailViewController(const QString &ac, QWidget *parent)
    : QMBehaviorDetailViewController(
          [ac](int index) { return new QMBehaviorDetailTableViewController(ac, kDataTypes.value(index)); }, parent)
{
    m_AC = ac;
}

QMBehaviorDetailViewController::QMBehaviorDetailViewController(ListMaker makeList, QWidget *parent)
    : QMRootViewController(parent), m_makeList(std::move(makeList))
{
    setObjectName(QStringLiteral("QMBehaviorDetailViewController"));
}

QMBehaviorDetailViewController::~QMBehaviorDetailViewController()
{
    // The title view may be held by the navigation bar rather than by this screen's children, so
    // it is deleted here; the QPointer gives null if it is already gone.
    delete m_titleView.data();
}

QMSegmentPager *QMBehaviorDetailViewController::coinScrollView()
{
    if (!m_coinScrollView) {
        m_coinScrollView = new QMSegmentPager(kSegmentTitles, this);
        m_coinScrollView->setObjectName(QStringLiteral("coinScrollView"));
        // The pager starts on the expense page.
        m_coinScrollView->setContentOffsetPage(kExpenseIndex);
    }
    return m_coinScrollView;
}

QMSegmentedControl *QMBehaviorDetailViewController::segmented()
{
    // Made once; later calls only return the pager's control.
    if (!m_titleView)
        m_titleView = coinScrollView()->makeSegmentedTitleView(kExpenseIndex);
    return coinScrollView()->segmented();
}

QList<QMBehaviorDetailTableViewController *> QMBehaviorDetailViewController::detailLists() const
{
    return m_coinScrollView ? m_coinScrollView->childViewControllersOfType<QMBehaviorDetailTableViewController>()
                            : QList<QMBehaviorDetailTableViewController *>();
}

void QMBehaviorDetailViewController::viewDidLoad()
{
    QMRootViewController::viewDidLoad();
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QMBehaviorDetailViewController { background: white; }"));
    for (int index : {kIncomeIndex, kExpenseIndex}) {
        QMBehaviorDetailTableViewController *list = m_makeList ? m_makeList(index) : nullptr;
        // A maker returning null leaves that page out of the pager.
        if (!list)
            continue;
        // A record opens its detail on this screen's stack.
        list->setNavigationController(navigationController());
        coinScrollView()->addChildViewController(list);
    }
    segmented();
    setTitleView(m_titleView);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(coinScrollView());
    // Runs the segment action once, so the starting page slides in and loads.
    segmentedClick();
}

void QMBehaviorDetailViewController::segmentedClick()
{
    coinScrollView()->segmentedClick();
}
