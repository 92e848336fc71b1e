/*
 * Exercises the tab shell and its navigation stacks on live widgets. NavigationTest drives the
 * four-tab root from AppDelegate::makeRootTabBarController through taps, pushes, pops and drags.
 * OverlayTest checks the empty and no-network overlays of the base screens, StackBackTest checks
 * that a list scrolled to its end keeps its place after each way of popping, and FocusFrameTest
 * checks that the focus frame follows only keyboard focus. ProbeScreen counts lifecycle calls so
 * cases can tell when a load, appearance or disappearance happened, and searchButtonOf,
 * backButtonOf and drag find bar buttons and act as a finger. NavigationTest shares one tab
 * controller across its cases, and its init pops every tab to its root and selects the first tab,
 * so each case starts from the same state.
 */
#include "QMScreenTestSupport.h"

#include "AppDelegate/AppDelegate.h"
#include "Platform/QMAlertController.h"
#include "Platform/QMAppStyle.h"
#include "Expand/Category/QMBarButtonItem.h"
#include "Config/QMConst.h"
#include "Class/Gift/C/QMGiftViewController.h"
#include "Class/Home/C/QMHomeViewController.h"
#include "Class/My/C/Mine/QMMyViewController.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Config/FoundationClass/Navigation/QMRootTabBarController.h"
#include "Platform/QMRootTableViewCell.h"
#include "Config/FoundationClass/Base/QMRootTableViewController.h"
#include "Config/FoundationClass/Base/QMRootViewController.h"
#include "Platform/QMScreen.h"
#include "Class/Search/Support/QMSearchHelper.h"
#include "Platform/QMLog.h"
#include "Platform/QMTableView.h"
#include "Expand/Tool/ZPImagePickerController.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>

namespace {

// A screen that counts its lifecycle calls.
class ProbeScreen : public QMRootViewController
{
public:
    // Sets the title at construction, so the navigation bar shows this name once the screen is
    // pushed.
    explicit ProbeScreen(const QString &name) { setTitle(name); }
    // The counters start at zero and are read directly by the tests: loads rises in viewDidLoad,
    // appears in viewDidAppear and disappears in viewWillDisappear.
    int loads = 0, appears = 0, disappears = 0;

protected:
    void viewDidLoad() override
    {
        // Calls the base first, so whatever the base screen sets up on load still happens; the
        // probe only adds the count.
        QMRootViewController::viewDidLoad();
        ++loads;
    }
    // The tests wait on this counter to know that a push transition has reached its end.
    void viewDidAppear(bool) override { ++appears; }
    void viewWillDisappear(bool animated) override
    {
        // Forwards to the base before counting, so the base screen's own leave behaviour still
        // runs under the probe.
        QMRootViewController::viewWillDisappear(animated);
        ++disappears;
    }
};

// A table screen with nothing added, used where a case needs QMRootTableViewController's own
// behaviour: the list overlay and the spinner that is not hidden on leave.
class ProbeList : public QMRootTableViewController
{
};

// Returns the first right-bar item that QMBarButtonItem::buttonOf turns into a tool button, or
// null when none does; fourTabs relies on that null to see that the fourth root has no search
// button.
QToolButton *searchButtonOf(QMViewController *vc)
{
    for (QWidget *w : vc->rightBarItems()) {
        if (QToolButton *b = QMBarButtonItem::buttonOf(w))
            return b;
    }
    return nullptr;
}

QToolButton *backButtonOf(QMViewController *vc)
{
    // Looks only at the first left-bar item, and gives null when the screen has no left items at
    // all.
    return vc->leftBarItems().isEmpty() ? nullptr : QMBarButtonItem::buttonOf(vc->leftBarItems().first());
}

// A drag across the middle of the stack's screen area, as a finger makes it: the events go to the
// widget under the finger, at a place that stays put on the screen while that widget moves.
void drag(QWidget *on, int dx)
{
    // The press starts 40 in from the left edge and 20 below the vertical middle, so the long
    // drags test a pop begun mid-screen rather than at the edge.
    const QPoint startLocal(40, on->height() / 2 + 20);
    // The start is fixed in global coordinates because the target slides with the drag; each event
    // is mapped back from this point, so the finger stays still on the screen.
    const QPoint startGlobal = on->mapToGlobal(startLocal);
    // Events go to the deepest child under the finger, as real touch input would, and not to the
    // stack itself.
    QWidget *target = on->childAt(startLocal);
    QVERIFY(target);
    QTest::mousePress(target, Qt::LeftButton, {}, target->mapFromGlobal(startGlobal));
    // Moves in steps of 10 up to dx: with dx 40 that is four moves, at 10, 20, 30 and 40. The
    // release lands at dx even when dx is not a multiple of 10.
    for (int x = 10; x <= dx; x += 10)
        QTest::mouseMove(target, target->mapFromGlobal(startGlobal + QPoint(x, 0)));
    QTest::mouseRelease(target, Qt::LeftButton, {}, target->mapFromGlobal(startGlobal + QPoint(dx, 0)));
}

} // namespace

