#pragma once

#include "Config/FoundationClass/Base/QMRootTableViewController.h"

#include <QPointer>
#include <QStringList>

class QMBehaviorHeaderView;

// The channel member's earnings ("我的收益"): the session's total, as it changes, under a
// clear bar, with the rows that withdraw and exchange earnings; "明细" opens the records.
class QMChannelEarningsViewController : public QMRootTableViewController
{
    Q_OBJECT
public:
    explicit QMChannelEarningsViewController(QWidget *parent = nullptr);

    QMBehaviorHeaderView *headerView();
    const QStringList &dataArray() const { return m_dataArray; }

    void didSelectRowAtIndexPath(int row);
    void detailClick();
    void scrollViewDidScroll();

    // After a withdrawal or an exchange: one balance refresh, then the form (when it is still
    // there) returns to the earnings page below it.
    static void returnAfterSpending(const QPointer<QMViewController> &form);

    static constexpr int CellHeight = 80;
    static constexpr int HeaderHeight = 200;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void setupTableView();

    QMBehaviorHeaderView *m_headerView = nullptr;
    QStringList m_dataArray;
    QStringList m_headerImageArray;
};
