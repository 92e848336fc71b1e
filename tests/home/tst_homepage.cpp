/*
 * Drives the home page inside the real tab shell that AppDelegate builds, against the sample
 * server: the single load, its sections, the screens opened by titles, rows, shortcuts and the
 * banner, the bounded page dots, the avatar, gift claims, download links, and a retry after a
 * failed feed. open() throws away any previous shell and builds a new one, whose home page sends
 * its feed request once it is shown. Any canned "index" answer must therefore be set before
 * open(). The helpers find the home controller at the root of tab 0's navigation stack. rowCenter
 * scrolls a row into view and maps its center into viewport coordinates, so that clickAt lands
 * where a finger would.
 */
#include "QMScreenTestSupport.h"

#include "AppDelegate/AppDelegate.h"
#include "Platform/QMAlertController.h"
#include "Config/QMConst.h"
#include "Platform/QMCycleScrollView.h"
#include "Class/Game/C/QMGameDetailViewController.h"
#include "Class/Common/V/QMGameTableViewCell.h"
#include "Class/Game/C/QMGameTableViewController.h"
#include "Class/Gift/Support/QMGiftClaimFlow.h"
#include "Class/Common/V/QMGiftTableViewCell.h"
#include "Class/Home/V/QMHomeTableHeaderView.h"
#include "Class/Home/C/QMHomeViewController.h"
#include "Platform/QMImageLoader.h"
#include "Class/Home/C/QMInfoViewController.h"
#include "Class/My/C/Account/QMLoginViewController.h"
#include "Class/My/M/QMLoignModel.h"
#include "Class/Home/C/QMOpenViewController.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Config/FoundationClass/Navigation/QMRootTabBarController.h"
#include "Platform/QMScreen.h"
#include "Platform/QMTableView.h"
#include "Platform/QMURLOpener.h"
#include "Class/My/APIManager/QMUserAPIManager.h"
#include "Platform/QMUserDefaults.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

// The home page in the real tab shell, against the sample server.
class HomePageTest : public QMServerTest
{
    Q_OBJECT
    QMRootTabBarController *tabs = nullptr;

    // Tab 0 holds the home page's navigation controller.
    QMRootNavigationController *homeNav() { return tabs->viewControllers().at(0); }
    // The home controller is that stack's root; the cast gives null for any other type.
    QMHomeViewController *home() { return qobject_cast<QMHomeViewController *>(homeNav()->viewControllers().first()); }

    // A fresh shell: the home page loads when it is first shown.
    void open()
    {
        // Deleting null does nothing on the first call. Each later call discards the shell, so
        // every test begins with a fresh home page and one new request.
        delete tabs;
        QMScreen::setMainWindowSize(kQMDefaultWindowWidth, kQMDefaultWindowHeight);
        tabs = AppDelegate::makeRootTabBarController();
        tabs->resize(kQMDefaultWindowWidth, kQMDefaultWindowHeight);
        QMProgressHUD::setHostWindow(tabs);
        tabs->loadViewIfNeeded();
        tabs->show();
        tabs->beginAppearance(false);
        tabs->endAppearance(false);
        // Taps and grabs need a window that has actually been drawn.
        QVERIFY(QTest::qWaitForWindowExposed(tabs));
    }
    // The table exists only once a feed has loaded; after a failed load tableView() is null, as
    // failedFeedOffersRetry checks.
    bool waitForTable() { return qmWaitUntil([&] { return home()->tableView() && home()->tableView()->isVisible(); }); }
    void login()
    {
        bool in = false;
        QMUserAPIManager::fetchUserLoginWithAutoLogin(
            QMCaller(), true, "player1", "123456", [&] { in = true; }, nullptr);
        QVERIFY(qmWaitUntil([&] { return in; }));
    }
    // A click as a finger makes it: on the widget under the point of `root`.
    static void clickAt(QWidget *root, const QPoint &p)
    {
        qmTapAt(root->window(), root->mapTo(root->window(), p));
    }
    QPoint rowCenter(int row)
    {
        QMTableView *t = home()->tableView();
        t->scrollToRowAtIndexPath(row);
        // The cell may only be created once the scroll has brought its row in, so this waits for
        // it.
        qmWaitUntil([&] { return t->cellForRowAtIndexPath(row); });
        const QRect r = t->rectForRowAtIndexPath(row);
        // The row's rect is in content coordinates; mapping it through the content view into the
        // viewport accounts for the scroll offset.
        return t->contentView()->mapTo(t->viewport(), r.center());
    }

private slots:
    void cleanupTestCase() { delete tabs; }