class NavigationTest : public QObject
{
    Q_OBJECT
    QMRootTabBarController *tabs = nullptr;

    // Index i follows the tab order: 0 is the home tab and 3 the My tab, as fourTabs checks.
    QMRootNavigationController *nav(int i) { return tabs->viewControllers().at(i); }

private slots:
    void initTestCase()
    {
        // The screen size is set before the tabs are built, so layout that reads QMScreen sees the
        // phone size from the start.
        QMScreen::setMainWindowSize(kQMDefaultWindowWidth, kQMDefaultWindowHeight);
        tabs = AppDelegate::makeRootTabBarController();
        tabs->resize(kQMDefaultWindowWidth, kQMDefaultWindowHeight);
        // The HUD needs a host window before any case shows a spinner.
        QMProgressHUD::setHostWindow(tabs);
        tabs->loadViewIfNeeded();
        tabs->show();
        // A begin/end appearance pair without animation, after the show, runs the tab controller's
        // appearance calls once, so the first tab's root counts as shown before any case taps.
        tabs->beginAppearance(false);
        tabs->endAppearance(false);
        QVERIFY(QTest::qWaitForWindowExposed(tabs));
    }
    void cleanupTestCase() { delete tabs; }
    void init()
    {
        // A case may leave screens pushed or another tab selected; popping every tab without
        // animation and selecting tab 0 resets both, and the wait lets work queued by the previous
        // case finish.
        for (QMRootNavigationController *n : tabs->viewControllers())
            n->popToRootViewControllerAnimated(false);
        tabs->setSelectedIndex(0);
        QVERIFY(qmWaitUntilQuiet());
    }

    void fourTabs()
    {
        // Expected titles in tab order, compared both with each root screen and with its tab bar
        // button.
        const QStringList titles{"首页", "游戏", "礼包", "我的"};
        QCOMPARE(tabs->viewControllers().size(), 4);
        for (int i = 0; i < 4; ++i) {
            QMViewController *root = nav(i)->viewControllers().first();
            QCOMPARE(root->title(), titles.at(i));
            QCOMPARE(tabs->tabBar()->button(i)->text(), titles.at(i));
            // Every root except the fourth, the My tab, carries a search button.
            QCOMPARE(searchButtonOf(root) != nullptr, i != 3);
        }
        QVERIFY(qobject_cast<QMHomeViewController *>(nav(0)->topViewController()));
        QVERIFY(qobject_cast<QMMyViewController *>(nav(3)->topViewController()));
        QCOMPARE(tabs->selectedIndex(), 0);
        QCOMPARE(nav(0)->navigationBar()->titleLabel()->text(), QString("首页"));
        // Switching by a tap; each tab keeps its own stack.
        qmTap(tabs->tabBar()->button(3));
        // The tap alone switches the selection; no call to setSelectedIndex is made.
        QCOMPARE(tabs->selectedIndex(), 3);
        // Only the selected tab's stack is visible; the first stack is hidden, not removed.
        QVERIFY(nav(3)->isVisible());
        QVERIFY(!nav(0)->isVisible());
        // The tab buttons act as a checked group: the new one is checked and the old one is
        // cleared.
        QVERIFY(tabs->tabBar()->button(3)->isChecked());
        QVERIFY(!tabs->tabBar()->button(0)->isChecked());
    }

