#pragma once

#include "Config/FoundationClass/Base/QMRootViewController.h"

#include <QList>
#include <QPointer>

class QMGameTableViewController;
class QMSegmentPager;
class QMSegmentedControl;
class QPushButton;

// The second tab's root, the games tab: the newest, recommended and most downloaded games as three
// lists side by side, chosen with the segmented control in the navigation bar. It opens on
// "推荐"; each other list asks for nothing until its page is first shown. "全部" opens the
// category grid.
class QMGameViewController : public QMRootViewController
{
    Q_OBJECT
public:
    explicit QMGameViewController(QWidget *parent = nullptr);
    ~QMGameViewController() override;

    // Made on first use.
    QPushButton *leftBarBtn();
    QMSegmentedControl *segmented();
    QMSegmentPager *gameScrollView();

    // The lists, in segment order (empty until the view has loaded).
    QList<QMGameTableViewController *> gameLists() const;

    void leftAllGameButtonClick();
    // The page switching, done by the tabbed page.
    void segmentedClick();
    void scrollViewDidEndDecelerating();
    void addChildVcViewIntoScrollView(int index);

protected:
    void viewDidLoad() override;
    void setupControlsLayout() override;

private:
    void setupAllChilders();

    QPointer<QPushButton> m_leftBarBtn;
    QMSegmentPager *m_gameScrollView = nullptr;
    // The navigation bar holds these while the screen is on top; the screen owns them.
    QPointer<QWidget> m_titleView;
    QPointer<QWidget> m_leftItem;
};
