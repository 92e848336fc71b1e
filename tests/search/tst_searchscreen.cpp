/*
 * Drives the search screen end to end against the sample server, in a navigation host that each
 * test builds with open(). The shared search helper pushes the search page. A submitted word makes
 * that page show a results controller holding three tabs: gift packs, games and news. The helpers
 * at the top always look up the page, the results and the tabs afresh through the helper, because
 * a new search or a keystroke replaces the results controller. The tests cover hot words and
 * history, per-tab searching on demand, empty, refused and failed answers, layout, row taps and
 * gift claiming.
 */
#include "QMBadAnswers.h"
#include "QMSearchTestSupport.h"
#include "QMScreenTestSupport.h"

#include "Class/Game/C/QMGameDetailViewController.h"
#include "Class/Common/V/QMGameTableViewCell.h"
#include "Class/Gift/C/QMGiftDetailViewController.h"
#include "Class/Common/V/QMGiftTableViewCell.h"
#include "Class/Home/C/QMInfoDetailViewController.h"
#include "Class/Home/V/QMInfoTableViewCell.h"
#include "Class/My/C/Account/QMLoginViewController.h"
#include "QMSampleCatalog.h"

#include <QLabel>

// setUpCase and tearDownCase bracket each case with no history and no host. Tests keep a pointer
// to a page, results or tab only as a QPointer, when they need to see it go.
class SearchScreenTest : public QMServerTest
{
    Q_OBJECT
    std::unique_ptr<QMScreenHost> host;

    QMSearchHelper *helper() { return QMSearchHelper::shareSearchHelper(); }
    // Whatever page the helper holds now; after a second push this is the newer page, not the
    // first one.
    QMSearchPageViewController *page() { return helper()->searchViewController(); }
    // Null until a search is submitted, and null again as soon as the bar's text is edited.
    QMSearchViewController *results() { return helper()->searchView(); }
    // Tab index equals its search type: 0 gift packs, 1 games, 2 news, matching the segment titles
    // checked in onlyTheShownTabSearchesOnce.
    QMSearchTableViewController *tab(int i) { return results()->searchTables().at(i); }
    // False while the tab has no refresh header yet, so waiting on idle(i) also waits for the tab
    // to be built as well as for its request to end.
    bool idle(int i)
    {
        QMRefreshHeader *h = tab(i)->refreshHeader();
        return h && !h->isRefreshing();
    }

    // Waits out the push transition and checks the page is on top, so callers can use page() at
    // once.
    void open(int height = kQMDefaultWindowHeight)
    {
        host = std::make_unique<QMScreenHost>(height);
        helper()->pushSearchViewController(host->nav);
        QTRY_VERIFY(!host->nav->isTransitioning());
        QCOMPARE(host->nav->topViewController(), page());
    }
    // Types into the bar and presses the return key.
    void submit(const QString &text)
    {
        QLineEdit *bar = page()->searchBar();
        // The bar gets focus first so the return key is delivered to it; results() is checked
        // right after the key, before any answer arrives.
        bar->setFocus();
        bar->setText(text);
        QTest::keyClick(bar, Qt::Key_Return);
        QVERIFY(results());
    }
    // After the scroll settles, the offset must be a whole number of page widths; for example,
    // index 2 leaves it at twice the scroll view's width.
    void select(int index)
    {
        qmTap(results()->segmented()->segmentButton(index));
        QTRY_VERIFY(!results()->searchScrollView()->isAnimating());
        QCOMPARE(results()->searchScrollView()->contentOffsetX(), index * results()->searchScrollView()->width());
    }
    // Returns the claim button of a gift row and the download button of a game row. Any other
    // cell, or no cell at that row, gives nullptr, which is how news rows are shown to have no
    // button.
    QWidget *buttonOfRow(int i, int row)
    {
        QMRootTableViewCell *cell = tab(i)->tableView()->cellForRowAtIndexPath(row);
        if (auto *gift = qobject_cast<QMGiftTableViewCell *>(cell))
            return gift->giftButton();
        if (auto *game = qobject_cast<QMGameTableViewCell *>(cell))
            return game->downButton();
        return nullptr;
    }