    void tabRootsLoadWhenFirstShown()
    {
        // Uses its own controller, because the shared one has already shown its tabs and so could
        // not show lazy loading.
        auto *fresh = AppDelegate::makeRootTabBarController();
        fresh->resize(kQMDefaultWindowWidth, kQMDefaultWindowHeight);
        fresh->loadViewIfNeeded();
        fresh->show();
        // After show only the selected first tab has loaded its root; the third loads only once it
        // is selected.
        QVERIFY(fresh->viewControllers().at(0)->topViewController()->isViewLoaded());
        QVERIFY(!fresh->viewControllers().at(2)->topViewController()->isViewLoaded());
        fresh->setSelectedIndex(2);
        QVERIFY(fresh->viewControllers().at(2)->topViewController()->isViewLoaded());
        delete fresh;
    }

    void searchGoesOntoTheVisibleTab()
    {
        // Selecting the third tab first shows that the search screen goes onto the visible tab's
        // stack and not onto the home stack.
        tabs->setSelectedIndex(2);
        QMViewController *giftRoot = nav(2)->topViewController();
        qmTap(searchButtonOf(giftRoot));
        QTRY_COMPARE(nav(2)->viewControllers().size(), 2);
        QCOMPARE(nav(0)->viewControllers().size(), 1);
        // The pushed screen is the one search screen held by QMSearchHelper.
        QCOMPARE(nav(2)->topViewController(), QMSearchHelper::shareSearchHelper()->searchViewController());
        // The back tap comes only after the push transition has ended.
        QTRY_VERIFY(!nav(2)->isTransitioning());
        qmTap(backButtonOf(nav(2)->topViewController()));
        QTRY_COMPARE(nav(2)->viewControllers().size(), 1);
        QCOMPARE(tabs->selectedIndex(), 2);
    }

