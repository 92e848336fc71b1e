#pragma once

#include "Class/Home/M/QMInfoListModel.h"
#include "Config/FoundationClass/Refresh/QMRefreshTableViewController.h"

// Every article of one news category, page by page, with pull-to-refresh and load-more; a row
// opens its article. Made with the category's id and name, which is the screen's title.
class QMInfoClassifyViewController : public QMPagedTableViewController<QMInfoListModel>
{
    Q_OBJECT
public:
    QMInfoClassifyViewController(const QString &infoID, const QString &title, QWidget *parent = nullptr);

    QString infoID() const { return m_infoID; }

protected:
    void setupTableView() override;
    QMRootTableViewCell *cellForRowAtIndexPath(int row) override;
    void didSelectRowAtIndexPath(int row) override;
    void fetchPage(int page, QMListSuccessBlock<QMInfoListModel> success, QMFailureBlock failure) override;

private:
    QString m_infoID;
};
