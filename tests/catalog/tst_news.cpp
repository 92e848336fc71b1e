/*
 * Drives the news calls of QMInfoAPIManager against a test server: the news home, the per-category
 * article lists and a single article. The home and article helpers start one call within qmRunCall
 * and fill a NewsCalls record from its callbacks; the category tests use qmPageRecorder directly.
 * Form tests send with null callbacks and compare the one recorded request. Answer tests place a
 * body with qmCan, then check callback kind, state, payload shapes, toasts and spinner signals.
 * Calls made with QMFeedback::Spinner are expected to show the spinner once and hide it, while
 * plain QMCaller() calls show none.
 */
#include "QMCatalogTestSupport.h"
#include "QMScreenTestSupport.h"

#include "Class/Home/APIManager/QMInfoAPIManager.h"

namespace {

// Keeps what each news callback hands back. The home call fills one ad list and one article list
// per category, and newsHome compares their sizes position by position with the categories.
struct NewsCalls : QMCallRecord
{
    QList<QMInfoHomeModel> categories;
    QList<QList<QMInfoADModel>> ads;
    QList<QList<QMInfoListModel>> lists;
    QList<QMInfoListModel> articles;
    QMInfoListModel article;
    // The game linked to an article, present only when the answer gives it as an object.
    std::optional<QMGameDetaiModel> game;
    // Set when the answer names a game at all, so it can be true while game is empty.
    bool hasGame = false;
};

// Turns a list of lists into their sizes so a whole layout is compared in one QCOMPARE. Ads of 2,
// 2, 2 and 0 items give {2, 2, 2, 0}.
QList<int> sizes(const auto &lists)
{
    QList<int> out;
    for (const auto &l : lists)
        out << int(l.size());
    return out;
}

} // namespace

class NewsRequestsTest : public QMServerTest
{
    Q_OBJECT

    NewsCalls home(bool expectCallback = true)
    {
        // The home call asks for a spinner; its success hands over the state and three lists, all
        // kept as given.
        NewsCalls calls;
        qmRunCall([&] {
            QMInfoAPIManager::fetchInfoCompletionHandlerSuccess(
                QMCaller(QMFeedback::Spinner), [&calls](int state, const auto &categories, const auto &ads, const auto &lists) {
                    ++calls.successes;
                    calls.state = state;
                    calls.categories = categories;
                    calls.ads = ads;
                    calls.lists = lists;
                },
                qmFailRecorder(calls));
        }, [&] { return calls.done(); }, expectCallback);
        return calls;
    }

    NewsCalls article(const QString &newid)
    {
        // Always expects a callback, since every article row ends in success or failure.
        NewsCalls calls;
        qmRunCall([&] {
            QMInfoAPIManager::fetchInfoDetailWithInfoID(
                QMCaller(QMFeedback::Spinner), newid,
                [&calls](int state, const QMInfoListModel &a, const std::optional<QMGameDetaiModel> &game, bool hasGame) {
                    ++calls.successes;
                    calls.state = state;
                    calls.article = a;
                    calls.game = game;
                    calls.hasGame = hasGame;
                },
                qmFailRecorder(calls));
        }, [&] { return calls.done(); }, true);
        return calls;
    }