    // The debug log is off unless asked for: opening the search, and an image picker going (as
    // the user centre's does when it closes), write nothing; asked for, each writes its line.
    void debugLogOnlyWhenAsked_data()
    {
        QTest::addColumn<bool>("asked");
        QTest::newRow("not asked") << false;
        QTest::newRow("asked") << true;
    }
    void debugLogOnlyWhenAsked()
    {
        QFETCH(bool, asked);
        // Sets the debug log for this row; the scope guard below turns it back on for later cases.
        QMSetDebugLogShown(asked);
        // The request log, on in the tests, is off as in a plain run.
        QMSetRequestLogShown(false);
        // The picker writes through Qt's messages, which the test runner would take for itself.
        static QStringList pickerLines;
        // Static so that the captureless lambda below, which must convert to a plain
        // QtMessageHandler, can reach it; cleared so an earlier row leaves no lines behind.
        pickerLines.clear();
        // The handler keeps only messages of the image-picker category and drops the rest; the
        // handler it replaces is kept so it can be put back.
        const QtMessageHandler runner = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &context, const QString &message) {
                // context.category can be null, so it is checked before the compare.
                if (context.category && qstrcmp(context.category, "zento.imagepicker") == 0)
                    pickerLines << message;
            });
        // The guard restores the handler and both logs even when a failed check returns from the
        // case early.
        const auto restore = qScopeGuard([runner] {
            qInstallMessageHandler(runner);
            QMSetDebugLogShown(true);
            QMSetRequestLogShown(true);
        });
        // Collects everything written to standard error while the search opens and a picker is
        // created and destroyed.
        const QString log = qmCaptureStderr([&] {
            qmTap(searchButtonOf(nav(0)->topViewController()));
            QTRY_COMPARE(nav(0)->viewControllers().size(), 2);
            QTRY_VERIFY(!nav(0)->isTransitioning());
            // Creating and deleting a picker at once is enough to produce its destruction line.
            delete new ZPImagePickerController;
            QVERIFY(qmWaitUntilQuiet());
        });
        // The search push writes a line naming presentRightSearchViewController: only while the
        // debug log is on.
        QCOMPARE(log.contains("presentRightSearchViewController:"), asked);
        QCOMPARE(pickerLines.size(), asked ? 1 : 0);
        // Asked, the single picker line begins with the dealloc text and an address; not asked,
        // standard error stays wholly empty.
        if (asked)
            QVERIFY2(pickerLines.first().startsWith("dealloc : 0x"), qPrintable(pickerLines.first()));
        else
            QVERIFY2(log.isEmpty(), qPrintable(log));
    }

    void pushAndPopWithBackButton()
    {
        auto *a = new ProbeScreen("A");
        QCOMPARE(a->loads, 0);
        nav(0)->pushViewController(a, true);
        // loads is 0 after construction and 1 as soon as pushViewController returns, so the view
        // loads inside the push call, before the animation.
        QCOMPARE(a->loads, 1);
        QVERIFY(a->hidesBottomBarWhenPushed());
        // The pushed screen hides the bottom bar, and the tab bar goes at once, before the
        // animated push ends.
        QVERIFY(!tabs->tabBar()->isVisible());
        QTRY_COMPARE(a->appears, 1);
        // With the tab bar gone, the pushed screen fills the window below the navigation bar: full
        // width, and the window height less the bar.
        QCOMPARE(a->geometry(), QRect(0, QMScreen::navigationBarHeight(), kQMDefaultWindowWidth,
                                      kQMDefaultWindowHeight - QMScreen::navigationBarHeight()));
        QCOMPARE(nav(0)->navigationBar()->titleLabel()->text(), QString("A"));
        QToolButton *back = backButtonOf(a);
        QVERIFY(back);
        // The back button is told apart by its object name.
        QCOMPARE(back->objectName(), QString("icon_back"));
        // The back item sits 10 points left of where a right item keeps its distance.
        const QWidget *leftBox = nav(0)->navigationBar()->leftContainer();
        // The left container starts kBackItemShift to the left of the 16-point margin.
        const QWidget *rightBox = nav(0)->navigationBar()->rightContainer();
        Q_UNUSED(rightBox)
        QCOMPARE(leftBox->x(), 16 - QMRootNavigationController::kBackItemShift);

        // The QPointer turns null once the popped screen is deleted, which shows that the stack
        // frees a screen it pops.
        QPointer<ProbeScreen> gone(a);
        qmTap(back);
        // viewWillDisappear runs straight away on the tap, while the deletion is waited for.
        QCOMPARE(a->disappears, 1);
        QTRY_VERIFY(gone.isNull());
        QCOMPARE(nav(0)->viewControllers().size(), 1);
        // The tab bar comes back once the stack is at its root again.
        QVERIFY(tabs->tabBar()->isVisible());
        QCOMPARE(nav(0)->navigationBar()->titleLabel()->text(), QString("首页"));
        // The root gets no back button.
        QVERIFY(!backButtonOf(nav(0)->topViewController()) || nav(0)->topViewController()->leftBarItems().isEmpty()
                || QMBarButtonItem::buttonOf(nav(0)->topViewController()->leftBarItems().first())->objectName() != "icon_back");
    }

    void dragPops()
    {
        auto *a = new ProbeScreen("A");
        auto *b = new ProbeScreen("B");
        // Pushes without animation, so the stack holds root, a and b at once with no transition
        // running.
        nav(0)->pushViewController(a, false);
        nav(0)->pushViewController(b, false);
        QCOMPARE(nav(0)->viewControllers().size(), 3);
        // A short drag springs back.
        drag(nav(0), 40);
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(nav(0)->viewControllers().size(), 3);
        // After the short drag b must be back at x 0, not left part of the way across.
        QCOMPARE(b->x(), 0);
        // A long one, started in the middle of the screen, pops.
        drag(nav(0), 200);
        QTRY_COMPARE(nav(0)->viewControllers().size(), 2);
        QCOMPARE(nav(0)->topViewController(), a);
        QTRY_VERIFY(!nav(0)->isTransitioning());
        // The tab bar stays hidden while a is still pushed; it returns only when the root is on
        // top.
        QVERIFY(!tabs->tabBar()->isVisible());
        // The second long drag pops a and leaves the tab root.
        drag(nav(0), 200);
        QTRY_COMPARE(nav(0)->viewControllers().size(), 1);
        QTRY_VERIFY(tabs->tabBar()->isVisible());
        // On a tab root a drag does nothing.
        QMViewController *root = nav(0)->topViewController();
        drag(nav(0), 200);
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(nav(0)->viewControllers().size(), 1);
        // The root's x staying 0 shows that the drag did not even slide the root screen.
        QCOMPARE(root->x(), 0);
    }

    void leavingHidesSpinnerButNotForLists()
    {
        auto *a = new ProbeScreen("A");
        nav(0)->pushViewController(a, false);
        // A plain screen's leave hides the circle spinner shown over it.
        QMProgressHUD::showProgressCircleHUD();
        QTRY_VERIFY(QMProgressHUD::isSpinnerVisible());
        nav(0)->popViewControllerAnimated(false);
        QTRY_VERIFY(!QMProgressHUD::isSpinnerVisible());

        // A QPointer, to know when the list has been deleted after its pop.
        QPointer<ProbeList> probe = new ProbeList;
        nav(0)->pushViewController(probe, false);
        QMProgressHUD::showAnimationHUD();
        QTRY_VERIFY(QMProgressHUD::isSpinnerVisible());
        nav(0)->popViewControllerAnimated(false);
        // The list gone and what its leaving queued run (the spinner keeps the client busy).
        QTRY_VERIFY(probe.isNull());
        // Delivers the events the list's leave posted before checking, so a hide queued by it
        // would already have run.
        QCoreApplication::sendPostedEvents();
        QVERIFY(QMProgressHUD::isSpinnerVisible());
        // Hidden by hand, so the spinner does not carry into later cases.
        QMProgressHUD::hideHUD();
        QTRY_VERIFY(!QMProgressHUD::isSpinnerVisible());
    }
};