    void loadsOnceWithItsSections()
    {
        open();
        QVERIFY(waitForTable());
        const auto sent = (*server)->requestsFor("index");
        // One feed request for the whole load, sent logged out, so it carries no uid.
        QCOMPARE(sent.size(), 1);
        QVERIFY(!sent.first().has("uid"));
        QCOMPARE(home()->sectionArr(), QList<int>({0, 1, 2, 3, 4}));
        QCOMPARE(home()->middleLab()->text(), kQMMainTitle_APP);
        // The navigation bar's title stays hidden; the page shows its own middle label instead.
        QCOMPARE(homeNav()->navigationBar()->titleLabel()->isVisible(), false);
        QVERIFY(qmWaitUntilQuiet());
        qmSaveScreenshot(tabs, "home");
        // Leaving the tab and coming back sends nothing again.
        tabs->setSelectedIndex(1);
        tabs->setSelectedIndex(0);
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE((*server)->requestsFor("index").size(), 1);

        // A shell built after login sends the session's uid with its feed request.
        login();
        open();
        QVERIFY(waitForTable());
        QCOMPARE((*server)->requestsFor("index").last().value("uid"), QMLoignModel::shareQMLogin()->uid());
    }

    void emptySectionsAreLeftOut()
    {
        QMCannedAnswer a;
        a.body = R"({"status":1,"hotapps":[{"id":"7","name":"Seven"}],"packinfos":[{"packid":"3","packname":"P"}],
                    "newsad":[{"newid":"1","pic":""}]})";
        (*server)->setCannedAnswer("index", "", a);
        open();
        QVERIFY(waitForTable());
        // Only sections with items are kept. The numbers are section kinds, while titleRow and
        // itemRow take a position among the kept sections.
        QCOMPARE(home()->sectionArr(), QList<int>({3, 4}));
        // Title, row, gap for each section.
        QCOMPARE(home()->tableView()->numberOfRows(), 6);
        // Two sections of title, row and gap give 6 rows; the second section's title follows the
        // first three, at row 3.
        QCOMPARE(home()->titleRow(1), 3);
    }

    void sectionTitlesAndRowsOpenTheirScreens()
    {
        open();
        QVERIFY(waitForTable());
        QMTableView *t = home()->tableView();
        // "精品推荐" opens the recommended list (order 1).
        clickAt(t->viewport(), rowCenter(home()->titleRow(1)));
        QTRY_COMPARE(homeNav()->viewControllers().size(), 2);
        auto *list = qobject_cast<QMGameTableViewController *>(homeNav()->topViewController());
        QVERIFY(list);
        // The list opened from that title is ordered by "isrecommend".
        QCOMPARE(list->order(), QString("isrecommend"));
        homeNav()->popViewControllerAnimated(false);
        // A game row opens its detail page.
        clickAt(t->viewport(), rowCenter(home()->itemRow(2, 0)));
        QTRY_COMPARE(homeNav()->viewControllers().size(), 2);
        QVERIFY(qobject_cast<QMGameDetailViewController *>(homeNav()->topViewController()));
        homeNav()->popViewControllerAnimated(false);
        // "疯抢礼包" selects the gifts tab and pushes nothing.
        clickAt(t->viewport(), rowCenter(home()->titleRow(4)));
        // Tab index 2 holds the gifts.
        QCOMPARE(tabs->selectedIndex(), 2);
        QCOMPARE(homeNav()->viewControllers().size(), 1);
        tabs->setSelectedIndex(0);
        // The shortcuts.
        home()->homeTableHeaderView()->shortcutButton(2)->click();
        QTRY_COMPARE(homeNav()->viewControllers().size(), 2);
        QCOMPARE(qobject_cast<QMOpenViewController *>(homeNav()->topViewController())->gameType(),
                 QMOpeningKind::ServerOpenings);
        homeNav()->popViewControllerAnimated(false);
    }

    void bannerTapOpensItsGame()
    {
        QMCannedAnswer a;
        // Banner 12 has no picture but still counts as a page, so index 2 is game 13.
        a.body = R"({"status":1,"adapps":[{"id":"11","pic":"x"},{"id":"12"},{"id":"13","pic":"z"}]})";
        (*server)->setCannedAnswer("index", "", a);
        open();
        QVERIFY(waitForTable());
        QMCycleScrollView *banner = home()->homeTableHeaderView()->cycleScrollView();
        // Held still so that the page scrollToIndex sets is still the page under the tap.
        banner->setAutoScrollTimeInterval(60000);
        banner->scrollToIndex(2, false);
        qmTap(banner, banner->rect().center());
        QTRY_COMPARE(homeNav()->viewControllers().size(), 2);
        auto *detail = qobject_cast<QMGameDetailViewController *>(homeNav()->topViewController());
        QVERIFY(detail);
        QCOMPARE(detail->appID(), QString("13"));
    }

    // The page dots show over the pictures, the current one in its colour.
    void bannerDotsOverThePages()
    {
        open();
        QVERIFY(waitForTable());
        QMCycleScrollView *banner = home()->homeTableHeaderView()->cycleScrollView();
        banner->setAutoScrollTimeInterval(60000);
        // Waits until the feed has filled the banner with at least two pages, since dot 1 needs a
        // second page.
        QTRY_VERIFY(banner->imageURLStringsGroup().size() > 1);
        banner->setCurrentPageDotColor(QColor(255, 0, 0));
        banner->scrollToIndex(1, false);
        // The banner is rendered to an image, and the pixels at the dot centers are read from it.
        const QImage shown = banner->grab().toImage();
        QCOMPARE(shown.pixelColor(banner->dotRect(1).center()), QColor(255, 0, 0));
        QVERIFY(shown.pixelColor(banner->dotRect(0).center()) != QColor(255, 0, 0));
    }

    // However many banners, a few page dots around the current page, inside the banner (2,000
    // banners drew 2,000 dots as one dotted line); the current one is among them in its colour.
    void bannerDotsAreBounded_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("dots");
        // With 3 or 9 pages every dot shows. With 2,000 only kMaxDots show, and the first, middle
        // and last rows check the window of dots at both ends and in between.
        QTest::newRow("3 pages") << 3 << 2 << 3;
        QTest::newRow("9 pages") << 9 << 8 << 9;
        QTest::newRow("2,000 pages, the first") << 2000 << 0 << QMCycleScrollView::kMaxDots;
        QTest::newRow("2,000 pages, in the middle") << 2000 << 1000 << QMCycleScrollView::kMaxDots;
        QTest::newRow("2,000 pages, the last") << 2000 << 1999 << QMCycleScrollView::kMaxDots;
    }
    void bannerDotsAreBounded()
    {
        QFETCH(int, pages);
        QFETCH(int, current);
        QFETCH(int, dots);
        QJsonArray adapps;
        for (int i = 0; i < pages; ++i)
            adapps.append(QJsonObject{{"id", QString::number(i + 1)}, {"pic", ""}});
        QMCannedAnswer a;
        a.body = QJsonDocument(QJsonObject{{"status", 1}, {"adapps", adapps}}).toJson(QJsonDocument::Compact);
        (*server)->setCannedAnswer("index", "", a);
        open();
        QVERIFY(waitForTable());
        QMCycleScrollView *banner = home()->homeTableHeaderView()->cycleScrollView();
        banner->setAutoScrollTimeInterval(60000);
        QTRY_COMPARE(banner->imageURLStringsGroup().size(), pages);
        banner->setCurrentPageDotColor(QColor(255, 0, 0));
        banner->scrollToIndex(current, false);
        QList<QRect> shown;
        for (int i = 0; i < pages; ++i) {
            // A page with no drawn dot gets an empty rect, so the non-empty rects are the dots
            // shown.
            if (!banner->dotRect(i).isEmpty())
                shown << banner->dotRect(i);
        }
        QCOMPARE(shown.size(), dots);
        for (const QRect &dot : shown)
            QVERIFY(banner->rect().contains(dot));
        QVERIFY(!banner->dotRect(current).isEmpty());
        const QImage drawn = banner->grab().toImage();
        QCOMPARE(drawn.pixelColor(banner->dotRect(current).center()), QColor(255, 0, 0));
    }

    void avatar()
    {
        open();
        QVERIFY(waitForTable());
        // Logged out: the login screen.
        qmTap(home()->userImgView());
        QTRY_COMPARE(homeNav()->viewControllers().size(), 2);
        QVERIFY(qobject_cast<QMLoginViewController *>(homeNav()->topViewController()));
        homeNav()->popViewControllerAnimated(false);
        // Logged in (the session, whatever the stored flag says): the "我的" tab.
        QMLoignModel::shareQMLogin()->setIsLogin(true);
        qmTap(home()->userImgView());
        QCOMPARE(tabs->selectedIndex(), 3);
        tabs->setSelectedIndex(0);

        // Every assignment of the session's logo redraws the avatar, the same value too.
        const QString logo = (*server)->imageURL("avatar-test");
        // The spy is attached before setLogo, so the load it starts cannot be missed.
        QSignalSpy loaded(QMImageLoader::shared(), &QMImageLoader::imageLoaded);
        QMLoignModel::shareQMLogin()->setLogo(logo);
        // Exactly one load for this URL.
        QTRY_VERIFY(std::count_if(loaded.begin(), loaded.end(), [&](const QList<QVariant> &a) { return a.at(0) == logo; }) == 1);
        QTRY_VERIFY(!home()->userImgView()->pixmap().isNull());
        QVERIFY(qmWaitUntilQuiet());
        // The same value again: the avatar is drawn anew (cleared here to see it come back).
        home()->userImgView()->clear();
        QVERIFY(home()->userImgView()->pixmap().isNull());
        QMLoignModel::shareQMLogin()->setLogo(logo);
        QTRY_VERIFY(!home()->userImgView()->pixmap().isNull());
        // Round as the My tab's, with a smooth edge.
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(qmDrawsRoundAndSmooth(home()->userImgView()));
    }

    void claimFromAGiftRow()
    {
        open();
        QVERIFY(waitForTable());
        QMTableView *t = home()->tableView();
        // The first row of the gift section, at position 4.
        const int row = home()->itemRow(4, 0);
        const QPoint at = rowCenter(row);
        auto *cell = qobject_cast<QMGiftTableViewCell *>(t->cellForRowAtIndexPath(row));
        QVERIFY(cell);
        auto clickButton = [&] {
            QPushButton *b = cell->giftButton();
            const QPoint inViewport = b->mapTo(t->viewport(), b->rect().center());
            QTest::mousePress(t->viewport()->childAt(inViewport), Qt::LeftButton, {}, b->rect().center());
            QTest::mouseRelease(b, Qt::LeftButton, {}, b->rect().center());
        };
        // rowCenter is called for its scroll, which creates the cell; the point itself is not
        // needed.
        Q_UNUSED(at)
        // Logged out: the login screen, and no claim.
        clickButton();
        QTRY_COMPARE(homeNav()->viewControllers().size(), 2);
        QVERIFY(qobject_cast<QMLoginViewController *>(homeNav()->topViewController()));
        // Logged out, no claim request reaches the server.
        QVERIFY((*server)->requestsFor("getcard").isEmpty());
        homeNav()->popViewControllerAnimated(false);

        login();
        clickButton();
        // One claim, carrying the first gift's packid. The button then reads 查 看, and the model's
        // isget becomes "1".
        QTRY_COMPARE((*server)->requestsFor("getcard").size(), 1);
        QCOMPARE((*server)->requestsFor("getcard").first().value("packid"), home()->giftArr().at(0).packid);
        QTRY_COMPARE(cell->giftButton()->text(), QString("查 看"));
        QCOMPARE(home()->giftArr().at(0).isget, QString("1"));
        // The claim shows an alert titled 礼包号 holding the code; 复制 puts that code on the
        // clipboard.
        QTRY_VERIFY(!QMAlertController::visibleAlerts(tabs).isEmpty());
        QMAlertController *alert = QMAlertController::visibleAlerts(tabs).first();
        QCOMPARE(alert->title(), QString("礼包号"));
        const QString code = alert->message();
        QVERIFY(!code.isEmpty());
        qmTap(alert->actionButton("复制"));
        QCOMPARE(QApplication::clipboard()->text(), code);
    }

    void downloadOpensOnlyWebLinks()
    {
        QMCannedAnswer a;
        // Row 0 has an http link and row 1 a file link.
        a.body = R"({"status":1,"hotapps":[{"id":"1","downurl":"http://dl.example.com/a.apk"},{"id":"2","downurl":"file:///etc/passwd"}]})";
        (*server)->setCannedAnswer("index", "", a);
        QMURLRecorder urls;
        open();
        QVERIFY(waitForTable());
        QMTableView *t = home()->tableView();
        QMToastRecorder toasts;
        for (int i = 0; i < 2; ++i) {
            const int row = home()->itemRow(0, i);
            // Called for its scroll, which brings the row's cell into existence.
            rowCenter(row);
            auto *cell = qobject_cast<QMGameTableViewCell *>(t->cellForRowAtIndexPath(row));
            // Where a user clicks: through whatever lies over the button's band.
            qmTap(cell->downButton());
        }
        // Only the web link is opened. The file link is refused with a single toast, and no screen
        // is pushed.
        QCOMPARE(urls.opened(), QList<QUrl>({QUrl("http://dl.example.com/a.apk")}));
        QCOMPARE(toasts.messages(), QStringList({QMURLOpener::refusedLinkMessage()}));
        QCOMPARE(homeNav()->viewControllers().size(), 1);
    }

    void failedFeedOffersRetry()
    {
        QMCannedAnswer a;
        a.httpStatus = 500;
        (*server)->setCannedAnswer("index", "", a, 1);
        open();
        QTRY_VERIFY(home()->againBtn() && home()->againBtn()->isVisible());
        // After the failed load there is a retry button but no table.
        QVERIFY(!home()->tableView());
        qmTap(home()->againBtn());
        QVERIFY(waitForTable());
        QCOMPARE((*server)->requestsFor("index").size(), 2);
        // Once the retry succeeds, no no-content view is left.
        QVERIFY(!home()->noContentView());
    }
};

QM_TEST(HomePageTest)
#include "tst_homepage.moc"
