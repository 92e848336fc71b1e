/*
 * Drives the game detail page end to end against a test server. Each case opens a page through a
 * QMDetailHost, acts on it with taps and synthetic drags, and then checks both the widgets and the
 * requests the server logged. The server is reached through the inherited server member.
 * requestsFor filters that log by its ac value, so a count of entries tells how many times the
 * page asked for something. setUpCase builds a new host and tearDownCase drops it, so each case
 * has its own host. Several cases install canned answers before opening the page, because the page
 * asks for its data as it opens.
 */
#include "QMDetailTestSupport.h"
#include "QMScreenTestSupport.h"

#include "Class/Game/C/QMGameCommentSubmitsViewController.h"
#include "Class/Game/V/QMGameDetailHeaderView.h"
#include "Class/My/C/Account/QMLoginViewController.h"
#include "QMSampleCatalog.h"
#include "Platform/QMRefreshHeader.h"
#include "Platform/QMTableView.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

// Qt Test runs each private slot as a case. A slot with a _data twin runs once per row, and QFETCH
// reads that row's values back by column name.
class GameDetailPageTest : public QMServerTest
{
    Q_OBJECT
    std::unique_ptr<QMDetailHost> host;

    // Counts every request the server has logged under ac comment. The comment list's lazy loading
    // is judged only by this number.
    int commentRequests() { return int((*server)->requestsFor("comment").size()); }

    // Drags across the middle of w by dx pixels, in six even steps 50 ms apart, with a small
    // 3-pixel vertical drift. The start is shifted by dx/2 so the drag is centred. For dx = -200
    // on a 375-wide widget, it starts at x = 287 and ends at 87. Points are kept global and mapped
    // back at every step, so the path is still correct if w moves during the drag.
    void swipe(QWidget *w, int dx)
    {
        const QPoint from(w->width() / 2 - dx / 2, w->height() / 2);
        const QPoint start = w->mapToGlobal(from);
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 6; ++i)
            QTest::mouseMove(w, w->mapFromGlobal(start + QPoint(dx * i / 6, 3)), 50);
        QTest::mouseRelease(w, Qt::LeftButton, {}, w->mapFromGlobal(start + QPoint(dx, 3)));
    }

    void setUpCase() override { host = std::make_unique<QMDetailHost>(); }
    void tearDownCase() override { host.reset(); }

