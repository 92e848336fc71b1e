/*
 * Lists money records page by page and opens a detail screen when a row is tapped. Both the
 * request and the detail screen are function objects. The ac/type constructor builds them for the
 * wallet's orders and delegates to the general constructor, which only stores them. The paged base
 * calls fetchPage with a page number, which forwards to m_fetch, and it calls
 * cellForRowAtIndexPath for each row of dataArray.
 */
#include "Class/My/C/Wallet/QMBehaviorDetailTableViewController.h"

#include "Class/My/APIManager/QMBehaviorAPIManager.h"
#include "Class/My/C/Wallet/QMBehaviorDetailClickViewController.h"
#include "Class/My/V/Wallet/QMBehaviorValueTableViewCell.h"
#include "Config/QMConst.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMTableView.h"
#include "Platform/QMTheme.h"

#include <QLabel>

namespace {
const QString kDetailCellIdentifier = QStringLiteral("detailCellIdentifier");
} // namespace

QMBehaviorDetailTableViewController::QMBehaviorDetailTableViewController(const QString &ac, const QString &type,
                                                                         QWidget *parent)
    : QMBehaviorDetailTableViewController(
          [ac, type](const QMCaller &caller, int page, QMListSuccessBlock<QMBehaviorValueModel> success,
                     QMFailureBlock failure) {
              // Page 0 uses the first-page request; any later page number goes to the more-data
              // request, converted to unsigned.
              if (page == 0)
                  QMBehaviorAPIManager::fetchDetailDataWithAC(caller, ac, type, std::move(success),
                                                              std::move(failure));
              else
                  QMBehaviorAPIManager::fetchMoreDetailDataWithAC(caller, ac, type, unsigned(page),
                                                                  std::move(success), std::move(failure));
          },
          [](const QMBehaviorValueModel &record) { return new QMBehaviorDetailClickViewController(record.orderid); },
          parent)
{
    // Stored after delegation, because the delegated constructor receives only the two function
    // objects; AC() and type() read these fields.
    m_AC = ac;
    m_type = type;
}

QMBehaviorDetailTableViewController::QMBehaviorDetailTableViewController(Fetch fetch, DetailMaker detail,
                                                                         QWidget *parent)
    : QMPagedTableViewController<QMBehaviorValueModel>(parent), m_fetch(std::move(fetch)), m_detail(std::move(detail))
{
    setObjectName(QStringLiteral("QMBehaviorDetailTableViewController"));
}

void QMBehaviorDetailTableViewController::viewDidLoad()
{
    // Shown in the bar only when the list is pushed on its own (the coin charges).
    if (title().isEmpty())
        setTitle(QStringLiteral("订单明细"));
    QMPagedTableViewController<QMBehaviorValueModel>::viewDidLoad();
}

void QMBehaviorDetailTableViewController::setupTableView()
{
    tableView()->setSeparatorColor(QMTheme::lineGrey());
    tableView()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Every row uses the class-wide CellHeight of 60.
    tableView()->setRowHeight(CellHeight);
    tableView()->registerClass<QMBehaviorValueTableViewCell>(kDetailCellIdentifier);
}

QMRootTableViewCell *QMBehaviorDetailTableViewController::cellForRowAtIndexPath(int row)
{
    // The cast relies on the identifier being registered with QMBehaviorValueTableViewCell in
    // setupTableView.
    auto *cell = static_cast<QMBehaviorValueTableViewCell *>(tableView()->dequeueReusableCellWithIdentifier(kDetailCellIdentifier));
    // For an out-of-range row the reused cell comes back unchanged, showing whatever it last held.
    if (row >= 0 && row < dataArray().size()) {
        const QMBehaviorValueModel &record = dataArray().at(row);
        cell->setCellModel(record);
        // Money lists show the amount alone.
        cell->amountLabel()->setText(record.amount);
    }
    return cell;
}

void QMBehaviorDetailTableViewController::didSelectRowAtIndexPath(int row)
{
    // No push happens when the row is out of range, no maker was given, or the list is not on a
    // navigation stack.
    if (row < 0 || row >= dataArray().size() || !m_detail || !navigationController())
        return;
    // A maker that returns null leaves the tap doing nothing.
    if (QMViewController *next = m_detail(dataArray().at(row)))
        navigationController()->pushViewController(next, true);
}

void QMBehaviorDetailTableViewController::fetchPage(int page, QMListSuccessBlock<QMBehaviorValueModel> success,
                                                    QMFailureBlock failure)
{
    // Without a fetch function no request is made and neither callback is called.
    if (m_fetch)
        m_fetch(QMCaller(this), page, std::move(success), std::move(failure));
}
