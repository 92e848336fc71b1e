/*
 * Lists one news category's articles in a QMPagedTableViewController. fetchPage turns a page
 * number into the matching QMInfoAPIManager call for the category id held in m_infoID.
 * cellForRowAtIndexPath fills reused info cells from dataArray, and a selected row pushes that
 * article's detail screen by its newid.
 */
#include "Class/Home/C/QMInfoClassifyViewController.h"

#include "Config/QMConst.h"
#include "Class/Home/APIManager/QMInfoAPIManager.h"
#include "Class/Home/C/QMInfoDetailViewController.h"
#include "Class/Home/V/QMInfoTableViewCell.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMTableView.h"
#include "Platform/QMTheme.h"

QMInfoClassifyViewController::QMInfoClassifyViewController(const QString &infoID, const QString &title, QWidget *parent)
    : QMPagedTableViewController<QMInfoListModel>(parent), m_infoID(infoID)
{
    setTitle(title);
}

void QMInfoClassifyViewController::setupTableView()
{
    tableView()->setSeparatorColor(QMTheme::lineGrey());
    tableView()->setRowHeight(kQMInfoCellHeight);
    // An empty footer: no lines under the last row.
    auto *footer = new QWidget;
    footer->resize(0, 0);
    tableView()->setTableFooterView(footer);
    tableView()->registerClass<QMInfoTableViewCell>(kQMInfoClassifyCellIdentifier);
}

QMRootTableViewCell *QMInfoClassifyViewController::cellForRowAtIndexPath(int row)
{
    auto *cell = static_cast<QMInfoTableViewCell *>(tableView()->dequeueReusableCellWithIdentifier(kQMInfoClassifyCellIdentifier));
    // With no data yet, the dequeued cell is returned unfilled.
    if (!dataArray().isEmpty())
        cell->setInfoCellModel(dataArray().at(row));
    return cell;
}

void QMInfoClassifyViewController::didSelectRowAtIndexPath(int row)
{
    // Rows outside the loaded records open nothing.
    if (row < 0 || row >= dataArray().size())
        return;
    if (QMRootNavigationController *nav = navigationController())
        nav->pushViewController(new QMInfoDetailViewController(dataArray().at(row).newid), true);
}

void QMInfoClassifyViewController::fetchPage(int page, QMListSuccessBlock<QMInfoListModel> success, QMFailureBlock failure)
{
    // Page 0 uses the first-page call; any later page passes its number on.
    if (page == 0)
        QMInfoAPIManager::fetchInfoDataWithClassify(this, m_infoID, std::move(success), std::move(failure));
    else
        QMInfoAPIManager::fetchMoreInfoDataWithClassify(this, m_infoID, unsigned(page), std::move(success),
                                                        std::move(failure));
}
