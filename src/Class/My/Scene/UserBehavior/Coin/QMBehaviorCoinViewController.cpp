/*
 * Builds the coin wallet screen: a balance header above a three-row menu and a bar button for the
 * detail list. The menu rows push the recharge, ticket exchange and recharge record screens.
 * tableView builds the table lazily; its first call comes from viewDidLoad, which also lays the
 * table out to fill the screen. The navigation bar turns transparent on load, fades with the
 * scroll offset while this screen is on top, and is reset when the screen goes away.
 */
#include "QMBehaviorCoinViewController.h"

#include "QMBehaviorCoinExchangeTicketViewController.h"
#include "QMBehaviorCoinRechargeViewController.h"
#include "QMBehaviorDetailTableViewController.h"
#include "QMBehaviorDetailViewController.h"
#include "QMBehaviorHeaderView.h"
#include "QMConst.h"
#include "QMLoignModel.h"
#include "QMMyTableViewCell.h"
#include "QMRootNavigationController.h"
#include "QMScreen.h"
#include "QMTableView.h"

#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
const QString kCellIdentifier = QStringLiteral("cell");
} // namespace

// The two lists run in parallel by row, and didSelectRowAtIndexPath pushes by the same indices:
// row 0 recharge, 1 ticket exchange, 2 records.
QMBehaviorCoinViewController::QMBehaviorCoinViewController(QWidget *parent)
    : QMRootViewController(parent),
      m_dataArray{QStringLiteral("%1充值").arg(kQMBehaviorCoinName), QStringLiteral("兑换%1").arg(kQMBehaviorTicketName),
                  QStringLiteral("充值明细")},
      m_headerImageArray{QStringLiteral("my_transaction-flow"), QStringLiteral("my_exchange"), QStringLiteral("my_recharge")}
{
    setObjectName(QStringLiteral("QMBehaviorCoinViewController"));
    // The balance header shows through the clear bar.
    setExtendsUnderNavigationBar(true);
}

void QMBehaviorCoinViewController::viewDidLoad()
{
    QMRootViewController::viewDidLoad();
    setTitle(QStringLiteral("我的%1").arg(kQMBehaviorCoinName));
    // Paired with resetBarBackground in viewWillDisappear, so screens shown after this one get the
    // usual bar back.
    if (navigationController())
        navigationController()->navigationBar()->setBarBackgroundColor(Qt::transparent);
    auto *detail = new QPushButton(QStringLiteral("明细"));
    detail->setObjectName(QStringLiteral("detailButton"));
    detail->setFlat(true);
    detail->setStyleSheet(QStringLiteral("QPushButton { border: none; color: rgb(%1, %2, %3); }")
                              .arg(kQMThemeBlueRGB[0]).arg(kQMThemeBlueRGB[1]).arg(kQMThemeBlueRGB[2]));
    connect(detail, &QPushButton::clicked, this, &QMBehaviorCoinViewController::detailClick);
    setRightBarItems({detail});
    // The table fills the screen edge to edge, so its header lies under the clear bar.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tableView());
}

QMTableView *QMBehaviorCoinViewController::tableView()
{
    // Built only once: every later call returns the same view, so callers may use tableView()
    // freely, for example to reach the scroll bar.
    if (!m_tableView) {
        m_tableView = new QMTableView(this);
        m_tableView->setSeparatorColor(QColor(kQMLineGreyRGB[0], kQMLineGreyRGB[1], kQMLineGreyRGB[2]));
        m_tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_tableView->setRowHeight(CellHeight);
        m_tableView->registerClass<QMMyTableViewCell>(kCellIdentifier);
        // The row count follows m_dataArray, giving three rows; value(row) gives an empty string
        // for an index past the end.
        m_tableView->setNumberOfRowsProvider([this] { return int(m_dataArray.size()); });
        m_tableView->setCellProvider([this](int row) -> QMRootTableViewCell * {
            // The cast holds because the only class registered under kCellIdentifier is
            // QMMyTableViewCell.
            auto *cell =
                static_cast<QMMyTableViewCell *>(m_tableView->dequeueReusableCellWithIdentifier(kCellIdentifier));
            cell->setTitle(m_dataArray.value(row));
            cell->setIconName(m_headerImageArray.value(row));
            return cell;
        });
        connect(m_tableView, &QMTableView::didSelectRowAtIndexPath, this,
                &QMBehaviorCoinViewController::didSelectRowAtIndexPath);
        // Each scroll step repaints the bar through scrollViewDidScroll.
        connect(m_tableView->verticalScrollBar(), &QScrollBar::valueChanged, this,
                &QMBehaviorCoinViewController::scrollViewDidScroll);
        m_tableView->setTableFooterView(new QWidget);
        m_tableView->setTableHeaderView(headerView());
        m_tableView->reloadData();
    }
    return m_tableView;
}

QMBehaviorHeaderView *QMBehaviorCoinViewController::headerView()
{
    // The balance is read from the session once, when the header is first built.
    if (!m_headerView)
        m_headerView = new QMBehaviorHeaderView(QRect(0, 0, QMScreen::width(), HeaderHeight),
                                                QMLoignModel::shareQMLogin()->money(), kQMBehaviorCoinName);
    return m_headerView;
}

void QMBehaviorCoinViewController::viewWillAppear(bool animated)
{
    QMRootViewController::viewWillAppear(animated);
    // Repaints the bar for the current offset at once, for example on returning to this screen
    // after a pushed screen reset the bar.
    scrollViewDidScroll();
    if (navigationController())
        navigationController()->navigationBar()->setShadowImageHidden(true);
}

void QMBehaviorCoinViewController::viewWillDisappear(bool animated)
{
    QMRootViewController::viewWillDisappear(animated);
    if (navigationController())
        navigationController()->navigationBar()->resetBarBackground();
}

void QMBehaviorCoinViewController::scrollViewDidScroll()
{
    // Only the screen on top paints the bar.
    if (navigationController() && navigationController()->topViewController() == this)
        navigationController()->navigationBar()->fadeToWhiteForOffset(tableView()->verticalScrollBar()->value());
}

void QMBehaviorCoinViewController::didSelectRowAtIndexPath(int row)
{
    if (!navigationController())
        return;
    QMViewController *next = nullptr;
    if (row == 0)
        next = new QMBehaviorCoinRechargeViewController;
    else if (row == 1)
        next = new QMBehaviorCoinExchangeTicketViewController;
    else if (row == 2)
        next = new QMBehaviorDetailTableViewController(QStringLiteral("userdata"), QStringLiteral("charge"));
    // A row outside 0 to 2 leaves next null and pushes nothing.
    if (next)
        navigationController()->pushViewController(next, true);
}

void QMBehaviorCoinViewController::detailClick()
{
    // The detail screen opens with the "recharge" argument, whereas row 2 opens a separate detail
    // table.
    if (navigationController())
        navigationController()->pushViewController(new QMBehaviorDetailViewController(QStringLiteral("recharge")), true);
}
