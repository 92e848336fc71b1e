/*
 * Tests a segmented pager that holds three list pages. Each page's view load sends one paged-list
 * GET, so the pages' load counters and the test server's request log together show which pages
 * were built and when. Each test gets a fresh 375-point-wide screen resting on page 1, while the
 * server lives for the whole run and has its log cleared first. Taps, swipes, a sideways wheel
 * event and a drag inside a navigation stack are driven through Qt Test, and slides are stepped by
 * setting the time of the pager's running animation directly.
 */
#include "QMScreenTestSupport.h"

#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Expand/Tool/QMSegmentPager.h"
#include "Expand/Tool/QMSegmentedControl.h"
#include "Platform/QMViewController.h"

#include <QApplication>
#include <QPushButton>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// A child page that asks the server for its list as soon as its view loads.
class ListPage : public QMViewController
{
public:
    explicit ListPage(int index) : m_index(index) {}
    // Counts viewDidLoad calls; it stays 0 until the pager puts this page's view in place, so it
    // shows which pages were built.
    int loads = 0;

protected:
    void viewDidLoad() override
    {
        ++loads;
        // Page index 0 asks for "pages" 1, index 1 for 2, and so on, so each page sends its own
        // distinct request.
        QVariantMap form{{"ac", "pagedlist"}, {"pages", QString::number(m_index + 1)}};
        // No success or failure handlers are passed, so the tests look only at the request the
        // server records, not at its answer.
        QMHTTPSessionManager::GETWithParameters(form, nullptr, nullptr);
    }

private:
    int m_index;
};

// A screen with the tabbed page: the segments above, the pages below.
class TabbedScreen : public QMViewController
{
public:
    TabbedScreen()
    {
        pager = new QMSegmentPager({"最新", "推荐", "热门"});
        for (int i = 0; i < 3; ++i) {
            pages << new ListPage(i);
            pager->addChildViewController(pages.last());
        }
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // The segment bar is fixed at 30 points and the pager gets stretch 1, so the pages take
        // the rest of the screen's height.
        pager->segmented()->setFixedHeight(30);
        layout->addWidget(pager->segmented());
        layout->addWidget(pager, 1);
        // As the games tab opens: on the middle page, only that child in place.
        pager->segmented()->setSelectedSegmentIndex(1);
        pager->setContentOffsetPage(1);
        // Only child 1 is placed here, which is why a new screen starts with load counts {0, 1,
        // 0}.
        pager->addChildVcViewIntoScrollView(1);
    }
    QMSegmentPager *pager;
    QList<ListPage *> pages;
};

// Returns the load counters in page order, e.g. {0, 1, 0} right after construction.
QList<int> loadCounts(const QList<ListPage *> &pages)
{
    QList<int> out;
    for (auto *p : pages)
        out << p->loads;
    return out;
}

} // namespace

class PagerTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<QMTestServer> server;
    std::unique_ptr<TabbedScreen> screen;

    QMSegmentPager *pager() { return screen->pager; }
    // Counts recorded requests with ac "pagedlist"; init clears the log before each screen is
    // built, so this counts only the current test.
    int requests() { return int((*server)->requestsFor("pagedlist").size()); }
    // Moves the running slide to `ms` of its time, as the clock would.
    void slideTo(int ms)
    {
        // Only a direct child of the pager is taken; a failed check returns from this helper only,
        // though the test is marked failed.
        auto *slide = pager()->findChild<QVariantAnimation *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(slide && slide->state() == QAbstractAnimation::Running);
        slide->setCurrentTime(ms);
    }
    void swipe(int dx)
    {
        QWidget *w = pager();
        // The drag is centred on the pager: dx -250 on a 375-wide pager starts at x 312 and ends
        // at 62.
        const QPoint from(w->width() / 2 - dx / 2, w->height() / 2);
        const QPoint start = w->mapToGlobal(from);
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        // Six moves 50 ms apart, as a hand would make them.
        for (int i = 1; i <= 6; ++i)
            QTest::mouseMove(w, w->mapFromGlobal(start + QPoint(dx * i / 6, 3)), 50);
        // The release lands at the full dx, with the same 3-point vertical drift as the last move.
        QTest::mouseRelease(w, Qt::LeftButton, {}, w->mapFromGlobal(start + QPoint(dx, 3)));
    }

