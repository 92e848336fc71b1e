#pragma once

#include "Class/Common/M/QMGameModel.h"
#include "Config/FoundationClass/Refresh/QMRefreshTableViewController.h"

class QMBehaviorHeaderView;
class QMBehaviorSectionView;
class QPushButton;

// The voucher page: the session's voucher balance, as it changes, under a clear bar, the games the
// user holds vouchers for with the amount of each, page by page, and "充值" below the list, which
// opens the voucher recharge form. "明细" opens the voucher income and expense records. The list
// loads once when the page opens (no pull-down) and pages on with pull-ups.
class QMBehaviorGameTicketViewController : public QMPagedTableViewController<QMGameModel>
{
    Q_OBJECT
public:
    explicit QMBehaviorGameTicketViewController(QWidget *parent = nullptr);

    QMBehaviorHeaderView *headerView();
    QMBehaviorSectionView *sectionView();
    QPushButton *rechargeBtn();
    QWidget *detailButton() const { return m_detailButton; }

    void detailClick();
    void rechargeBtnClick();
    void scrollViewDidScroll();

    static constexpr int CellHeight = 80;
    static constexpr int HeaderHeight = 200;
    static constexpr int SectionHeight = 60;
    static constexpr int RechargeStripHeight = 60;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void setupTableView() override;
    QRect overlayFrame() const override;
    QMRootTableViewCell *cellForRowAtIndexPath(int row) override;
    void fetchPage(int page, QMListSuccessBlock<QMGameModel> success, QMFailureBlock failure) override;

private:
    QMBehaviorHeaderView *m_headerView = nullptr;
    QMBehaviorSectionView *m_sectionView = nullptr;
    QPushButton *m_rechargeBtn = nullptr;
    QWidget *m_detailButton = nullptr;
};
