/*
 * Builds the voucher page: a table of held games under a header made of a balance view and a
 * section view, with a recharge strip below the table. viewDidLoad sets up the bar through
 * QMBehaviorBalancePage, adds the strip to the base's column layout, builds the table, enables
 * pull-up only and loads page 0. The header's balance follows QMLoignModel::ticketChanged.
 * Scrolling, appearing and disappearing pass the scroll offset to QMBehaviorBalancePage so the
 * clear bar fades. The bar's detail action and the recharge button push the records screen and the
 * recharge form.
 */
#include "Class/My/C/Wallet/QMBehaviorGameTicketViewController.h"

#include "Class/My/C/Wallet/QMBechaviorGameTicketRechargeViewController.h"
#include "Class/My/APIManager/QMBehaviorAPIManager.h"
#include "Class/My/C/Wallet/QMBehaviorBalancePage.h"
#include "Class/My/C/Wallet/QMBehaviorDetailViewController.h"
#include "Class/My/V/Wallet/QMBehaviorHeaderView.h"
#include "Class/My/V/Wallet/QMBehaviorSectionView.h"
#include "Config/QMConst.h"
#include "Platform/QMFont.h"
#include "Class/Common/V/QMGameTableViewCell.h"
#include "Class/My/M/QMLoignModel.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMScreen.h"
#include "Platform/QMTableView.h"
#include "Platform/QMTheme.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
// Button height; the strip's bottom margin is computed from it so the button fits inside the
// strip.
constexpr int kRechargeButtonHeight = 40;
constexpr int kRechargeFontSize = 16;

QString blue()
{
    // Theme blue as a CSS colour string, shared by the recharge button's background and the price
    // text.
    return QMTheme::css(QMTheme::blue());
}
} // namespace

QMBehaviorGameTicketViewController::QMBehaviorGameTicketViewController(QWidget *parent)
    : QMPagedTableViewController<QMGameModel>(parent)
{
    setObjectName(QStringLiteral("QMBehaviorGameTicketViewController"));
    // The balance header shows through the clear bar.
    setExtendsUnderNavigationBar(true);
}

void QMBehaviorGameTicketViewController::viewDidLoad()
{
    setTitle(QStringLiteral("我的%1").arg(kQMBehaviorTicketName));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QMBehaviorGameTicketViewController { background: white; }"));
    QMBehaviorBalancePage::setupBar(this, [this] { detailClick(); });
    // Takes the first right bar item that setupBar placed; value(0) yields null when there is
    // none.
    m_detailButton = rightBarItems().value(0);
    // "充值" sits in a strip below the list.
    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("rechargeStrip"));
    strip->setFixedHeight(RechargeStripHeight);
    auto *stripLayout = new QVBoxLayout(strip);
    // The bottom margin fills the rest of the strip: with kGlobalMargin at 10, the strip's 60
    // holds 10 above, the 40-high button, and 60 - 10 - 40 = 10 below.
    stripLayout->setContentsMargins(kGlobalMargin, kGlobalMargin, kGlobalMargin, RechargeStripHeight - kGlobalMargin - kRechargeButtonHeight);
    stripLayout->addWidget(rechargeBtn());
    // The strip is placed only when the base's layout is a QVBoxLayout; otherwise it is never
    // added to a layout.
    if (auto *column = qobject_cast<QVBoxLayout *>(layout()))
        column->addWidget(strip);
    // The table header built here needs headerView and sectionView, which are created lazily on
    // this call.
    setupTableView();
    // No pull-down: the list loads once, here.
    setupRefresh(false, true, false);
    headerRefresh();
}

void QMBehaviorGameTicketViewController::setupTableView()
{
    tableView()->setSeparatorColor(QMTheme::lineGrey());
    tableView()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableView()->setRowHeight(CellHeight);
    tableView()->registerClass<QMGameTableViewCell>(kQMGameCellIdentifier);
    // The balance over the list's section header.
    auto *top = new QWidget;
    top->setObjectName(QStringLiteral("ticketHeader"));
    // The container height is the sum of both views, so the section view placed at HeaderHeight
    // ends exactly at its bottom.
    top->setFixedHeight(HeaderHeight + SectionHeight);
    // Reparenting moves both views from this screen into the container that becomes the table
    // header.
    headerView()->setParent(top);
    headerView()->move(0, 0);
    sectionView()->setParent(top);
    sectionView()->move(0, HeaderHeight);
    tableView()->setTableHeaderView(top);
    // UniqueConnection keeps repeated setupTableView calls from connecting the fade twice.
    connect(tableView()->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &QMBehaviorGameTicketViewController::scrollViewDidScroll, Qt::UniqueConnection);
}