// The empty and no-network overlays of the base screens.
class OverlayTest : public QObject
{
    Q_OBJECT
private slots:
    void screenOverlays()
    {
        // A screen outside any navigation stack, shown at 375 by 603.
        ProbeScreen screen("S");
        screen.resize(375, 603);
        screen.show();
        int retries = 0;
        screen.setAgainBtnClickBlock([&] { ++retries; });
        screen.noContentWarmView();
        screen.noContentWarmView(); // twice: still one overlay
        QCOMPARE(screen.findChildren<QWidget *>("noContentView").size(), 1);
        // The overlay covers the whole screen.
        QCOMPARE(screen.noContentView()->geometry(), screen.rect());
        QCOMPARE(screen.warmLab()->text(), QString("暂无数据,请到别处瞅瞅!"));
        QWidget *image = screen.noContentView()->findChild<QLabel *>("warmImgV");
        QCOMPARE(image->size(), QSize(133, 133));
        // The 133 by 133 image sits at the overlay's centre, and the label lies 11 below the
        // image's bottom, full width and 30 high.
        QCOMPARE(image->geometry().center(), screen.noContentView()->rect().center());
        QCOMPARE(screen.warmLab()->geometry(), QRect(0, image->geometry().bottom() + 11, 375, 30));

        screen.removeNoContentView();
        // Lets queued events run before checking that noContentView is null.
        qmSettle(0);
        QVERIFY(!screen.noContentView());
        screen.noNetworkWarnView();
        QCOMPARE(screen.againBtn()->text(), QString("点击重新获取数据"));
        // The retry block runs once per tap, and the overlay has already been removed when it
        // runs.
        qmTap(screen.againBtn());
        QCOMPARE(retries, 1);
        QVERIFY(!screen.noContentView()); // removed before the retry ran
        screen.noNetworkWarnView(); // a second failure shows it again
        QVERIFY(screen.noContentView() && screen.noContentView()->isVisible());
    }