    // Every case starts with an empty search history. A test that needs the hot-word request to
    // time out sets its own interval after this.
    void setUpCase() override
    {
        qmClearSearchHistory();
        QMSearchAPIManager::setHotWordsTimeoutInterval(0);
    }
    void tearDownCase() override { host.reset(); }

private slots:
    void cleanupTestCase() { qmClearSearchHistory(); }

    // History is seeded before open() so the page reads it when it is built. Hot words arrive
    // later, hence the QTRY on their count.
    void pageShowsHotWordsAndHistory()
    {
        QMSearchHistory().addSearchText("旧词");
        open();
        QCOMPARE(page()->searchBar()->placeholderText(), QString("任性的搜索呗"));
        QCOMPARE(host->nav->navigationBar()->rightContainer()->findChild<QPushButton *>("searchRightButton"),
                 page()->rightButton());
        QVERIFY(page()->searchBar()->isVisible());
        QVERIFY(host->nav->navigationBar()->isAncestorOf(page()->searchBar()));
        QCOMPARE(page()->hotSearchStyle(), QMSearchPageViewController::HotSearchStyle::ColorfulTag);
        QCOMPARE(page()->searchHistoryStyle(), QMSearchPageViewController::SearchHistoryStyle::ARCBorderTag);
        QTRY_COMPARE(qmTagTexts(page()->hotSearchTags()).size(), 8);
        QCOMPARE(page()->hotSearches().first(), QString("星河远征"));
        QCOMPARE(qmTagTexts(page()->searchHistoryTags()), QStringList({"旧词"}));
        QVERIFY(page()->hotSearchTags().first()->isVisible());
        // Opening the page asks for hot words exactly once and starts no search.
        QCOMPARE((*server)->requestsFor("searchkey").size(), 1);
        QVERIFY(!results());
        qmSaveScreenshot(host->nav, "search-page");
    }

    // A held answer for the first page's hot words is released only after a second page has
    // received its own. The late words then replace what the newest page shows.
    void lateHotWordsGoToTheNewestPage()
    {
        QMCannedAnswer slow;
        slow.body = R"({"list":[{"word":"先开的"}]})";
        slow.held = true;
        (*server)->setCannedAnswer("searchkey", QString(), slow, 1);
        open();
        QPointer<QMSearchPageViewController> first = page();
        // The first page's words are still out when the page is opened again; the second page's
        // come first.
        QVERIFY(qmWaitUntil([&] { return (*server)->heldAnswers() == 1; }));
        host->nav->popViewControllerAnimated(false);
        helper()->pushSearchViewController(host->nav);
        QTRY_VERIFY(!host->nav->isTransitioning());
        QVERIFY(page() != first);
        QTRY_COMPARE(page()->hotSearches().size(), 8);
        // Releasing the held answer must overwrite the eight words already on the new page with
        // the single late word.
        QVERIFY(qmReleaseHeld(**server));
        QTRY_COMPARE(page()->hotSearches(), QStringList({"先开的"}));
        QCOMPARE(qmTagTexts(page()->hotSearchTags()), QStringList({"先开的"}));
    }

    // The hot-word answer is held past the request's timeout. The page then hides its hot-word
    // title, shows no tags, and keeps history usable as a way to search.
    void failedHotWordsLeaveHistoryAndSearch()
    {
        QMSearchHistory().addSearchText("旧词");
        QMSearchAPIManager::setHotWordsTimeoutInterval(kQMHeldAnswerWaitMs);
        QMCannedAnswer slow;
        slow.body = R"({"list":[{"word":"太迟"}]})";
        slow.held = true;
        (*server)->setCannedAnswer("searchkey", QString(), slow);
        open();
        QVERIFY(qmHeldAnswerTimesOut(**server, "searchkey"));
        QVERIFY(qmWaitUntilQuiet());
        // A timed-out hot-word request is not retried.
        QCOMPARE((*server)->requestsFor("searchkey").size(), 1);
        QVERIFY(page()->hotSearchTags().isEmpty());
        QVERIFY(!page()->findChild<QLabel *>("hotSearchTitle")->isVisible());
        QCOMPARE(qmTagTexts(page()->searchHistoryTags()), QStringList({"旧词"}));
        qmTap(page()->searchHistoryTags().first());
        QVERIFY(results());
        // A history tag searches like a submitted word, so the games tab (index 1) is the one that
        // runs.
        QTRY_VERIFY(idle(1));
        QCOMPARE(qmSearchesAsked(**server), QStringList({"旧词"}));
    }

