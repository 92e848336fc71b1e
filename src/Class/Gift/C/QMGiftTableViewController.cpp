/*
 * Drives one paged gift-pack list. The gift type given at construction fixes the order key sent
 * with every page request, and fetchPage asks for either the first page or a later one through the
 * gift API manager. Rows are filled from dataArray, and a tap on a row pushes that pack's detail
 * page. A row's button hands the claim to QMGiftClaimFlow, which finds the row under the last
 * touch and marks its record claimed. Each assignment of the login state queues a reload; for the
 * card box, a logout first empties the list and rebuilds the refresh before the first page is
 * asked for again.
 */
#include "Class/Gift/C/QMGiftTableViewController.h"

#include "Config/QMConst.h"
#include "Class/Common/V/QMGameTableViewCell.h"
#include "Class/Gift/APIManager/QMGiftAPIManager.h"
#include "Class/Gift/Support/QMGiftClaimFlow.h"
#include "Class/Gift/C/QMGiftDetailViewController.h"
#include "Class/Common/V/QMGiftTableViewCell.h"
#include "Class/My/M/QMLoignModel.h"
#include "Platform/QMRefreshFooter.h"
#include "Platform/QMRefreshHeader.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMTableView.h"
#include "Platform/QMTheme.h"

#include <QPushButton>

namespace {

const QString kNotLoggedIn = QStringLiteral("还未登录,请先登录!");

// Maps the gift type to the order key: 0 gives "dateline", 1 gives "isrecommend" and 2 gives
// "mypacks". Any other type gives a null string, and m_order then holds that null string.
QString orderOf(unsigned long giftType)
{
    switch (giftType) {
    case 0:
        return QStringLiteral("dateline");
    case 1:
        return QStringLiteral("isrecommend");
    case 2:
        return QStringLiteral("mypacks");
    default:
        return QString();
    }
}

} // namespace

QMGiftTableViewController::QMGiftTableViewController(unsigned long giftType, QWidget *parent)
    : QMPagedTableViewController<QMGameModel>(parent), m_giftType(giftType), m_order(orderOf(giftType))
{
    // The type goes into the object name, so type 2, for example, gives
    // "QMGiftTableViewController2".
    setObjectName(QStringLiteral("QMGiftTableViewController%1").arg(giftType));
}

const QString &QMGiftTableViewController::notLoggedInText()
{
    return kNotLoggedIn;
}

void QMGiftTableViewController::viewDidLoad()
{
    // Every assignment counts, also one that leaves the value as it was.
    connect(QMLoignModel::shareQMLogin(), &QMLoignModel::isLoginChanged, this,
            &QMGiftTableViewController::loginStateAssigned);
    setupTableView();
    // A card box without a session stops here, before setupRefresh, so it has no refresh header
    // and asks for nothing; reloadAfterSessionChange builds its refresh later.
    if (isCardBox() && !QMLoignModel::shareQMLogin()->isLogin()) {
        WarmViewWithTitle(kNotLoggedIn);
        return;
    }
    setupRefresh();
}

void QMGiftTableViewController::setupTableView()
{
    tableView()->setSeparatorColor(QMTheme::lineGrey());
    tableView()->setRowHeight(kQMGameCellHeight);
    tableView()->registerClass<QMGiftTableViewCell>(kQMGiftCellIdentifier);
}

QMRootTableViewCell *QMGiftTableViewController::cellForRowAtIndexPath(int row)
{
    auto *cell = static_cast<QMGiftTableViewCell *>(tableView()->dequeueReusableCellWithIdentifier(kQMGiftCellIdentifier));
    // An out-of-range row still returns the dequeued cell, left as it came from the table.
    if (row < 0 || row >= dataArray().size())
        return cell;
    QMGameModel &record = dataArray()[row];
    // Every pack of the card box is one the user holds.
    if (isCardBox())
        record.isget = QStringLiteral("1");
    cell->setCellModel(record);
    // Cells are reused, so UniqueConnection keeps a single connection per button however often the
    // row is refilled. The slot finds the tapped row from the touch point, not from the cell.
    connect(cell->giftButton(), &QPushButton::clicked, this, &QMGiftTableViewController::getGiftBtnClick,
            Qt::UniqueConnection);
    return cell;
}

void QMGiftTableViewController::didSelectRowAtIndexPath(int row)
{
    if (row < 0 || row >= dataArray().size())
        return;
    if (QMRootNavigationController *nav = navigationController())
        nav->pushViewController(new QMGiftDetailViewController(dataArray().at(row).packid), true);
}

void QMGiftTableViewController::fetchPage(int page, QMListSuccessBlock<QMGameModel> success, QMFailureBlock failure)
{
    // Page 0 is the first-page request; any other number is passed on as the page to load.
    if (page == 0)
        QMGiftAPIManager::fetchGiftDataWithOrder(this, m_order, std::move(success), std::move(failure));
    else
        QMGiftAPIManager::fetchMoreGiftDataWithOrder(this, m_order, page, std::move(success), std::move(failure));
}

void QMGiftTableViewController::getGiftBtnClick()
{
    // Returning null outside dataArray is how the claim flow's row search knows it has passed the
    // last row.
    QMGiftClaimFlow::claimGiftInTable(this, tableView(), [this](int row) -> QMGameModel * {
        if (row < 0 || row >= dataArray().size())
            return nullptr;
        return &dataArray()[row];
    });
}

void QMGiftTableViewController::getGiftWithCode(const QString &code)
{
    QMGiftClaimFlow::getGiftWithCode(code, window());
}

void QMGiftTableViewController::loginStateAssigned(bool isLogin)
{
    // The work is queued, so the QPointer skips it when the list was destroyed before the event
    // loop reached it.
    QPointer<QMGiftTableViewController> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, isLogin] {
            if (!self)
                return;
            // The previous user's packs go before anything else is shown.
            if (self->isCardBox() && !isLogin && !self->dataArray().isEmpty()) {
                self->dataArray().clear();
                self->tableView()->reloadData();
            }
            self->reloadAfterSessionChange();
        },
        Qt::QueuedConnection);
}

void QMGiftTableViewController::reloadAfterSessionChange()
{
    if (isCardBox()) {
        // Removes the not-logged-in warning and builds the refresh, which the card box may never
        // have set up in viewDidLoad.
        removeNoContentView();
        setupRefresh(true, true, false);
    }
    QMRefreshHeader *header = refreshHeader();
    // Before any refresh has been set up there is no header, and nothing is fetched.
    if (!header)
        return;
    // A first page still out was asked with the old session: ask again, its answer is dropped.
    if (header->isRefreshing())
        headerRefresh();
    else
        header->beginRefreshing();
}
