/*
 * The earnings page: a table of two entry rows under a header that shows the session's total
 * earnings, with the clear bar's setup, appearing, hiding and fading handed to
 * QMBehaviorBalancePage. A row tap pushes the withdrawal or the exchange form, and the bar's
 * action pushes the records page. The forms call returnAfterSpending once they succeed. It asks
 * for one user refresh and then, on a later turn of the event loop, pops back to the lowest
 * earnings page on the stack.
 */
#include "Class/My/C/Earnings/QMChannelEarningsViewController.h"

#include "Class/My/C/Wallet/QMBehaviorBalancePage.h"
#include "Class/My/V/Wallet/QMBehaviorHeaderView.h"
#include "Class/My/C/Earnings/QMChannelEarningsDetailViewController.h"
#include "Class/My/C/Earnings/QMChannelEarningsExchangeViewController.h"
#include "Class/My/C/Earnings/QMChannelEarningsWithdrawViewController.h"
#include "Class/My/M/QMLoignModel.h"
#include "Class/My/APIManager/QMMyAPIManager.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMScreen.h"
#include "Platform/QMTableView.h"

#include <QScrollBar>
#include <QTimer>

// The two lists run in parallel, one title and one icon name per row. Row 0 is withdrawal and row
// 1 is exchange, the order that didSelectRowAtIndexPath relies on.
QMChannelEarningsViewController::QMChannelEarningsViewController(QWidget *parent)
    : QMRootTableViewController(parent),
      m_dataArray{QStringLiteral("收益提现"), QStringLiteral("收益兑换")},
      m_headerImageArray{QStringLiteral("my_recharge"), QStringLiteral("my_exchange")}
{
    setObjectName(QStringLiteral("QMChannelEarningsViewController"));
    // The total shows through the clear bar.
    setExtendsUnderNavigationBar(true);
}

void QMChannelEarningsViewController::viewDidLoad()
{
    QMRootTableViewController::viewDidLoad();
    setTitle(QStringLiteral("我的收益"));
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("QMChannelEarningsViewController { background: white; }"));
    QMBehaviorBalancePage::setupBar(this, [this] { detailClick(); });
    setupTableView();
}

void QMChannelEarningsViewController::setupTableView()
{
    // The lists go in by pointer, so they must live as long as the table; they are members of this
    // page. The scroll callback is what drives the bar's fade.
    QMBehaviorBalancePage::setupEntryTable(
        tableView(), &m_dataArray, &m_headerImageArray, CellHeight, headerView(),
        [this](int row) { didSelectRowAtIndexPath(row); }, [this] { scrollViewDidScroll(); });
}

QMBehaviorHeaderView *QMChannelEarningsViewController::headerView()
{
    // The header is built on the first call and reused afterwards, so the earnings connection is
    // made only once. With the header as its context, the connection ends when the header is
    // deleted.
    if (!m_headerView) {
        m_headerView = new QMBehaviorHeaderView(QRect(0, 0, QMScreen::width(), HeaderHeight),
                                                QMLoignModel::shareQMLogin()->allEarnings(), QStringLiteral("我的收益"));
        // The total of the moment: a withdrawal or exchange returns here after the refresh.
        connect(QMLoignModel::shareQMLogin(), &QMLoignModel::allEarningsChanged, m_headerView,
                &QMBehaviorHeaderView::setContent);
    }
    return m_headerView;
}

void QMChannelEarningsViewController::viewWillAppear(bool animated)
{
    QMRootTableViewController::viewWillAppear(animated);
    // The bar is given the current scroll offset, so a page that comes back scrolled shows the bar
    // faded as far as it was.
    QMBehaviorBalancePage::barWillAppear(this, tableView()->verticalScrollBar()->value());
}

void QMChannelEarningsViewController::viewWillDisappear(bool animated)
{
    QMRootTableViewController::viewWillDisappear(animated);
    QMBehaviorBalancePage::barWillDisappear(this);
}

void QMChannelEarningsViewController::scrollViewDidScroll()
{
    QMBehaviorBalancePage::fadeBar(this, tableView()->verticalScrollBar()->value());
}

void QMChannelEarningsViewController::didSelectRowAtIndexPath(int row)
{
    if (!navigationController())
        return;
    // Any row other than 0 or 1 does nothing.
    if (row == 0)
        navigationController()->pushViewController(new QMChannelEarningsWithdrawViewController, true);
    else if (row == 1)
        navigationController()->pushViewController(new QMChannelEarningsExchangeViewController, true);
}

void QMChannelEarningsViewController::detailClick()
{
    if (navigationController())
        navigationController()->pushViewController(new QMChannelEarningsDetailViewController, true);
}

void QMChannelEarningsViewController::returnAfterSpending(const QPointer<QMViewController> &form)
{
    // Both handlers are null, so nothing waits on the refresh; only the toasts report a refusal or
    // a failure.
    QMMyAPIManager::userUpdataCompletionHandlerSuccess(QMCaller(QMFeedback::RefusalToast | QMFeedback::FailureToast),
                                                       nullptr, nullptr);
    // After the answer has been handled, so the stack is not changed under it.
    QTimer::singleShot(0, [form] {
        // The QPointer is null if the form was deleted before this runs; in that case nothing is
        // popped.
        if (!form || !form->navigationController())
            return;
        // The stack is searched from its bottom and the first earnings page wins. With no earnings
        // page on the stack, the form stays where it is.
        for (QMViewController *vc : form->navigationController()->viewControllers()) {
            if (qobject_cast<QMChannelEarningsViewController *>(vc)) {
                form->navigationController()->popToViewController(vc, true);
                return;
            }
        }
    });
}
