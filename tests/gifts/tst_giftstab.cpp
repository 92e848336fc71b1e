/*
 * Exercises the gifts tab, a QMGiftViewController whose three-segment control ("最新", "推荐", "存卡箱")
 * drives a horizontally paged scroll view of three QMGiftTableViewControllers. The tab opens on
 * index 1 and loads only that list. The others load on their first visit, by tap or swipe:
 * packlist with order "dateline" for index 0, mypacks for the card box at index 2. The helpers
 * read the fake server's recorded requests in order, so each case can assert exactly which lists
 * asked and how often. This covers login and logout, every setIsLogin(true), empty and failed
 * first pages, row taps that push a detail screen, and claims.
 */
#include "QMGiftsTestSupport.h"
#include "QMScreenTestSupport.h"

#include "Class/Gift/C/QMGiftDetailViewController.h"
#include "Class/Gift/C/QMGiftTableViewController.h"
#include "Class/Gift/C/QMGiftViewController.h"
#include "Class/My/C/Account/QMLoginViewController.h"
#include "Platform/QMRefreshFooter.h"
#include "Platform/QMRefreshHeader.h"
#include "Expand/Tool/QMSegmentPager.h"
#include "Expand/Tool/QMSegmentedControl.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>

class GiftsTabTest : public QMServerTest
{
    Q_OBJECT
    QMRootNavigationController *nav = nullptr;
    QPointer<QMGiftViewController> tab;

    // The tab's list at index i: 0 最新, 1 推荐, 2 存卡箱.
    QMGiftTableViewController *list(int i) { return tab->giftLists().at(i); }
    QList<QMRecordedRequest> asked(const QString &ac) { return (*server)->requestsFor(ac); }
    // Flattens the recorded requests in order. A packlist request adds its order parameter, a
    // mypacks request adds "mypacks", and all others are skipped. Opening the tab and then tapping
    // 最新 gives ["isrecommend", "dateline"].
    QStringList ordersAsked()
    {
        QStringList out;
        for (const auto &r : (*server)->requests()) {
            if (r.ac() == "packlist")
                out << r.value("order");
            else if (r.ac() == "mypacks")
                out << "mypacks";
        }
        return out;
    }
    // True only when the list has a refresh header and it is not refreshing. The card box has no
    // header while logged out, so idle(2) stays false then.
    bool idle(int i)
    {
        QMRefreshHeader *h = list(i)->refreshHeader();
        return h && !h->isRefreshing();
    }
    bool showsLoginText(int i)
    {
        QWidget *overlay = list(i)->noContentView();
        return overlay && overlay->isVisible() && list(i)->warmLab()->text() == "还未登录,请先登录!";
    }
    // After the paging animation ends, the offset must be index times the page width: index 2 on a
    // 375-wide pager gives 750.
    void select(int index)
    {
        qmTap(tab->segmented()->segmentButton(index));
        QTRY_VERIFY(!tab->giftScrollView()->isAnimating());
        QCOMPARE(tab->giftScrollView()->contentOffsetX(), index * tab->giftScrollView()->width());
    }
    void open()
    {
        tab = new QMGiftViewController;
        tab->setTitle("礼包");
        nav = qmShowInNavigation(tab);
        QCOMPARE(tab->giftLists().size(), 3);
        // Waits for the recommended list's first load to finish, so later request counts start
        // from a settled tab.
        QTRY_VERIFY(idle(1));
    }
    // Claims `count` packs for the logged-in user straight at the server.
    void holdPacks(int count)
    {
        const QString uid = QMLoignModel::shareQMLogin()->uid();
        QMSampleCatalog &catalog = QMSampleCatalog::of(**server);
        QString refusal;
        for (int i = 0; i < count; ++i)
            catalog.claim(*catalog.pack(QString::number(201 + i)), uid, &refusal);
    }

