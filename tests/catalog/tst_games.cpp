/*
 * Tests the game requests (list, detail, follow check, follow and unfollow, comment pages and
 * comment submit) against the sample server that QMServerTest keeps in `server`. Most tests are
 * data-driven: a `_data` slot builds the rows, and the test cans an answer for the call's (ac, op)
 * pair with qmCan, or leaves it empty to get the server's own answer. It then records toasts and
 * spinnerShown signals, runs the call through qmRunCall until the Calls record is done, and
 * compares which callback ran and what it was given. formsSent checks the outgoing forms instead,
 * and the per-user tests chain several calls whose results depend on the server state left by the
 * earlier ones.
 */
#include "QMCatalogTestSupport.h"
#include "QMScreenTestSupport.h"

#include "Config/QMConst.h"
#include "Class/Game/APIManager/QMGameAPIManager.h"
#include "Class/Game/APIManager/QMGameDetailAPIManager.h"

namespace {

// What a call handed to its callbacks.
struct Calls : QMCallRecord
{
    // The bool that a follow-check or follow call hands to its success callback; it stays false
    // when only the failure callback ran, and isFollowed compares it in that case too.
    bool flag = false;
    // Set only by commentList's own failure callback, to whether that callback was given an error;
    // every other test leaves it false.
    bool failedWithError = false;
    // Empty until a detail success callback stores what it was given; that callback can itself
    // hand an empty optional, as in the unknown-game rows.
    std::optional<QMGameDetaiModel> game;
    // Filled with list records by qmPageRecorder, and with the related games by the detail
    // callbacks.
    QList<QMGameModel> games;
    // Filled with comment records by qmPageRecorder or by the callback in
    // newCommentShowsToItsAuthorOnly.
    QList<QMGameCommentModel> comments;
};

// Builds the expected `sign` as the md5 of the running server's sign key followed directly by uid
// and appid, with no separators, so the rows follow whatever key that server holds.
QString signFor(QMSampleServer &server, const QString &uid, const QString &appid)
{
    return QMSampleServer::md5(server.signKey() + uid + appid);
}

} // namespace

// Every test talks to the sample server in `server`, whose canned answers and recorded requests
// are changed and read between calls.
class GameRequestsTest : public QMServerTest
{
    Q_OBJECT

    // Sends one call by name with null callbacks (every callback may be absent).
    void sendWithoutCallbacks(const QString &call, const QString &arg, unsigned long page)
    {
        // Picks the API by name, using the same feedback flags each call gets in the tests below.
        // The list goes through fetchPublicGameDataWithOrder with the page as given, rather than
        // runList's split into first and further pages. An unknown name sends nothing, which makes
        // formsSent's wait for a request fail.
        if (call == "list")
            QMGameAPIManager::fetchPublicGameDataWithOrder(QMCaller(), arg, page, nullptr, nullptr);
        else if (call == "detail")
            QMGameDetailAPIManager::fetchInfoDetailWithGameID(QMCaller(QMFeedback::Spinner), arg, nullptr, nullptr);
        else if (call == "followed")
            QMGameDetailAPIManager::isCollectGameWithGameID(QMCaller(), arg, nullptr, nullptr);
        else if (call == "follow")
            QMGameDetailAPIManager::collectGameWithGameID(QMCaller(QMFeedback::Spinner | QMFeedback::RefusalToast | QMFeedback::NoNetworkToast), arg, true, nullptr, nullptr);
        else if (call == "unfollow")
            QMGameDetailAPIManager::collectGameWithGameID(QMCaller(QMFeedback::Spinner | QMFeedback::RefusalToast | QMFeedback::NoNetworkToast), arg, false, nullptr, nullptr);
        else if (call == "comments")
            QMGameDetailAPIManager::fetchPublicGameDataCommentWithGameID(QMCaller(QMFeedback::RefusalToast), arg, page, nullptr, nullptr);
        else if (call == "submit")
            QMGameDetailAPIManager::submitCommentWithGameID(QMCaller(QMFeedback::Spinner | QMFeedback::RefusalToast | QMFeedback::SuccessToast), arg, QStringLiteral("好玩 & 有趣 +1 100%"), nullptr, nullptr);
    }