QMBehaviorHeaderView *QMBehaviorGameTicketViewController::headerView()
{
    if (!m_headerView) {
        // A count the server left out (or sent as no figure) shows blank: neither a 0 the user
        // would believe nor a bare "张".
        auto shown = [](const QString &ticket) {
            // A ticket of "3" shows as 3张, and an empty ticket shows blank.
            return ticket.isEmpty() ? QStringLiteral("") : QStringLiteral("%1张").arg(ticket);
        };
        // The first text comes from the session now; later changes arrive through the connection
        // below.
        m_headerView = new QMBehaviorHeaderView(QRect(0, 0, QMScreen::width(), HeaderHeight),
                                                shown(QMLoignModel::shareQMLogin()->ticket()), kQMBehaviorTicketName, this);
        // The balance of the moment, whatever changes it while the page is open.
        connect(QMLoignModel::shareQMLogin(), &QMLoignModel::ticketChanged, m_headerView,
                [header = m_headerView, shown](const QString &ticket) { header->setContent(shown(ticket)); });
    }
    return m_headerView;
}

QMBehaviorSectionView *QMBehaviorGameTicketViewController::sectionView()
{
    // Made once, on first use.
    if (!m_sectionView)
        m_sectionView = new QMBehaviorSectionView(QRect(0, 0, QMScreen::width(), SectionHeight),
                                                  QStringLiteral("%1列表").arg(kQMBehaviorTicketName),
                                                  QStringLiteral("icon_voucher"), this);
    return m_sectionView;
}

QPushButton *QMBehaviorGameTicketViewController::rechargeBtn()
{
    if (!m_rechargeBtn) {
        m_rechargeBtn = new QPushButton(QStringLiteral("充值"), this);
        m_rechargeBtn->setObjectName(QStringLiteral("rechargeBtn"));
        m_rechargeBtn->setFixedHeight(kRechargeButtonHeight);
        m_rechargeBtn->setFont(QMFont::systemFontOfSize(kRechargeFontSize));
        m_rechargeBtn->setStyleSheet(QStringLiteral("QPushButton { border: none; color: white; background: %1; }").arg(blue()));
        // Inside the null check, so clicked is connected only once.
        connect(m_rechargeBtn, &QPushButton::clicked, this, &QMBehaviorGameTicketViewController::rechargeBtnClick);
    }
    return m_rechargeBtn;
}

QRect QMBehaviorGameTicketViewController::overlayFrame() const
{
    // Below the balance and the section header, which stay in sight.
    const int top = HeaderHeight + SectionHeight;
    // qMax keeps at least one cell's height: with a viewport 300 high and a top of 260, 40 is
    // raised to 80.
    return QRect(0, top, QMScreen::width(), qMax(CellHeight, tableView()->viewport()->height() - top));
}

QMRootTableViewCell *QMBehaviorGameTicketViewController::cellForRowAtIndexPath(int row)
{
    auto *cell = static_cast<QMGameTableViewCell *>(tableView()->dequeueReusableCellWithIdentifier(kQMGameCellIdentifier));
    if (row >= 0 && row < dataArray().size()) {
        const QMGameModel &game = dataArray().at(row);
        cell->setCellModel(game);
        cell->downButton()->hide();
        cell->monyeLab()->setStyleSheet(QStringLiteral("color: %1;").arg(blue()));
        // The amount comes from the model's daibi field with a ¥ prefix, so 12 shows as ¥12.
        cell->monyeLab()->setText(QStringLiteral("¥%1").arg(game.daibi));
    }
    return cell;
}

void QMBehaviorGameTicketViewController::fetchPage(int page, QMListSuccessBlock<QMGameModel> success,
                                                   QMFailureBlock failure)
{
    // The spinner shows for every page, the first and the later ones.
    const QMCaller caller(this, QMFeedback::Spinner);
    // Page 0 uses the first-page request; later pages pass their number as unsigned.
    if (page == 0)
        QMBehaviorAPIManager::fetchGameTicketDataWithCompletionHandlerSuccess(caller, std::move(success),
                                                                              std::move(failure));
    else
        QMBehaviorAPIManager::fetchMoreGameTicketDataWithPage(caller, unsigned(page), std::move(success),
                                                              std::move(failure));
}

void QMBehaviorGameTicketViewController::viewWillAppear(bool animated)
{
    QMPagedTableViewController<QMGameModel>::viewWillAppear(animated);
    // Passes the current offset so the bar's look matches the list's scroll position when the page
    // returns.
    QMBehaviorBalancePage::barWillAppear(this, tableView()->verticalScrollBar()->value());
}

void QMBehaviorGameTicketViewController::viewWillDisappear(bool animated)
{
    QMPagedTableViewController<QMGameModel>::viewWillDisappear(animated);
    // As the other wallet pages: no spinner outlives the page.
    QMProgressHUD::hideHUD();
    QMBehaviorBalancePage::barWillDisappear(this);
}

void QMBehaviorGameTicketViewController::scrollViewDidScroll()
{
    // Runs on every change of the scroll bar value; the offset drives the fade.
    QMBehaviorBalancePage::fadeBar(this, tableView()->verticalScrollBar()->value());
}

void QMBehaviorGameTicketViewController::detailClick()
{
    // Nothing is pushed when the page is not on a navigation stack; "quanrecharge" selects the
    // voucher records.
    if (navigationController())
        navigationController()->pushViewController(new QMBehaviorDetailViewController(QStringLiteral("quanrecharge")), true);
}

void QMBehaviorGameTicketViewController::rechargeBtnClick()
{
    if (navigationController())
        navigationController()->pushViewController(new QMBechaviorGameTicketRechargeViewController, true);
}