    // Only the games tab is built and searched when results appear. Other tabs load and search the
    // first time they are shown, and only once.
    void onlyTheShownTabSearchesOnce()
    {
        open();
        submit("星河远征");
        QCOMPARE(results()->searchKey(), QString("星河远征"));
        QCOMPARE(results()->segmented()->selectedSegmentIndex(), 1);
        QCOMPARE(results()->segmented()->titleForSegmentAtIndex(0), QString("礼包"));
        QCOMPARE(results()->segmented()->titleForSegmentAtIndex(1), QString("游戏"));
        QCOMPARE(results()->segmented()->titleForSegmentAtIndex(2), QString("资讯"));
        // Segment 1 selected means the scroll view starts one page width in.
        QCOMPARE(results()->searchScrollView()->contentOffsetX(), results()->searchScrollView()->width());
        QCOMPARE(results()->searchTables().size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(tab(i)->searchType(), (unsigned long)i);
            QCOMPARE(tab(i)->searchKey(), QString("星河远征"));
        }
        QVERIFY(!tab(0)->isViewLoaded());
        QVERIFY(tab(1)->isViewLoaded());
        QVERIFY(!tab(2)->isViewLoaded());
        QTRY_VERIFY(idle(1));
        QCOMPARE(tab(1)->tableView()->numberOfRows(), 1);
        QCOMPARE(tab(1)->tableView()->rowHeight(), 80);
        QCOMPARE(qmSearchesAsked(**server), QStringList({"星河远征"}));
        qmSaveScreenshot(host->nav, "search-games");

        select(0);
        QTRY_VERIFY(idle(0));
        QCOMPARE(tab(0)->tableView()->numberOfRows(), 1);
        qmSaveScreenshot(host->nav, "search-packs");
        // A swipe to the news tab selects its segment and starts its search.
        select(1);
        // A leftward drag of 200 moves from the games tab to the news tab, which selects segment 2
        // and starts that tab's first search.
        qmSwipe(results()->searchScrollView(), -200);
        QTRY_VERIFY(tab(2)->isViewLoaded());
        QTRY_VERIFY(!results()->searchScrollView()->isAnimating());
        QCOMPARE(results()->segmented()->selectedSegmentIndex(), 2);
        QTRY_VERIFY(idle(2));
        QVERIFY(tab(2)->tableView()->numberOfRows() > 0);
        qmSaveScreenshot(host->nav, "search-news");
        // Back and forth: nothing more is asked.
        select(0);
        select(2);
        // Returning to an already-loaded tab, by tap or by swipe, must not search again.
        qmSwipe(results()->searchScrollView(), 200);
        QTRY_VERIFY(!results()->searchScrollView()->isAnimating());
        QVERIFY(qmWaitUntilQuiet());
        // Three identical searches: one per tab, each on its first showing.
        QCOMPARE(qmSearchesAsked(**server), QStringList({"星河远征", "星河远征", "星河远征"}));
    }

    // A tab with no rows gets a no-content view as large as its table. The view has a 67 × 67
    // image at its centre and the hint label 10 points below.
    void emptyResultsShowTheNoResultView()
    {
        open();
        // Games, but no gift pack, carry this name.
        submit("城市赛道");
        QTRY_VERIFY(idle(1));
        QVERIFY(tab(1)->tableView()->numberOfRows() > 0);
        // The no-content view exists only while a tab is empty; with rows it is null, not merely
        // hidden.
        QVERIFY(!tab(1)->noContentView());
        select(0);
        QTRY_VERIFY(idle(0));
        QCOMPARE(tab(0)->tableView()->numberOfRows(), 0);
        QVERIFY(tab(0)->noContentView());
        QVERIFY(tab(0)->noContentView()->isVisible());
        QCOMPARE(tab(0)->warmLab()->text(), QString("搜索不到?换个词试试!"));
        QCOMPARE(tab(0)->warmImgV()->size(), QSize(67, 67));
        QCOMPARE(tab(0)->noContentView()->size(), tab(0)->tableView()->size());
        QCOMPARE(tab(0)->warmImgV()->geometry().center(), tab(0)->noContentView()->rect().center());
        // geometry().bottom() is the image's last row, so adding 1 reaches the row below it. For
        // an image at y 100, bottom is 166 and the label must sit at 177.
        QCOMPARE(tab(0)->warmLab()->y(), tab(0)->warmImgV()->geometry().bottom() + 1 + 10);
        qmSaveScreenshot(host->nav, "search-empty");
    }

