/*
 * Drives the games tab and lone game lists against the sample server, and checks what each screen
 * asks for and shows. GamesTabTest opens a QMGameViewController in a navigation stack. Its three
 * lists sit one page apart in a horizontal scroll view under a three-segment control. The helpers
 * list, asked and ordersAsked read those lists and the recorded cate/cateinfo requests, and idle
 * tells when a list's pull-down header has stopped. Each case starts from open or from a lone
 * QMGameTableViewController. tearDownCase deletes the stack and waits for quiet before the next
 * case.
 */
#include "QMScreenTestSupport.h"

#include "Platform/QMAppStyle.h"
#include "Config/QMConst.h"
#include "Class/Game/C/QMGameDetailViewController.h"
#include "Class/Common/V/QMGameTableViewCell.h"
#include "Class/Game/C/QMGameTableViewController.h"
#include "Class/Game/C/QMGameViewController.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Platform/QMRefreshFooter.h"
#include "Platform/QMRefreshHeader.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Expand/Tool/QMSegmentPager.h"
#include "Expand/Tool/QMSegmentedControl.h"
#include "Platform/QMTableView.h"
#include "Platform/QMURLOpener.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

namespace {

// A list counts as idle only once it has a refresh header and that header is not refreshing. A
// list whose header does not exist yet is not idle, so QTRY loops keep waiting for it.
bool idle(QMGameTableViewController *list)
{
    return list->refreshHeader() && !list->refreshHeader()->isRefreshing();
}

} // namespace

class GamesTabTest : public QMServerTest
{
    Q_OBJECT
    QMRootNavigationController *nav = nullptr;
    // Held as a QPointer, so it reads null rather than dangling once the controller is destroyed.
    QPointer<QMGameViewController> tab;

    // Indexes 0, 1 and 2 are the 最新, 推荐 and 热门 lists in segment order, as opensOnRecommendedOnly
    // checks.
    QMGameTableViewController *list(int i) { return tab->gameLists().at(i); }
    // Every recorded list request, whatever its order. clearRequests on the server empties it,
    // which is how cases count only their own loads.
    QList<QMRecordedRequest> asked() { return (*server)->requestsFor("cate", "cateinfo"); }
    // One entry per list request, in recorded order, so a second load of the same list shows as a
    // repeated order.
    QStringList ordersAsked()
    {
        QStringList out;
        for (const auto &r : asked())
            out << r.value("order");
        return out;
    }
    void open()
    {
        // Only the middle list, 推荐, is expected to load on opening. So open waits for list(1)
        // alone to go idle, and the side lists stay untouched until visited.
        tab = new QMGameViewController;
        tab->setTitle("游戏");
        nav = qmShowInNavigation(tab);
        // The tab must have built exactly three lists before any index below is used.
        QCOMPARE(tab->gameLists().size(), 3);
        QTRY_VERIFY(idle(list(1)));
    }
    // Taps a segment and waits for the paging scroll to settle. The offset check ties segment to
    // page: index 2 in a view 375 wide must land at x = 750.
    void select(int index)
    {
        qmTap(tab->segmented()->segmentButton(index));
        QTRY_VERIFY(!tab->gameScrollView()->isAnimating());
        QCOMPARE(tab->gameScrollView()->contentOffsetX(), index * tab->gameScrollView()->width());
    }

    // Runs after each case. Waiting for quiet after the stack is deleted keeps a late answer or
    // request from being recorded in the next case.
    void tearDownCase() override
    {
        delete nav;
        nav = nullptr;
        QVERIFY(qmWaitUntilQuiet());
    }

private slots:
    // Checks the tab's first state and takes the screenshot of it.
    void opensOnRecommendedOnly()
    {
        open();
        QStringList items;
        for (int i = 0; i < tab->segmented()->numberOfSegments(); ++i)
            items << tab->segmented()->titleForSegmentAtIndex(i);
        QCOMPARE(items, QStringList({"最新", "推荐", "热门"}));
        QCOMPARE(tab->segmented()->selectedSegmentIndex(), 1);
        // The control is 128 pixels narrower than the default window and 26 high, and it sits
        // inside the title view.
        QCOMPARE(tab->segmented()->size(), QSize(kQMDefaultWindowWidth - 128, 26));
        QVERIFY(tab->titleView() && tab->titleView()->isAncestorOf(tab->segmented()));
        QCOMPARE(tab->leftBarBtn()->text(), QString("全部"));
        QVERIFY(tab->leftBarBtn()->isVisible());
        QCOMPARE(tab->gameScrollView()->contentOffsetX(), tab->gameScrollView()->width());
        // Unvisited side lists have not even built their views; the single recorded order below
        // shows they sent nothing.
        QCOMPARE(list(0)->isViewLoaded(), false);
        QCOMPARE(list(2)->isViewLoaded(), false);
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(ordersAsked(), QStringList({"isrecommend"}));
        // The first page is asked for with no page parameter. Later pages carry one, as the "2" in
        // slowFirstPageThenTheEnd shows.
        QVERIFY(!asked().first().has("page"));
        QCOMPARE(list(1)->dataArray().size(), 10);
        QCOMPARE(list(1)->tableView()->rowHeight(), 80);
        qmSaveScreenshot(nav, "games-tab");
    }

