#pragma once

#include "Class/Common/M/QMGameModel.h"
#include "Config/FoundationClass/Refresh/QMRefreshTableViewController.h"

// The orders of the game lists, as the games tab's segments show them.
enum class QMGameOrder : unsigned long {
    Newest,      // "最新上线"
    Recommended, // "精品推荐"
    Popular,     // "热门下载", the most downloaded
};

// One paged list of games in one order. The games tab holds all three; the home page pushes one
// alone. A tap on a row opens the game; the row's button opens its download link.
class QMGameTableViewController : public QMPagedTableViewController<QMGameModel>
{
    Q_OBJECT
public:
    explicit QMGameTableViewController(QMGameOrder order, QWidget *parent = nullptr);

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
