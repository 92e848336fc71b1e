/*
 * Lists the member's promotion channels page by page on top of the paged table base.
 * setupTableView registers the cell class under one identifier, cellForRowAtIndexPath dequeues a
 * cell, fills it and wires its buttons, and fetchPage sends the first or a later page. All rows
 * share the same three slots. Each slot finds its row from the table's last touch point and pushes
 * the matching screen with that row's ID.
 */
#include "Class/My/C/Channel/QMChannelGeneralizeGameViewController.h"

#include "Class/My/C/Channel/QMChannelApplyGameViewController.h"
#include "Class/My/APIManager/Channel/QMChannelGeneralizeGameAPIManager.h"
#include "Class/My/V/Channel/QMChannelGeneralizeGameTableViewCell.h"
#include "Config/QMConst.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMTableView.h"
#include "Platform/QMTheme.h"

#include <QPushButton>

namespace {
// Registration and dequeue must both use this one string, or dequeue would not return the cell
// class the casts below assume.
const QString kCellIdentifier = QStringLiteral("gameCellIdentifier");
}

QMChannelGeneralizeGameViewController::QMChannelGeneralizeGameViewController(QWidget *parent)
    : QMPagedTableViewController<QMChannelGeneralizeGameModel>(parent)
{
    setObjectName(QStringLiteral("QMChannelGeneralizeGameViewController"));
    setTitle(QStringLiteral("推广渠道"));
}

void QMChannelGeneralizeGameViewController::setupTableView()
{
    tableView()->setSeparatorColor(QMTheme::lineGrey());
    tableView()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableView()->setRowHeight(kQMChannelGeneralizeCellHeight);
    tableView()->registerClass<QMChannelGeneralizeGameTableViewCell>(kCellIdentifier);
}

QMRootTableViewCell *QMChannelGeneralizeGameViewController::cellForRowAtIndexPath(int row)
{
    // The static_cast holds only because setupTableView registered
    // QMChannelGeneralizeGameTableViewCell under this identifier.
    auto *cell = static_cast<QMChannelGeneralizeGameTableViewCell *>(
        tableView()->dequeueReusableCellWithIdentifier(kCellIdentifier));
    // With no data yet, the cell comes back blank and its buttons stay unconnected.
    if (!dataArray().isEmpty()) {
        cell->setCellModel(dataArray().at(row));
        // A reused cell comes through here each time it is dequeued. Qt::UniqueConnection stops
        // every reuse from adding one more connection, so a single tap fires the slot only once.
        connect(cell->applyGameButton(), &QPushButton::clicked, this,
                &QMChannelGeneralizeGameViewController::applyGameButton, Qt::UniqueConnection);
        connect(cell->channelGameButton(), &QPushButton::clicked, this,
                &QMChannelGeneralizeGameViewController::generalizeGameButton, Qt::UniqueConnection);
        connect(cell->changeButton(), &QPushButton::clicked, this, &QMChannelGeneralizeGameViewController::changeButton,
                Qt::UniqueConnection);
    }
    return cell;
}

void QMChannelGeneralizeGameViewController::fetchPage(int page,
                                                      QMListSuccessBlock<QMChannelGeneralizeGameModel> success,
                                                      QMFailureBlock failure)
{
    // Ties the request to this screen and asks for a toast on refusal.
    const QMCaller caller(this, QMFeedback::RefusalToast);
    // Page 0 is the first load and has no page argument. Any later page goes to the "more" call as
    // unsigned, so page 3 asks for page 3.
    if (page == 0)
        QMChannelGeneralizeGameAPIManager::fetchGameDataWithCompletionHandlerSuccess(caller, std::move(success),
                                                                                     std::move(failure));
    else
        QMChannelGeneralizeGameAPIManager::fetchMoreGameDataWithPage(caller, unsigned(page), std::move(success),
                                                                     std::move(failure));
}

void QMChannelGeneralizeGameViewController::applyGameButton()
{
    // The clicked signal carries no row, so the row is recovered from where the table was last
    // touched.
    const int row = tableView()->indexPathForRowAtPoint(tableView()->lastTouchLocation());
    // A touch off the rows gives a negative index. A list reloaded shorter gives one past the end.
    // In both cases, and without a navigation controller, nothing is pushed.
    if (row < 0 || row >= dataArray().size() || !navigationController())
        return;
    // The apply screen is keyed by the tapped row's ID.
    navigationController()->pushViewController(new QMChannelApplyGameViewController(dataArray().at(row).ID), true);
}

void QMChannelGeneralizeGameViewController::generalizeGameButton()
{
    // Same row lookup and guards as applyGameButton, but it opens the promoted-games screen
    // instead.
    const int row = tableView()->indexPathForRowAtPoint(tableView()->lastTouchLocation());
    if (row < 0 || row >= dataArray().size() || !navigationController())
        return;
    navigationController()->pushViewController(new QMChannelGameGenerailzeViewController(dataArray().at(row).ID),
                                               true);
}

void QMChannelGeneralizeGameViewController::changeButton()
{
    // Finds its row like the others; changing a channel is not offered.
}
