#pragma once

#include "Config/FoundationClass/Base/QMRootViewController.h"

#include <QPointer>

class QMSearchTableViewController;
class QMSegmentPager;
class QMSegmentedControl;

// The results of one search: the tabs "礼包", "游戏" and "资讯" (search types 0, 1, 2) under a
// segmented control. It opens on "游戏"; a tab sends its search when it is first shown.
class QMSearchViewController : public QMRootViewController
{
    Q_OBJECT
public:
    static constexpr int kGamesIndex = 1;

    explicit QMSearchViewController(const QString &searchKey, QWidget *parent = nullptr);

    QString searchKey() const { return m_searchKey; }
    QMSegmentedControl *segmented();
    QMSegmentPager *searchScrollView();
    // The tabs in segment order (empty until the view has loaded).
    QList<QMSearchTableViewController *> searchTables() const;

    void segmentedClick();
    void scrollViewDidEndDecelerating();
    void addChildVcViewIntoScrollView(int index);

    static const QStringList &segmentTitles();

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupAllChilders();
    void layoutControls();

    QString m_searchKey;
    QPointer<QMSegmentPager> m_searchScrollView;
};