    // A pull-down refresh replaces the tab's rows. An empty answer brings in the no-content view,
    // and a later answer with rows destroys it again.
    void pullDownToAnEmptyAnswer()
    {
        open();
        submit("星河远征");
        QTRY_VERIFY(idle(1));
        QCOMPARE(tab(1)->tableView()->numberOfRows(), 1);
        QMCannedAnswer empty;
        empty.body = R"({"status":1,"packlist":[],"gamelist":[],"newslist":[]})";
        (*server)->setCannedAnswer("searchall", QString(), empty);
        tab(1)->refreshHeader()->beginRefreshing();
        QTRY_VERIFY(idle(1));
        QCOMPARE(tab(1)->tableView()->numberOfRows(), 0);
        QVERIFY(tab(1)->noContentView() && tab(1)->noContentView()->isVisible());
        QCOMPARE(qmSearchesAsked(**server).size(), 2);
        // Rows again take the no-result view away.
        (*server)->clearCannedAnswers();
        tab(1)->refreshHeader()->beginRefreshing();
        QTRY_VERIFY(idle(1));
        QCOMPARE(tab(1)->tableView()->numberOfRows(), 1);
        QVERIFY(!tab(1)->noContentView());
    }

    // A refused search ends the tab's pull-down with the server's word.
    void refusedSearchShowsItsMessage()
    {
        QMCannedAnswer refused;
        refused.body = R"({"status":0,"msg":"关键字不合法"})";
        (*server)->setCannedAnswer("searchall", QString(), refused);
        QMToastRecorder toasts;
        open();
        submit("甲");
        QTRY_COMPARE(qmSearchesAsked(**server).size(), 1);
        QVERIFY(toasts.waitFor("关键字不合法"));
        QTRY_VERIFY(!tab(1)->refreshHeader()->isRefreshing());
        QCOMPARE(tab(1)->tableView()->numberOfRows(), 0);
        QVERIFY(!tab(1)->noContentView());
    }

    // A 502 with an HTML body ends the refresh and shows the tab's retry button. Tapping it
    // searches again and fills the row.
    void failureShowsRetry()
    {
        QMCannedAnswer broken;
        broken.httpStatus = 502;
        broken.contentType = "text/html";
        broken.body = "<html>Bad Gateway</html>";
        (*server)->setCannedAnswer("searchall", QString(), broken, 1);
        open();
        submit("星河远征");
        QTRY_VERIFY(tab(1)->againBtn() && tab(1)->againBtn()->isVisible());
        QVERIFY(idle(1));
        qmSaveScreenshot(host->nav, "search-failed");
        qmTap(tab(1)->againBtn());
        QTRY_COMPARE(tab(1)->tableView()->numberOfRows(), 1);
        QTRY_VERIFY(idle(1));
        QCOMPARE(qmSearchesAsked(**server).size(), 2);
    }

    // Submitting a new word while an older result shows on the news tab destroys that results
    // controller. Its replacement starts again on the games tab and is the page's only child.
    void newSearchReplacesResults()
    {
        open();
        submit("星河远征");
        QTRY_VERIFY(idle(1));
        select(2);
        QPointer<QMSearchViewController> first = results();
        submit("机甲风暴");
        QTRY_VERIFY(!first);
        QVERIFY(results());
        QCOMPARE(results()->segmented()->selectedSegmentIndex(), 1);
        QCOMPARE(results()->searchScrollView()->contentOffsetX(), results()->searchScrollView()->width());
        QCOMPARE(page()->childViewControllers(), QList<QMViewController *>({results()}));
        QTRY_VERIFY(idle(1));
        QCOMPARE(tab(1)->gameArray().first().name, QString("机甲风暴"));
        // History lists the newest word first.
        QCOMPARE(page()->searchHistories(), QStringList({"机甲风暴", "星河远征"}));
    }

