#pragma once

#include "Class/My/M/Wallet/QMBehaviorValueModel.h"
#include "Config/FoundationClass/Refresh/QMRefreshTableViewController.h"

class QMBehaviorHeaderView;
class QMBehaviorSectionView;

// The user's points (type 0, "积分") or experience (type 1, "经验值"): the value of the moment
// the screen was made over the paged records of how it was earned or spent. The header and the
// clear bar come with the first records; without records the bar is as usual and the empty view
// shows. The bar button opens the rules as a text page. The list loads once when the screen opens
// (no pull-down) and pages on with pull-ups.
class QMBehaviorValueViewController : public QMPagedTableViewController<QMBehaviorValueModel>
{
    Q_OBJECT
public:
    explicit QMBehaviorValueViewController(int valueType, QWidget *parent = nullptr);

    QString op() const { return m_op; }
    QString contentTitle() const { return m_contentTitle; }
    QString contentValue() const { return m_contentValue; }
    QString sectionTitle() const { return m_sectionTitle; }

    // Made with the first records; none until then.
    QMBehaviorHeaderView *headerView() const { return m_headerView; }
    QMBehaviorSectionView *sectionView() const { return m_sectionView; }
    QWidget *ruleButton() const { return m_ruleButton; }

    void ruleClick();
    void scrollViewDidScroll();

    static constexpr int kPointsType = 0;
    static constexpr int kExperienceType = 1;
    static constexpr int CellHeight = 60;
    static constexpr int HeaderHeight = 200;

    void noContentWarmView() override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void setupTableView() override;
    QRect overlayFrame() const override;
    QMRootTableViewCell *cellForRowAtIndexPath(int row) override;
    void fetchPage(int page, QMListSuccessBlock<QMBehaviorValueModel> success, QMFailureBlock failure) override;

private:
    bool isTop() const;
    void recordsArrived();

    QString m_op;
    QString m_contentTitle;
    QString m_contentValue;
    QString m_sectionTitle;
    QString m_ruleTitle;
    QString m_ruleOP;
    QMBehaviorHeaderView *m_headerView = nullptr;
    QMBehaviorSectionView *m_sectionView = nullptr;
    QWidget *m_ruleButton = nullptr;
};
