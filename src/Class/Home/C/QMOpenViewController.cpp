#include "QMOpenViewController.h"

#include "QMOpenTableViewController.h"
#include "QMScreen.h"
#include "QMSegmentPager.h"
#include "QMSegmentedControl.h"

#include <QVBoxLayout>

namespace {
// The bar's side items take 40 + 44 + 44 points of the screen's width.
constexpr int kSegmentedSideRoom = 40 + 44 + 44;
constexpr int kSegmentedHeight = 26;
const QStringList kSegmentTitles = {QStringLiteral("游戏开服"), QStringLiteral("新游开测")};
} // namespace

QMOpenViewController::QMOpenViewController(unsigned long gameType, QWidget *parent)
    : QMRootViewController(parent), m_gameType(gameType)
{
}

QMOpenViewController::~QMOpenViewController()
{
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
    QMSegmentedControl *control = gameScrollView()->segmented();
    if (!m_titleView) {
        control->setObjectName(QStringLiteral("segmented"));
        control->setFixedSize(qMax(0, QMScreen::width() - kSegmentedSideRoom), kSegmentedHeight);
        control->setSelectedSegmentIndex(int(m_gameType));
        m_titleView = QMSegmentPager::centredTitleView(control);
    }
    return control;
}

QList<QMOpenTableViewController *> QMOpenViewController::openLists() const
{
    return m_gameScrollView ? m_gameScrollView->childViewControllersOfType<QMOpenTableViewController>() : QList<QMOpenTableViewController *>();
}

void QMOpenViewController::viewDidLoad()
{
    QMRootViewController::viewDidLoad();
    for (unsigned long type : {QMOpenTableViewController::kServerOpenings, QMOpenTableViewController::kTestLaunches}) {
        auto *list = new QMOpenTableViewController(type);
        // A row opens the game on this screen's stack.
        list->setNavigationController(navigationController());
        gameScrollView()->addChildViewController(list);
    }
    segmented();
    setTitleView(m_titleView);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gameScrollView());
    segmentedClick();
}

void QMOpenViewController::segmentedClick()
{
    gameScrollView()->segmentedClick();
}