    // Any keystroke removes the results at once, so results() is null synchronously, while the old
    // controller is deleted later. Return then searches the edited text.
    void typingTakesResultsAway()
    {
        open();
        submit("星河远征");
        QPointer<QMSearchViewController> shown = results();
        QVERIFY(shown->isVisible());
        QTest::keyClicks(page()->searchBar(), "x");
        QVERIFY(!results());
        QTRY_VERIFY(!shown);
        QVERIFY(page()->findChild<QLabel *>("searchHistoryTitle")->isVisible());
        QTest::keyClick(page()->searchBar(), Qt::Key_Return);
        QVERIFY(results());
        QCOMPARE(results()->searchKey(), QString("星河远征x"));
    }

    // With an empty bar the right button only focuses the bar. With text it searches, drops focus
    // and leaves history unchanged.
    void rightButton()
    {
        open();
        QLineEdit *bar = page()->searchBar();
        // Empty: only the keyboard comes back.
        bar->clearFocus();
        qmTap(page()->rightButton());
        QVERIFY(!results());
        QTRY_VERIFY(bar->hasFocus());
        // With text: a search that is not recorded, and the keyboard stays down.
        bar->setText("星河远征");
        qmTap(page()->rightButton());
        QVERIFY(results());
        QCOMPARE(results()->searchKey(), QString("星河远征"));
        QVERIFY(!bar->hasFocus());
        QVERIFY(page()->searchHistories().isEmpty());
        QTRY_VERIFY(idle(1));
        QCOMPARE(qmSearchesAsked(**server), QStringList({"星河远征"}));
    }