    void setUpClass() override { qmTestWindow(); }

private slots:
    void formsSent_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("arg");
        QTest::addColumn<int>("page");
        QTest::addColumn<QVariantMap>("form");
        // The home form is just ac=news, and a category list sends the same ac with a cid. Page 0
        // adds no page key, while page 3 adds page=3.
        QTest::newRow("news home") << "home" << QString() << 0 << QVariantMap{{"ac", "news"}};
        QTest::newRow("category, first page") << "list" << "2" << 0 << QVariantMap{{"ac", "news"}, {"cid", "2"}};
        QTest::newRow("category, page 3") << "list" << "2" << 3 << QVariantMap{{"ac", "news"}, {"cid", "2"}, {"page", "3"}};
        QTest::newRow("article") << "article" << "301" << 0 << QVariantMap{{"ac", "newsdetail"}, {"newid", "301"}};
    }
    void formsSent()
    {
        QFETCH(QString, call);
        QFETCH(QString, arg);
        QFETCH(int, page);
        QFETCH(QVariantMap, form);
        // Logged in, so that a uid would show: none of the news calls sends one, nor a sign.
        QVERIFY(qmLogIn());
        (*server)->clearRequests();
        // Callbacks are null because only the sent request is checked. The list row goes through
        // fetchPublicInfoDataWithClassify, which takes the page directly.
        if (call == "home")
            QMInfoAPIManager::fetchInfoCompletionHandlerSuccess(QMCaller(QMFeedback::Spinner), nullptr, nullptr);
        else if (call == "list")
            QMInfoAPIManager::fetchPublicInfoDataWithClassify(QMCaller(), arg, unsigned(page), nullptr, nullptr);
        else
            QMInfoAPIManager::fetchInfoDetailWithInfoID(QMCaller(QMFeedback::Spinner), arg, nullptr, nullptr);
        // Waiting for quiet after the first request lets a late second request fail the size
        // check.
        QVERIFY(qmWaitUntil([&] { return !(*server)->requests().isEmpty(); }));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE((*server)->requests().size(), 1);
        // Every news call must be a GET whose form equals the row's, with no extra key.
        QCOMPARE((*server)->requests().first().method, QString("GET"));
        QCOMPARE(qmOwnForm((*server)->requests().first()), form);
    }

    // Without a category id the request would be the news home's: nothing is sent and the
    // list is empty.
    void categoryWithoutIdSendsNothing_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("first page") << 0;
        QTest::newRow("page 2") << 2;
    }
    void categoryWithoutIdSendsNothing()
    {
        QFETCH(int, page);
        NewsCalls calls;
        bool returned = false;
        // The same recorder the category list test uses, wrapped below so the test can also check
        // when the callback runs.
        const QMListSuccessBlock<QMInfoListModel> record = qmPageRecorder(calls, &NewsCalls::articles);
        QMInfoAPIManager::fetchMoreInfoDataWithClassify(
            QMCaller(), QString(), unsigned(page),
            [&](int state, const QList<QMInfoListModel> &a, int total, int next) {
                QVERIFY(returned); // answered later, like any answer
                record(state, a, total, next);
            },
            qmFailRecorder(calls));
        // Set only after fetchMore returns, so a callback run inside the call would find it false
        // and fail.
        returned = true;
        QVERIFY(qmWaitUntil([&] { return calls.done(); }));
        QVERIFY(qmWaitUntilQuiet());
        // An empty category id counts as a successful empty answer: state 1, no articles, total
        // and next page 0. No request reaches the server, whatever the page.
        QCOMPARE(calls.callback(), 1);
        QCOMPARE(calls.state, 1);
        QVERIFY(calls.articles.isEmpty());
        QCOMPARE(calls.totalpage, 0);
        QCOMPARE(calls.nextPage, 0);
        QVERIFY((*server)->requests().isEmpty());
    }

    void newsHome_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("callback");
        QTest::addColumn<int>("state");
        QTest::addColumn<QList<int>>("adCounts");
        QTest::addColumn<QList<int>>("listCounts");
        // The server's home has four categories, and the last one has no ads and three articles.
        QTest::newRow("categories (server)") << QByteArray() << 1 << 2 << QList<int>{2, 2, 2, 0} << QList<int>{4, 4, 4, 3};
        // totalpage 0 ends as no data even with a category in the list. In the next row, category
        // 1 keeps one ad because 7 is dropped, and no articles because newslist is a string. "y"
        // is dropped, and category 2 has no newsad and keeps two of its three articles because
        // null is dropped. Hence {1, 0} and {0, 2}.
        QTest::newRow("totalpage 0") << QByteArray(R"({"status":1,"totalpage":0,"list":[{"categoryid":"1"}]})") << 1 << 1
                                     << QList<int>() << QList<int>();
        // Odd elements are skipped; a category without arrays keeps its place with empty ones.
        QTest::newRow("odd elements") << QByteArray(R"({"status":1,"totalpage":1,"list":[{"categoryid":"1","newsad":[{"newid":"9"},7],"newslist":"x"},"y",{"categoryid":"2","newslist":[null,{"newid":"8"},{"newid":"9"}]}]})")
                                      << 1 << 2 << QList<int>{1, 0} << QList<int>{0, 2};
        // Status 0, status 2, a missing status and an array answer all reach the success callback
        // with state 1 and no categories. Only the http 500 and html body rows take the failure
        // callback.
        QTest::newRow("status 0") << QByteArray(R"({"status":0,"msg":"m","totalpage":1,"list":[{}]})") << 1 << 1 << QList<int>() << QList<int>();
        QTest::newRow("status 2") << QByteArray(R"({"status":2,"totalpage":1,"list":[{}]})") << 1 << 1 << QList<int>() << QList<int>();
        // Nothing to lay out is no data, never a blank page.
        QTest::newRow("no category record") << QByteArray(R"({"status":1,"totalpage":1,"list":[1,"a",null]})") << 1 << 1
                                             << QList<int>() << QList<int>();
        QTest::newRow("no status") << QByteArray(R"({"totalpage":1,"list":[{}]})") << 1 << 1 << QList<int>() << QList<int>();
        QTest::newRow("array answer") << QByteArray(R"([{"status":1}])") << 1 << 1 << QList<int>() << QList<int>();
        QTest::newRow("http 500") << QByteArray("http 500") << 2 << 0 << QList<int>() << QList<int>();
        QTest::newRow("html body") << QByteArray("html") << 2 << 0 << QList<int>() << QList<int>();
    }
    void newsHome()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, callback);
        QFETCH(int, state);
        QFETCH(QList<int>, adCounts);
        QFETCH(QList<int>, listCounts);
        qmCan(**server, "news", "", body);
        QMToastRecorder toasts;
        QSignalSpy shown(QMProgressHUD::shareQMProgressHUD(), &QMProgressHUD::spinnerShown);
        const NewsCalls calls = home();
        QCOMPARE(calls.callback(), callback);
        if (callback == 1) {
            QCOMPARE(calls.state, state);
            QCOMPARE(calls.categories.size(), adCounts.size());
            QCOMPARE(sizes(calls.ads), adCounts);
            QCOMPARE(sizes(calls.lists), listCounts);
        }
        // No home row may raise a toast, failed ones included.
        QVERIFY(toasts.messages().isEmpty());
        // The spinner must show exactly once, with 2 as the signal's first argument, and be hidden
        // again afterwards.
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.first().first().toUInt(), 2);
        QVERIFY(qmWaitUntil([] { return !QMProgressHUD::isSpinnerVisible(); }));
    }

    void newsHomeKeepsRawArrays()
    {
        // Uses the server's home, whose first category has two ads and four articles.
        const NewsCalls calls = home();
        QCOMPARE(calls.categories.size(), 4);
        const QMInfoHomeModel first = calls.categories.first();
        QCOMPARE(first.categoryid, QString("1"));
        QCOMPARE(first.categoryname, QString("新闻"));
        // The category model keeps newsad and newslist as raw JSON arrays beside the parsed lists,
        // and the first raw ad's newid must match the first parsed ad's.
        QCOMPARE(first.newsad.size(), 2);
        QCOMPARE(first.newslist.size(), 4);
        QCOMPARE(first.newsad.first().toObject().value("newid").toString(), calls.ads.first().first().newid);
        const QMInfoADModel ad = calls.ads.first().first();
        QVERIFY(!ad.title.isEmpty());
        QVERIFY(ad.pic.startsWith("http://"));
        const QMInfoListModel item = calls.lists.first().first();
        QVERIFY(!item.Description.isEmpty()); // read from "description"
        // List items come without content; the body arrives with the article call instead.
        QVERIFY(item.content.isNull());
    }

    void categoryList_data()
    {
        // The second argument is 0 here where gifts passes kQMLoginColumn, and categoryList
        // fetches no login column. On data, nextPage is the page asked for plus one: page 2 gives
        // 3 and the first page gives 1. An empty answer gives 0.
        qmAddListCallRows("cid", 0, {
            {.name = "first page", .arg = "1", .callback = kQMSucceeded, .state = kQMListStateData, .count = 10,
             .totalpage = 2, .nextPage = 1},
            {.name = "page 2", .arg = "1", .page = 2, .callback = kQMSucceeded, .state = kQMListStateData, .count = 2,
             .totalpage = 2, .nextPage = 3},
            {.name = "unknown category", .arg = "77", .callback = kQMSucceeded, .state = kQMListStateEmpty,
             .count = 0, .totalpage = 0, .nextPage = 0},
            {.name = "status 0", .body = QByteArray(R"({"status":0,"totalpage":1,"list":[{}]})"), .arg = "1",
             .callback = kQMFailed},
            {.name = "no status", .body = QByteArray(R"({"totalpage":1,"list":[{}]})"), .arg = "1",
             .callback = kQMFailed},
            {.name = "no totalpage", .body = QByteArray(R"({"status":1,"list":[{}]})"), .arg = "1",
             .callback = kQMSucceeded, .state = kQMListStateEmpty, .count = 0, .totalpage = 0, .nextPage = 0},
            {.name = "http 500", .body = QByteArray("http 500"), .arg = "1", .callback = kQMFailed},
        });
    }
    void categoryList()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, cid);
        QFETCH(int, page);
        QFETCH(int, callback);
        QFETCH(int, state);
        QFETCH(int, count);
        QFETCH(int, totalpage);
        QFETCH(int, nextPage);
        // The body is placed for ac news, the same ac the home uses, as the category form rows
        // show.
        qmCan(**server, "news", "", body);
        QMToastRecorder toasts;
        QSignalSpy shown(QMProgressHUD::shareQMProgressHUD(), &QMProgressHUD::spinnerShown);
        NewsCalls calls;
        qmRunCall([&] {
            auto ok = qmPageRecorder(calls, &NewsCalls::articles);
            auto fail = qmFailRecorder(calls);
            // Page 0 goes to the first-page call and other pages go to fetchMore, as in the gift
            // list helper.
            if (page == 0)
                QMInfoAPIManager::fetchInfoDataWithClassify(QMCaller(), cid, ok, fail);
            else
                QMInfoAPIManager::fetchMoreInfoDataWithClassify(QMCaller(), cid, unsigned(page), ok, fail);
        }, [&] { return calls.done(); }, callback != 0);
        QCOMPARE(calls.callback(), callback);
        if (callback == 1) {
            QCOMPARE(calls.state, state);
            QCOMPARE(calls.articles.size(), count);
            QCOMPARE(calls.totalpage, totalpage);
            QCOMPARE(calls.nextPage, nextPage);
        }
        QVERIFY(toasts.messages().isEmpty());
        // The plain QMCaller() shows no spinner, unlike the home and article calls.
        QCOMPARE(shown.count(), 0);
    }

    void articleAnswers_data()
    {
        // An article call's case: the answer, the article asked for, and what the call hands back.
        struct ArticleRow
        {
            const char *name;
            QByteArray body = {};
            QString newid;
            // kQMNoCallback stays only when a row sets no callback; every row below sets one.
            int callback = kQMNoCallback;
            int state = 0;
            bool hasGame = false;    // the answer names a game
            bool gameRecord = false; // ...and gives it as an object
            QString isshow = {};     // the game record's `isshow`
        };
        // Status 2, an array answer and content without an article all end in success with state
        // 1. This differs from gift detail, where status 2 gives no callback; among these rows
        // only http 500 and a dropped connection fail.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("newid");
        QTest::addColumn<int>("callback");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("hasGame");
        QTest::addColumn<bool>("gameRecord");
        QTest::addColumn<QString>("isshow");
        // hasGame without gameRecord means a game is named but no object is handed over, as with
        // the missing info key and info 0. An empty or "<null>" info text names no game.
        const QList<ArticleRow> rows = {
            {.name = "game that may be offered (server)", .newid = "301", .callback = kQMSucceeded,
             .state = kQMListStateData, .hasGame = true, .gameRecord = true, .isshow = "1"},
            {.name = "game not offered (server)", .newid = "311", .callback = kQMSucceeded, .state = kQMListStateData,
             .hasGame = true, .gameRecord = true, .isshow = "0"},
            {.name = "no game (server)", .newid = "305", .callback = kQMSucceeded, .state = kQMListStateData},
            {.name = "no info key (server)", .newid = "308", .callback = kQMSucceeded, .state = kQMListStateData,
             .hasGame = true},
            {.name = "unknown article (server)", .newid = "999", .callback = kQMSucceeded,
             .state = kQMListStateEmpty},
            {.name = "info empty text", .body = QByteArray(R"({"status":1,"content":{"newid":"1"},"info":""})"),
             .newid = "1", .callback = kQMSucceeded, .state = kQMListStateData},
            {.name = "info <null> text",
             .body = QByteArray(R"({"status":1,"content":{"newid":"1"},"info":"<null>"})"), .newid = "1",
             .callback = kQMSucceeded, .state = kQMListStateData},
            {.name = "info a number", .body = QByteArray(R"({"status":1,"content":{"newid":"1"},"info":0})"),
             .newid = "1", .callback = kQMSucceeded, .state = kQMListStateData, .hasGame = true},
            {.name = "status 2", .body = QByteArray(R"({"status":2,"content":{"newid":"1"}})"), .newid = "1",
             .callback = kQMSucceeded, .state = kQMListStateEmpty},
            {.name = "accepted, no article", .body = QByteArray(R"({"status":1,"content":[1],"info":{"id":"1"}})"),
             .newid = "1", .callback = kQMSucceeded, .state = kQMListStateEmpty},
            {.name = "accepted, content without an article field",
             .body = QByteArray(R"({"status":1,"content":{"list":[3]}})"), .newid = "1", .callback = kQMSucceeded,
             .state = kQMListStateEmpty},
            {.name = "array answer", .body = QByteArray(R"([])"), .newid = "1", .callback = kQMSucceeded,
             .state = kQMListStateEmpty},
            {.name = "http 500", .body = QByteArray("http 500"), .newid = "1", .callback = kQMFailed},
            {.name = "dropped connection", .body = QByteArray("drop"), .newid = "1", .callback = kQMFailed},
        };
        // Each struct row becomes a data row in column order, so a field added to ArticleRow also
        // needs a column and a place in this chain.
        for (const ArticleRow &r : rows)
            QTest::newRow(r.name) << r.body << r.newid << r.callback << r.state << r.hasGame << r.gameRecord << r.isshow;
    }
    void articleAnswers()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, newid);
        QFETCH(int, callback);
        QFETCH(int, state);
        QFETCH(bool, hasGame);
        QFETCH(bool, gameRecord);
        QFETCH(QString, isshow);
        qmCan(**server, "newsdetail", "", body);
        QMToastRecorder toasts;
        QSignalSpy shown(QMProgressHUD::shareQMProgressHUD(), &QMProgressHUD::spinnerShown);
        const NewsCalls calls = article(newid);
        QCOMPARE(calls.callback(), callback);
        // A game's isshow is compared only when a game object came, and data (state 2) must carry
        // the article's newid.
        if (callback == 1) {
            QCOMPARE(calls.state, state);
            QCOMPARE(calls.hasGame, hasGame);
            QCOMPARE(calls.game.has_value(), gameRecord);
            if (calls.game)
                QCOMPARE(calls.game->isshow, isshow);
            if (state == 2)
                QVERIFY(!calls.article.newid.isEmpty());
        }
        // No article row may raise a toast, and the spinner shows once and is hidden again.
        QVERIFY(toasts.messages().isEmpty());
        QCOMPARE(shown.count(), 1);
        QVERIFY(qmWaitUntil([] { return !QMProgressHUD::isSpinnerVisible(); }));
    }

    // The article's body carries the three kinds of link the article screen decides on.
    void articleBodyLinks()
    {
        const NewsCalls first = article("301");
        const QString html = first.article.content;
        QVERIFY(html.contains("<html"));
        // Article 301 links game 101, so appid and the game record's ID must agree.
        QCOMPARE(first.article.appid, QString("101"));
        QCOMPARE(first.game->ID, QString("101"));
        // Image links in the body are absolute, built on the test server's root URL, and a link
        // opening with target="_blank" must be present.
        QVERIFY(html.contains(QString("href=\"%1/images/").arg((*server)->rootURL())));
        QVERIFY(html.contains("target=\"_blank\""));
        // The wpa.qq.com link keeps its separators escaped as &amp;. Article 302 holds the same
        // link ending right after the uin parameter.
        QVERIFY(html.contains("http://wpa.qq.com/msgrd?v=3&amp;uin=800012345&amp;site=qq&amp;menu=yes"));
        const QString other = article("302").article.content;
        QVERIFY(other.contains("http://wpa.qq.com/msgrd?v=3&amp;uin=800012345\""));
    }
};

QM_TEST(NewsRequestsTest)
#include "tst_news.moc"