private slots:
    void initTestCase()
    {
        server = std::make_unique<QMTestServer>();
    }
    void init()
    {
        (*server)->clearRequests();
        // A fresh screen per test, so the load counters start from construction; the requests are
        // cleared before it so the middle page's request is counted.
        screen = std::make_unique<TabbedScreen>();
        screen->resize(375, 603);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
    }
    void cleanup()
    {
        screen.reset();
    }

    void onlyTheShownPageLoads()
    {
        QCOMPARE(pager()->property("qmHandlesHorizontalDrag").toBool(), true);
        QCOMPARE(loadCounts(screen->pages), QList<int>({0, 1, 0}));
        QTRY_COMPARE(requests(), 1);
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(requests(), 1);
        // 375 is one page width, the offset of page 1.
        QCOMPARE(pager()->contentOffsetX(), 375);
        QCOMPARE(screen->pages.at(1)->geometry(), QRect(375, 0, 375, pager()->height()));
        QVERIFY(!screen->pages.at(0)->isVisible());
    }

    void tapSlidesThenLoads()
    {
        QTest::mouseClick(pager()->segmented()->segmentButton(2), Qt::LeftButton);
        QCOMPARE(pager()->segmented()->selectedSegmentIndex(), 2);
        QVERIFY(pager()->isAnimating());
        // Midway, and the page not made before the slide ends.
        slideTo(QMSegmentPager::kPageAnimationMs / 2);
        QVERIFY(pager()->isAnimating());
        // Halfway through the slide the offset lies strictly between pages 1 and 2.
        QVERIFY(pager()->contentOffsetPages() > 1 && pager()->contentOffsetPages() < 2);
        QCOMPARE(screen->pages.at(2)->loads, 0);
        QTRY_VERIFY(!pager()->isAnimating());
        // 750 = 2 × 375, the offset of page 2.
        QCOMPARE(pager()->contentOffsetX(), 750);
        QCOMPARE(loadCounts(screen->pages), QList<int>({0, 1, 1}));
        QTRY_COMPARE(requests(), 2);

        // Back and forth again: nothing is loaded twice.
        QTest::mouseClick(pager()->segmented()->segmentButton(1), Qt::LeftButton);
        QTRY_VERIFY(!pager()->isAnimating());
        QTest::mouseClick(pager()->segmented()->segmentButton(2), Qt::LeftButton);
        QTRY_VERIFY(!pager()->isAnimating());
        QCOMPARE(loadCounts(screen->pages), QList<int>({0, 1, 1}));
    }

    void cutShortSlideStillLoadsItsPage()
    {
        QTest::mouseClick(pager()->segmented()->segmentButton(0), Qt::LeftButton);
        slideTo(QMSegmentPager::kPageAnimationMs / 2);
        QVERIFY(pager()->isAnimating());
        QTest::mouseClick(pager()->segmented()->segmentButton(2), Qt::LeftButton);
        // Page 0 has already loaded once its slide is cut short, before the second slide ends.
        QCOMPARE(screen->pages.at(0)->loads, 1);
        QTRY_VERIFY(!pager()->isAnimating());
        QCOMPARE(loadCounts(screen->pages), QList<int>({1, 1, 1}));
        QCOMPARE(pager()->contentOffsetX(), 750);
    }

    void swipesKeepTheSegmentInStep_data()
    {
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("page");
        QTest::newRow("to the left page") << 250 << 0;
        QTest::newRow("to the right page") << -250 << 2;
        // A 60-point drag on a 375-wide page turns nothing, and the pager comes back to page 1.
        QTest::newRow("too short a drag") << -60 << 1;
    }
    void swipesKeepTheSegmentInStep()
    {
        QFETCH(int, dx);
        QFETCH(int, page);
        swipe(dx);
        QTRY_VERIFY(!pager()->isAnimating());
        QTRY_COMPARE(pager()->contentOffsetX(), page * 375);
        QCOMPARE(pager()->segmented()->selectedSegmentIndex(), page);
        QCOMPARE(screen->pages.at(page)->loads, 1);
        // Page 1 is left out because it loaded at construction; when page is 1, both outer pages
        // must stay at 0.
        for (int other : {0, 2}) {
            if (other != page)
                QCOMPARE(screen->pages.at(other)->loads, 0);
        }
    }

    void sidewaysWheelTurnsPages()
    {
        const QPointF pos(100, 100);
        // Negative horizontal deltas, -300 pixels and -360 degrees, i.e. three 120-degree notches;
        // the test expects the pager to settle on page 2.
        QWheelEvent ev(pos, pager()->mapToGlobal(pos), QPoint(-300, 0), QPoint(-360, 0), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        QApplication::sendEvent(pager(), &ev);
        QTRY_VERIFY(!pager()->isAnimating() && pager()->contentOffsetX() == 750);
        QTRY_COMPARE(pager()->segmented()->selectedSegmentIndex(), 2);
        QCOMPARE(screen->pages.at(2)->loads, 1);
    }

    // On a pushed screen a sideways drag on the pages turns them, not pops the screen.
    void navigationDragLeavesThePagesAlone()
    {
        auto *root = new QMViewController;
        QMRootNavigationController nav(root);
        nav.resize(375, 667);
        nav.show();
        QVERIFY(QTest::qWaitForWindowExposed(&nav));
        auto *pushed = new TabbedScreen;
        nav.pushViewController(pushed, false);
        QTRY_COMPARE(nav.viewControllers().size(), 2);
        // From here on the test works on the pushed screen; resetting the fixture's empty pointer
        // again in cleanup does nothing.
        screen.reset(); // the pager under test is the pushed one now
        QMSegmentPager *p = pushed->pager;
        // The drag starts 60 points from the pager's left edge and makes six 50-point moves to the
        // right, 300 in all, with no vertical drift.
        const QPoint from(60, p->height() / 2);
        const QPoint start = p->mapToGlobal(from);
        QTest::mousePress(p, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 6; ++i)
            QTest::mouseMove(p, p->mapFromGlobal(start + QPoint(50 * i, 0)), 50);
        QTest::mouseRelease(p, Qt::LeftButton, {}, p->mapFromGlobal(start + QPoint(300, 0)));
        // The pages come to rest on their own slide, however long the machine takes for it.
        QTRY_VERIFY(!p->isAnimating());
        qmSettle(0);
        QCOMPARE(nav.viewControllers().size(), 2);
        // Offset 0 means the pager moved one page left, to page 0, while the navigation stack
        // still holds both screens.
        QCOMPARE(p->contentOffsetX(), 0);
        QCOMPARE(p->segmented()->selectedSegmentIndex(), 0);
    }
};
QM_TEST(PagerTest)
#include "tst_pager.moc"