    void tearDownCase() override
    {
        // There is no setUpCase here: open() makes the stack in each case, and this deletes it.
        delete nav;
        nav = nullptr;
        QVERIFY(qmWaitUntilQuiet());
    }

private slots:
    // Only list 1 is loaded, and it sends one packlist request with order isrecommend and no page
    // parameter. The control is window width minus 128 wide and 26 high, and sits inside the title
    // view.
    void opensOnRecommendedOnly()
    {
        open();
        QCOMPARE(tab->segmented()->numberOfSegments(), 3);
        QStringList items;
        for (int i = 0; i < 3; ++i)
            items << tab->segmented()->titleForSegmentAtIndex(i);
        QCOMPARE(items, QStringList({"最新", "推荐", "存卡箱"}));
        QCOMPARE(tab->segmented()->selectedSegmentIndex(), 1);
        QCOMPARE(tab->segmented()->size(), QSize(kQMDefaultWindowWidth - 128, 26));
        QVERIFY(tab->titleView());
        QVERIFY(tab->titleView()->isAncestorOf(tab->segmented()));
        QVERIFY(tab->leftBarItems().isEmpty());
        QCOMPARE(tab->giftScrollView()->contentOffsetX(), tab->giftScrollView()->width());
        QCOMPARE(list(0)->isViewLoaded(), false);
        QCOMPARE(list(1)->isViewLoaded(), true);
        QCOMPARE(list(2)->isViewLoaded(), false);
        QCOMPARE(list(1)->order(), QString("isrecommend"));
        QCOMPARE(list(1)->title(), QString());
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(ordersAsked(), QStringList({"isrecommend"}));
        QVERIFY(!asked("packlist").first().has("page"));
        QVERIFY(list(1)->tableView()->numberOfRows() > 0);
        qmSaveScreenshot(nav, "gifts-tab");
    }

