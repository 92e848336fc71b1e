/*
 * Implements two paged game lists for one channel that share a base class. The base registers the
 * game cell and fetches page 0 with the first-page request and later pages with the load-more
 * request, both keyed by the op string and the channel id. The apply list wires each row's button
 * to an application request held per game ID, and on success drops that game from the data. The
 * promote list shows each game's status name on the row button and wires nothing.
 */
#include "Class/My/C/Channel/QMChannelApplyGameViewController.h"

#include "Expand/Category/QMButtonExtension.h"
#include "Class/My/V/Channel/QMChannelApplyGameTableViewCell.h"
#include "Class/My/APIManager/Channel/QMChannelGeneralizeGameAPIManager.h"
#include "Config/QMConst.h"
#include "Class/Common/V/QMGameTableViewCell.h"
#include "Expand/Category/QMOnePress.h"
#include "Platform/QMTableView.h"
#include "Platform/QMTheme.h"

#include <QPushButton>
#include <algorithm>

QMChannelGameListViewController::QMChannelGameListViewController(const QString &cid, const QString &op,
                                                                 const QString &title, QWidget *parent)
    : QMPagedTableViewController<QMChannelApplyGameModel>(parent), m_CID(cid), m_OP(op)
{
    setTitle(title);
}

void QMChannelGameListViewController::setupTableView()
{
    tableView()->setSeparatorColor(QMTheme::lineGrey());
    tableView()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableView()->setRowHeight(kQMGameCellHeight);
    tableView()->registerClass<QMChannelApplyGameTableViewCell>(kQMGameCellIdentifier);
}

void QMChannelGameListViewController::fetchPage(int page, QMListSuccessBlock<QMChannelApplyGameModel> success,
                                                QMFailureBlock failure)
{
    // Both requests report a refusal as a toast; success and failure go to the callbacks from the
    // paging base.
    const QMCaller caller(this, QMFeedback::RefusalToast);
    if (page == 0)
        QMChannelGeneralizeGameAPIManager::fetchApplyGameDataWithOP(caller, m_OP, m_CID, std::move(success),
                                                                    std::move(failure));
    else
        QMChannelGeneralizeGameAPIManager::fetchApplyMoreGameDataWithOP(caller, m_OP, m_CID, unsigned(page),
                                                                        std::move(success), std::move(failure));
}

QMChannelApplyGameViewController::QMChannelApplyGameViewController(const QString &cid, QWidget *parent)
    : QMChannelGameListViewController(cid, QStringLiteral("applygame"), QStringLiteral("申请游戏"), parent)
{
    setObjectName(QStringLiteral("QMChannelApplyGameViewController"));
}

QMRootTableViewCell *QMChannelApplyGameViewController::cellForRowAtIndexPath(int row)
{
    auto *cell =
        static_cast<QMChannelApplyGameTableViewCell *>(tableView()->dequeueReusableCellWithIdentifier(kQMGameCellIdentifier));
    // A cell requested while the data is empty is returned unfilled.
    if (!dataArray().isEmpty()) {
        cell->setCellsModel(dataArray().at(row));
        // Cells are reused, so UniqueConnection stops a cell that is filled again from getting a
        // second connection.
        connect(cell->applyButton(), &QPushButton::clicked, this, &QMChannelApplyGameViewController::applyGameButton,
                Qt::UniqueConnection);
    }
    return cell;
}

bool QMChannelApplyGameViewController::isApplying(const QString &gameID) const
{
    return qmIsHeld(tableView(), gameID);
}

void QMChannelApplyGameViewController::applyGameButton()
{
    // The slot receives no row, so the row is taken from where the table was last touched; a row
    // that is negative or past the end of the data returns without doing anything.
    const int row = tableView()->indexPathForRowAtPoint(tableView()->lastTouchLocation());
    if (row < 0 || row >= dataArray().size())
        return;
    // The ID is captured rather than the row, because rows can shift before the reply arrives.
    const QString gameID = dataArray().at(row).ID;
    // The game is held until its application has ended; the other rows stay free. A refusal or a
    // failure leaves the list as it is (a refusal says "申请失败!").
    qmOnePress(tableView(), gameID, [&](const QMHold &hold) {
        QMChannelGeneralizeGameAPIManager::applyGameWithWithCID(
            {this, QMFeedback::SuccessToast | QMFeedback::RefusalToast}, CID(), gameID,
            [this, gameID, hold] { removeGame(gameID); }, nullptr);
    });
}

void QMChannelApplyGameViewController::removeGame(const QString &gameID)
{
    // Removes by ID match, so it removes the right record whatever its current row is.
    removeRecord([&](const QMChannelApplyGameModel &game) { return game.ID == gameID; });
}

QMChannelGameGenerailzeViewController::QMChannelGameGenerailzeViewController(const QString &cid, QWidget *parent)
    : QMChannelGameListViewController(cid, QStringLiteral("mygame"), QStringLiteral("推广游戏"), parent)
{
    setObjectName(QStringLiteral("QMChannelGameGenerailzeViewController"));
}

QMRootTableViewCell *QMChannelGameGenerailzeViewController::cellForRowAtIndexPath(int row)
{
    auto *cell =
        static_cast<QMChannelApplyGameTableViewCell *>(tableView()->dequeueReusableCellWithIdentifier(kQMGameCellIdentifier));
    if (!dataArray().isEmpty()) {
        const QMChannelApplyGameModel &game = dataArray().at(row);
        cell->setCellsModel(game);
        // The button text becomes the game's status, and this code gives the button no click
        // connection.
        zp_SetPlainTitle(cell->applyButton(), game.statusName);
    }
    return cell;
}

