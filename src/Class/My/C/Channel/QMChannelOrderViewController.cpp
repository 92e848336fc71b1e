/*
 * One paged list controller serves three kinds, fixed at construction: orders, users and roles.
 * The constructor sets the title and m_OP from the kind, and fetchPage sends m_OP with every page.
 * cellForRowAtIndexPath fills a shared cell class through the setter for the kind. Selecting a row
 * pushes the detail screen with the same kind and the id that detailID picks. viewDidLoad adds a
 * "筛选" button, which only shows a message.
 */
#include "Class/My/C/Channel/QMChannelOrderViewController.h"

#include "Class/My/APIManager/Channel/QMChannelOrderAPIManager.h"
#include "Class/My/C/Channel/QMChannelOrderDetailClickViewController.h"
#include "Class/My/V/Channel/QMChannelPublicDetailTableViewCell.h"
#include "Config/QMConst.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMTableView.h"
#include "Platform/QMTheme.h"

#include <QPushButton>

namespace {
// Shared by the registration in setupTableView and the dequeue in cellForRowAtIndexPath.
const QString kOrderCellIdentifier = QStringLiteral("orderCellIdentifier");
}

QMChannelOrderViewController::QMChannelOrderViewController(int detailType, QWidget *parent)
    : QMPagedTableViewController<QMChannelPublicDetailModel>(parent), m_detailType(detailType)
{
    setObjectName(QStringLiteral("QMChannelOrderViewController"));
    // A type outside Order, User and Role gets no title and an empty m_OP, and fetchPage still
    // sends that empty op.
    switch (detailType) {
    case Order:
        setTitle(QStringLiteral("订单明细"));
        m_OP = QStringLiteral("charge");
        break;
    case User:
        setTitle(QStringLiteral("用户明细"));
        m_OP = QStringLiteral("user");
        break;
    case Role:
        setTitle(QStringLiteral("角色明细"));
        m_OP = QStringLiteral("char");
        break;
    default:
        break;
    }
}

void QMChannelOrderViewController::viewDidLoad()
{
    auto *filtrate = new QPushButton(QStringLiteral("筛选"));
    filtrate->setObjectName(QStringLiteral("filtrateButton"));
    filtrate->setFlat(true);
    filtrate->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; font-weight: bold; }")
                                .arg(QMTheme::css(QMTheme::blue())));
    connect(filtrate, &QPushButton::clicked, this, &QMChannelOrderViewController::filtrateBtnClick);
    setRightBarItems({filtrate});
    // The base viewDidLoad runs after the right bar item is set.
    QMPagedTableViewController<QMChannelPublicDetailModel>::viewDidLoad();
}

void QMChannelOrderViewController::setupTableView()
{
    tableView()->setSeparatorColor(QMTheme::lineGrey());
    tableView()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableView()->setRowHeight(kQMChannelDetailCellHeight);
    tableView()->registerClass<QMChannelPublicDetailTableViewCell>(kOrderCellIdentifier);
}

QMRootTableViewCell *QMChannelOrderViewController::cellForRowAtIndexPath(int row)
{
    auto *cell =
        static_cast<QMChannelPublicDetailTableViewCell *>(tableView()->dequeueReusableCellWithIdentifier(kOrderCellIdentifier));
    // With no data yet, the cell is returned as dequeued.
    if (dataArray().isEmpty())
        return cell;
    const QMChannelPublicDetailModel &record = dataArray().at(row);
    // An unknown kind also returns the cell unfilled.
    if (m_detailType == Order)
        cell->setOrderCellModel(record);
    else if (m_detailType == User)
        cell->setUserCellModel(record);
    else if (m_detailType == Role)
        cell->setRoleCellModel(record);
    return cell;
}

// The detail screen uses the same detailType to pick its id key (orderid, channeluid, roleid). For
// example, a Role row hands over record.ID, which goes out under "roleid". Any other type hands
// over an empty string.
QString QMChannelOrderViewController::detailID(int detailType, const QMChannelPublicDetailModel &record)
{
    switch (detailType) {
    case Order:
        return record.orderid;
    case User:
        return record.uid;
    case Role:
        return record.ID;
    default:
        return QStringLiteral("");
    }
}

void QMChannelOrderViewController::didSelectRowAtIndexPath(int row)
{
    // A stale or out-of-range row, or having no navigation controller, pushes nothing.
    if (row < 0 || row >= dataArray().size() || !navigationController())
        return;
    navigationController()->pushViewController(
        new QMChannelOrderDetailClickViewController(m_detailType, detailID(m_detailType, dataArray().at(row))), true);
}

void QMChannelOrderViewController::filtrateBtnClick()
{
    // Only a toast; no filter is applied and the list does not change.
    QMProgressHUD::showMsgWithoutView(QStringLiteral("还没写啦啦!!☆⌒(*＾-゜)v"));
}

void QMChannelOrderViewController::fetchPage(int page, QMListSuccessBlock<QMChannelPublicDetailModel> success,
                                             QMFailureBlock failure)
{
    const QMCaller caller(this, QMFeedback::RefusalToast);
    // Page 0 is the first load. A later page is sent as unsigned with the same m_OP.
    if (page == 0)
        QMChannelOrderAPIManager::fetchDetailDataWithOP(caller, m_OP, std::move(success), std::move(failure));
    else
        QMChannelOrderAPIManager::fetchMoreDetailDataWithOP(caller, m_OP, unsigned(page), std::move(success),
                                                            std::move(failure));
}
