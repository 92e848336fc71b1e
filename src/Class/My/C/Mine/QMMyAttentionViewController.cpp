/*
 * Lists the games the user follows, page by page, on top of the paged table base. fetchPage
 * chooses the first-page call or the paged call. cellForRowAtIndexPath fills a reused game cell
 * and wires its button to downBtnClick. That click finds the tapped row, asks the server to stop
 * following the game, and on success removes the game by its id through removeRecord.
 */
#include "Class/My/C/Mine/QMMyAttentionViewController.h"

#include "Config/QMConst.h"
#include "Class/Common/V/QMGameTableViewCell.h"
#include "Class/My/APIManager/QMMyAPIManager.h"
#include "Expand/Category/QMOnePress.h"
#include "Platform/QMTableView.h"
#include "Platform/QMTheme.h"

#include <algorithm>
#include <QPushButton>

QMMyAttentionViewController::QMMyAttentionViewController(QWidget *parent)
    : QMPagedTableViewController<QMGameModel>(parent)
{
    setObjectName(QStringLiteral("QMMyAttentionViewController"));
    setTitle(QStringLiteral("我的关注"));
}

void QMMyAttentionViewController::setupTableView()
{
    tableView()->setSeparatorColor(QMTheme::lineGrey());
    tableView()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableView()->setRowHeight(kQMGameCellHeight);
    tableView()->registerClass<QMGameTableViewCell>(kQMGameCellIdentifier);
}

QMRootTableViewCell *QMMyAttentionViewController::cellForRowAtIndexPath(int row)
{
    auto *cell = static_cast<QMGameTableViewCell *>(tableView()->dequeueReusableCellWithIdentifier(kQMGameCellIdentifier));
    // With no records the cell is returned unfilled, so at(row) is never read on an empty array.
    if (!dataArray().isEmpty()) {
        cell->setCellModel(dataArray().at(row));
        cell->setDownButtonTitle(QStringLiteral("取消关注"));
        // UniqueConnection keeps a reused cell from being connected to this slot twice, so one tap
        // sends one request.
        connect(cell->downButton(), &QPushButton::clicked, this, &QMMyAttentionViewController::downBtnClick,
                Qt::UniqueConnection);
    }
    return cell;
}

void QMMyAttentionViewController::fetchPage(int page, QMListSuccessBlock<QMGameModel> success, QMFailureBlock failure)
{
    // Page 0 is the first load or a refresh and uses the first-page call; any later page passes
    // its number to the paged call.
    if (page == 0)
        QMMyAPIManager::fetchMyAttentionCompletionHandlerSuccess(this, std::move(success), std::move(failure));
    else
        QMMyAPIManager::fetchMyAttentionMoreWithPage(this, unsigned(page), std::move(success), std::move(failure));
}

void QMMyAttentionViewController::downBtnClick()
{
    // The row is found from the table's last touch point, since a reused cell carries no fixed
    // row; a row outside the data drops the click.
    const int row = tableView()->indexPathForRowAtPoint(tableView()->lastTouchLocation());
    if (row < 0 || row >= dataArray().size())
        return;
    const QString appID = dataArray().at(row).appid;
    // The game is held until its row has left the list; the other rows stay free.
    qmOnePress(tableView(), appID, [&](const QMHold &hold) {
        // Only the success path removes the game; a refusal is shown as a toast and the list stays
        // as it was.
        QMMyAPIManager::cancelAttentionWithAppID(
            {this, QMFeedback::RefusalToast}, appID, [this, appID, hold] { removeGame(appID); }, nullptr);
    });
}

void QMMyAttentionViewController::removeGame(const QString &appID)
{
    // Matching by appid rather than by index means a list refreshed or reordered while the request
    // was out still loses the right game.
    removeRecord([&](const QMGameModel &game) { return game.appid == appID; });
}