    void listOverlayFillsTheSpaceBetweenBars_data()
    {
        // Each row pairs a window height with the overlay height expected for it.
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("overlay");
        QTest::newRow("667") << 667 << 554;
        QTest::newRow("812") << 812 << 641;
    }
    void listOverlayFillsTheSpaceBetweenBars()
    {
        QFETCH(int, height);
        QFETCH(int, overlay);
        // Changes the global screen size for this row; the default is set again at the end of the
        // case.
        QMScreen::setMainWindowSize(375, height);
        ProbeList list;
        // The list is sized to the window less the navigation bar, as a pushed list would be.
        list.resize(375, height - QMScreen::navigationBarHeight());
        list.show();
        list.WarmViewWithTitle("还未登录,请先登录!");
        QCOMPARE(list.noContentView()->geometry(), QRect(0, 0, 375, overlay));
        // The list's overlay is a child of the table's content view, not of the screen.
        QCOMPARE(list.noContentView()->parentWidget(), list.tableView()->contentView());
        QCOMPARE(list.warmLab()->text(), QString("还未登录,请先登录!"));
        // A second overlay call replaces the text and leaves a single overlay among the content
        // view's direct children.
        list.noContentWarmView();
        QCOMPARE(list.warmLab()->text(), QString("暂无数据,请到别处瞅瞅!"));
        QCOMPARE(list.tableView()->contentView()->findChildren<QWidget *>("noContentView", Qt::FindDirectChildrenOnly).size(), 1);
        QMScreen::setMainWindowSize(kQMDefaultWindowWidth, kQMDefaultWindowHeight);
    }
};

// A stack as the tab shell holds it: taller while the top screen hides the tab bar, as the shell
// makes it, with a long list at its root.
class StackBackTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<QMRootNavigationController> stack;
    // A QPointer, so a deleted list reads as null.
    QPointer<ProbeList> list;
    // Row data for the table: 40 rows of 44 come to 1760 points, which gives the scroll bar the
    // range init waits for.
    QStringList rows;
    // Height taken off the stack while the tab bar shows; follow in init uses it.
    static constexpr int kTabBar = 49;

    QMTableView *table() { return list->tableView(); }
    // Where the last row is drawn in the window.
    QPoint lastRowInWindow()
    {
        // Maps the last row's top-left from the content view into stack coordinates, so a change
        // in scroll position or in the stack's height shows up as a different point.
        return table()->contentView()->mapTo(stack.get(), table()->rectForRowAtIndexPath(int(rows.size()) - 1).topLeft());
    }
    void pushOne()
    {
        // Pushes with animation and waits; the stack is then full height, because the pushed
        // screen hides the tab bar.
        stack->pushViewController(new ProbeScreen("A"), true);
        QTRY_VERIFY(!stack->isTransitioning());
        QCOMPARE(stack->height(), kQMDefaultWindowHeight);
    }

