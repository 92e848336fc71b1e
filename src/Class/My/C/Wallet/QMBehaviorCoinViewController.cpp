/*
 * Runs the coin page: a balance header over a table of entry rows, under a navigation bar that
 * starts clear and fades with the scroll. The table and the header are made once, on first use;
 * the table gets the header, the row titles and icons, and the select and scroll handlers through
 * QMBehaviorBalancePage. The bar's look is set from the current scroll offset when the page
 * appears, faded as it scrolls and undone when it goes. Rows open the recharge form, the voucher
 * exchange and the charge list; the bar's button opens the recharge details.
 */
#include "Class/My/C/Wallet/QMBehaviorCoinViewController.h"

#include "Class/My/C/Wallet/QMBehaviorBalancePage.h"
#include "Class/My/C/Wallet/QMBehaviorCoinExchangeTicketViewController.h"
#include "Class/My/C/Wallet/QMBehaviorCoinRechargeViewController.h"
#include "Class/My/C/Wallet/QMBehaviorDetailTableViewController.h"
#include "Class/My/C/Wallet/QMBehaviorDetailViewController.h"
#include "Class/My/V/Wallet/QMBehaviorHeaderView.h"
#include "Config/QMConst.h"
#include "Class/My/M/QMLoignModel.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMScreen.h"
#include "Platform/QMTableView.h"

#include <QScrollBar>
#include <QVBoxLayout>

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
    // The bar's own button opens the detail list.
    QMBehaviorBalancePage::setupBar(this, [this] { detailClick(); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Calling tableView here builds the table and, through it, the header.
    layout->addWidget(tableView());
}

QMTableView *QMBehaviorCoinViewController::tableView()
{
    if (!m_tableView) {
        m_tableView = new QMTableView(this);
        // The arrays are passed by pointer, so the table reads the members of this page, which
        // live as long as the page does.
        QMBehaviorBalancePage::setupEntryTable(
            m_tableView, &m_dataArray, &m_headerImageArray, CellHeight, headerView(),
            [this](int row) { didSelectRowAtIndexPath(row); }, [this] { scrollViewDidScroll(); });
    }
    return m_tableView;
}

QMBehaviorHeaderView *QMBehaviorCoinViewController::headerView()
{
    if (!m_headerView) {
        m_headerView = new QMBehaviorHeaderView(QRect(0, 0, QMScreen::width(), HeaderHeight),
                                                QMLoignModel::shareQMLogin()->money(), kQMBehaviorCoinName);
        // The balance of the moment, also after a payment or exchange that left the page open.
        connect(QMLoignModel::shareQMLogin(), &QMLoignModel::moneyChanged, m_headerView, &QMBehaviorHeaderView::setContent);
    }
    return m_headerView;
}

void QMBehaviorCoinViewController::viewWillAppear(bool animated)
{
    QMRootViewController::viewWillAppear(animated);
    // The bar takes its look from the current offset, so a page that comes back already scrolled
    // shows the bar faded to match.
    QMBehaviorBalancePage::barWillAppear(this, tableView()->verticalScrollBar()->value());
}

void QMBehaviorCoinViewController::viewWillDisappear(bool animated)
{
    QMRootViewController::viewWillDisappear(animated);
    QMBehaviorBalancePage::barWillDisappear(this);
}

void QMBehaviorCoinViewController::scrollViewDidScroll()
{
    QMBehaviorBalancePage::fadeBar(this, tableView()->verticalScrollBar()->value());
}

void QMBehaviorCoinViewController::didSelectRowAtIndexPath(int row)
{
    if (!navigationController())
        return;
    QMViewController *next = nullptr;
    // Rows 0 to 2 each open their screen; any other row pushes nothing.
    if (row == 0)
        next = new QMBehaviorCoinRechargeViewController;
    else if (row == 1)
        next = new QMBehaviorCoinExchangeTicketViewController;
    else if (row == 2)
        next = new QMBehaviorDetailTableViewController(QStringLiteral("userdata"), QStringLiteral("charge"));
    if (next)
        navigationController()->pushViewController(next, true);
}

void QMBehaviorCoinViewController::detailClick()
{
    // Opens the detail list of recharges.
    if (navigationController())
        navigationController()->pushViewController(new QMBehaviorDetailViewController(QStringLiteral("recharge")), true);
}