    void firstVisitLoadsOnce_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("bySwipe");
        QTest::addColumn<QString>("order");
        QTest::newRow("最新 by tap") << 0 << false << "dateline";
        QTest::newRow("最新 by swipe") << 0 << true << "dateline";
        QTest::newRow("存卡箱 by tap") << 2 << false << "mypacks";
        QTest::newRow("存卡箱 by swipe") << 2 << true << "mypacks";
    }
    // A swipe of +200 pages left to index 0, and -200 pages right to index 2. A new user may hold
    // no packs, so rows are required only from packlist. Going to 推荐 and back must send nothing
    // more.
    void firstVisitLoadsOnce()
    {
        QFETCH(int, index);
        QFETCH(bool, bySwipe);
        QFETCH(QString, order);
        QVERIFY(qmLogInAsNewUser(**server));
        open();
        (*server)->clearRequests();
        if (bySwipe) {
            qmSwipe(tab->giftScrollView(), index == 0 ? 200 : -200);
            QTRY_VERIFY(list(index)->isViewLoaded());
            QTRY_VERIFY(!tab->giftScrollView()->isAnimating());
            QCOMPARE(tab->segmented()->selectedSegmentIndex(), index);
        } else {
            select(index);
        }
        QTRY_VERIFY(idle(index));
        QCOMPARE(ordersAsked(), QStringList({order}));
        QVERIFY(list(index)->tableView()->numberOfRows() > 0 || order == "mypacks");
        // Back and again: nothing more is asked.
        select(1);
        select(index);
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(ordersAsked(), QStringList({order}));
    }

    void emptyAndFailedFirstPages()
    {
        // The trailing 1 limits the empty answer to one use, so only the recommended list shows
        // the empty view.
        qmCan(**server, "packlist", "", R"({"status":1,"totalpage":0,"list":[]})", 1);
        open();
        QTRY_VERIFY(list(1)->noContentView() && list(1)->noContentView()->isVisible());
        QCOMPARE(list(1)->warmLab()->text(), QString("暂无数据,请到别处瞅瞅!"));

        // This drop fails 最新's first load. Once the canned answers are cleared, the retry loads
        // ten rows from the catalog.
        qmCan(**server, "packlist", "", "drop");
        select(0);
        QTRY_VERIFY(list(0)->againBtn() && list(0)->againBtn()->isVisible());
        (*server)->clearCannedAnswers();
        qmTap(list(0)->againBtn());
        QTRY_COMPARE(list(0)->dataArray().size(), 10);
        QVERIFY(!list(0)->noContentView() || !list(0)->noContentView()->isVisible());
    }

    // Logged out: the text and no request; a login brings the packs without reopening; a logout
    // drops them at once and asks again without a user; the text does not come back.
    void cardBoxThroughLoginAndLogout()
    {
        open();
        select(2);
        QVERIFY(showsLoginText(2));
        QVERIFY(!list(2)->refreshHeader());
        QVERIFY(!list(2)->refreshFooter());
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(asked("mypacks").isEmpty());
        qmSaveScreenshot(nav, "card-box-logged-out");

        // Logging in alone is not enough here: the reload comes from setIsLogin(true) below, and
        // it asks mypacks with the new uid.
        QVERIFY(qmLogInAsNewUser(**server));
        const QString name = QMLoignModel::shareQMLogin()->username();
        holdPacks(3);
        (*server)->clearRequests();
        QMLoignModel::shareQMLogin()->setIsLogin(true); // a redraw of the user header
        QTRY_COMPARE(list(2)->dataArray().size(), 3);
        QVERIFY(!showsLoginText(2));
        QVERIFY(list(2)->refreshFooter());
        QCOMPARE(asked("mypacks").last().value("uid"), QMLoignModel::shareQMLogin()->uid());
        for (int row = 0; row < 3; ++row)
            QCOMPARE(qmGiftButtonTitle(list(2)->tableView(), row), QString("查 看"));
        qmSaveScreenshot(nav, "card-box");

        (*server)->clearRequests();
        QMCannedAnswer slow;
        slow.body = R"({"status":0,"msg":"请先登录"})";
        slow.delayMs = 300;
        (*server)->setCannedAnswer("mypacks", "", slow, 1);
        qmLogOut();
        // Dropped before the server has answered.
        QTRY_VERIFY(list(2)->dataArray().isEmpty());
        QCOMPARE(list(2)->tableView()->numberOfRows(), 0);
        QVERIFY(asked("mypacks").size() <= 1);
        QVERIFY(qmWaitUntil([&] { return !asked("mypacks").isEmpty(); }));
        // The request after logout carries an empty uid, and its status-0 answer must not bring
        // back the login text.
        QCOMPARE(asked("mypacks").first().value("uid"), QString(""));
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(!showsLoginText(2));
        QVERIFY(list(2)->dataArray().isEmpty());

        // Logging back in by name restores the three packs this user holds.
        QVERIFY(qmLogIn(name, "123456"));
        QTRY_COMPARE(list(2)->dataArray().size(), 3);
    }

    // Each setIsLogin(true), even with no change, reloads every loaded list with one request each:
    // here 推荐 and the card box. After two calls that makes four requests, while the never-loaded
    // 最新 sends none.
    void everyAssignmentReloadsEveryLoadedList()
    {
        QVERIFY(qmLogInAsNewUser(**server));
        open();
        select(2);
        QTRY_VERIFY(idle(2));
        (*server)->clearRequests();
        QMLoignModel::shareQMLogin()->setIsLogin(true);
        QTRY_COMPARE(asked("packlist").size() + asked("mypacks").size(), 2);
        QTRY_VERIFY(idle(1) && idle(2));
        QMLoignModel::shareQMLogin()->setIsLogin(true);
        QTRY_COMPARE(asked("packlist").size() + asked("mypacks").size(), 4);
        QVERIFY(qmWaitUntilQuiet());
        // The newest list never loaded, so it never asks.
        QVERIFY(!list(0)->isViewLoaded());
        QStringList orders = ordersAsked();
        orders.sort();
        QCOMPARE(orders, QStringList({"isrecommend", "isrecommend", "mypacks", "mypacks"}));
    }

    // A login while the first page is still out asks again with the user, and the old answer goes.
    void loginDuringTheFirstLoadAsksAgain()
    {
        QMCannedAnswer slow;
        slow.body = R"({"status":1,"totalpage":1,"list":[{"packid":"old","packname":"old","isget":"0"}]})";
        slow.delayMs = 400;
        (*server)->setCannedAnswer("packlist", "", slow, 1);
        tab = new QMGiftViewController;
        nav = qmShowInNavigation(tab);
        QVERIFY(qmWaitUntil([&] { return !asked("packlist").isEmpty(); }));
        QVERIFY(qmLogInAsNewUser(**server));
        QTRY_COMPARE(asked("packlist").size(), 2);
        QCOMPARE(asked("packlist").last().value("uid"), QMLoignModel::shareQMLogin()->uid());
        QTRY_VERIFY(idle(1));
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(!list(1)->dataArray().isEmpty());
        QVERIFY(list(1)->dataArray().first().packid != "old");
    }

    // Card-box rows show the view label even when isget is "0" or missing.
    void cardBoxRowsReadClaimedWhateverTheServerSays()
    {
        QVERIFY(qmLogInAsNewUser(**server));
        qmCan(**server, "mypacks", "",
              R"({"status":1,"totalpage":1,"list":[{"packid":"201","packname":"a","isget":"0"},{"packid":"202","packname":"b"}]})");
        open();
        select(2);
        QTRY_COMPARE(list(2)->dataArray().size(), 2);
        QCOMPARE(qmGiftButtonTitle(list(2)->tableView(), 0), QString("查 看"));
        QCOMPARE(qmGiftButtonTitle(list(2)->tableView(), 1), QString("查 看"));
    }

    void rowOpensItsPack()
    {
        open();
        const QString packid = list(1)->dataArray().at(1).packid;
        (*server)->clearRequests();
        // Taps at x 30 on row 1's vertical centre, in the table's content coordinates, which
        // pushes a detail screen for that row's packid. Exactly one packdetail request follows.
        const QRect r = list(1)->tableView()->rectForRowAtIndexPath(1);
        qmTap(list(1)->tableView()->contentView(), QPoint(30, r.center().y()));
        QTRY_VERIFY(qobject_cast<QMGiftDetailViewController *>(nav->topViewController()));
        auto *detail = static_cast<QMGiftDetailViewController *>(nav->topViewController());
        QCOMPARE(detail->giftID(), packid);
        QTRY_VERIFY(detail->getGiftBtn());
        QCOMPARE(asked("packdetail").size(), 1);
        QCOMPARE(asked("packdetail").first().value("packid"), packid);
    }

    // The tab's lists push on the tab's own stack: the login gate of a claim, here.
    void claimFromTheTabLoggedOut()
    {
        open();
        QVERIFY(qmTapGiftButton(list(1)->tableView(), 0));
        QTRY_VERIFY(qobject_cast<QMLoginViewController *>(nav->topViewController()));
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(asked("getcard").isEmpty());
    }

    void claimFromTheTab()
    {
        QVERIFY(qmLogInAsNewUser(**server));
        open();
        select(0);
        QTRY_VERIFY(idle(0));
        const QString packid = list(0)->dataArray().at(0).packid;
        QVERIFY(qmTapGiftButton(list(0)->tableView(), 0));
        QMAlertController *alert = qmWaitForAlert(nav);
        QVERIFY(alert);
        QCOMPARE(alert->message(), qmServerCode(**server, packid, QMLoignModel::shareQMLogin()->uid()));
        QCOMPARE(qmGiftButtonTitle(list(0)->tableView(), 0), QString("查 看"));
        // The list is not reloaded after a claim.
        QCOMPARE(asked("packlist").size(), 2);
    }

    // An index outside 0 to 2 keeps its type but gets a null order and is not a card box; the list
    // is built without a tab.
    void unknownIndexHasNoOrder()
    {
        QMGiftTableViewController odd(7);
        QCOMPARE(odd.giftType(), 7ul);
        QVERIFY(odd.order().isNull());
        QVERIFY(!odd.isCardBox());
    }
};
QM_TEST(GiftsTabTest)
#include "tst_giftstab.moc"
