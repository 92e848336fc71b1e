/*
 * Maps its QMGameOrder to a title and a server order string through kGameOrders, and loads pages
 * of games in that order: page 0 through the first-page request, later pages through the more-data
 * request. Cells are reused and filled by row. A tap on a row pushes that game's detail page, and
 * a cell's button opens the download link of the row under the last touch.
 */
#include "Class/Game/C/QMGameTableViewController.h"

#include "Config/QMConst.h"
#include "Class/Game/APIManager/QMGameAPIManager.h"
#include "Class/Game/C/QMGameDetailViewController.h"
#include "Class/Common/V/QMGameTableViewCell.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMTableView.h"
#include "Platform/QMTheme.h"
#include "Platform/QMURLOpener.h"

#include <QPushButton>
#include <QUrl>

namespace {

struct GameOrder
{
    const char *title;
    const char *order;
};

// By QMGameOrder: the list's title and the order it asks for.
constexpr GameOrder kGameOrders[] = {
    {"最新上线", "dateline"},
    {"精品推荐", "isrecommend"},
    {"热门下载", "viewnum"},
};

} // namespace

QMGameTableViewController::QMGameTableViewController(QMGameOrder order, QWidget *parent)
    : QMPagedTableViewController<QMGameModel>(parent)
{
    // The enum's value is the index into kGameOrders; for example, Recommended is 1, giving "精品推荐"
    // and "isrecommend". An index outside the table leaves the title and the order empty, but the
    // object name still carries the index.
    const auto index = static_cast<unsigned long>(order);
    setObjectName(QStringLiteral("QMGameTableViewController%1").arg(index));
    if (index < std::size(kGameOrders)) {
        setTitle(QString::fromUtf8(kGameOrders[index].title));
        m_order = QString::fromUtf8(kGameOrders[index].order);
    }
}

void QMGameTableViewController::setupTableView()
{
    tableView()->setSeparatorColor(QMTheme::lineGrey());
    tableView()->setRowHeight(kQMGameCellHeight);
    tableView()->registerClass<QMGameTableViewCell>(kQMGameCellIdentifier);
}

QMRootTableViewCell *QMGameTableViewController::cellForRowAtIndexPath(int row)
{
    auto *cell = static_cast<QMGameTableViewCell *>(tableView()->dequeueReusableCellWithIdentifier(kQMGameCellIdentifier));
    // A row outside the data returns the cell without setting its model.
    if (row < 0 || row >= dataArray().size())
        return cell;
    cell->setCellModel(dataArray().at(row));
    // UniqueConnection keeps a reused cell's button from being connected again each time it is
    // dequeued, so one click runs downBtnClick once.
    connect(cell->downButton(), &QPushButton::clicked, this, &QMGameTableViewController::downBtnClick,
            Qt::UniqueConnection);
    return cell;
}

void QMGameTableViewController::didSelectRowAtIndexPath(int row)
{
    if (row < 0 || row >= dataArray().size())
        return;
    if (QMRootNavigationController *nav = navigationController())
        nav->pushViewController(new QMGameDetailViewController(dataArray().at(row).ID), true);
}

void QMGameTableViewController::fetchPage(int page, QMListSuccessBlock<QMGameModel> success, QMFailureBlock failure)
{
    // Page 0 uses the first-page request, which takes no page number; every later page passes its
    // number.
    if (page == 0)
        QMGameAPIManager::fetchGameDataWithOrder(this, m_order, std::move(success), std::move(failure));
    else
        QMGameAPIManager::fetchMoreGameDataWithOrder(this, m_order, page, std::move(success), std::move(failure));
}

void QMGameTableViewController::downBtnClick()
{
    // A reused row's button belongs to whichever record its row shows now.
    const int row = tableView()->indexPathForRowAtPoint(tableView()->lastTouchLocation());
    // A touch that falls on no row gives an index outside the data, and nothing opens.
    if (row < 0 || row >= dataArray().size())
        return;
    // Only web links leave the application; anything else opens nothing.
    QMURLOpener::openURL(QUrl(dataArray().at(row).downurl));
}
