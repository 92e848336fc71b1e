/*
 * Tests the home feed request and how its answers are read, then the home header's layout, its
 * shortcut taps and the banner's taps, turning by itself and turning by drags. fetchFeed sends one
 * feed request and spins the event loop in qmWaitUntil until either callback has fired, so each
 * feed check reads a finished FeedResult. HomeFeedTest runs against the sample server reached
 * through `server`; tests that need a special answer set a canned answer for "index" before
 * fetching. HomeHeaderTest builds the widgets on their own, with no server. Each *_data slot feeds
 * rows to the slot of the same name without the suffix, as QTest pairs them.
 */
#include "QMScreenTestSupport.h"

#include "Platform/QMCycleScrollView.h"
#include "Class/Home/APIManager/QMHomeAPIManager.h"
#include "Class/Home/V/QMHomeTableHeaderView.h"
#include "Platform/QMImageLoader.h"
#include "Class/My/M/QMLoignModel.h"
#include "Class/My/APIManager/QMUserAPIManager.h"

#include <QJsonDocument>
#include <QLabel>
#include <QToolButton>

namespace {
// Outcome of one feed request: the success callback sets ok and fills feed, and the failure
// callback sets failed.
struct FeedResult
{
    bool ok = false;
    bool failed = false;
    QMHomeFeed feed;
};

FeedResult fetchFeed()
{
    // Held in a shared_ptr captured by value, so a callback that fires after fetchFeed has
    // returned, for example after the wait timed out, still writes to live memory.
    auto r = std::make_shared<FeedResult>();
    QMHomeAPIManager::fetchHomeInfoCompletionHandlerSuccess(QMFeedback::Spinner,
                                                            [r](const QMHomeFeed &f) { r->ok = true; r->feed = f; },
                                                            [r](const QMError &) { r->failed = true; });
    // The wait's result is ignored: on a timeout both flags stay false, and the callers' QVERIFY
    // on ok or failed reports it.
    qmWaitUntil([r] { return r->ok || r->failed; });
    return *r;
}
} // namespace

class HomeFeedTest : public QMServerTest
{
    Q_OBJECT

private slots:
    void request()
    {
        const FeedResult r = fetchFeed();
        QVERIFY(r.ok);
        // The latest "index" request is the one just sent. It is logged out here, so it carries
        // neither uid nor sign.
        auto sent = (*server)->requestsFor("index").last();
        QCOMPARE(sent.method, QString("GET"));
        QVERIFY(!sent.has("uid"));
        QVERIFY(!sent.has("sign"));
        QCOMPARE(sent.value("from"), QString("ios"));
        // Banner pictures and banner games are parallel lists, one entry each per banner.
        QCOMPARE(r.feed.bannerPictures.size(), r.feed.bannerGames.size());
        QVERIFY(!r.feed.recommended.isEmpty() && !r.feed.giftPacks.isEmpty() && !r.feed.news.isEmpty());

        bool in = false;
        QMUserAPIManager::fetchUserLoginWithAutoLogin(
            QMCaller(), true, "player1", "123456", [&] { in = true; }, nullptr);
        QVERIFY(qmWaitUntil([&] { return in; }));
        // Only the request it sends matters here; the result is dropped.
        fetchFeed();
        sent = (*server)->requestsFor("index").last();
        QCOMPARE(sent.value("uid"), QMLoignModel::shareQMLogin()->uid());
    }

    void answers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("pictures");
        QTest::addColumn<int>("popular");
        // A banner without "pic" keeps an empty string in its place, so pictures stay aligned with
        // games: three banners give "a", "", "c", and game 1 is the one with id 2.
        QTest::newRow("three banners, one without a picture")
            << QByteArray(R"({"status":1,"adapps":[{"id":1,"pic":"a"},{"id":2},{"id":3,"pic":"c"}],"hotapps":[{"id":9}]})")
            << QStringList{"a", "", "c"} << 1;
        QTest::newRow("no banner key") << QByteArray(R"({"status":1,"hotapps":[{"id":9},{"id":8}]})") << QStringList{} << 2;
        // Every row expects ok: a refusal, lists of the wrong type and a top-level array all reach
        // the success callback, with empty lists.
        QTest::newRow("refused, no lists") << QByteArray(R"({"status":0,"msg":"x"})") << QStringList{} << 0;
        QTest::newRow("lists of the wrong type") << QByteArray(R"({"adapps":{"a":1},"hotapps":"many"})") << QStringList{} << 0;
        QTest::newRow("top-level array") << QByteArray(R"([1,2])") << QStringList{} << 0;
    }
    void answers()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, pictures);
        QFETCH(int, popular);
        QMCannedAnswer a;
        a.body = body;
        (*server)->setCannedAnswer("index", "", a);
        const FeedResult r = fetchFeed();
        QVERIFY(r.ok);
        QCOMPARE(r.feed.bannerPictures, pictures);
        QCOMPARE(r.feed.bannerGames.size(), pictures.size());
        QCOMPARE(r.feed.popular.size(), popular);
        // Only the first row has banners; its middle game's numeric id 2 comes back as the string
        // "2".
        if (!pictures.isEmpty())
            QCOMPARE(r.feed.bannerGames.at(1).ID, QString("2"));
    }

    // An HTTP 500 reaches the failure callback. With Spinner feedback no toast follows; waiting
    // until quiet gives any late toast its chance to show before the check.
    void transportFailure()
    {
        QMCannedAnswer a;
        a.httpStatus = 500;
        (*server)->setCannedAnswer("index", "", a);
        QMToastRecorder toasts;
        const FeedResult r = fetchFeed();
        QVERIFY(r.failed);
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(toasts.messages().isEmpty());
    }
};

