#pragma once

#include "Class/Game/M/QMGameCommentModel.h"
#include "Config/FoundationClass/Refresh/QMRefreshTableViewController.h"

class QPushButton;

// The comments of one game, page by page, with the "评论" button under the list that leads to the
// comment form behind the login gate. A comment the server accepts reloads the first page.
class QMGameCommentViewController : public QMPagedTableViewController<QMGameCommentModel>
{
    Q_OBJECT
public:
    explicit QMGameCommentViewController(const QString &gameID, QWidget *parent = nullptr);

    QString ID() const { return m_ID; }
    QPushButton *commentBtn() const { return m_commentBtn; }

    void commentBtnClick();
    void gameCommentSuccess();
    // The list's own empty view: "暂无评论,快快抢下沙发!".
    void noContentWarmView() override;

    static const QString &noContentText();
    static constexpr int kBottomBarHeight = 60;
    static constexpr int kDefaultRowHeight = 60;

protected:
    void viewDidLoad() override;
    void setupTableView() override;
    QRect overlayFrame() const override;
    QMRootTableViewCell *cellForRowAtIndexPath(int row) override;
    void fetchPage(int page, QMListSuccessBlock<QMGameCommentModel> success, QMFailureBlock failure) override;

private:
    QString m_ID;
    QPushButton *m_commentBtn = nullptr;
};