private slots:
    void init()
    {
        QMScreen::setMainWindowSize(kQMDefaultWindowWidth, kQMDefaultWindowHeight);
        list = new ProbeList;
        rows.clear();
        for (int i = 0; i < 40; ++i)
            rows << QString::number(i);
        // qmShowInNavigation puts the list at the root of a new stack, and the unique_ptr owns
        // that stack.
        stack.reset(qmShowInNavigation(list));
        QMRootNavigationController *s = stack.get();
        // follow gives the stack the window height, less kTabBar while the top screen wants the
        // bottom bar, as the tab shell does: with the list at the root that is the window height
        // less 49.
        auto follow = [s] { s->resize(kQMDefaultWindowWidth, kQMDefaultWindowHeight - (s->wantsBottomBar() ? kTabBar : 0)); };
        // Connected to both the will-show and the did-show signals, so the height is right before
        // a transition and after it.
        connect(s, &QMRootNavigationController::willShowViewController, s, follow);
        connect(s, &QMRootNavigationController::didShowViewController, s, follow);
        // Called once directly, so the root starts at the right height without waiting for a
        // signal.
        follow();
        table()->setRowHeight(44);
        table()->registerCell("row", [] { return new QMRootTableViewCell; });
        table()->setNumberOfRowsProvider([this] { return int(rows.size()); });
        // Every row uses the same reusable cell type; the row index is ignored.
        table()->setCellProvider([this](int) { return table()->dequeueReusableCellWithIdentifier("row"); });
        table()->reloadData();
        QScrollBar *bar = table()->verticalScrollBar();
        // Waits until layout gives the scroll bar a range before scrolling to the end.
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
    }
    void cleanup()
    {
        // Destroys the stack, so the next init builds a fresh one.
        stack.reset();
        qmTestWindow();
    }

    // A list scrolled to its end shows the same rows where they were after a pop, by the back
    // button, the drag or the desktop's back.
    void poppedListKeepsItsPlace_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("back button") << "back button";
        QTest::newRow("drag") << "drag";
        QTest::newRow("escape") << "escape";
        QTest::newRow("alt+left") << "alt+left";
        QTest::newRow("mouse back") << "mouse back";
    }
    void poppedListKeepsItsPlace()
    {
        QFETCH(QString, how);
        // The scroll value and the last row's window position are recorded before the push, to be
        // compared after the pop.
        const int value = table()->verticalScrollBar()->value();
        const QPoint lastRow = lastRowInWindow();
        pushOne();
        QMViewController *top = stack->topViewController();
        if (how == "back button") {
            qmTap(backButtonOf(top));
        } else if (how == "drag") {
            drag(stack.get(), 250);
        } else if (how == "escape") {
            // Keys and the back mouse button go to the window handle, as the desktop delivers
            // them.
            QTest::keyClick(stack->windowHandle(), Qt::Key_Escape);
        } else if (how == "alt+left") {
            QTest::keyClick(stack->windowHandle(), Qt::Key_Left, Qt::AltModifier);
        } else {
            // The back click lands on the pushed screen's centre, in stack coordinates.
            QTest::mouseClick(stack->windowHandle(), Qt::BackButton, {}, top->mapTo(stack.get(), top->rect().center()));
        }
        QTRY_COMPARE(stack->viewControllers().size(), 1);
        QTRY_VERIFY(!stack->isTransitioning());
        // Back at the root the stack is short by the tab bar again, which changes the list's
        // viewport; the scroll value and the row's place must still match.
        QCOMPARE(stack->height(), kQMDefaultWindowHeight - kTabBar);
        QCOMPARE(table()->verticalScrollBar()->value(), value);
        QCOMPARE(lastRowInWindow(), lastRow);
    }

    // The desktop's back does nothing on the root, nor under an alert, which keeps its Escape.
    void backKeysOnlyWhereADragWould()
    {
        // On the root neither Escape nor the back mouse button pops.
        QTest::keyClick(stack->windowHandle(), Qt::Key_Escape);
        QTest::mouseClick(stack->windowHandle(), Qt::BackButton, {}, QPoint(100, 300));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(stack->viewControllers().size(), 1);
        pushOne();
        // Left without Alt and Shift+Escape are not back keys, so the pushed screen stays.
        QTest::keyClick(stack->windowHandle(), Qt::Key_Left); // no Alt
        QTest::keyClick(stack->windowHandle(), Qt::Key_Escape, Qt::ShiftModifier);
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(stack->viewControllers().size(), 2);
        auto *alert = new QMAlertController(QStringLiteral("t"), QStringLiteral("m"));
        alert->addAction(QStringLiteral("取消"), QMAlertController::Cancel);
        alert->present(stack.get());
        QPointer<QMAlertController> shown(alert);
        // Waits until the alert has the focus and its keys are armed, so the Escape below goes to
        // it.
        QTRY_VERIFY(alert->hasFocus() && alert->keysArmed());
        QTest::keyClick(stack->windowHandle(), Qt::Key_Escape);
        QVERIFY(qmWaitUntilQuiet());
        // The Escape ends the alert and leaves the stack at two screens.
        QCOMPARE(stack->viewControllers().size(), 2);
        QVERIFY(!shown || !shown->isVisible());
        // delete on a null pointer does nothing, so this line works whether or not the alert has
        // already deleted itself.
        delete shown.data();
    }
};

