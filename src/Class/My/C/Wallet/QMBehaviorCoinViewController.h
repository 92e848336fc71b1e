#pragma once

#include "Config/FoundationClass/Base/QMRootViewController.h"

#include <QStringList>

class QMBehaviorHeaderView;
class QMTableView;

// The coin page: the session's coin balance, as it changes, under a clear navigation bar, and the
// rows that recharge coins, exchange them for a game's vouchers and list the coin charges.
class QMBehaviorCoinViewController : public QMRootViewController
{
    Q_OBJECT
public:
    explicit QMBehaviorCoinViewController(QWidget *parent = nullptr);

    QMTableView *tableView();
    QMBehaviorHeaderView *headerView();
    const QStringList &dataArray() const { return m_dataArray; }

    void didSelectRowAtIndexPath(int row);
    void detailClick();
    void scrollViewDidScroll();

    static constexpr int CellHeight = 60;
    static constexpr int HeaderHeight = 200;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    QMTableView *m_tableView = nullptr;
    QMBehaviorHeaderView *m_headerView = nullptr;
    QStringList m_dataArray;
    QStringList m_headerImageArray;
};
