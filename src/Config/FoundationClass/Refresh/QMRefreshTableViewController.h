#pragma once

#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "Config/FoundationClass/Refresh/QMListPaging.h"
#include "Config/FoundationClass/Base/QMRootTableViewController.h"

#include <QPointer>
#include <algorithm>

class QMRefreshComponent;
class QMRefreshFooter;
class QMRefreshHeader;
class QMRootTableViewCell;

// A refusal that a list's call reports as its failure: the control that asked ends and the
// server's message shows (none when it sent none); what the list shows stays. Every list and grid
// with a pull-down takes a refusal this way. False for any other error, which the screen handles.
bool qmEndRefusedRefresh(QMRefreshComponent *control, const QMError &error);
// An account's answer dropped for a login that has ended (kLoginChangedError): the control that
// asked ends, and nothing is said or shown; what the list shows stays. False for any other error.
bool qmEndDroppedRefresh(QMRefreshComponent *control, const QMError &error);

// The paging every long list shares, written once: a pull-down loads the first page and replaces
// the rows, a pull-up asks the next page while the last one shown is below the reported total
// (a page without records counts, and the next is asked only at the next pull), then the footer
// says there is no more. An empty first page shows the empty view, a failed one the no-network
// view whose button pulls again; a failed further page shows a toast and is asked again on the
// next pull-up. A refusal that the list's request reports ends the control that asked and shows
// the server's message, leaving the rows as they are; an account's page dropped for a login that
// has ended ends it without a word. An answer overtaken by a newer pull-down is
// dropped, and while a pull-down's first page is on its way a pull-up asks nothing for the rows
// shown, which it will replace, so no page is lost and no rows come out of order; once the first
// page is in, the footer follows its counts, so "all loaded" is only said of the rows shown.
class QMRefreshTableViewController : public QMRootTableViewController
{
    Q_OBJECT
public:
    explicit QMRefreshTableViewController(QWidget *parent = nullptr);

    QMRefreshHeader *refreshHeader() const;
    QMRefreshFooter *refreshFooter() const;

    // The header's action: the first page.
    void headerRefresh();
    // The footer's action: the next page, or the no-more-data state.
    void footRefresh();

protected:
    // The list set-up: the screen's own (setupTableView), then the header and footer, and the
    // header begins at once, which is the list's first load.
    void viewDidLoad() override;
    // Row height, cells, separators: each screen's part of the set-up.
    virtual void setupTableView() {}
    // Installs the controls; lists that differ call it from their own viewDidLoad.
    void setupRefresh(bool withHeader = true, bool withFooter = true, bool beginNow = true);

    // The rows: one per record; the screen fills a cell and acts on a tap.
    virtual int numberOfRows() const = 0;
    virtual QMRootTableViewCell *cellForRowAtIndexPath(int row) = 0;
    virtual void didSelectRowAtIndexPath(int row) { Q_UNUSED(row) }

    // One request out: which page, and which pull-down and rows it was asked for.
    struct PageRequest
    {
        int page = 0;
        quint64 pull = 0;
        quint64 rows = 0;
        quint64 more = 0;
    };
    virtual void sendPageRequest(const PageRequest &request) = 0;
    // The typed list hands its answers back here; `store` puts the records into its array
    // (replacing them, or appending).
    void pageLoaded(const PageRequest &request, int state, int totalPage, int nextPage, int records,
                    const std::function<void(bool replace)> &store);
    void pageFailed(const PageRequest &request, const QMError &error);
    // Redraws after records were taken out; the empty view shows once none is left.
    void recordsRemoved();

private:
    bool isCurrent(const PageRequest &request) const;
    void footerFollowsCounts();

    quint64 m_pullSerial = 0; // every pull-down
    quint64 m_rowsSerial = 0; // every first page that replaced the rows
    quint64 m_moreSerial = 0; // every load-more
    bool m_pullUnderWay = false; // the latest pull-down's first page is on its way
};

// A paged list of records of type T. A list screen states its request (fetchPage) and its rows;
// `dataArray` holds the records shown, in order.
template<typename T>
class QMPagedTableViewController : public QMRefreshTableViewController
{
public:
    using QMRefreshTableViewController::QMRefreshTableViewController;

    QList<T> &dataArray() { return m_dataArray; }
    const QList<T> &dataArray() const { return m_dataArray; }

    // Removes the first record that `matches` (found by what it is, never by a row read earlier:
    // a pull-down may have reordered the rows since) and redraws; the empty view shows once none
    // is left. A record already gone changes nothing.
    template<typename Matches>
    void removeRecord(Matches matches)
    {
        const auto it = std::find_if(m_dataArray.begin(), m_dataArray.end(), matches);
        if (it == m_dataArray.end())
            return;
        m_dataArray.erase(it);
        recordsRemoved();
    }

protected:
    // Page 0 is the first page (sent without `page`); the callbacks follow the list contract.
    virtual void fetchPage(int page, QMListSuccessBlock<T> success, QMFailureBlock failure) = 0;

    int numberOfRows() const override { return int(m_dataArray.size()); }

private:
    void sendPageRequest(const PageRequest &request) final
    {
        // The rows change within the call of `success`, so a screen reads them right after handing
        // a page on; the list cannot know how a screen sends (the area's lists pass themselves as
        // the caller's context, a test list may not), so it guards itself.
        QPointer<QMPagedTableViewController> self(this);
        fetchPage(
            request.page,
            [self, request](int state, const QList<T> &records, int totalPage, int nextPage) {
                if (!self)
                    return;
                QMPagedTableViewController *list = self.data();
                list->pageLoaded(request, state, totalPage, nextPage, int(records.size()),
                                 [list, &records](bool replace) {
                    if (replace)
                        list->m_dataArray = records;
                    else
                        list->m_dataArray += records;
                });
            },
            [self, request](const QMError &error) {
                if (self)
                    self->pageFailed(request, error);
            });
    }

    QList<T> m_dataArray;
};
