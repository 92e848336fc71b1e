#pragma once

#include "Class/My/M/Channel/QMChannelPublicDetailModel.h"
#include "Config/FoundationClass/Refresh/QMRefreshTableViewController.h"

// One paged list in three kinds, chosen at creation: the orders paid through the member's
// channels ("订单明细"), the users they brought ("用户明细") and those users' roles ("角色明细").
// A row opens the detail of its order, user or role.
class QMChannelOrderViewController : public QMPagedTableViewController<QMChannelPublicDetailModel>
{
    Q_OBJECT
public:
    enum DetailType { Order = 0, User = 1, Role = 2 };
    explicit QMChannelOrderViewController(int detailType, QWidget *parent = nullptr);

    int detailType() const { return m_detailType; }
    QString OP() const { return m_OP; }
    // The id a row hands to the detail screen: `orderid`, `uid` or `ID` by kind.
    static QString detailID(int detailType, const QMChannelPublicDetailModel &record);

    // "筛选": filtering is not offered yet; it says so.
    void filtrateBtnClick();

protected:
    void viewDidLoad() override;
    void setupTableView() override;
    QMRootTableViewCell *cellForRowAtIndexPath(int row) override;
    void didSelectRowAtIndexPath(int row) override;
    void fetchPage(int page, QMListSuccessBlock<QMChannelPublicDetailModel> success, QMFailureBlock failure) override;

private:
    int m_detailType;
    QString m_OP;
};
