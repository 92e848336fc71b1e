#pragma once

#include "Class/Home/C/QMOpenTableViewController.h"
#include "Config/FoundationClass/Base/QMRootViewController.h"

#include <QPointer>

class QMSegmentPager;
class QMSegmentedControl;

// The openings screen: "游戏开服" and "新游开测" as two paged lists side by side, the segmented
// control in the navigation bar. It opens on the list of its game type; the other list asks for
// nothing until it is first shown.
class QMOpenViewController : public QMRootViewController
{
    Q_OBJECT
public:
    explicit QMOpenViewController(QMOpeningKind gameType, QWidget *parent = nullptr);
    ~QMOpenViewController() override;

    QMOpeningKind gameType() const { return m_gameType; }

    // Made on first use.
    QMSegmentedControl *segmented();
    QMSegmentPager *gameScrollView();

    // The lists, in segment order (empty until the view has loaded).
    QList<QMOpenTableViewController *> openLists() const;

    // The segment's action: slide to the selected list, then load it unless it is loaded.
    void segmentedClick();

protected:
    void viewDidLoad() override;

private:
    QMOpeningKind m_gameType;
    QMSegmentPager *m_gameScrollView = nullptr;
    // The navigation bar holds it while the screen is on top; the screen owns it.
    QPointer<QWidget> m_titleView;
};
