/*
 * One paged list of game openings. The kind given at construction fixes the ac string sent with
 * every page request, and fetchPage asks for the first page or a later one. Rows are filled from
 * the base class's dataArray, and selecting a row either pushes the game's detail page or only
 * shows a message.
 */
#include "Class/Home/C/QMOpenTableViewController.h"

#include "Config/QMConst.h"
#include "Class/Game/C/QMGameDetailViewController.h"
#include "Class/Home/APIManager/QMOpenAPIManager.h"
#include "Class/Home/V/QMOpenTableViewCell.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMTableView.h"
#include "Platform/QMTheme.h"

namespace {
const QString kServiceAC = QStringLiteral("service");
const QString kTestAC = QStringLiteral("test");
const QString kOpenShownFlag = QStringLiteral("1");
const QString kNotOfferedMsg = QStringLiteral("抱歉，该游戏不支持iOS系统");
} // namespace

QMOpenTableViewController::QMOpenTableViewController(QMOpeningKind gameType, QWidget *parent)
    : QMPagedTableViewController<QMOpenModel>(parent)
{
    // A kind other than these two leaves m_ac empty.
    if (gameType == QMOpeningKind::ServerOpenings)
        m_ac = kServiceAC;
    else if (gameType == QMOpeningKind::TestLaunches)
        m_ac = kTestAC;
}

void QMOpenTableViewController::setupTableView()
{
    tableView()->setSeparatorColor(QMTheme::lineGrey());
    tableView()->setRowHeight(kQMOpenCellHeight);
    tableView()->registerClass<QMOpenTableViewCell>(kQMOpenCellIdentifier);
}

QMRootTableViewCell *QMOpenTableViewController::cellForRowAtIndexPath(int row)
{
    auto *cell = static_cast<QMOpenTableViewCell *>(tableView()->dequeueReusableCellWithIdentifier(kQMOpenCellIdentifier));
    // A row asked for before any data has arrived is returned without a model.
    if (!dataArray().isEmpty())
        cell->setCellModel(dataArray().at(row));
    return cell;
}

void QMOpenTableViewController::didSelectRowAtIndexPath(int row)
{
    if (row < 0 || row >= dataArray().size())
        return;
    const QMOpenModel &record = dataArray().at(row);
    // Only an isshow equal to "1" opens the game; any other value, the empty one included, shows
    // the not-offered message.
    if (record.isshow != kOpenShownFlag) {
        QMProgressHUD::showMsgWithoutView(kNotOfferedMsg);
        return;
    }
    if (QMRootNavigationController *nav = navigationController())
        nav->pushViewController(new QMGameDetailViewController(record.appid), true);
}

void QMOpenTableViewController::fetchPage(int page, QMListSuccessBlock<QMOpenModel> success, QMFailureBlock failure)
{
    // Page 0 is the first request; later pages pass their page number to the more-data request.
    if (page == 0)
        QMOpenAPIManager::fetchGameDataWithAC(this, m_ac, std::move(success), std::move(failure));
    else
        QMOpenAPIManager::fetchMoreGameDataWithAC(this, m_ac, unsigned(page), std::move(success), std::move(failure));
}