private slots:
    // The expected name comes from the sample catalogue, so a catalogue change moves the expected
    // title along with it.
    void showsTheGameUnderItsName()
    {
        QMGameDetailViewController *page = host->openGame(**server, "101");
        QVERIFY(page->gameModel());
        const QString name = QMSampleCatalog::of(**server).game("101")->name;
        QCOMPARE(page->title(), name);
        QCOMPARE(host->nav->navigationBar()->titleLabel()->text(), name);
        // Exactly one appdetail request goes out. The whole map from qmOwnForm is compared, so any
        // further field in it fails the case.
        const auto sent = (*server)->requestsFor("appdetail");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(qmOwnForm(sent.first()), QVariantMap({{"ac", "appdetail"}, {"appid", "101"}}));

        // The header without its button, the two segments, the pages below.
        QVERIFY(page->headerView());
        QVERIFY(!page->headerView()->chectBtn());
        QCOMPARE(page->headerView()->nameLab()->text(), name);
        // The header is 100 high. The segment sits directly below it, inset 10 on each side (355 =
        // 375 - 2 * 10). The pager starts 5 below the segment at y 135 and fills the rest of the
        // page's height.
        QCOMPARE(page->headerView()->geometry(), QRect(0, 0, 375, 100));
        QCOMPARE(page->segment()->numberOfSegments(), 2);
        QCOMPARE(page->segment()->titleForSegmentAtIndex(0), QString("应用信息"));
        QCOMPARE(page->segment()->titleForSegmentAtIndex(1), QString("应用评论"));
        QCOMPARE(page->segment()->selectedSegmentIndex(), 0);
        QCOMPARE(page->segment()->geometry(), QRect(10, 100, 355, 30));
        QCOMPARE(page->pager()->geometry(), QRect(0, 135, 375, page->height() - 135));
        QCOMPARE(page->rightBarItems(), QList<QWidget *>{page->commentBarBtn()});
        QCOMPARE(page->commentBarBtn()->text(), QString("评论"));

        // The info page is in place; the comment list is not made yet and asked nothing.
        QVERIFY(page->infoViewController()->isViewLoaded());
        // The comment controller exists but its view is not loaded and nothing was asked. The next
        // case checks that this lazy load happens on both routes.
        QVERIFY(!page->commentViewController()->isViewLoaded());
        QCOMPARE(commentRequests(), 0);
        qmSaveScreenshot(host->nav, "detail-info");
    }

    // There are two routes to the comment page: tapping the second segment, or swiping the pager
    // left. Both must produce exactly one load.
    void commentListLoadsOnItsFirstVisitOnly_data()
    {
        QTest::addColumn<bool>("bySwipe");
        QTest::newRow("segment tapped") << false;
        QTest::newRow("pages swiped") << true;
    }
    void commentListLoadsOnItsFirstVisitOnly()
    {
        QFETCH(bool, bySwipe);
        QMGameDetailViewController *page = host->openGame(**server, "101");
        QMGameCommentViewController *comments = page->commentViewController();
        // A drag of -200 goes leftward, which turns the pager to its second page.
        if (bySwipe)
            swipe(page->pager(), -200);
        else
            qmTap(page->segment()->segmentButton(1));
        QTRY_VERIFY(comments->isViewLoaded());
        QCOMPARE(page->segment()->selectedSegmentIndex(), 1);
        // QTRY_ macros poll until the condition holds or time runs out, because the view load, the
        // request and the rows all arrive asynchronously.
        QTRY_COMPARE(commentRequests(), 1);
        QTRY_COMPARE(comments->dataArray().size(), 10);
        QTRY_VERIFY(!page->pager()->isAnimating());
        // Once the pager has settled, its offset is exactly one page width, 375, so the second
        // page is fully in view.
        QCOMPARE(page->pager()->contentOffsetX(), 375);
        qmSaveScreenshot(host->nav, "detail-comments");

        // Back to the info page and again to the comments: nothing more is asked.
        if (bySwipe)
            swipe(page->pager(), 200);
        else
            qmTap(page->segment()->segmentButton(0));
        QTRY_COMPARE(page->segment()->selectedSegmentIndex(), 0);
        QTRY_VERIFY(!page->pager()->isAnimating());
        QCOMPARE(page->pager()->contentOffsetX(), 0);
        // The second visit to the comments is always a tap, even in the swipe row. The wait for
        // quiet lets any late request reach the log before the count.
        qmTap(page->segment()->segmentButton(1));
        QTRY_VERIFY(!page->pager()->isAnimating());
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(commentRequests(), 1);
        // The one comment request names the same game and carries nothing else.
        QCOMPARE(qmOwnForm((*server)->requestsFor("comment").first()), QVariantMap({{"ac", "comment"}, {"appid", "101"}}));
    }

    // A drag along the screenshots scrolls them; it does not turn the page.
    void screenshotRowKeepsItsSidewaysDrag()
    {
        // The game with the most screenshots: they run past the row.
        QString most;
        // Picks the catalogue game with the most screenshots. The comparison is strict, so on a
        // tie the first game seen is kept.
        qsizetype count = 0;
        for (const QMSampleGame &g : QMSampleCatalog::of(**server).games) {
            if (g.screenshots.size() > count) {
                count = g.screenshots.size();
                most = g.id;
            }
        }
        // At least four thumbnails give a content width of 4 * 121 + 10 = 494, wider than the row.
        // The scroll bar check that follows confirms the row can scroll.
        QVERIFY(count >= 4);
        QMGameDetailViewController *page = host->openGame(**server, most);
        QScrollArea *row = page->infoViewController()->imageScrollV();
        QVERIFY(row->horizontalScrollBar()->maximum() > 0);
        swipe(row->viewport(), -150);
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(page->segment()->selectedSegmentIndex(), 0);
        QCOMPARE(page->pager()->contentOffsetX(), 0);
        // The row scrolls by the drag, capped at its maximum. Meanwhile the pager stays on page 0
        // and the comment page stays unloaded, so the drag went to the row and not to the pager.
        QCOMPARE(row->horizontalScrollBar()->value(), qMin(150, row->horizontalScrollBar()->maximum()));
        QVERIFY(!page->commentViewController()->isViewLoaded());
        // No photo browser opened, so the press and release were not taken as a tap on a
        // thumbnail.
        QVERIFY(QMPhotoBrowser::visibleBrowsers(host->nav).isEmpty());
    }

    // Each row sets what the appdetail call returns. drop cuts the connection. An empty body with
    // no drop instead asks for an id the catalogue lacks. shown is the text expected on the
    // warning view, and an empty value means there is no warning view at all.
    void answersOtherThanAGame_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no such game") << QByteArray() << false << QMGameDetailViewController::noContentText();
        QTest::newRow("status 0") << QByteArray(R"({"status":0,"msg":"x"})") << false << QMGameDetailViewController::noContentText();
        QTest::newRow("status 2: nothing") << QByteArray(R"({"status":2,"msg":"x"})") << false << QString();
        QTest::newRow("network down") << QByteArray() << true << QString("点击重新获取数据");
        QTest::newRow("not JSON") << QByteArray("<html>502</html>") << false << QString("点击重新获取数据");
    }
    void answersOtherThanAGame()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, drop);
        QFETCH(QString, shown);
        QString appID = "101";
        // Only rows that change the answer install a canned one. The remaining row keeps the
        // normal answers and asks for id 9999 instead.
        if (drop || !body.isEmpty()) {
            QMCannedAnswer canned;
            canned.body = body;
            canned.dropConnection = drop;
            // A body that starts with '<' is served as text/html, so the page receives an answer
            // that is not JSON.
            if (body.startsWith('<'))
                canned.contentType = "text/html";
            (*server)->setCannedAnswer("appdetail", "", canned);
        } else {
            appID = "9999";
        }
        QMGameDetailViewController *page = host->openGame(**server, appID, false);
        QVERIFY(qmWaitUntilQuiet());
        // In every row the page builds no game: no model, a fallback title, no bar items and no
        // pager.
        QVERIFY(!page->gameModel());
        QCOMPARE(page->title(), QString("游戏详情"));
        QVERIFY(page->rightBarItems().isEmpty());
        QVERIFY(!page->pager());
        if (shown.isEmpty()) {
            QVERIFY(!page->warnView());
            return;
        }
        QVERIFY(page->warnView() && page->warnView()->isVisible());
        QCOMPARE(page->warnView()->geometry(), QRect(0, 0, 375, 667 - 49 - 64));
        const auto labels = page->warnView()->findChildren<QLabel *>("warmLab");
        const auto buttons = page->warnView()->findChildren<QPushButton *>("againBtn");
        // The no-content text must appear as exactly one warmLab label with no retry button. Any
        // other non-empty text must be the title of exactly one againBtn.
        if (shown == QMGameDetailViewController::noContentText()) {
            QCOMPARE(labels.size(), 1);
            QCOMPARE(labels.first()->text(), QString("暂无数据, 请到别处瞅瞅"));
            QVERIFY(buttons.isEmpty());
        } else {
            QCOMPARE(buttons.size(), 1);
            QCOMPARE(buttons.first()->text(), shown);
        }
    }

    // The first appdetail call has its connection cut, then retry is tapped with the server back
    // to normal. The log is cleared before the tap, so the final count of one shows that the retry
    // asked exactly once.
    void retryAfterAFailureBuildsThePage()
    {
        QMCannedAnswer canned;
        canned.dropConnection = true;
        (*server)->setCannedAnswer("appdetail", "", canned);
        QMGameDetailViewController *page = host->openGame(**server, "103", false);
        QTRY_VERIFY(page->warnView() && page->warnView()->isVisible());
        auto *retry = page->warnView()->findChild<QPushButton *>("againBtn");
        QVERIFY(retry);
        (*server)->clearCannedAnswers();
        (*server)->clearRequests();
        qmTap(retry);
        QTRY_VERIFY(page->gameModel());
        QTRY_VERIFY(page->infoViewController() && page->infoViewController()->isViewLoaded());
        // The warning view is gone once the page is built.
        QVERIFY(!page->warnView());
        QCOMPARE(page->title(), QMSampleCatalog::of(**server).game("103")->name);
        QCOMPARE((*server)->requestsFor("appdetail").size(), 1);
    }

    // imgurl holds screenshot paths joined by @@@. A missing key gives no paths. An empty string
    // is expected to give one empty path, as a split that keeps empty parts would.
    void screenshotsFromTheRecord_data()
    {
        QTest::addColumn<QJsonValue>("imgurl");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("three") << QJsonValue("/a.png@@@/b.png@@@/c.png") << QStringList{"/a.png", "/b.png", "/c.png"};
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << QStringList{};
        QTest::newRow("empty: one empty path") << QJsonValue("") << QStringList{""};
    }
    void screenshotsFromTheRecord()
    {
        QFETCH(QJsonValue, imgurl);
        QFETCH(QStringList, paths);
        QJsonObject game{{"id", "101"}, {"name", "花园"}, {"summary", "<p>x</p>"}};
        if (!imgurl.isUndefined())
            game.insert("imgurl", imgurl);
        qmDetailCanned(**server, "appdetail", "", QJsonObject{{"status", 1}, {"list", game}, {"lovelist", QJsonArray()}});
        QMGameDetailViewController *page = host->openGame(**server, "101");
        QMGameDetailInfoViewController *info = page->infoViewController();
        QCOMPARE(info->imageArray(), paths);
        QCOMPARE(info->magnifyImageArray().size(), paths.size());
        // The content width is 121 per thumbnail plus a lead of 10. Three paths give 3 * 121 + 10
        // = 373, and no paths give 10.
        QCOMPARE(info->imageScrollV()->widget()->width(), int(paths.size()) * (111 + 10) + 10);
    }

    void commentBarButtonPassesTheLoginGate_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("logged out") << false;
        QTest::newRow("logged in") << true;
    }
    // A logged-in user is sent to the submit form for this game, and anyone else to the login
    // page. Either way one controller is pushed above the detail page.
    void commentBarButtonPassesTheLoginGate()
    {
        QFETCH(bool, loggedIn);
        if (loggedIn)
            QVERIFY(qmLogIn());
        QMGameDetailViewController *page = host->openGame(**server, "104");
        qmTap(page->commentBarBtn());
        QTRY_COMPARE(host->nav->viewControllers().size(), 3);
        if (loggedIn) {
            auto *form = qobject_cast<QMGameCommentSubmitsViewController *>(host->top());
            QVERIFY(form);
            QCOMPARE(form->gameID(), QString("104"));
        } else {
            QVERIFY(qobject_cast<QMLoginViewController *>(host->top()));
        }
    }

    // A related game opens its own page, by its id as the server wrote it, however long.
    void relatedGameOpensItsOwnPage_data()
    {
        QTest::addColumn<QString>("relatedID");
        QTest::newRow("catalogue game") << QString();
        QTest::newRow("beyond 32 bits") << "4294967397";
        QTest::newRow("not a number") << "g-12";
    }
    void relatedGameOpensItsOwnPage()
    {
        QFETCH(QString, relatedID);
        // The empty row takes game 101's first related id from the catalogue and keeps the default
        // answer. The other rows install an answer with a single related entry.
        if (relatedID.isEmpty()) {
            relatedID = QMSampleCatalog::of(**server).game("101")->related.first();
        } else {
            const QJsonObject game{{"id", "101"}, {"name", "A"}, {"imgurl", "/a.png"}};
            const QJsonArray love{QJsonObject{{"id", relatedID}, {"name", "B"}, {"logo", "/images/b.png"}}};
            qmDetailCanned(**server, "appdetail", "", QJsonObject{{"status", 1}, {"list", game}, {"lovelist", love}}, 1);
        }
        QMGameDetailViewController *page = host->openGame(**server, "101");
        QPushButton *first = page->infoViewController()->loveButtons().value(0);
        QVERIFY(first);
        qmTap(first);
        QTRY_COMPARE(host->nav->viewControllers().size(), 3);
        auto *opened = qobject_cast<QMGameDetailViewController *>(host->top());
        QVERIFY(opened);
        QVERIFY(opened != page);
        QCOMPARE(opened->appID(), relatedID);
        // The new page asks for itself: a second appdetail request whose appid equals the related
        // id string.
        QTRY_COMPARE((*server)->requestsFor("appdetail").size(), 2);
        QCOMPARE((*server)->requestsFor("appdetail").last().value("appid"), relatedID);
    }

    void answerAfterThePageClosedChangesNothing()
    {
        QMCannedAnswer slow;
        // The 300 ms delay keeps the request in flight long enough to pop the page before the
        // answer lands.
        slow.delayMs = 300;
        slow.body = R"({"status":1,"list":{"id":"101","name":"late"},"lovelist":[]})";
        (*server)->setCannedAnswer("appdetail", "", slow);
        // The page is pushed by hand and held only through a QPointer, which becomes null once the
        // page is destroyed after the pop.
        QPointer<QMGameDetailViewController> page = new QMGameDetailViewController("101");
        host->nav->pushViewController(page, false);
        QTRY_COMPARE((*server)->requestsFor("appdetail").size(), 1);
        host->nav->popViewControllerAnimated(false);
        QTRY_VERIFY(page.isNull());
        // Waiting for quiet lets the late answer arrive. The stack still holds one controller, so
        // that answer pushed nothing.
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(host->nav->viewControllers().size(), 1);
    }
};

QM_TEST(GameDetailPageTest)
#include "tst_detailpage.moc"
