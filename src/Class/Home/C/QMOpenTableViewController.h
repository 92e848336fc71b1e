#pragma once

#include "QMOpenModel.h"
#include "QMRefreshTableViewController.h"

// One list of the openings screen: server openings (type 0, `ac` "service") or test launches
// (type 1, `ac` "test"), page by page. A row of a game offered here opens its detail page on the
// openings screen's stack; any other row only says that the game is not offered.
class QMOpenTableViewController : public QMPagedTableViewController<QMOpenModel>
{
    Q_OBJECT
public:
    explicit QMOpenTableViewController(unsigned long gameType, QWidget *parent = nullptr);

    QString ac() const { return m_ac; }

    static constexpr unsigned long kServerOpenings = 0;
    static constexpr unsigned long kTestLaunches = 1;

protected:
    void setupTableView() override;
    QMRootTableViewCell *cellForRowAtIndexPath(int row) override;
    void didSelectRowAtIndexPath(int row) override;
    void fetchPage(int page, QMListSuccessBlock<QMOpenModel> success, QMFailureBlock failure) override;

private:
    QString m_ac;
};
