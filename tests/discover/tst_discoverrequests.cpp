/*
 * Calls the category and openings request managers without any screen, and checks the form each
 * call sends and how each answer body is sorted. A body becomes a success carrying state, count,
 * totalpage and nextPage, a refusal, or a transport failure; the tables write these as callback 1,
 * 3 and 2, with 0 for no callback. Paged calls share one column layout from pageColumns and one
 * set of answers from commonPageRows, and checkPage compares the record against a row. Each call
 * runs through qmRunCall, which is given the call, a wait on Calls::done and whether a callback is
 * due.
 */
#include "QMCallTestSupport.h"

#include "Class/Game/APIManager/QMClassifyAPIManager.h"
#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "Class/Home/APIManager/QMOpenAPIManager.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Expand/Category/QMStringExtension.h"

#include <QSet>

namespace {

// What a call handed to its callbacks; a refusal is told apart from a failure.
struct Calls : QMCallRecord
{
    // One list per record type, filled by whichever success recorder a slot passes.
    QList<QMClassifyModel> categories;
    QList<QMGameModel> games;
    QList<QMOpenModel> openings;

    // Any refusal makes the code kQMRefused, whatever the base record holds.
    int callback() const { return refusals ? kQMRefused : QMCallRecord::callback(); }
};

} // namespace

class DiscoverRequestsTest : public QMServerTest
{
    Q_OBJECT

    // Answers are handled alike by every call of a family; a table row checks one of them.
    void checkPage(const Calls &calls, int callback, int state, int count, int totalpage, int nextPage)
    {
        QCOMPARE(calls.callback(), callback);
        // Any nonzero code means exactly one of successes and failures ran, a refusal included;
        // code 0 means neither ran.
        QCOMPARE(calls.successes + calls.failures, callback ? 1 : 0);
        // Page fields are compared only on success, so the -1 in failure rows is never read.
        if (callback == 1) {
            QCOMPARE(calls.state, state);
            QCOMPARE(calls.count, count);
            QCOMPARE(calls.totalpage, totalpage);
            QCOMPARE(calls.nextPage, nextPage);
        }
    }

    // The column order must match the << order of every row in categoryGames_data, openings_data
    // and commonPageRows: body, key, page, callback, state, count, totalpage, nextPage.
    void pageColumns()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("callback");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("totalpage");
        QTest::addColumn<int>("nextPage");
    }

    // The rows every paged call shares: bad statuses are refusals, transport failures fail.
    void commonPageRows()
    {
        // totalpage 0 wins over a non-empty list: a success with state 1, no records and nextPage
        // 0.
        QTest::newRow("status 1, totalpage 0, with a list")
            << QByteArray(R"({"status":1,"totalpage":0,"list":[{"id":"1"}]})") << "x" << 0 << 1 << 1 << 0 << 0 << 0;
        // Page 4 was asked, but with no totalpage the answer is empty and nextPage falls to 0.
        QTest::newRow("status 1, no totalpage") << QByteArray(R"({"status":1,"list":[{"id":"1"}]})") << "x" << 4 << 1 << 1
                                                << 0 << 0 << 0;
        // The text numbers are read as numbers. Of the three items only the object becomes a
        // record, so count is 1, and asking page 2 of 3 gives nextPage 3, one past the page asked.
        QTest::newRow("text numbers, odd items")
            << QByteArray(R"({"status":"1","totalpage":"3","list":[{"id":"1"},"x",null]})") << "x" << 2 << 1 << 2 << 1 << 3 << 3;
        // A page without a single record is an empty page, so the rows shown are never blanked.
        QTest::newRow("list not an array") << QByteArray(R"({"status":1,"totalpage":2,"list":{"id":"1"}})") << "x" << 0
                                           << 1 << 1 << 0 << 0 << 0;
        // Status 2 is refused even with pages and a list.
        QTest::newRow("status 2") << QByteArray(R"({"status":2,"totalpage":1,"list":[{"id":"1"}]})") << "x" << 0 << 3
                                  << 0 << -1 << -1 << -1;
        // A body that is an array rather than an object is refused, not failed.
        QTest::newRow("array answer") << QByteArray(R"([{"status":1}])") << "x" << 0 << 3 << 0 << -1 << -1 << -1;
        // Transport failures give code 2, whatever their form.
        QTest::newRow("http 500") << QByteArray("http 500") << "x" << 0 << 2 << 0 << -1 << -1 << -1;
        QTest::newRow("dropped connection") << QByteArray("drop") << "x" << 0 << 2 << 0 << -1 << -1 << -1;
        QTest::newRow("html body") << QByteArray("html") << "x" << 0 << 2 << 0 << -1 << -1 << -1;
    }

    void setUpClass() override { qmTestWindow(); }