    // Each side list, reached both by tap and by swipe, with the order its request must carry:
    // dateline for 最新, viewnum for 热门.
    void firstVisitLoadsOnce_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("bySwipe");
        QTest::addColumn<QString>("order");
        QTest::newRow("最新 by tap") << 0 << false << "dateline";
        QTest::newRow("最新 by swipe") << 0 << true << "dateline";
        QTest::newRow("热门 by tap") << 2 << false << "viewnum";
        QTest::newRow("热门 by swipe") << 2 << true << "viewnum";
    }
    // A side list loads on its first visit only. After leaving to 推荐 and coming back, the recorded
    // orders must still hold a single entry.
    void firstVisitLoadsOnce()
    {
        QFETCH(int, index);
        QFETCH(bool, bySwipe);
        QFETCH(QString, order);
        // The opening request is cleared next, so only the visit's own load is counted.
        open();
        (*server)->clearRequests();
        if (bySwipe) {
            // A positive swipe moves toward page 0 (最新) and a negative one toward page 2 (热门).
            // Each is one page from the 推荐 start.
            qmSwipe(tab->gameScrollView(), index == 0 ? 200 : -200);
            QTRY_VERIFY(list(index)->isViewLoaded());
            QTRY_VERIFY(!tab->gameScrollView()->isAnimating());
            // A swipe must move the segment selection as well as the page.
            QCOMPARE(tab->segmented()->selectedSegmentIndex(), index);
        } else {
            select(index);
        }
        QTRY_VERIFY(idle(list(index)));
        QCOMPARE(ordersAsked(), QStringList({order}));
        QCOMPARE(list(index)->dataArray().size(), 10);
        // Going to 推荐 and back must reload neither list.
        select(1);
        select(index);
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(ordersAsked(), QStringList({order}));
    }

    // Index 5 matches no known order: the list gets a null title and must send no order parameter
    // at all.
    void listByIndex_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("order");
        QTest::newRow("0") << 0 << "最新上线" << "dateline";
        QTest::newRow("1") << 1 << "精品推荐" << "isrecommend";
        QTest::newRow("2") << 2 << "热门下载" << "viewnum";
        QTest::newRow("unknown") << 5 << QString() << QString();
    }
    // A list pushed alone, as the home page's section titles do.
    void listByIndex()
    {
        QFETCH(int, index);
        QFETCH(QString, title);
        QFETCH(QString, order);
        // The int is cast straight to QMGameOrder, so index 5 reaches the constructor as an
        // out-of-range value.
        auto *alone = new QMGameTableViewController(QMGameOrder(index));
        QCOMPARE(alone->title(), title);
        QCOMPARE(alone->order(), order);
        nav = qmShowInNavigation(alone);
        QCOMPARE(nav->navigationBar()->titleLabel()->text(), title);
        QVERIFY(qmWaitUntil([&] { return !asked().isEmpty(); }));
        // has("order") is compared with whether the expected order is null. So the unknown index
        // must leave the key out rather than send it empty.
        QCOMPARE(asked().first().has("order"), !order.isNull());
        QCOMPARE(asked().first().value("order"), order);
    }

    // 推荐 pulled down while its first page is slow, then scrolled straight to the end and pulled
    // up: no later page comes before the first, so the list is not cut at its first page for
    // good ("已经全部加载完毕" with nothing more asked); once the first page is in, the next
    // pull-up brings the second and only then is all loaded.
    void slowFirstPageThenTheEnd()
    {
        open();
        QMGameTableViewController *recommended = list(1);
        QMTableView *table = recommended->tableView();
        QCOMPARE(recommended->countPage(), 2);
        // The held answer repeats the first page's own games with totalpage 2. Once released, it
        // leaves the list as it was and still allows a second page.
        const QList<QMGameModel> firstPage = recommended->dataArray();
        QJsonArray games;
        for (const QMGameModel &game : firstPage)
            games.append(QJsonObject{{"id", game.ID}, {"name", game.name}});
        QMCannedAnswer slow;
        slow.held = true;
        slow.body = QJsonDocument(QJsonObject{{"status", 1}, {"totalpage", 2}, {"list", games}}).toJson();
        (*server)->setCannedAnswer("cate", "cateinfo", slow, 1);
        (*server)->clearRequests();

        qmPullDown(table);
        QVERIFY(recommended->refreshHeader()->isRefreshing());
        // Ten downward notches carry the table to its end while the reload is still out. The first
        // notch follows a pause, so all ten form one fresh turn.
        for (int n = 0; n < 10; ++n)
            qmWheel(table->viewport(), -120, n == 0 ? kQMWheelPauseMs : kQMWheelNotchMs);
        qmPullUp(table);
        // The pull-up neither ends nor replaces the pull-down that is still pending.
        QVERIFY(recommended->refreshHeader()->isRefreshing());
        QVERIFY(qmReleaseHeld(**server));
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(!recommended->refreshHeader()->isRefreshing());
        // Only the held reload went out, with no page parameter; no page 2 was sent while the
        // first page was pending.
        QCOMPARE(qmPagesAsked(asked()), QStringList({"-"}));
        QCOMPARE(recommended->dataArray().size(), 10);
        // The footer still offers more rather than reading 已经全部加载完毕.
        QCOMPARE(recommended->refreshFooter()->stateTitle(), QString("上拉可以加载更多"));

        qmPullUp(table);
        QTRY_COMPARE(recommended->dataArray().size(), 15); // the sample server's 推荐: 10 and 5
        QTRY_COMPARE(recommended->refreshFooter()->stateTitle(), QString("已经全部加载完毕"));
        // The second page is asked for exactly once, and only after the pageless first request.
        QCOMPARE(qmPagesAsked(asked()), QStringList({"-", "2"}));
    }

    // A wheel turned on at the top of 推荐 reloads it once a turn: forty notches sent forty
    // requests and threw away the pages loaded below. A turn that scrolled the list up to its top
    // reloads nothing and keeps them.
    void wheelAtTheTopReloadsOncePerTurn()
    {
        // The second page is loaded first, so a needless reload would show as the row count
        // dropping back from 15 to 10.
        open();
        QMTableView *table = list(1)->tableView();
        qmPullUp(table);
        QTRY_COMPARE(list(1)->dataArray().size(), 15);
        QVERIFY(qmWaitUntilQuiet());
        (*server)->clearRequests();
        // Forty upward notches, starting from the end of the list. The early ones scroll the table
        // up, so this turn did not begin at the top and must send nothing even after reaching it.
        for (int n = 0; n < 40; ++n)
            qmWheel(table->viewport(), 120, n == 0 ? kQMWheelPauseMs : kQMWheelNotchMs);
        // The turn did reach the top, so the next turn begins there.
        QCOMPARE(table->verticalScrollBar()->value(), 0);
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(asked().isEmpty());
        QCOMPARE(list(1)->dataArray().size(), 15);

        // A turn begun at the top, its reload answered between its notches.
        for (int n = 0; n < 40; ++n) {
            // Waiting after the first notch lets its reload be answered mid-turn. The other 39
            // notches of the same turn must not send another.
            qmWheel(table->viewport(), 120, n == 0 ? kQMWheelPauseMs : kQMWheelNotchMs);
            if (n == 0)
                QVERIFY(qmWaitUntilQuiet());
        }
        QVERIFY(qmWaitUntilQuiet());
        // One request with no page parameter, and the list cut back to the first page's 10 rows.
        QCOMPARE(qmPagesAsked(asked()), QStringList({"-"}));
        QCOMPARE(list(1)->dataArray().size(), 10);
    }

    // The same first-page path, once with an empty list and once with a connection that drops.
    void emptyAndFailedFirstPages_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("empty") << false;
        QTest::newRow("failed") << true;
    }
    void emptyAndFailedFirstPages()
    {
        QFETCH(bool, fails);
        // A GET over a dropped connection is tried again once, so every try drops.
        qmCan(**server, "cate", "cateinfo", fails ? "drop" : R"({"status":1,"totalpage":0,"list":[]})");
        auto *alone = new QMGameTableViewController(QMGameOrder::Popular);
        nav = qmShowInNavigation(alone);
        // Both an empty answer and a failed one end in the no-content overlay. They differ in its
        // text and in the retry button.
        QTRY_VERIFY(alone->noContentView() && alone->noContentView()->isVisible());
        if (!fails) {
            // An empty list shows only the warmLab text, and the case stops here.
            QCOMPARE(alone->warmLab()->text(), QString("暂无数据,请到别处瞅瞅!"));
            return;
        }
        // After the canned answers are cleared, the retry reaches the sample server's own data:
        // exactly one request and ten rows.
        QVERIFY(alone->againBtn()->isVisible());
        (*server)->clearCannedAnswers();
        (*server)->clearRequests();
        qmTap(alone->againBtn());
        QTRY_COMPARE(alone->dataArray().size(), 10);
        QCOMPARE(asked().size(), 1);
    }

    // A refusal ends the pull-down with the server's word; no overlay, no rows.
    void refusalEndsTheControlWithItsMessage()
    {
        qmCan(**server, "cate", "cateinfo", R"({"status":0,"msg":"no"})");
        QMToastRecorder toasts;
        auto *alone = new QMGameTableViewController(QMGameOrder::Recommended);
        nav = qmShowInNavigation(alone);
        QVERIFY(qmWaitUntil([&] { return !asked().isEmpty(); }));
        // The server's msg is toasted word for word.
        QVERIFY(toasts.waitFor("no"));
        QVERIFY(!alone->refreshHeader()->isRefreshing());
        // The overlay either was never made or is hidden.
        QVERIFY(!alone->noContentView() || !alone->noContentView()->isVisible());
        QCOMPARE(alone->dataArray().size(), 0);
    }

    // The download button opens its row's link, whichever row a reused cell was made for.
    void downloadOpensTheRowsLink_data()
    {
        QTest::addColumn<bool>("scrolled");
        QTest::newRow("first row") << false;
        QTest::newRow("reused cell, last row") << true;
    }
    void downloadOpensTheRowsLink()
    {
        QFETCH(bool, scrolled);
        // Records each link the app asks to open, so the taps can be checked without following
        // them.
        QMURLRecorder recorder;
        open();
        QMTableView *table = list(1)->tableView();
        int row = 0;
        if (scrolled) {
            // Scrolling to the end makes the last row's cell one that was reused from an earlier
            // row.
            table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
            row = int(list(1)->dataArray().size()) - 1;
        }
        auto *cell = qobject_cast<QMGameTableViewCell *>(table->cellForRowAtIndexPath(row));
        QVERIFY(cell);
        // Where a user clicks: through whatever lies over the button's band.
        qmTap(cell->downButton());
        // Exactly one link is opened, and it is the tapped row's own downurl.
        QCOMPARE(recorder.opened(), QList<QUrl>({QUrl(list(1)->dataArray().at(row).downurl)}));
        QVERIFY(recorder.opened().first().toString().endsWith(".apk"));
        // The row itself is not opened by the button.
        QCOMPARE(nav->viewControllers().size(), 1);
    }

    // A file: link is refused and a record without downurl has no link. Each tap toasts its own
    // reason, in row order, and nothing is opened.
    void downloadWithoutAWebLinkOpensNothing()
    {
        const QByteArray body = R"({"status":1,"totalpage":1,"list":[{"id":"1","name":"a","downurl":"file:///etc/passwd"},{"id":"2","name":"b"}]})";
        qmCan(**server, "cate", "cateinfo", body);
        QMURLRecorder recorder;
        auto *alone = new QMGameTableViewController(QMGameOrder::Newest);
        nav = qmShowInNavigation(alone);
        QTRY_COMPARE(alone->dataArray().size(), 2);
        // The toast recorder starts after loading, so only the two taps' messages are counted.
        QMToastRecorder toasts;
        for (int row = 0; row < 2; ++row)
            qmTap(static_cast<QMGameTableViewCell *>(alone->tableView()->cellForRowAtIndexPath(row))->downButton());
        QVERIFY(recorder.opened().isEmpty());
        // The user hears why nothing happened.
        QCOMPARE(toasts.messages(), QStringList({QMURLOpener::refusedLinkMessage(), QMURLOpener::noLinkMessage()}));
        QCOMPARE(nav->viewControllers().size(), 1);
    }

    // Records with none of a game's fields (the empty object, unknown keys, nulls) are no rows:
    // a blank row with its own download button would show for each, tens of thousands of them.
    // A list of nothing else is an empty one.
    void recordsWithoutFieldsAreNoRows_data()
    {
        // In "among games", id 2 with an empty name still counts as a game and gives an
        // empty-named row. Only records carrying no game field, or only nulls, are dropped.
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("among games")
            << QByteArray(R"([{}, {"id":"1","name":"a"}, {"zz":1}, {"id":null,"name":null}, {"id":"2","name":""}])")
            << QStringList{"a", ""};
        // 60,000 entries of "{}," at three bytes each make about 180,000 bytes of blanks before
        // the one real game.
        QByteArray blanks = "[";
        for (int i = 0; i < 60000; ++i)
            blanks += "{},";
        QTest::newRow("60,000 blanks, then one game") << blanks + R"({"id":"9","name":"z"}])" << QStringList{"z"};
        QTest::newRow("blanks only") << QByteArray(R"([{}, {}, {"x":"y"}])") << QStringList{};
    }
    void recordsWithoutFieldsAreNoRows()
    {
        QFETCH(QByteArray, list);
        QFETCH(QStringList, names);
        // Each list is spliced into a single page with totalpage 1.
        qmCan(**server, "cate", "cateinfo", R"({"status":1,"totalpage":1,"list":)" + list + "}");
        auto *alone = new QMGameTableViewController(QMGameOrder::Newest);
        nav = qmShowInNavigation(alone);
        // Waits for the request and for the header to stop, then for quiet, so parsing has ended
        // before rows are counted.
        QVERIFY(qmWaitUntil([&] { return !asked().isEmpty() && idle(alone); }));
        QVERIFY(qmWaitUntilQuiet());
        QStringList shown;
        for (const QMGameModel &game : alone->dataArray())
            shown << game.name;
        QCOMPARE(shown, names);
        // The table's row count must match the model, so the dropped records leave no blank rows
        // behind.
        QCOMPARE(alone->tableView()->numberOfRows(), int(names.size()));
        // The overlay shows exactly when nothing remained.
        QCOMPARE(alone->noContentView() && alone->noContentView()->isVisible(), names.isEmpty());
    }

    void rowOpensItsGame()
    {
        open();
        const QString id = list(1)->dataArray().at(2).ID;
        const QRect r = list(1)->tableView()->rectForRowAtIndexPath(2);
        // The tap is 30 pixels in from the left, at the vertical middle of row 2. It must open a
        // detail screen for that row's ID.
        qmTap(list(1)->tableView()->contentView(), QPoint(30, r.center().y()));
        QTRY_VERIFY(qobject_cast<QMGameDetailViewController *>(nav->topViewController()));
        QCOMPARE(static_cast<QMGameDetailViewController *>(nav->topViewController())->appID(), id);
    }

    // The left 全部 button pushes the category grid, identified by its class name alone.
    void allOpensTheCategoryGrid()
    {
        open();
        qmTap(tab->leftBarBtn());
        QTRY_COMPARE(nav->viewControllers().size(), 2);
        QCOMPARE(nav->topViewController()->metaObject()->className(), "QMClassifyViewController");
    }

    // "全部" shows no focus frame after its click, nor once its screen has gone; the keyboard
    // reaching it puts one on it.
    void allFramedOnlyFromTheKeyboard()
    {
        open();
        QPushButton *all = tab->leftBarBtn();
        qmTap(all);
        QVERIFY(!qmShowsFocusFrame(all));
        QTRY_COMPARE(nav->viewControllers().size(), 2);
        // The pop is not animated; afterwards QMAppStyle must report no focus frame shown
        // anywhere.
        nav->popViewControllerAnimated(false);
        QTRY_COMPARE(nav->viewControllers().size(), 1);
        QVERIFY(!QMAppStyle::shownFocusFrame());
        QVERIFY(!qmShowsFocusFrame(all));
        // Tab on to the next control, and back.
        if (all->hasFocus())
            QTest::keyClick(all, Qt::Key_Tab);
        // Focus is now off 全部, so the Tab navigation below really reaches it from the keyboard.
        QVERIFY(!all->hasFocus());
        QVERIFY(qmTabTo(all, true));
        QVERIFY(qmShowsFocusFrame(all));
        // The screenshot records the keyboard frame on 全部.
        qmSaveScreenshot(all->window(), "games-tab-all-from-keyboard");
    }
};
QM_TEST(GamesTabTest)
#include "tst_gamestab.moc"
