#pragma once

#include "Class/Common/M/QMGameModel.h"
#include "Config/FoundationClass/Refresh/QMRefreshTableViewController.h"

// The games the user follows, page by page, as game rows whose button stops following the game.
// Tapping a row elsewhere does nothing.
class QMMyAttentionViewController : public QMPagedTableViewController<QMGameModel>
{
    Q_OBJECT
public:
    explicit QMMyAttentionViewController(QWidget *parent = nullptr);

    // A row's "取消关注": the game is removed by its id once the server agrees, wherever its
    // row has moved meanwhile.
    void downBtnClick();

protected:
    void setupTableView() override;
    QMRootTableViewCell *cellForRowAtIndexPath(int row) override;
    void fetchPage(int page, QMListSuccessBlock<QMGameModel> success, QMFailureBlock failure) override;

private:
    void removeGame(const QString &appID);
};
