#pragma once

#include "QMGameModel.h"
#include "QMRefreshTableViewController.h"

// One paged list of games in one order: 0 the newest ("最新上线"), 1 the recommended
// ("精品推荐"), 2 the most downloaded ("热门下载"). The games tab holds all three; the home page
// pushes one alone. A tap on a row opens the game; the row's button opens its download link.
class QMGameTableViewController : public QMPagedTableViewController<QMGameModel>
{
    Q_OBJECT
public:
    explicit QMGameTableViewController(unsigned long order, QWidget *parent = nullptr);

    QString order() const { return m_order; }

    void downBtnClick();

protected:
    void setupTableView() override;
    QMRootTableViewCell *cellForRowAtIndexPath(int row) override;
    void didSelectRowAtIndexPath(int row) override;
    void fetchPage(int page, QMListSuccessBlock<QMGameModel> success, QMFailureBlock failure) override;

private:
    QString m_order;
};
