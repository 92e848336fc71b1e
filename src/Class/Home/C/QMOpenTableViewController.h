#pragma once

#include "Class/Home/M/QMOpenModel.h"
#include "Config/FoundationClass/Refresh/QMRefreshTableViewController.h"

// The kinds of openings lists, in the openings screen's segment order.
enum class QMOpeningKind : unsigned long {
    ServerOpenings, // "游戏开服", `ac` "service"
    TestLaunches,   // "新游开测", `ac` "test"
};

// One list of the openings screen, of one kind, page by page. A row of a game offered here opens its detail page on the
// openings screen's stack; any other row only says that the game is not offered.
class QMOpenTableViewController : public QMPagedTableViewController<QMOpenModel>
{
    Q_OBJECT
public:
    explicit QMOpenTableViewController(QMOpeningKind gameType, QWidget *parent = nullptr);

    QString ac() const { return m_ac; }

protected:
    void setupTableView() override;
    QMRootTableViewCell *cellForRowAtIndexPath(int row) override;
    void didSelectRowAtIndexPath(int row) override;
    void fetchPage(int page, QMListSuccessBlock<QMOpenModel> success, QMFailureBlock failure) override;

private:
    QString m_ac;
};
