#pragma once

#include "Class/My/M/Wallet/QMBehaviorValueModel.h"
#include "Config/FoundationClass/Refresh/QMRefreshTableViewController.h"

#include <functional>

// One paged list of money records (coin or voucher income and expense, the coin charges), a row
// per record; a tap opens the record's detail. The wallet's lists are made with an `ac` and a data
// type; another area's records of the same shape give their own request and detail screen.
class QMBehaviorDetailTableViewController : public QMPagedTableViewController<QMBehaviorValueModel>
{
    Q_OBJECT
public:
    // Page 0 is the first page; the callbacks follow the list contract and come through `caller`.
    using Fetch = std::function<void(const QMCaller &caller, int page, QMListSuccessBlock<QMBehaviorValueModel> success,
                                     QMFailureBlock failure)>;
    // The screen a tap on a record opens; none opens nothing.
    using DetailMaker = std::function<QMViewController *(const QMBehaviorValueModel &record)>;

    // ac "recharge" (coins) or "quanrecharge" (vouchers) with "pay" or "consume"; ac "userdata"
    // with "charge" (the coin charges). A tap opens the order detail.
    QMBehaviorDetailTableViewController(const QString &ac, const QString &type, QWidget *parent = nullptr);
    QMBehaviorDetailTableViewController(Fetch fetch, DetailMaker detail, QWidget *parent = nullptr);

    QString AC() const { return m_AC; }
    QString type() const { return m_type; }

    static constexpr int CellHeight = 60;

protected:
    void viewDidLoad() override;
    void setupTableView() override;
    QMRootTableViewCell *cellForRowAtIndexPath(int row) override;
    void didSelectRowAtIndexPath(int row) override;
    void fetchPage(int page, QMListSuccessBlock<QMBehaviorValueModel> success, QMFailureBlock failure) override;

private:
    QString m_AC;
    QString m_type;
    Fetch m_fetch;
    DetailMaker m_detail;
};
