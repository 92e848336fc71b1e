#pragma once

#include "Class/Common/M/QMGameModel.h"
#include "Config/FoundationClass/Refresh/QMRefreshTableViewController.h"

// The games of one category, page by page, as game rows. A tap opens the game's detail page; a
// row's download button opens the game's download link.
class QMClassifyGameViewController : public QMPagedTableViewController<QMGameModel>
{
    Q_OBJECT
public:
    // The category's key (sent as `cname`) and its name, the screen's title.
    QMClassifyGameViewController(const QString &gameID, const QString &title, QWidget *parent = nullptr);

    QString gameID() const { return m_gameID; }

    // A row's download button: the row is found from where the touch landed in the list.
    void downBtnClick();

protected:
    void setupTableView() override;
    QMRootTableViewCell *cellForRowAtIndexPath(int row) override;
    void didSelectRowAtIndexPath(int row) override;
    void fetchPage(int page, QMListSuccessBlock<QMGameModel> success, QMFailureBlock failure) override;

private:
    QString m_gameID;
};
