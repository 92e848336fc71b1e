/*
 * Builds the gifts tab from a segment pager and a segmented title view. The pager holds one
 * QMGiftTableViewController per segment title, each with a gift type equal to its segment's index;
 * the pager also makes the title view, which goes into the navigation bar. Both are made lazily on
 * first access. viewDidLoad creates the lists before the layout, and at first only the recommended
 * page's view is added. The page-switching calls are passed to the pager unchanged.
 */
#include "Class/Gift/C/QMGiftViewController.h"

#include "Class/Gift/C/QMGiftTableViewController.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Expand/Tool/QMSegmentPager.h"
#include "Expand/Tool/QMSegmentedControl.h"

#include <QVBoxLayout>

namespace {
// As on the games tab: the segmented control is the screen's width less 128 points wide.
constexpr int kRecommendedPage = 1;
// The number of titles sets how many lists are made, and each index becomes that list's gift type,
// so the third title lines up with kCardBoxType 2.
const QStringList kSegmentTitles = {QStringLiteral("最新"), QStringLiteral("推荐"), QStringLiteral("存卡箱")};
} // namespace

QMGiftViewController::QMGiftViewController(QWidget *parent) : QMRootViewController(parent)
{
    setObjectName(QStringLiteral("QMGiftViewController"));
}

QMGiftViewController::~QMGiftViewController()
{
    // The title view is deleted here because the navigation bar may still hold it; once it is
    // already destroyed, the QPointer is null and the delete does nothing.
    delete m_titleView.data();
}

QMSegmentPager *QMGiftViewController::giftScrollView()
{
    if (!m_giftScrollView) {
        m_giftScrollView = new QMSegmentPager(kSegmentTitles, this);
        m_giftScrollView->setObjectName(QStringLiteral("giftScrollView"));
        // The pager starts on page 1, the same page whose view setupControlsLayout adds.
        m_giftScrollView->setContentOffsetPage(kRecommendedPage);
    }
    return m_giftScrollView;
}

QMSegmentedControl *QMGiftViewController::segmented()
{
    if (!m_titleView)
        m_titleView = giftScrollView()->makeSegmentedTitleView(kRecommendedPage);
    return giftScrollView()->segmented();
}

QList<QMGiftTableViewController *> QMGiftViewController::giftLists() const
{
    return m_giftScrollView ? m_giftScrollView->childViewControllersOfType<QMGiftTableViewController>() : QList<QMGiftTableViewController *>();
}

void QMGiftViewController::viewDidLoad()
{
    QMRootViewController::viewDidLoad();
    setupAllChilders();
    setupControlsLayout();
}

void QMGiftViewController::setupAllChilders()
{
    for (unsigned long type = 0; type < unsigned(kSegmentTitles.size()); ++type) {
        auto *list = new QMGiftTableViewController(type);
        // Pack pages and the login screen open on this tab's stack.
        list->setNavigationController(navigationController());
        giftScrollView()->addChildViewController(list);
    }
}

void QMGiftViewController::setupControlsLayout()
{
    segmented();
    // The call to segmented() above makes m_titleView before it is handed to the navigation bar.
    setTitleView(m_titleView);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(giftScrollView());
    addChildVcViewIntoScrollView(kRecommendedPage);
}

void QMGiftViewController::segmentedClick()
{
    giftScrollView()->segmentedClick();
}

void QMGiftViewController::scrollViewDidEndDecelerating()
{
    giftScrollView()->scrollViewDidEndDecelerating();
}

void QMGiftViewController::addChildVcViewIntoScrollView(int index)
{
    giftScrollView()->addChildVcViewIntoScrollView(index);
}