class HomeHeaderTest : public QObject
{
    Q_OBJECT
private slots:
    void shortcutsAndBanner_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<int>>("xs");
        // Four 45-wide buttons with five equal gaps: at 320, (320 - 180) / 5 = 28, so the buttons
        // sit at 28, 101, 174 and 247; at 375 the gap is 39.
        QTest::newRow("320") << 320 << QList<int>{28, 101, 174, 247};
        QTest::newRow("375") << 375 << QList<int>{39, 123, 207, 291};
    }
    void shortcutsAndBanner()
    {
        QFETCH(int, width);
        QFETCH(QList<int>, xs);
        QMHomeTableHeaderView header(QRect(0, 0, width, 250));
        header.show();
        // The banner is inset 10 px on each side and is 150 tall; the button band starts at 155
        // and is 85 tall.
        QCOMPARE(header.cycleScrollView()->geometry(), QRect(10, 0, width - 20, 150));
        QCOMPARE(header.buttonView()->geometry(), QRect(0, 155, width, 85));
        const QStringList titles{"分类", "资讯", "开服", "开测"};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(header.shortcutButton(i)->geometry(), QRect(xs.at(i), 0, 45, 80));
            QCOMPARE(header.shortcutButton(i)->text(), titles.at(i));
        }
        // No callback: a tap does nothing; with one, the index.
        qmTap(header.shortcutButton(3));
        int tapped = -1;
        header.setHeaderButtonClick([&](int i) { tapped = i; });
        qmTap(header.shortcutButton(3));
        QCOMPARE(tapped, 3);
    }

    void bannerTapReportsIndex()
    {
        QMHomeTableHeaderView header(QRect(0, 0, 375, 250));
        header.show();
        QSignalSpy taps(&header, &QMHomeTableHeaderView::headerCycleScrollViewDidSelectItemAtIndex);
        QMCycleScrollView *banner = header.cycleScrollView();
        // A minute-long interval keeps the banner on the page scrollToIndex put it on between the
        // two taps.
        banner->setAutoScrollTimeInterval(60000);
        header.setImageURLStringsGroup({"http://127.0.0.1:1/a.png", "http://127.0.0.1:1/b.png", "notaurl"});
        qmTap(banner, banner->rect().center());
        banner->scrollToIndex(2, false);
        qmTap(banner, banner->rect().center());
        QCOMPARE(taps.count(), 2);
        QCOMPARE(taps.at(0).at(0).toInt(), 0);
        QCOMPARE(taps.at(1).at(0).toInt(), 2);
    }

    void bannerTurnsByItselfAndByDrag()
    {
        // In a window, the pointer off the banner: under the pointer it holds still.
        QWidget window;
        window.resize(375, 250);
        QMCycleScrollView banner("adapps_placeholderImage", &window);
        banner.setGeometry(10, 60, 355, 150);
        // A 100 ms interval lets it turn by itself, which the QTRY waits for; the minute-long
        // interval after that stops further turns, so only the drags move it.
        banner.setAutoScrollTimeInterval(100);
        window.show();
        banner.setImageURLStringsGroup({"a", "b", "c"});
        QTRY_VERIFY(banner.currentIndex() != 0);
        banner.setAutoScrollTimeInterval(60000);
        QVERIFY(qmWaitUntilQuiet());
        const int start = banner.currentIndex();
        // A drag to the left turns to the next page, and is no tap.
        QSignalSpy taps(&banner, &QMCycleScrollView::didSelectItemAtIndex);
        // Each drag runs 200 px, from x 300 to x 100, in 20 px steps.
        QTest::mousePress(&banner, Qt::LeftButton, {}, QPoint(300, 75));
        for (int x = 290; x >= 100; x -= 20)
            QTest::mouseMove(&banner, QPoint(x, 75));
        QTest::mouseRelease(&banner, Qt::LeftButton, {}, QPoint(100, 75));
        // The next page modulo 3: from start 1 it goes to page 2.
        QTRY_COMPARE(banner.currentIndex(), (start + 1) % 3);
        QCOMPARE(taps.count(), 0);
        // Past the last page it wraps to the first.
        QTest::mousePress(&banner, Qt::LeftButton, {}, QPoint(300, 75));
        for (int x = 290; x >= 100; x -= 20)
            QTest::mouseMove(&banner, QPoint(x, 75));
        QTest::mouseRelease(&banner, Qt::LeftButton, {}, QPoint(100, 75));
        // Two pages on, modulo 3: from start 1 it wraps to page 0.
        QTRY_COMPARE(banner.currentIndex(), (start + 2) % 3);
        // The turn finishes before the next press, so that press does not land mid-turn.
        QVERIFY(qmWaitUntilQuiet());
        // And a drag to the right turns back.
        QTest::mousePress(&banner, Qt::LeftButton, {}, QPoint(60, 75));
        for (int x = 80; x <= 280; x += 20)
            QTest::mouseMove(&banner, QPoint(x, 75));
        QTest::mouseRelease(&banner, Qt::LeftButton, {}, QPoint(280, 75));
        QTRY_COMPARE(banner.currentIndex(), (start + 1) % 3);
    }
};

QM_TEST(HomeFeedTest)
QM_TEST(HomeHeaderTest)
#include "tst_homefeed.moc"