    // The results start below the navigation bar, whose height depends on the window. At 812 the
    // results are 724 high and the scroll view is 674.
    void resultsSitUnderTheBar_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("top");
        QTest::newRow("667") << 667 << 64;
        QTest::newRow("812") << 812 << 88;
    }
    // The segmented control is inset 20 on each side, 10 from the top and 30 high, so the scroll
    // view begins at 50.
    void resultsSitUnderTheBar()
    {
        QFETCH(int, height);
        QFETCH(int, top);
        open(height);
        submit("星河远征");
        QCOMPARE(results()->mapTo(host->nav, QPoint(0, 0)), QPoint(0, top));
        QCOMPARE(results()->size(), QSize(kQMDefaultWindowWidth, height - top));
        QCOMPARE(results()->segmented()->geometry(), QRect(20, 10, kQMDefaultWindowWidth - 40, 30));
        QCOMPARE(results()->searchScrollView()->geometry(), QRect(0, 50, kQMDefaultWindowWidth, height - top - 50));
    }

    void rowsOpenTheirScreens_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("screen");
        QTest::newRow("gift pack") << 0 << "QMGiftDetailViewController";
        QTest::newRow("game") << 1 << "QMGameDetailViewController";
        QTest::newRow("news") << 2 << "QMInfoDetailViewController";
    }
    // Tapping a row pushes its detail screen, one above the two controllers the search left.
    // Popping it shows the same results again.
    void rowsOpenTheirScreens()
    {
        QFETCH(int, type);
        QFETCH(QString, screen);
        open();
        submit("星河远征");
        select(type);
        QTRY_VERIFY(idle(type) && tab(type)->tableView()->numberOfRows() > 0);
        QMRootTableViewCell *cell = tab(type)->tableView()->cellForRowAtIndexPath(0);
        QVERIFY(cell);
        // Left of the row's button.
        qmTap(cell, QPoint(40, cell->height() / 2));
        QTRY_COMPARE(host->nav->viewControllers().size(), 3);
        QCOMPARE(QString(host->nav->topViewController()->metaObject()->className()), screen);
        QTRY_VERIFY(!host->nav->isTransitioning());
        // Back: the results are still there.
        host->nav->popViewControllerAnimated(false);
        QTRY_COMPARE(host->nav->topViewController(), page());
        QVERIFY(results() && results()->isVisible());
        if (type == 2)
            QVERIFY(!buttonOfRow(2, 0));
    }

    // A game row's button opens the game's download link through the URL recorder and pushes no
    // screen.
    void gameButtonOpensDownload()
    {
        QMURLRecorder urls;
        open();
        submit("星河远征");
        QTRY_VERIFY(idle(1) && tab(1)->tableView()->numberOfRows() > 0);
        qmTap(buttonOfRow(1, 0));
        QCOMPARE(urls.opened(), QList<QUrl>({QUrl("http://download.example.com/zento/game-101.apk")}));
        QCOMPARE(host->nav->viewControllers().size(), 2);
    }

    // Claiming while logged out pushes the login screen and never sends a getcard request.
    void claimNeedsLogin()
    {
        open();
        submit("星河远征");
        select(0);
        QTRY_VERIFY(idle(0) && tab(0)->tableView()->numberOfRows() > 0);
        qmTap(buttonOfRow(0, 0));
        QTRY_COMPARE(host->nav->viewControllers().size(), 3);
        QVERIFY(qobject_cast<QMLoginViewController *>(host->nav->topViewController()));
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY((*server)->requestsFor("getcard").isEmpty());
    }

    // A logged-in claim shows the pack's code in an alert and turns the button from "领 取" to "查 看"
    // in place. A second tap claims again and gets the same code.
    void claimFromAGiftRow()
    {
        QVERIFY(qmLogIn());
        open();
        submit("机甲风暴");
        select(0);
        QTRY_VERIFY(idle(0) && tab(0)->tableView()->numberOfRows() == 1);
        const QString packid = tab(0)->gameArray().first().packid;
        QCOMPARE(qobject_cast<QPushButton *>(buttonOfRow(0, 0))->text(), QString("领 取"));
        qmTap(buttonOfRow(0, 0));
        QTRY_VERIFY(!QMAlertController::visibleAlerts(host->nav).isEmpty());
        QMAlertController *alert = QMAlertController::visibleAlerts(host->nav).last();
        // The expected code is read from the sample catalog's record of what this user's uid was
        // given for the pack.
        const QString code = QMSampleCatalog::of(**server).pack(packid)->claimed.value(QMLoignModel::shareQMLogin()->uid());
        QVERIFY(!code.isEmpty());
        QCOMPARE(alert->title(), QString("礼包号"));
        QCOMPARE(alert->message(), code);
        QCOMPARE(qobject_cast<QPushButton *>(buttonOfRow(0, 0))->text(), QString("查 看"));
        QCOMPARE(tab(0)->gameArray().first().isget, QString("1"));
        // The button claimed and opened nothing.
        QCOMPARE(host->nav->viewControllers().size(), 2);
        qmSaveScreenshot(host->nav, "search-claimed");
        qmTap(alert->actionButton("取消"));
        QTRY_VERIFY(QMAlertController::visibleAlerts(host->nav).isEmpty());
        // Tapping again claims again.
        qmTap(buttonOfRow(0, 0));
        QTRY_COMPARE((*server)->requestsFor("getcard").size(), 2);
        QTRY_VERIFY(!QMAlertController::visibleAlerts(host->nav).isEmpty());
        QCOMPARE(QMAlertController::visibleAlerts(host->nav).last()->message(), code);
    }

    // The results close while a claim is out: the code alert still shows over the window.
    void claimAnsweredAfterTheResultsClosed()
    {
        QVERIFY(qmLogIn());
        open();
        submit("机甲风暴");
        select(0);
        QTRY_VERIFY(idle(0) && tab(0)->tableView()->numberOfRows() == 1);
        QPointer<QMSearchTableViewController> gifts = tab(0);
        QMCannedAnswer late;
        late.body = R"({"status":1,"msg":"领取成功","content":{"card":"LATE-CODE"}})";
        late.delayMs = 300;
        (*server)->setCannedAnswer("getcard", "", late, 1);
        qmTap(buttonOfRow(0, 0));
        // Waiting until the request has reached the server ensures it is still outstanding when
        // the results are popped. The alert must then appear even though the tab is already
        // destroyed.
        QVERIFY(qmWaitUntil([&] { return !(*server)->requestsFor("getcard").isEmpty(); }));
        host->nav->popViewControllerAnimated(false);
        QTRY_VERIFY(gifts.isNull());
        QTRY_VERIFY(!QMAlertController::visibleAlerts(host->nav).isEmpty());
        QMAlertController *alert = QMAlertController::visibleAlerts(host->nav).last();
        QCOMPARE(alert->message(), QString("LATE-CODE"));
        // Only the root remains after the pop; the late answer pushes nothing.
        QCOMPARE(host->nav->viewControllers().size(), 1);
        qmTap(alert->actionButton("取消"));
        QTRY_VERIFY(QMAlertController::visibleAlerts(host->nav).isEmpty());
    }
};

QM_TEST(SearchScreenTest)
#include "tst_searchscreen.moc"
