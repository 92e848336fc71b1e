#pragma once

#include "Config/FoundationClass/Base/QMRootViewController.h"

#include <QPointer>
#include <functional>

class QMBehaviorDetailTableViewController;
class QMSegmentPager;
class QMSegmentedControl;

// The income and expense records: "收入" and "支出" as two record lists side by side, the
// segmented control in the navigation bar. It opens on "支出"; "收入" asks for nothing until it is
// first shown, and a list once shown keeps what it holds while the user switches back and forth.
class QMBehaviorDetailViewController : public QMRootViewController
{
    Q_OBJECT
public:
    // The list of a page: 0 income, 1 expense.
    using ListMaker = std::function<QMBehaviorDetailTableViewController *(int index)>;

    // The wallet's records of an ac: "recharge" (coins) or "quanrecharge" (vouchers).
    explicit QMBehaviorDetailViewController(const QString &ac, QWidget *parent = nullptr);
    // Records of another kind, with the lists `makeList` gives.
    explicit QMBehaviorDetailViewController(ListMaker makeList, QWidget *parent = nullptr);
    ~QMBehaviorDetailViewController() override;

    QString AC() const { return m_AC; }

    // Made on first use.
    QMSegmentedControl *segmented();
    QMSegmentPager *coinScrollView();

    // The lists in segment order (empty until the view has loaded).
    QList<QMBehaviorDetailTableViewController *> detailLists() const;

    // The segment's action: slide to the selected list, then load it unless it is loaded.
    void segmentedClick();

    static constexpr int kIncomeIndex = 0;
    static constexpr int kExpenseIndex = 1;

protected:
    void viewDidLoad() override;

private:
    QString m_AC;
    ListMaker m_makeList;
    QMSegmentPager *m_coinScrollView = nullptr;
    // The navigation bar holds it while the screen is on top; the screen owns it.
    QPointer<QWidget> m_titleView;
};
