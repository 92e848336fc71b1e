#pragma once

#include "Config/FoundationClass/Base/QMRootViewController.h"

#include <QList>
#include <QPointer>

class QMGiftTableViewController;
class QMSegmentPager;
class QMSegmentedControl;

// The third tab's root, the gifts tab: the newest packs, the recommended packs and the user's card
// box as three lists side by side, chosen with the segmented control in the navigation bar. It
// opens on "推荐"; each other list asks for nothing until its page is first shown.
class QMGiftViewController : public QMRootViewController
{
    Q_OBJECT
public:
    explicit QMGiftViewController(QWidget *parent = nullptr);
    ~QMGiftViewController() override;

    // Made on first use.
    QMSegmentedControl *segmented();
    QMSegmentPager *giftScrollView();

    // The lists, in segment order (empty until the view has loaded).
    QList<QMGiftTableViewController *> giftLists() const;

    // The page switching, done by the tabbed page.
    void segmentedClick();
    void scrollViewDidEndDecelerating();
    void addChildVcViewIntoScrollView(int index);

protected:
    void viewDidLoad() override;
    void setupControlsLayout() override;

private:
    void setupAllChilders();

    QMSegmentPager *m_giftScrollView = nullptr;
    // The navigation bar holds it while the screen is on top; the screen owns it.
    QPointer<QWidget> m_titleView;
};
