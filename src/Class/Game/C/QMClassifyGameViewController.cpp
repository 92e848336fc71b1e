/*
 * Lists one category's games as a paged table. The paged base asks fetchPage for page 0 on a first
 * load or refresh and for higher pages on load-more, and fetchPage sends the category key m_gameID
 * to the matching API call. Each row is a game cell: tapping the row pushes the game's detail
 * screen, and the row's download button opens the game's download link.
 */
#include "Class/Game/C/QMClassifyGameViewController.h"

#include "Class/Game/APIManager/QMClassifyAPIManager.h"
#include "Config/QMConst.h"
#include "Class/Game/C/QMGameDetailViewController.h"
#include "Class/Common/V/QMGameTableViewCell.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMTableView.h"
#include "Platform/QMTheme.h"
#include "Platform/QMURLOpener.h"

#include <QPushButton>

QMClassifyGameViewController::QMClassifyGameViewController(const QString &gameID, const QString &title, QWidget *parent)
    : QMPagedTableViewController<QMGameModel>(parent), m_gameID(gameID)
{
    setTitle(title);
}

void QMClassifyGameViewController::setupTableView()
{
    tableView()->setSeparatorColor(QMTheme::lineGrey());
    tableView()->setRowHeight(kQMGameCellHeight);
    tableView()->registerClass<QMGameTableViewCell>(kQMGameCellIdentifier);
}

QMRootTableViewCell *QMClassifyGameViewController::cellForRowAtIndexPath(int row)
{
    auto *cell = static_cast<QMGameTableViewCell *>(tableView()->dequeueReusableCellWithIdentifier(kQMGameCellIdentifier));
    // With no data loaded yet, the dequeued cell is returned without a model.
    if (!dataArray().isEmpty())
        cell->setCellModel(dataArray().at(row));
    // A dequeued cell is reused for other rows, so a plain connect on every reuse would pile up
    // connections and run downBtnClick several times per click. UniqueConnection keeps one
    // connection per button.
    connect(cell->downButton(), &QPushButton::clicked, this, &QMClassifyGameViewController::downBtnClick,
            Qt::UniqueConnection);
    return cell;
}

void QMClassifyGameViewController::didSelectRowAtIndexPath(int row)
{
    if (row < 0 || row >= dataArray().size() || !navigationController())
        return;
    navigationController()->pushViewController(new QMGameDetailViewController(dataArray().at(row).ID), true);
}

void QMClassifyGameViewController::downBtnClick()
{
    // The button does not carry its row, so the row is looked up from the last touch point. A
    // point off every row gives a row outside the data, which is dropped below.
    const int row = tableView()->indexPathForRowAtPoint(tableView()->lastTouchLocation());
    if (row < 0 || row >= dataArray().size())
        return;
    // Only a valid web link leaves the application; anything else is told, not opened.
    QMURLOpener::openURL(QUrl(dataArray().at(row).downurl, QUrl::StrictMode));
}

void QMClassifyGameViewController::fetchPage(int page, QMListSuccessBlock<QMGameModel> success, QMFailureBlock failure)
{
    // Page 0 is the first page; any later page number is passed on as unsigned for the load-more
    // call.
    if (page == 0)
        QMClassifyAPIManager::fetchGameDataWithGameID(this, m_gameID, std::move(success), std::move(failure));
    else
        QMClassifyAPIManager::fetchMoreGameDataWithGameID(this, m_gameID, unsigned(page), std::move(success),
                                                          std::move(failure));
}