    // Page 0 goes to fetchGameDataWithOrder and any other page to fetchMoreGameDataWithOrder.
    // expectCallback tells qmRunCall whether a callback is to be waited for; gameList passes
    // `callback != 0`.
    void runList(Calls &calls, const QString &order, unsigned long page, bool expectCallback = true)
    {
        qmRunCall([&] {
            // Besides storing the records in Calls::games, this recorder supplies the state,
            // count, totalpage and nextPage that gameList compares.
            auto ok = qmPageRecorder(calls, &Calls::games);
            auto fail = qmFailRecorder(calls);
            if (page == 0)
                QMGameAPIManager::fetchGameDataWithOrder(QMCaller(), order, ok, fail);
            else
                QMGameAPIManager::fetchMoreGameDataWithOrder(QMCaller(), order, page, ok, fail);
        }, [&] { return calls.done(); }, expectCallback);
    }

    void setUpClass() override { qmTestWindow(); }

private slots:
    // Each row names a call, its argument and page, whether to log in first, and the exact form
    // the server must receive. `from` and `version` are left out of the rows because formsSent
    // checks them separately.
    void formsSent_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("arg");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("login");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantMap>("form");
        // Taken here so that signFor uses the key of the server these requests go to.
        QMSampleServer &s = **server;
        const QString get = "GET";
        // Page 0 sends no `page` key at all, while page 1 below sends it as the text "1".
        QTest::newRow("list, first page") << "list" << "dateline" << 0 << false << get
                                          << QVariantMap{{"ac", "cate"}, {"op", "cateinfo"}, {"order", "dateline"}};
        QTest::newRow("list, page 1") << "list" << "viewnum" << 1 << true << get
                                      << QVariantMap{{"ac", "cate"}, {"op", "cateinfo"}, {"order", "viewnum"}, {"page", "1"}};
        // An empty order leaves the `order` key out of the form instead of sending it empty.
        QTest::newRow("list, no order") << "list" << QString() << 0 << false << get
                                        << QVariantMap{{"ac", "cate"}, {"op", "cateinfo"}};
        QTest::newRow("detail") << "detail" << "101" << 0 << true << get
                                << QVariantMap{{"ac", "appdetail"}, {"appid", "101"}};
        // After qmLogIn the form carries uid 1000, and the sign is built from that same uid.
        QTest::newRow("followed, logged in") << "followed" << "101" << 0 << true << get
                                             << QVariantMap{{"ac", "common"}, {"op", "chkremind"}, {"uid", "1000"},
                                                            {"appid", "101"}, {"sign", signFor(s, "1000", "101")}};
        // Before any login the uid is left out but signs as "(null)".
        QTest::newRow("followed, never logged in") << "followed" << "101" << 0 << false << get
                                                   << QVariantMap{{"ac", "common"}, {"op", "chkremind"}, {"appid", "101"},
                                                                  {"sign", signFor(s, "(null)", "101")}};
        // Follow and unfollow differ only in `op` (remind or delremind), which is chosen by the
        // bool passed to collectGameWithGameID.
        QTest::newRow("follow") << "follow" << "102" << 0 << true << get
                                << QVariantMap{{"ac", "common"}, {"op", "remind"}, {"uid", "1000"}, {"appid", "102"},
                                               {"sign", signFor(s, "1000", "102")}};
        QTest::newRow("unfollow") << "unfollow" << "102" << 0 << true << get
                                  << QVariantMap{{"ac", "common"}, {"op", "delremind"}, {"uid", "1000"}, {"appid", "102"},
                                                 {"sign", signFor(s, "1000", "102")}};
        QTest::newRow("comments, first page") << "comments" << "101" << 0 << false << get
                                              << QVariantMap{{"ac", "comment"}, {"appid", "101"}};
        // A comment page above 0 adds `page` the same way the list does.
        QTest::newRow("comments, page 3") << "comments" << "101" << 3 << true << get
                                          << QVariantMap{{"ac", "comment"}, {"appid", "101"}, {"page", "3"}};
        // The text goes as typed, also its "&", "+" and "%".
        QTest::newRow("submit a comment") << "submit" << "104" << 0 << true << get
                                          << QVariantMap{{"ac", "appdetail"}, {"appid", "104"},
                                                         {"message", "好玩 & 有趣 +1 100%"}, {"uid", "1000"}};
    }
    // Logs in before clearing the recorded requests, so the login's own traffic is not counted.
    void formsSent()
    {
        QFETCH(QString, call);
        QFETCH(QString, arg);
        QFETCH(int, page);
        QFETCH(bool, login);
        QFETCH(QString, method);
        QFETCH(QVariantMap, form);
        if (login)
            QVERIFY(qmLogIn());
        (*server)->clearRequests();
        sendWithoutCallbacks(call, arg, unsigned(page));
        // Waits first for a request to arrive and then for the server to go quiet, so any second
        // request the call makes is caught by the count of exactly one.
        QVERIFY(qmWaitUntil([&] { return !(*server)->requests().isEmpty(); }));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE((*server)->requests().size(), 1);
        const QMRecordedRequest sent = (*server)->requests().first();
        QCOMPARE(sent.method, method);
        // qmOwnForm gives the request's form for comparison with the row; the shared keys are
        // checked one by one below.
        QCOMPARE(qmOwnForm(sent), form);
        // Every call also carries from=ios and the API version constant.
        QCOMPARE(sent.value("from"), QString("ios"));
        QCOMPARE(sent.value("version"), kQMVersion_API);
    }

    // These rows use no login column and no error or toast columns. nextPage is the page asked for
    // plus one: page 0 gives 1, and page 2 gives 3 even when totalpage is 2. In "text numbers, odd
    // items" the string and null items are dropped, so the count is 1. Any empty result reports
    // totalpage 0 and nextPage 0. Status 0, status 2, a missing status, an array answer and
    // transport failures all reach the failure callback.
    void gameList_data()
    {
        qmAddListCallRows("order", 0, {
            {.name = "first page", .arg = "dateline", .callback = kQMSucceeded, .state = kQMListStateData,
             .count = 10, .totalpage = 3, .nextPage = 1},
            {.name = "last page", .arg = "isrecommend", .page = 2, .callback = kQMSucceeded,
             .state = kQMListStateData, .count = 5, .totalpage = 2, .nextPage = 3},
            // totalpage 0 means an empty list, whatever `list` holds.
            {.name = "totalpage 0", .body = QByteArray(R"({"status":1,"totalpage":0,"list":[{"id":"1"}]})"),
             .arg = "x", .callback = kQMSucceeded, .state = kQMListStateEmpty, .count = 0, .totalpage = 0,
             .nextPage = 0},
            {.name = "no totalpage", .body = QByteArray(R"({"status":1,"list":[{"id":"1"}]})"), .arg = "x", .page = 4,
             .callback = kQMSucceeded, .state = kQMListStateEmpty, .count = 0, .totalpage = 0, .nextPage = 0},
            {.name = "text numbers, odd items",
             .body = QByteArray(R"({"status":"1","totalpage":"3","list":[{"id":"1"},"x",null]})"), .arg = "x",
             .page = 2, .callback = kQMSucceeded, .state = kQMListStateData, .count = 1, .totalpage = 3,
             .nextPage = 3},
            // A page without a single record is an empty page, so the rows shown are never blanked.
            {.name = "list not an array", .body = QByteArray(R"({"status":1,"totalpage":2,"list":{"id":"1"}})"),
             .arg = "x", .callback = kQMSucceeded, .state = kQMListStateEmpty, .count = 0, .totalpage = 0,
             .nextPage = 0},
            {.name = "status 0", .body = QByteArray(R"({"status":0,"msg":"no","totalpage":1,"list":[]})"), .arg = "x",
             .callback = kQMFailed},
            {.name = "status 2", .body = QByteArray(R"({"status":2,"totalpage":1,"list":[{"id":"1"}]})"), .arg = "x",
             .callback = kQMFailed},
            {.name = "no status", .body = QByteArray(R"({"totalpage":1,"list":[{"id":"1"}]})"), .arg = "x",
             .callback = kQMFailed},
            {.name = "array answer", .body = QByteArray(R"([{"status":1}])"), .arg = "x", .callback = kQMFailed},
            {.name = "http 500", .body = QByteArray("http 500"), .arg = "x", .callback = kQMFailed},
            {.name = "dropped connection", .body = QByteArray("drop"), .arg = "x", .callback = kQMFailed},
            {.name = "html body", .body = QByteArray("html"), .arg = "x", .callback = kQMFailed},
        });
    }
    // State, count, totalpage and nextPage are compared only when the success callback (1) ran. A
    // plain QMCaller must never toast or show the spinner, whatever the answer.
    void gameList()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, order);
        QFETCH(int, page);
        QFETCH(int, callback);
        QFETCH(int, state);
        QFETCH(int, count);
        QFETCH(int, totalpage);
        QFETCH(int, nextPage);
        // (cate, cateinfo) is the pair the list form carries, as formsSent shows.
        qmCan(**server, "cate", "cateinfo", body);
        QMToastRecorder toasts;
        QSignalSpy spinner(QMProgressHUD::shareQMProgressHUD(), &QMProgressHUD::spinnerShown);
        Calls calls;
        runList(calls, order, unsigned(page), callback != 0);
        QCOMPARE(calls.callback(), callback);
        // Exactly one callback may run when any is expected, and none otherwise.
        QCOMPARE(calls.successes + calls.failures, callback ? 1 : 0);
        if (callback == 1) {
            QCOMPARE(calls.state, state);
            QCOMPARE(calls.count, count);
            QCOMPARE(calls.totalpage, totalpage);
            QCOMPARE(calls.nextPage, nextPage);
        }
        QVERIFY(toasts.messages().isEmpty());
        QCOMPARE(spinner.count(), 0);
    }

    // Reads the fields of the sample server's first record. The logo comes back as a full URL
    // under the server's root URL plus /images/.
    void gameListReadsRecords()
    {
        Calls calls;
        runList(calls, "dateline", 0);
        QCOMPARE(calls.games.size(), 10);
        const QMGameModel first = calls.games.first();
        QCOMPARE(first.ID, QString("101"));
        QCOMPARE(first.name, QString("星河远征"));
        QCOMPARE(first.star, QString("45"));
        QCOMPARE(first.downloadcount, QString("123456"));
        QVERIFY(first.logo.startsWith((*server)->rootURL() + "/images/"));
        QVERIFY(first.downurl.startsWith("http://"));
        QVERIFY(first.packid.isNull()); // keys the answer does not carry stay missing
    }

    // Detail answers split three ways. Status 1, and also a missing status, succeed, with data
    // only when `list` is a non-empty object. Status 2 and an array answer run no callback at all.
    // HTTP and connection failures run the failure callback. In "text status" the related item 1
    // is not an object and is dropped, so one related game remains.
    void gameDetail_data()
    {
        // A detail call's case: the answer, the game asked for, and what the call hands back.
        struct DetailRow
        {
            const char *name;
            QByteArray body = {};
            QString appid;
            int callback = kQMNoCallback;
            int state = 0;
            QString gameName = {}; // the game record's name, when there is one
            int related = 0;       // the related games
        };
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("appid");
        QTest::addColumn<int>("callback");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("related");
        const QList<DetailRow> rows = {
            {.name = "game with related games", .appid = "101", .callback = kQMSucceeded, .state = kQMListStateData,
             .gameName = "星河远征", .related = 4},
            {.name = "unknown game", .appid = "999", .callback = kQMSucceeded, .state = kQMListStateEmpty},
            {.name = "no lovelist", .body = QByteArray(R"({"status":1,"list":{"id":"7","name":"G"}})"), .appid = "7",
             .callback = kQMSucceeded, .state = kQMListStateData, .gameName = "G"},
            {.name = "text status",
             .body = QByteArray(R"({"status":"1","list":{"id":"7","name":"G"},"lovelist":[{"id":"8"},1]})"),
             .appid = "7", .callback = kQMSucceeded, .state = kQMListStateData, .gameName = "G", .related = 1},
            // A status 1 without a game record is no data, never a page built from nothing.
            {.name = "no list", .body = QByteArray(R"({"status":1,"lovelist":[{"id":"8"}]})"), .appid = "7",
             .callback = kQMSucceeded, .state = kQMListStateEmpty},
            {.name = "list not an object", .body = QByteArray(R"({"status":1,"list":[{"id":"7"}]})"), .appid = "7",
             .callback = kQMSucceeded, .state = kQMListStateEmpty},
            {.name = "empty list object", .body = QByteArray(R"({"status":1,"list":{}})"), .appid = "7",
             .callback = kQMSucceeded, .state = kQMListStateEmpty},
            {.name = "no status", .body = QByteArray(R"({"list":{"id":"7"}})"), .appid = "7",
             .callback = kQMSucceeded, .state = kQMListStateEmpty},
            {.name = "status 2", .body = QByteArray(R"({"status":2,"list":{"id":"7"}})"), .appid = "7",
             .callback = kQMNoCallback},
            {.name = "array answer", .body = QByteArray(R"([1])"), .appid = "7", .callback = kQMNoCallback},
            {.name = "http 500", .body = QByteArray("http 500"), .appid = "7", .callback = kQMFailed},
            {.name = "dropped connection", .body = QByteArray("drop"), .appid = "7", .callback = kQMFailed},
        };
        for (const DetailRow &r : rows)
            QTest::newRow(r.name) << r.body << r.appid << r.callback << r.state << r.gameName << r.related;
    }
    // The spinner must show exactly once in every row, also in rows where no callback runs, and
    // must be hidden again afterwards.
    void gameDetail()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, appid);
        QFETCH(int, callback);
        QFETCH(int, state);
        QFETCH(QString, name);
        QFETCH(int, related);
        // Detail uses `ac=appdetail` with no `op`, the same pair that submitComment cans, so a
        // canned body here answers either call.
        qmCan(**server, "appdetail", "", body);
        QMToastRecorder toasts;
        QSignalSpy shown(QMProgressHUD::shareQMProgressHUD(), &QMProgressHUD::spinnerShown);
        Calls calls;
        qmRunCall([&] {
            QMGameDetailAPIManager::fetchInfoDetailWithGameID(
                QMCaller(QMFeedback::Spinner), appid,
                [&calls](int s, const std::optional<QMGameDetaiModel> &game, const QList<QMGameModel> &games) {
                    ++calls.successes;
                    calls.state = s;
                    calls.game = game;
                    calls.games = games;
                },
                qmFailRecorder(calls));
        }, [&] { return calls.done(); }, callback != 0);
        QCOMPARE(calls.callback(), callback);
        if (callback == 1) {
            QCOMPARE(calls.state, state);
            // The game is present exactly when the state is 2, the value the data rows expect.
            QCOMPARE(calls.game.has_value(), state == 2);
            if (calls.game)
                QCOMPARE(calls.game->name, name);
            QCOMPARE(calls.games.size(), related);
        }
        QVERIFY(toasts.messages().isEmpty());
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.first().first().toUInt(), 2); // the pass-through spinner
        // Waits for the spinner to hide rather than checking once, since the check comes right
        // after the callback.
        QVERIFY(qmWaitUntil([] { return !QMProgressHUD::isSpinnerVisible(); }));
    }

    // The failure callback is null here. imgurl holds three entries joined by "@@@", summary is
    // HTML, and the related games arrive in the server's order.
    void gameDetailReadsRecord()
    {
        Calls calls;
        qmRunCall([&] {
            QMGameDetailAPIManager::fetchInfoDetailWithGameID(QMCaller(QMFeedback::Spinner), "101", [&calls](int, const auto &game, const auto &games) {
                ++calls.successes;
                calls.game = game;
                calls.games = games;
            }, nullptr);
        }, [&] { return calls.done(); }, true);
        QVERIFY(calls.game);
        const QMGameDetaiModel g = *calls.game;
        QCOMPARE(g.ID, QString("101"));
        QCOMPARE(g.isshow, QString("1"));
        QCOMPARE(g.imgurl.split("@@@").size(), 3);
        QVERIFY(g.summary.contains("<p>"));
        QVERIFY(g.wapurl.startsWith("http://"));
        QVERIFY(g.downurl.startsWith("http://"));
        QStringList related;
        for (const auto &m : calls.games)
            related << m.ID;
        QCOMPARE(related, QStringList({"107", "113", "119", "102"}));
    }

    // Every answer the server delivers reaches the success callback, and only the HTTP failure
    // reaches the failure callback (2). Answers without a usable status read as not followed.
    void isFollowed_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("callback");
        QTest::addColumn<bool>("followed");
        QTest::newRow("not followed (server)") << QByteArray() << 1 << false;
        QTest::newRow("status 1") << QByteArray(R"({"status":1})") << 1 << true;
        QTest::newRow("status 0") << QByteArray(R"({"status":0,"msg":"未关注"})") << 1 << false;
        // The flag is the status's low byte.
        QTest::newRow("status 2") << QByteArray(R"({"status":2})") << 1 << true;
        // 256 has a low byte of 0, so it reads as not followed, while 2 reads as followed.
        QTest::newRow("status 256") << QByteArray(R"({"status":256})") << 1 << false;
        QTest::newRow("text status") << QByteArray(R"({"status":"1"})") << 1 << true;
        QTest::newRow("no status") << QByteArray(R"({"msg":"?"})") << 1 << false;
        QTest::newRow("array answer") << QByteArray(R"([1])") << 1 << false;
        QTest::newRow("http 500") << QByteArray("http 500") << 2 << false;
    }
    // The user is logged in first, so the empty-body row gets the server's answer for a real user
    // and game 105.
    void isFollowed()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, callback);
        QFETCH(bool, followed);
        QVERIFY(qmLogIn());
        qmCan(**server, "common", "chkremind", body);
        QMToastRecorder toasts;
        QSignalSpy shown(QMProgressHUD::shareQMProgressHUD(), &QMProgressHUD::spinnerShown);
        Calls calls;
        qmRunCall([&] {
            QMGameDetailAPIManager::isCollectGameWithGameID(
                QMCaller(), "105", [&calls](bool flag) { ++calls.successes; calls.flag = flag; },
                qmFailRecorder(calls));
        }, [&] { return calls.done(); }, true);
        QCOMPARE(calls.callback(), callback);
        QCOMPARE(calls.flag, followed);
        QVERIFY(toasts.messages().isEmpty());
        // A plain QMCaller() shows no spinner for this check.
        QCOMPARE(shown.count(), 0);
    }

    // A refusal runs neither callback and toasts its `msg`; logged out, the server's own refusal
    // toasts the login prompt. Transport failures run the failure callback and toast
    // kQMNoNetworkMsg because of the NoNetworkToast flag.
    void followAnswers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("login");
        QTest::addColumn<int>("callback");
        QTest::addColumn<QStringList>("toasts");
        QTest::newRow("accepted (server)") << QByteArray() << true << 1 << QStringList();
        QTest::newRow("logged out (server)") << QByteArray() << false << 0 << QStringList{"请先登录"};
        QTest::newRow("status 0") << QByteArray(R"({"status":0,"msg":"关注失败"})") << true << 0 << QStringList{"关注失败"};
        QTest::newRow("status 2") << QByteArray(R"({"status":2,"msg":"稍后再试"})") << true << 0 << QStringList{"稍后再试"};
        QTest::newRow("http 500") << QByteArray("http 500") << true << 2 << QStringList{kQMNoNetworkMsg};
        QTest::newRow("dropped connection") << QByteArray("drop") << true << 2 << QStringList{kQMNoNetworkMsg};
    }
    // Each row is run twice, follow and then unfollow, each with its own recorder, spy and Calls.
    void followAnswers()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, login);
        QFETCH(int, callback);
        QFETCH(QStringList, toasts);
        if (login)
            QVERIFY(qmLogIn());
        for (const bool follow : {true, false}) {
            (*server)->clearCannedAnswers();
            qmCan(**server, "common", follow ? "remind" : "delremind", body);
            QMToastRecorder recorder;
            QSignalSpy shown(QMProgressHUD::shareQMProgressHUD(), &QMProgressHUD::spinnerShown);
            Calls calls;
            qmRunCall([&] {
                QMGameDetailAPIManager::collectGameWithGameID(
                    QMCaller(QMFeedback::Spinner | QMFeedback::RefusalToast | QMFeedback::NoNetworkToast), "106", follow, [&calls](bool flag) { ++calls.successes; calls.flag = flag; },
                    qmFailRecorder(calls));
            }, [&] { return calls.done(); }, callback != 0);
            QCOMPARE(calls.callback(), callback);
            if (callback == 1)
                QVERIFY(calls.flag);
            // Waits until at least the expected number of toasts has arrived, then for quiet, so
            // an extra toast shows up in the comparison.
            QVERIFY(qmWaitUntil([&] { return recorder.messages().size() >= toasts.size(); }));
            QVERIFY(qmWaitUntilQuiet());
            QCOMPARE(recorder.messages(), toasts);
            QCOMPARE(shown.count(), 1);
            QVERIFY(qmWaitUntil([] { return !QMProgressHUD::isSpinnerVisible(); }));
        }
    }

    // The steps must run in this order, since each check depends on the follow state left on the
    // server by the step before. Game 108 starts unfollowed for the default user, and a follow
    // made by that user is not seen by the second account.
    void followIsKeptPerUser()
    {
        QVERIFY(qmLogIn());
        // Returns false when the success callback never ran, because Calls.flag starts false.
        auto followed = [&] {
            Calls calls;
            qmRunCall([&] {
                QMGameDetailAPIManager::isCollectGameWithGameID(QMCaller(), "108", [&calls](bool f) { ++calls.successes; calls.flag = f; }, nullptr);
            }, [&] { return calls.done(); }, true);
            return calls.flag;
        };
        // True only if the success callback ran exactly once.
        auto collect = [&](bool follow) {
            Calls calls;
            qmRunCall([&] {
                QMGameDetailAPIManager::collectGameWithGameID(QMCaller(QMFeedback::Spinner | QMFeedback::RefusalToast | QMFeedback::NoNetworkToast), "108", follow, [&calls](bool) { ++calls.successes; }, nullptr);
            }, [&] { return calls.done(); }, true);
            return calls.successes == 1;
        };
        QVERIFY(!followed());
        QVERIFY(collect(true));
        QVERIFY(followed());
        QVERIFY(qmLogIn("13800138000", "654321"));
        QVERIFY(!followed());
        // Logs back in as the default user, so the unfollow applies to the follow made at the
        // start.
        QVERIFY(qmLogIn());
        QVERIFY(collect(false));
        QVERIFY(!followed());
    }

    // Comment rows use the error and toast columns but no login column. Page 3 of 3 holds 5
    // comments and gives nextPage 4. Refusals toast `msg` and fail without an error, while
    // transport failures fail with an error and no toast, since the caller lacks NoNetworkToast.
    void commentList_data()
    {
        qmAddListCallRows("appid", kQMErrorAndToastsColumns, {
            {.name = "first page", .arg = "101", .callback = kQMSucceeded, .state = kQMListStateData, .count = 10,
             .totalpage = 3, .nextPage = 1},
            {.name = "page 3", .arg = "101", .page = 3, .callback = kQMSucceeded, .state = kQMListStateData,
             .count = 5, .totalpage = 3, .nextPage = 4},
            {.name = "no comments", .arg = "103", .callback = kQMSucceeded, .state = kQMListStateEmpty, .count = 0,
             .totalpage = 0, .nextPage = 0},
            // The one list whose refusal shows `msg` and then fails without an error.
            {.name = "unknown game", .arg = "999", .callback = kQMFailed, .toasts = {"游戏不存在"}},
            {.name = "status 2", .body = QByteArray(R"({"status":2,"msg":"稍后再试"})"), .arg = "101",
             .callback = kQMFailed, .toasts = {"稍后再试"}},
            {.name = "totalpage 0", .body = QByteArray(R"({"status":1,"totalpage":0,"list":[{"message":"m"}]})"),
             .arg = "101", .callback = kQMSucceeded, .state = kQMListStateEmpty, .count = 0, .totalpage = 0,
             .nextPage = 0},
            {.name = "http 500", .body = QByteArray("http 500"), .arg = "101", .callback = kQMFailed,
             .withError = true},
            {.name = "html body", .body = QByteArray("html"), .arg = "101", .callback = kQMFailed, .withError = true},
        });
    }
    // Uses its own failure callback so that the presence of an error can be compared against
    // withError.
    void commentList()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, appid);
        QFETCH(int, page);
        QFETCH(int, callback);
        QFETCH(bool, withError);
        QFETCH(int, state);
        QFETCH(int, count);
        QFETCH(int, totalpage);
        QFETCH(int, nextPage);
        QFETCH(QStringList, toasts);
        // Comment pages use `ac=comment` with no `op`.
        qmCan(**server, "comment", "", body);
        QMToastRecorder recorder;
        Calls calls;
        qmRunCall([&] {
            auto ok = qmPageRecorder(calls, &Calls::comments);
            auto fail = [&calls](const std::optional<QMError> &error) {
                ++calls.failures;
                calls.failedWithError = error.has_value();
            };
            if (page == 0)
                QMGameDetailAPIManager::fetchGameDataCommentWithGameID(QMCaller(QMFeedback::RefusalToast), appid, ok, fail);
            else
                QMGameDetailAPIManager::fetchMoreGameDataCommentWithGameID(QMCaller(QMFeedback::RefusalToast), appid, unsigned(page), ok, fail);
        }, [&] { return calls.done(); }, true);
        QCOMPARE(calls.callback(), callback);
        QCOMPARE(calls.failedWithError, withError);
        if (callback == 1) {
            QCOMPARE(calls.state, state);
            QCOMPARE(calls.count, count);
            QCOMPARE(calls.totalpage, totalpage);
            QCOMPARE(calls.nextPage, nextPage);
            // Only success rows check records; every comment must have a message, a username and a
            // dateline that reads as a positive number, and an empty page checks nothing.
            for (const auto &c : calls.comments) {
                QVERIFY(!c.message.isEmpty());
                QVERIFY(!c.username.isEmpty());
                QVERIFY(c.dateline.toLongLong() > 0);
            }
        }
        QVERIFY(qmWaitUntil([&] { return recorder.messages().size() >= toasts.size(); }));
        QCOMPARE(recorder.messages(), toasts);
    }

    // Only status 0 with a text `msg` toasts that message. A refusal with a missing or null msg,
    // status 2 and an array answer run no callback and show nothing. On success the SuccessToast
    // text is shown, and HTTP 500 fails without a toast, since the flags lack NoNetworkToast.
    void submitComment_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("login");
        QTest::addColumn<int>("callback");
        QTest::addColumn<QStringList>("toasts");
        QTest::newRow("accepted (server)") << QByteArray() << true << 1 << QStringList{"评论成功,已提交后台审核!"};
        QTest::newRow("logged out (server)") << QByteArray() << false << 0 << QStringList{"请先登录"};
        QTest::newRow("status 0") << QByteArray(R"({"status":0,"msg":"含有敏感词"})") << true << 0 << QStringList{"含有敏感词"};
        // A refusal without a message shows no toast.
        QTest::newRow("status 0 without msg") << QByteArray(R"({"status":0})") << true << 0 << QStringList();
        QTest::newRow("status 0, msg null") << QByteArray(R"({"status":0,"msg":null})") << true << 0 << QStringList();
        QTest::newRow("status 2") << QByteArray(R"({"status":2,"msg":"稍后"})") << true << 0 << QStringList();
        QTest::newRow("array answer") << QByteArray(R"([])") << true << 0 << QStringList();
        QTest::newRow("http 500") << QByteArray("http 500") << true << 2 << QStringList();
    }
    // Every row must show the spinner exactly once and hide it again, also when no callback runs.
    void submitComment()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, login);
        QFETCH(int, callback);
        QFETCH(QStringList, toasts);
        if (login)
            QVERIFY(qmLogIn());
        // Same (appdetail, no op) pair as the detail call; formsSent shows that submit is told
        // apart by its message and uid keys.
        qmCan(**server, "appdetail", "", body);
        QMToastRecorder recorder;
        QSignalSpy shown(QMProgressHUD::shareQMProgressHUD(), &QMProgressHUD::spinnerShown);
        Calls calls;
        qmRunCall([&] {
            QMGameDetailAPIManager::submitCommentWithGameID(
                QMCaller(QMFeedback::Spinner | QMFeedback::RefusalToast | QMFeedback::SuccessToast), "104", "这个游戏真的很好玩", [&calls] { ++calls.successes; }, qmFailRecorder(calls));
        }, [&] { return calls.done(); }, callback != 0);
        QCOMPARE(calls.callback(), callback);
        QVERIFY(qmWaitUntil([&] { return recorder.messages().size() >= toasts.size(); }));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(recorder.messages(), toasts);
        QCOMPARE(shown.count(), 1);
        QVERIFY(qmWaitUntil([] { return !QMProgressHUD::isSpinnerVisible(); }));
    }

    // A new comment waits for review: its author sees it first in the list, nobody else does.
    void newCommentShowsToItsAuthorOnly()
    {
        // Logs in first, since a logged-out submit is refused.
        QVERIFY(qmLogIn());
        bool accepted = false;
        QMGameDetailAPIManager::submitCommentWithGameID(QMCaller(QMFeedback::Spinner | QMFeedback::RefusalToast | QMFeedback::SuccessToast), "110", "审核中的新评论", [&] { accepted = true; }, nullptr);
        // Waits on the success flag directly; the failure callback is null.
        QVERIFY(qmWaitUntil([&] { return accepted; }));
        auto firstComment = [&] {
            Calls calls;
            qmRunCall([&] {
                QMGameDetailAPIManager::fetchGameDataCommentWithGameID(
                    QMCaller(QMFeedback::RefusalToast), "110", [&calls](int, const QList<QMGameCommentModel> &c, int, int) { ++calls.successes; calls.comments = c; },
                    nullptr);
            }, [&] { return calls.done(); }, true);
            // Returns a default model when the page is empty, so the comparisons below also work
            // when there are no comments.
            return calls.comments.isEmpty() ? QMGameCommentModel() : calls.comments.first();
        };
        const QMGameCommentModel own = firstComment();
        QCOMPARE(own.message, QString("审核中的新评论"));
        QCOMPARE(own.username, QString("player1"));
        // Under the second account the pending comment must not come first.
        QVERIFY(qmLogIn("13800138000", "654321"));
        QVERIFY(firstComment().message != QString("审核中的新评论"));
    }
};

QM_TEST(GameRequestsTest)
#include "tst_games.moc"
