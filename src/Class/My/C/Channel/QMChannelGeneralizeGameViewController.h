#pragma once

#include "Class/My/M/Channel/QMChannelGeneralizeGameModel.h"
#include "Config/FoundationClass/Refresh/QMRefreshTableViewController.h"

// "推广渠道": the member's promotion channels, page by page. A row's "申请游戏" opens the games
// open to application on that channel, its "推广游戏" the games promoted there; its third button
// does nothing.
class QMChannelGeneralizeGameViewController : public QMPagedTableViewController<QMChannelGeneralizeGameModel>
{
    Q_OBJECT
public:
    explicit QMChannelGeneralizeGameViewController(QWidget *parent = nullptr);

    // Row buttons: each finds its row from where it was pressed.
    void applyGameButton();
    void generalizeGameButton();
    void changeButton();

protected:
    void setupTableView() override;
    QMRootTableViewCell *cellForRowAtIndexPath(int row) override;
    void fetchPage(int page, QMListSuccessBlock<QMChannelGeneralizeGameModel> success,
                   QMFailureBlock failure) override;
};
