#include "QMGiftViewController.h"

#include "QMGiftTableViewController.h"
#include "QMScreen.h"
#include "QMSegmentPager.h"
#include "QMSegmentedControl.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
// As on the games tab: the segmented control is the screen's width less 128 points wide.
constexpr int kSegmentedSideRoom = 128;
constexpr int kSegmentedHeight = 26;
constexpr int kRecommendedPage = 1;
const QStringList kSegmentTitles = {QStringLiteral("最新"), QStringLiteral("推荐"), QStringLiteral("存卡箱")};
} // namespace

QMGiftViewController::QMGiftViewController(QWidget *parent) : QMRootViewController(parent)
{
    setObjectName(QStringLiteral("QMGiftViewController"));
}

QMGiftViewController::~QMGiftViewController()
{
    delete m_titleView.data();
}

QMSegmentPager *QMGiftViewController::giftScrollView()
{
    if (!m_giftScrollView) {
        m_giftScrollView = new QMSegmentPager(kSegmentTitles, this);
        m_giftScrollView->setObjectName(QStringLiteral("giftScrollView"));
        m_giftScrollView->setContentOffsetPage(kRecommendedPage);
    }
    return m_giftScrollView;
}

QMSegmentedControl *QMGiftViewController::segmented()
{
    QMSegmentedControl *control = giftScrollView()->segmented();
    if (!m_titleView) {
        control->setObjectName(QStringLiteral("segmented"));
        control->setFixedSize(qMax(0, QMScreen::width() - kSegmentedSideRoom), kSegmentedHeight);
        control->setSelectedSegmentIndex(kRecommendedPage);
        // Centred in the bar's middle at its own size.
        m_titleView = new QWidget;
        auto *row = new QHBoxLayout(m_titleView);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(control, 0, Qt::AlignCenter);
    }
    return control;
}

QList<QMGiftTableViewController *> QMGiftViewController::giftLists() const
{
    QList<QMGiftTableViewController *> out;
    if (!m_giftScrollView)
        return out;
    for (QMViewController *child : m_giftScrollView->childViewControllers()) {
        if (auto *list = qobject_cast<QMGiftTableViewController *>(child))
            out << list;
    }
    return out;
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