// The focus frame marks what the keyboard reached: after Tab or Shift+Tab, on any control, the
// bar's back button included; never after a click.
class FocusFrameTest : public QObject
{
    Q_OBJECT

private slots:
    void keyboardFocusOnly()
    {
        QMScreen::setMainWindowSize(kQMDefaultWindowWidth, kQMDefaultWindowHeight);
        // The unique_ptr deletes the stack when the case ends.
        std::unique_ptr<QMRootNavigationController> stack(qmShowInNavigation(new ProbeScreen("root")));
        auto *form = new ProbeScreen("form");
        auto *field = new QLineEdit(form);
        field->setGeometry(20, 20, 200, 40);
        // A button that draws its own look from a style sheet, as most of the application's do.
        auto *button = new QPushButton(QStringLiteral("确定"), form);
        button->setStyleSheet(QStringLiteral("QPushButton { background: rgb(0,114,193); color: white; border: none; "
                                             "border-radius: 4px; }"));
        button->setGeometry(20, 80, 200, 40);
        stack->pushViewController(form, false);
        QTRY_VERIFY(!stack->isTransitioning());
        QToolButton *back = QMBarButtonItem::buttonOf(form->leftBarItems().first());
        QVERIFY(back);

        // A tap on each control gives it the focus but no frame; this is checked both through the
        // style's shown frame and through qmShowsFocusFrame.
        for (QWidget *clicked : {static_cast<QWidget *>(field), static_cast<QWidget *>(button)}) {
            qmTap(clicked);
            QTRY_VERIFY(clicked->hasFocus());
            QVERIFY2(!QMAppStyle::shownFocusFrame(), clicked->metaObject()->className());
            QVERIFY2(!qmShowsFocusFrame(clicked), clicked->metaObject()->className());
        }
        // A focused control that goes out of sight hands the focus on, which Qt names Tab's too:
        // still no frame.
        button->hide();
        // Hiding the focused button moves the focus away, yet no frame appears.
        QVERIFY(!button->hasFocus());
        QVERIFY(!QMAppStyle::shownFocusFrame());
        button->show();
        qmTap(field);
        QTRY_VERIFY(field->hasFocus());
        // Tabbing from the field reaches the bar's back button, and the frame shows on it.
        QVERIFY(qmTabTo(back));
        QVERIFY(QMAppStyle::shownFocusFrame());
        QVERIFY(qmShowsFocusFrame(back));
        // With true the move reaches the button from the back button; the frame goes with the
        // focus and leaves the back button.
        QVERIFY(qmTabTo(button, true));
        QVERIFY(qmShowsFocusFrame(button));
        QVERIFY(!qmShowsFocusFrame(back));
        QVERIFY(qmTabTo(field));
        QVERIFY(qmShowsFocusFrame(field));
        QVERIFY(!qmShowsFocusFrame(button));
        // A click on a control the keyboard had reached takes the frame away.
        qmTap(button);
        // A tap on a control the keyboard had reached clears the frame from it and from the field.
        QTRY_VERIFY(button->hasFocus());
        QVERIFY(!QMAppStyle::shownFocusFrame());
        QVERIFY(!qmShowsFocusFrame(button));
        QVERIFY(!qmShowsFocusFrame(field));
        // The frame follows its control's size.
        QVERIFY(qmTabTo(field));
        field->resize(260, 44);
        // After the resize the frame's geometry equals the field's rect, so the frame tracks a
        // change of size.
        QCOMPARE(QMAppStyle::shownFocusFrame()->geometry(), field->rect());
    }
};

QM_TEST(NavigationTest)
QM_TEST(OverlayTest)
QM_TEST(StackBackTest)
QM_TEST(FocusFrameTest)
#include "tst_navigation.moc"
