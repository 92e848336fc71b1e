#include "Config/FoundationClass/Refresh/QMRefreshTableViewController.h"

#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Platform/QMRefreshFooter.h"
#include "Platform/QMRefreshHeader.h"
#include "Platform/QMRootTableViewCell.h"
#include "Platform/QMTableView.h"

bool qmEndDroppedRefresh(QMRefreshComponent *control, const QMError &error)
{
    if (error.code != QMHTTPSessionManager::kLoginChangedError)
        return false;
    if (control)
        control->endRefreshing();
    return true;
}

bool qmEndRefusedRefresh(QMRefreshComponent *control, const QMError &error)
{
    if (!error.refused)
        return false;
    if (control)
        control->endRefreshing();
    if (!error.message.isEmpty())
        QMProgressHUD::showMsgWithoutView(error.message);
    return true;
}

QMRefreshTableViewController::QMRefreshTableViewController(QWidget *parent) : QMRootTableViewController(parent)
{
    tableView()->setNumberOfRowsProvider([this] { return numberOfRows(); });
    tableView()->setCellProvider([this](int row) { return cellForRowAtIndexPath(row); });
    connect(tableView(), &QMTableView::didSelectRowAtIndexPath, this,
            [this](int row) { didSelectRowAtIndexPath(row); });
}

QMRefreshHeader *QMRefreshTableViewController::refreshHeader() const
{
    return tableView()->refreshHeader();
}

QMRefreshFooter *QMRefreshTableViewController::refreshFooter() const
{
    return tableView()->refreshFooter();
}

void QMRefreshTableViewController::viewDidLoad()
{
    setupTableView();
    setupRefresh();
}

void QMRefreshTableViewController::setupRefresh(bool withHeader, bool withFooter, bool beginNow)
{
    if (withHeader)
        tableView()->setRefreshHeader(QMRefreshHeader::headerWithRefreshingTarget(this, &QMRefreshTableViewController::headerRefresh));
    if (withFooter)
        tableView()->setRefreshFooter(QMRefreshFooter::footerWithRefreshingTarget(this, &QMRefreshTableViewController::footRefresh));
    if (withHeader && beginNow)
        refreshHeader()->beginRefreshing();
}

void QMRefreshTableViewController::headerRefresh()
{
    if (QMRefreshFooter *footer = refreshFooter())
        footer->resetNoMoreData();
    ++m_pullSerial;
    m_pullUnderWay = true;
    sendPageRequest(PageRequest{0, m_pullSerial, m_rowsSerial, 0});
}

void QMRefreshTableViewController::footRefresh()
{
    QMRefreshFooter *footer = refreshFooter();
    if (m_pullUnderWay && prePage() > 0) {
        // The rows shown are about to be replaced by the pull-down's first page: a page after
        // them would be cut off again, or (arriving first) say all was loaded of the new rows.
        // (Before any page is shown, a pull-up says there is no more until the next pull-down.)
        if (footer)
            footer->endRefreshing();
        return;
    }
    if (prePage() < countPage()) {
        ++m_moreSerial;
        sendPageRequest(PageRequest{prePage() + 1, m_pullSerial, m_rowsSerial, m_moreSerial});
        return;
    }
    if (footer)
        footer->endRefreshingWithNoMoreData();
}

bool QMRefreshTableViewController::isCurrent(const PageRequest &request) const
{
    if (request.page == 0)
        return request.pull == m_pullSerial;
    // A further page belongs to the rows it was asked for: a newer pull-down, or a first page
    // that replaced the rows since, makes it stale.
    return request.pull == m_pullSerial && request.rows == m_rowsSerial;
}

void QMRefreshTableViewController::pageLoaded(const PageRequest &request, int state, int totalPage, int nextPage,
                                              int records, const std::function<void(bool replace)> &store)
{
    if (!isCurrent(request)) {
        // The footer may still turn for this very request (a pull-down landed meanwhile).
        QMRefreshFooter *footer = refreshFooter();
        if (request.page != 0 && request.more == m_moreSerial && footer && footer->isRefreshing())
            footer->endRefreshing();
        return;
    }
    if (request.page == 0) {
        m_pullUnderWay = false;
        if (QMRefreshHeader *header = refreshHeader())
            header->endRefreshing();
        // A first page without a record is an empty one, whatever its state says.
        if (state == kQMListStateData && records > 0) {
            removeNoContentView();
            setCountPage(totalPage);
            setPrePage(nextPage);
            store(true);
            ++m_rowsSerial;
            tableView()->reloadData();
            // A pull-up made while this page was on its way found no count yet: from here on the
            // footer follows this page's counts.
            footerFollowsCounts();
        } else {
            noContentWarmView();
        }
        return;
    }
    if (QMRefreshFooter *footer = refreshFooter())
        footer->endRefreshing();
    // The list goes on to the total reported, a page without records included; the next page is
    // asked only at the user's next pull.
    setCountPage(totalPage);
    setPrePage(request.page);
    if (state == kQMListStateData)
        store(false);
    // A further page only adds rows: the cells in sight keep what they show.
    tableView()->appendRows();
    footerFollowsCounts();
}

void QMRefreshTableViewController::footerFollowsCounts()
{
    // With the last page in, the footer says so at once instead of offering more; before it, it
    // offers more.
    QMRefreshFooter *footer = refreshFooter();
    if (!footer || footer->isRefreshing())
        return;
    if (prePage() >= countPage())
        footer->endRefreshingWithNoMoreData();
    else
        footer->resetNoMoreData();
}

void QMRefreshTableViewController::pageFailed(const PageRequest &request, const QMError &error)
{
    if (!isCurrent(request)) {
        QMRefreshFooter *footer = refreshFooter();
        if (request.page != 0 && request.more == m_moreSerial && footer && footer->isRefreshing())
            footer->endRefreshing();
        return;
    }
    if (request.page == 0)
        m_pullUnderWay = false;
    QMRefreshComponent *control = request.page == 0 ? static_cast<QMRefreshComponent *>(refreshHeader())
                                                    : refreshFooter();
    if (qmEndRefusedRefresh(control, error) || qmEndDroppedRefresh(control, error))
        return;
    if (request.page == 0) {
        setAgainBtnClickBlock([this] {
            if (QMRefreshHeader *header = refreshHeader())
                header->beginRefreshing();
            else
                headerRefresh();
        });
        if (QMRefreshHeader *header = refreshHeader())
            header->endRefreshing();
        noNetworkWarnView();
        return;
    }
    if (QMRefreshFooter *footer = refreshFooter())
        footer->endRefreshing();
    QMProgressHUD::showNoNetworkMsg();
}

void QMRefreshTableViewController::recordsRemoved()
{
    tableView()->reloadData();
    if (numberOfRows() == 0)
        noContentWarmView();
}
