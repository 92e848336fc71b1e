/*
 * The channel home: a user header showing the channel's totals above six entry rows. The
 * constructor fills the row titles and icon names in Row order. viewDidLoad binds the header to
 * the session, has QMMyTableViewCell serve the rows from those lists, connects row selection and
 * installs the header. The header is created once, on first use, with all its buttons wired. Every
 * navigation goes through push.
 */
#include "Class/My/C/Channel/QMChannelViewController.h"

#include "Class/My/C/Wallet/QMBehaviorCoinExchangeTicketViewController.h"
#include "Class/My/C/Wallet/QMBehaviorCoinRechargeViewController.h"
#include "Class/My/C/Wallet/QMBehaviorCoinViewController.h"
#include "Class/My/C/Wallet/QMBehaviorGameTicketViewController.h"
#include "Class/My/C/Earnings/QMChannelEarningsViewController.h"
#include "Class/My/C/Channel/QMChannelGeneralizeGameViewController.h"
#include "Class/My/C/Channel/QMChannelOrderViewController.h"
#include "Config/QMConst.h"
#include "Class/My/APIManager/QMMyAPIManager.h"
#include "Class/My/V/Mine/QMMyHeaderBinder.h"
#include "Class/My/V/Mine/QMMyHeaderView.h"
#include "Class/My/V/Mine/QMMyTableViewCell.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMScreen.h"
#include "Platform/QMTableView.h"
#include "Class/My/C/UserCentre/QMUserCentreViewController.h"

#include <QPushButton>

QMChannelViewController::QMChannelViewController(QWidget *parent)
    : QMRootTableViewController(parent),
      m_dataArray{QStringLiteral("推广游戏"),   QStringLiteral("充值%1").arg(kQMBehaviorCoinName),
                  QStringLiteral("充值游戏券"), QStringLiteral("订单明细"),
                  QStringLiteral("用户明细"),   QStringLiteral("角色明细")},
      m_headerImageArray{QStringLiteral("my_extension"), QStringLiteral("my_transaction-flow"),
                         QStringLiteral("my_exchange"),  QStringLiteral("my_recharge"),
                         QStringLiteral("my_user"),      QStringLiteral("my_role")}
{
    setObjectName(QStringLiteral("QMChannelViewController"));
    setTitle(QStringLiteral("渠道商"));
}

void QMChannelViewController::viewDidLoad()
{
    QMRootTableViewController::viewDidLoad();
    // Binds the header with the Channel figures, so the session values it shows are the channel's.
    QMMyHeaderBinder::bind(headerView(), this, QMMyHeaderBinder::Figures::Channel);
    setStyleSheet(QStringLiteral("QMChannelViewController { background: white; }"));
    QMTableView *table = tableView();
    // Rows are drawn from the two member lists at cellHeight (60).
    QMMyTableViewCell::serveEntryRows(table, &m_dataArray, &m_headerImageArray, cellHeight);
    connect(table, &QMTableView::didSelectRowAtIndexPath, this, &QMChannelViewController::didSelectRowAtIndexPath);
    // viewForHeaderInSection redraws the figures, then returns the header that was already built.
    table->setTableHeaderView(viewForHeaderInSection());
    // Reloads only after the rows and header are in place.
    table->reloadData();
}

QMMyHeaderView *QMChannelViewController::headerView()
{
    // Built on the first call only, so the connections below are made once; later calls return the
    // same header.
    if (!m_headerView) {
        // Full screen width and headerViewHeigth (190) tall. The two figure captions are "总收益" and
        // "总订单".
        m_headerView = new QMMyHeaderView(QRect(0, 0, QMScreen::width(), headerViewHeigth), QStringLiteral("总收益"),
                                          QStringLiteral("总订单"));
        // The channel button is hidden because this is already the channel home.
        m_headerView->channelBtn()->hide();
        // The avatar and the login button both open the user centre.
        connect(m_headerView->headerImageBtn(), &QPushButton::clicked, this, &QMChannelViewController::headerImageBtnClick);
        connect(m_headerView->loginBtn(), &QPushButton::clicked, this, &QMChannelViewController::headerImageBtnClick);
        connect(m_headerView->updataBtn(), &QPushButton::clicked, this, &QMChannelViewController::updataBtnClick);
        connect(m_headerView->coinBtn(), &QPushButton::clicked, this, &QMChannelViewController::coinBtnClick);
        connect(m_headerView->ticketBtn(), &QPushButton::clicked, this, &QMChannelViewController::ticketBtnClick);
        // On this header the integral figure is earnings and the experience figure is orders.
        // Their buttons therefore open the earnings screen and the order list.
        connect(m_headerView->integralBtn(), &QPushButton::clicked, this, &QMChannelViewController::integralBtnClick);
        connect(m_headerView->experienceBtn(), &QPushButton::clicked, this, &QMChannelViewController::experienceBtnClick);
    }
    return m_headerView;
}

QMMyHeaderView *QMChannelViewController::viewForHeaderInSection()
{
    // Redraws the header figures before handing the header back.
    QMMyHeaderBinder::redraw(QMMyHeaderBinder::Figures::Channel);
    return headerView();
}

void QMChannelViewController::push(QMViewController *vc)
{
    // The new screen is pushed if there is a navigation stack; otherwise it is deleted here rather
    // than left without an owner.
    if (navigationController())
        navigationController()->pushViewController(vc, true);
    else
        delete vc;
}

void QMChannelViewController::headerImageBtnClick()
{
    push(new QMUserCentreViewController);
}

// Both result handlers are null, so the outcome shows only through the caller's refusal, failure
// and success toasts.
void QMChannelViewController::updataBtnClick()
{
    // "数据更新成功!" is the call's word: it shows even when this screen has closed meanwhile.
    QMMyAPIManager::userUpdataCompletionHandlerSuccess(
        {this, QMFeedback::RefusalToast | QMFeedback::FailureToast | QMFeedback::SuccessToast}, nullptr, nullptr);
}

void QMChannelViewController::coinBtnClick()
{
    push(new QMBehaviorCoinViewController);
}

void QMChannelViewController::ticketBtnClick()
{
    push(new QMBehaviorGameTicketViewController);
}

void QMChannelViewController::integralBtnClick()
{
    push(new QMChannelEarningsViewController);
}

void QMChannelViewController::experienceBtnClick()
{
    // Opens the same order list as the OrderDetail row.
    push(new QMChannelOrderViewController(QMChannelOrderViewController::Order));
}

void QMChannelViewController::didSelectRowAtIndexPath(int row)
{
    // Rows follow the Row enum; any other index does nothing.
    switch (row) {
    case GeneralizeGame:
        push(new QMChannelGeneralizeGameViewController);
        return;
    case CoinRecharge:
        push(new QMBehaviorCoinRechargeViewController);
        return;
    case CoinExchange:
        push(new QMBehaviorCoinExchangeTicketViewController);
        return;
    case OrderDetail:
        push(new QMChannelOrderViewController(QMChannelOrderViewController::Order));
        return;
    case UserDetail:
        push(new QMChannelOrderViewController(QMChannelOrderViewController::User));
        return;
    case RoleDetail:
        push(new QMChannelOrderViewController(QMChannelOrderViewController::Role));
        return;
    default:
        return;
    }
}