private slots:
    // Every call may be sent without callbacks; none signs or names the user.
    void formsSent_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("arg");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("login");
        QTest::addColumn<QVariantMap>("form");
        QTest::newRow("categories") << "categories" << QString() << 0 << true
                                    << QVariantMap{{"ac", "cate"}, {"op", "catelist"}};
        QTest::newRow("games of a category, first page") << "games" << "rpg" << 0 << true
                                                         << QVariantMap{{"ac", "cate"}, {"op", "cateinfo"}, {"cname", "rpg"}};
        QTest::newRow("games of a category, page 2") << "more games" << "casual" << 2 << false
                                                     << QVariantMap{{"ac", "cate"}, {"op", "cateinfo"}, {"cname", "casual"}, {"page", "2"}};
        // The key must reach the server whole, which a GET query allows only when & and + are
        // escaped.
        QTest::newRow("games, a key with & and +") << "games" << "a&b+c" << 0 << false
                                                   << QVariantMap{{"ac", "cate"}, {"op", "cateinfo"}, {"cname", "a&b+c"}};
        // With an empty key the cname pair is left out rather than sent empty.
        QTest::newRow("games without a key") << "games" << QString() << 0 << false
                                             << QVariantMap{{"ac", "cate"}, {"op", "cateinfo"}};
        // Openings put their family in ac and send no op at all.
        QTest::newRow("server openings, first page") << "openings" << "service" << 0 << true
                                                     << QVariantMap{{"ac", "service"}};
        QTest::newRow("test launches, first page") << "openings" << "test" << 0 << false << QVariantMap{{"ac", "test"}};
        QTest::newRow("test launches, page 3") << "more openings" << "test" << 3 << false
                                               << QVariantMap{{"ac", "test"}, {"page", "3"}};
    }
    void formsSent()
    {
        QFETCH(QString, call);
        QFETCH(QString, arg);
        QFETCH(int, page);
        QFETCH(bool, login);
        QFETCH(QVariantMap, form);
        // Rows with login log in first; the requests are then cleared so those made by the log-in
        // are not counted.
        if (login)
            QVERIFY(qmLogIn());
        (*server)->clearRequests();
        if (call == "categories")
            QMClassifyAPIManager::fetchClassifyInfoCompletionHandlerSuccess(QMCaller(), nullptr, nullptr);
        else if (call == "games")
            QMClassifyAPIManager::fetchGameDataWithGameID(QMCaller(), arg, nullptr, nullptr);
        else if (call == "more games")
            QMClassifyAPIManager::fetchMoreGameDataWithGameID(QMCaller(), arg, unsigned(page), nullptr, nullptr);
        else if (call == "openings")
            QMOpenAPIManager::fetchGameDataWithAC(QMCaller(), arg, nullptr, nullptr);
        else
            QMOpenAPIManager::fetchMoreGameDataWithAC(QMCaller(), arg, unsigned(page), nullptr, nullptr);
        QVERIFY(qmWaitUntil([&] { return !(*server)->requests().isEmpty(); }));
        QVERIFY(qmWaitUntilQuiet());
        // Waiting for the first request and then for quiet gives any second request time to show,
        // so the count of one holds.
        QCOMPARE((*server)->requests().size(), 1);
        const QMRecordedRequest sent = (*server)->requests().first();
        QCOMPARE(sent.method, QString("GET"));
        QCOMPARE(qmOwnForm(sent), form);
        // Of the common keys, only version is compared, against kQMVersion_API.
        QCOMPARE(sent.value("version"), kQMVersion_API);
    }

    void categories_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("callback");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("count");
        // An empty body leaves the sample server's six categories, with state 2.
        QTest::newRow("the sample categories") << QByteArray() << 1 << 2 << 6;
        // totalpage 0 or missing means nothing to show, whatever `list` holds.
        QTest::newRow("totalpage 0 with a list") << QByteArray(R"({"status":1,"totalpage":0,"list":[{"id":"1"}]})") << 1 << 1 << 0;
        QTest::newRow("no totalpage") << QByteArray(R"({"status":1,"list":[{"id":"1"}]})") << 1 << 1 << 0;
        // Text numbers are read as numbers; of the two items only the object is a record, so count
        // is 1.
        QTest::newRow("text numbers, odd items") << QByteArray(R"({"status":"1","totalpage":"1","list":[{"id":"1"},7]})") << 1 << 2 << 1;
        QTest::newRow("list not an array") << QByteArray(R"({"status":1,"totalpage":1,"list":"x"})") << 1 << 1 << 0;
        // Status 0 is refused here, while categoryGames takes it, with no pages, as an empty
        // category.
        QTest::newRow("status 0") << QByteArray(R"({"status":0,"totalpage":0})") << 3 << 0 << 0;
        QTest::newRow("status 2") << QByteArray(R"({"status":2,"totalpage":1,"list":[{"id":"1"}]})") << 3 << 0 << 0;
        QTest::newRow("array answer") << QByteArray(R"([1])") << 3 << 0 << 0;
        QTest::newRow("http 500") << QByteArray("http 500") << 2 << 0 << 0;
        QTest::newRow("dropped connection") << QByteArray("drop") << 2 << 0 << 0;
        QTest::newRow("html body") << QByteArray("html") << 2 << 0 << 0;
    }
    void categories()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, callback);
        QFETCH(int, state);
        QFETCH(int, count);
        qmCan(**server, "cate", "catelist", body);
        QMToastRecorder toasts;
        // The spy sits on the shared HUD instance, so a spinner shown anywhere during the call is
        // counted.
        QSignalSpy spinner(QMProgressHUD::shareQMProgressHUD(), &QMProgressHUD::spinnerShown);
        Calls calls;
        // The last argument tells qmRunCall whether a callback is due, and it is false only for a
        // code-0 row.
        qmRunCall(
            [&] {
                QMClassifyAPIManager::fetchClassifyInfoCompletionHandlerSuccess(
                    QMCaller(), [&calls](int s, const QList<QMClassifyModel> &records) {
                        ++calls.successes;
                        calls.state = s;
                        calls.categories = records;
                    },
                    qmFailRecorder(calls));
            },
            [&] { return calls.done(); }, callback != 0);
        // Checked here rather than through checkPage, since categories carry no page fields.
        QCOMPARE(calls.callback(), callback);
        QCOMPARE(calls.successes + calls.failures, callback ? 1 : 0);
        if (callback == 1) {
            QCOMPARE(calls.state, state);
            QCOMPARE(int(calls.categories.size()), count);
        }
        // Nothing is shown by the call itself.
        QVERIFY(toasts.messages().isEmpty());
        QCOMPARE(spinner.count(), 0);
    }

    void categoryRecords()
    {
        Calls calls;
        qmRunCall(
            [&] {
                QMClassifyAPIManager::fetchClassifyInfoCompletionHandlerSuccess(
                    QMCaller(), [&calls](int, const QList<QMClassifyModel> &records) {
                        ++calls.successes;
                        calls.categories = records;
                    },
                    nullptr);
            },
            [&] { return calls.done(); }, true);
        QCOMPARE(calls.categories.size(), 6);
        const QMClassifyModel rpg = calls.categories.at(1);
        QCOMPARE(rpg.ID, QString("2"));
        QCOMPARE(rpg.tagname, QString("角色扮演"));
        QCOMPARE(rpg.engname, QString("rpg"));
        QCOMPARE(rpg.nums, QString("5"));
        // Logos are absolute, rooted at the sample server's URL.
        QVERIFY(rpg.logo.startsWith((*server)->rootURL()));
        // The category that pages: three pages of games.
        QCOMPARE(calls.categories.at(3).engname, QString("casual"));
        QCOMPARE(calls.categories.at(3).nums, QString("23"));
    }

    void categoryGames_data()
    {
        pageColumns();
        QTest::newRow("first page") << QByteArray() << "casual" << 0 << 1 << 2 << 10 << 3 << 1;
        // Asking page 3 of casual returns its last 3 games, 10 + 10 + 3 making the 23 it lists,
        // and nextPage 4. The first-page call counts as page 0 and so gives 1.
        QTest::newRow("last page") << QByteArray() << "casual" << 3 << 1 << 2 << 3 << 3 << 4;
        // An unknown category is a plain success with no pages: state 1, count 0, nextPage 0.
        QTest::newRow("a category without games") << QByteArray() << "nosuchcategory" << 0 << 1 << 1 << 0 << 0 << 0;
        // This call's server also reports an empty category as status 0 with no pages; status 0
        // with pages is a refusal.
        QTest::newRow("status 0, totalpage 0") << QByteArray(R"({"status":0,"totalpage":0})") << "x" << 0 << 1 << 1 << 0 << 0 << 0;
        // The same status 0 with three pages is refused.
        QTest::newRow("status 0, totalpage 3") << QByteArray(R"({"status":0,"totalpage":3,"list":[{"id":"1"}]})") << "x" << 2
                                               << 3 << 0 << -1 << -1 << -1;
        // The shared rows follow this call's own rows, under the same columns.
        commonPageRows();
    }
    void categoryGames()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, key);
        QFETCH(int, page);
        QFETCH(int, callback);
        QFETCH(int, state);
        QFETCH(int, count);
        QFETCH(int, totalpage);
        QFETCH(int, nextPage);
        qmCan(**server, "cate", "cateinfo", body);
        QMToastRecorder toasts;
        Calls calls;
        qmRunCall(
            [&] {
                // The recorder stores records into calls.games, and the page fields that checkPage
                // reads come from it as well.
                auto ok = qmPageRecorder(calls, &Calls::games);
                // Page 0 takes the first-page call, which sends no page key; any other page takes
                // the call for further pages.
                if (page == 0)
                    QMClassifyAPIManager::fetchGameDataWithGameID(QMCaller(), key, ok, qmFailRecorder(calls));
                else
                    QMClassifyAPIManager::fetchMoreGameDataWithGameID(QMCaller(), key, unsigned(page), ok, qmFailRecorder(calls));
            },
            [&] { return calls.done(); }, callback != 0);
        checkPage(calls, callback, state, count, totalpage, nextPage);
        QVERIFY(toasts.messages().isEmpty());
    }

    void openings_data()
    {
        pageColumns();
        QTest::newRow("server openings, first page") << QByteArray() << "service" << 0 << 1 << 2 << 10 << 3 << 1;
        // Service has 3 pages, the last holding 5; test has 2, the last holding 3. nextPage is
        // again one past the page asked.
        QTest::newRow("server openings, last page") << QByteArray() << "service" << 3 << 1 << 2 << 5 << 3 << 4;
        QTest::newRow("test launches, last page") << QByteArray() << "test" << 2 << 1 << 2 << 3 << 2 << 3;
        // For openings, status 0 is refused even without pages, unlike for category games.
        QTest::newRow("status 0") << QByteArray(R"({"status":0,"totalpage":0})") << "test" << 0 << 3 << 0 << -1 << -1 << -1;
        commonPageRows();
    }
    void openings()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, key);
        QFETCH(int, page);
        QFETCH(int, callback);
        QFETCH(int, state);
        QFETCH(int, count);
        QFETCH(int, totalpage);
        QFETCH(int, nextPage);
        // The shared rows carry key x, which is sent here as the service family, so the canned
        // answer and the call use the same ac.
        const QString ac = key == "x" ? QStringLiteral("service") : key;
        // Openings have no op, so the answer is canned under an empty op.
        qmCan(**server, ac, QString(), body);
        QMToastRecorder toasts;
        Calls calls;
        qmRunCall(
            [&] {
                auto ok = qmPageRecorder(calls, &Calls::openings);
                if (page == 0)
                    QMOpenAPIManager::fetchGameDataWithAC(QMCaller(), ac, ok, qmFailRecorder(calls));
                else
                    QMOpenAPIManager::fetchMoreGameDataWithAC(QMCaller(), ac, unsigned(page), ok, qmFailRecorder(calls));
            },
            [&] { return calls.done(); }, callback != 0);
        checkPage(calls, callback, state, count, totalpage, nextPage);
        QVERIFY(toasts.messages().isEmpty());
    }

    // The sample lists hold what the screens must show: offered games and games that are not,
    // test types and none, a game outside the catalogue.
    void openingRecords_data()
    {
        QTest::addColumn<QString>("ac");
        QTest::newRow("server openings") << "service";
        QTest::newRow("test launches") << "test";
    }
    void openingRecords()
    {
        QFETCH(QString, ac);
        Calls calls;
        qmRunCall([&] { QMOpenAPIManager::fetchGameDataWithAC(QMCaller(), ac, qmPageRecorder(calls, &Calls::openings), nullptr); }, [&] { return calls.done(); },
                  true);
        QCOMPARE(calls.openings.size(), 10);
        QSet<QString> shows;
        int withType = 0;
        for (const QMOpenModel &o : calls.openings) {
            QVERIFY(!o.ID.isEmpty());
            QVERIFY(!o.gamename.isEmpty());
            QVERIFY(!o.addressnum.isEmpty());
            // starttime must come out positive through integerValue.
            QVERIFY(integerValue(o.starttime) > 0);
            QVERIFY(o.logo.startsWith("http://"));
            // A missing isshow is a null string and goes into the set under its own name, so it
            // stays apart from an empty one.
            shows << (o.isshow.isNull() ? QStringLiteral("(missing)") : o.isshow);
            withType += !o.testtype.isEmpty();
            // A game marked 1 must carry an appid.
            if (o.isshow == "1")
                QVERIFY(!o.appid.isEmpty());
        }
        QVERIFY(shows.contains("1"));
        QVERIFY(shows.contains("0"));
        // Service holds a record without isshow; test holds one with isshow empty.
        QVERIFY(shows.contains(ac == "service" ? QStringLiteral("(missing)") : QStringLiteral("")));
        // Some, but not all, of the ten test launches carry a type.
        if (ac == "test")
            QVERIFY(withType > 0 && withType < 10);
        const QMOpenModel first = calls.openings.first();
        QCOMPARE(first.appid, ac == "service" ? QString("101") : QString("104"));
        QCOMPARE(first.gamename, ac == "service" ? QString("星河远征") : QString("极速漂移"));
        QCOMPARE(first.isshow, ac == "service" ? QString("1") : QString("0"));
    }
};

QM_TEST(DiscoverRequestsTest)
#include "tst_discoverrequests.moc"
