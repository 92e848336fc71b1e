/*
 * Tests the search network calls against a recording test server: the hot-words request and the
 * keyword search. Two helpers start a call and share one outcome object, held by a shared pointer
 * that both callbacks capture. They spin the event loop until either callback has run or the wait
 * ends, then return a copy of the outcome. Each case either checks what the server recorded
 * (method, path, query, form keys) or gives the server a canned answer (status, body, delay,
 * dropped connection, redirect, interim answer) and checks which callback ran and what it got.
 */
#include "QMBadAnswers.h"
#include "QMInterimServer.h"
#include "QMSearchTestSupport.h"
#include "QMScreenTestSupport.h"

#include <QNetworkReply>
#include <QScopeGuard>
#include <QUrl>

namespace {

// succeeded and failed record which callback ran; both false means neither ran within the wait,
// which the tests' own checks then report.
struct HotWordsOutcome
{
    bool succeeded = false;
    bool failed = false;
    QStringList words;
    QMError error;
};

HotWordsOutcome askHotWords(int timeoutMs = 5000)
{
    // Held by a shared pointer so a callback that runs after the wait has given up writes into a
    // live object, not into a stack frame that has returned.
    auto out = std::make_shared<HotWordsOutcome>();
    QMSearchAPIManager::searchHotWithCompletionHandlerSuccess(
        [out](const QList<QMSearchModel> &words) {
            out->succeeded = true;
            for (const auto &w : words)
                out->words << w.word;
        },
        [out](const QMError &e) {
            out->failed = true;
            out->error = e;
        });
    // The wait's result is ignored; a time-out simply returns the outcome as it stands.
    qmWaitUntil([&] { return out->succeeded || out->failed; }, timeoutMs);
    qmWaitUntilQuiet();
    return *out;
}

// calls counts success callbacks so a test can tell one answer from none or from a repeat; packs,
// games and news keep only the last one's lists.
struct SearchOutcome
{
    int calls = 0;
    bool failed = false;
    QList<QMGameModel> packs, games;
    QList<QMInfoModel> news;
};

// Same pattern as askHotWords; searchAnswerShapes shortens waitMs to 500 for rows where no success
// callback is expected.
SearchOutcome search(const QString &key, int waitMs = 5000)
{
    auto out = std::make_shared<SearchOutcome>();
    QMSearchAPIManager::searchWithSearchKey(
        QMCaller(), key,
        [out](const QList<QMGameModel> &p, const QList<QMGameModel> &g, const QList<QMInfoModel> &n) {
            ++out->calls;
            out->packs = p;
            out->games = g;
            out->news = n;
        },
        [out](const QMError &) { out->failed = true; });
    qmWaitUntil([&] { return out->calls > 0 || out->failed; }, waitMs);
    qmWaitUntilQuiet();
    return *out;
}

} // namespace

// Every case runs against the fixture's server, which records requests by their ac value and can
// be given a canned answer per ac.
class SearchAPITest : public QMServerTest
{
    Q_OBJECT

    void setUpCase() override { QMSearchAPIManager::setHotWordsTimeoutInterval(0); }

private slots:
    // The hot-words request must be byte-identical whether or not a user is logged in.
    void hotWordsRequestIsExactly_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("logged out") << false;
        QTest::newRow("logged in") << true;
    }
    void hotWordsRequestIsExactly()
    {
        QFETCH(bool, loggedIn);
        if (loggedIn) {
            QVERIFY(qmLogIn());
            QVERIFY(!QMLoignModel::shareQMLogin()->token().isEmpty());
        }
        (*server)->clearRequests();
        // setUpCase passes 0 to the setter, yet the interval reads back as 15000 here.
        QCOMPARE(QMSearchAPIManager::hotWordsTimeoutInterval(), 15000);
        const HotWordsOutcome out = askHotWords();
        QVERIFY(out.succeeded);
        const auto asked = (*server)->requestsFor("searchkey");
        // Exactly one recorded request means the call was not repeated.
        QCOMPARE(asked.size(), 1);
        const QMRecordedRequest &r = asked.first();
        QCOMPARE(r.method, QString("GET"));
        QCOMPARE(r.path, QUrl((*server)->endpoint()).path());
        // Compared byte for byte, so key order matters and no token or uid is added even in the
        // logged-in row.
        QCOMPARE(r.rawQuery, QByteArray("ac=searchkey&from=ios&version=210"));
        QVERIFY(r.rawBody.isEmpty());
        QCOMPARE(QMSearchAPIManager::hotWordsURLString(), (*server)->endpoint() + "?ac=searchkey&from=ios&version=210");
        // The server's words, in its order.
        QCOMPARE(out.words.size(), 8);
        QCOMPARE(out.words.first(), QString("星河远征"));
    }

    void hotWordsAnswers_data()
    {
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("words");
        // Every row must succeed: each list entry that is an object with a non-empty string word
        // gives one word, in order, whatever the status field or HTTP status (500 included). Other
        // entries are dropped. A missing or non-array list, HTML or an empty body gives an empty
        // list rather than a failure.
        QTest::newRow("status 0 still lists") << 200 << QByteArray(R"({"status":0,"msg":"x","list":[{"word":"甲"},{"word":"乙"}]})")
                                              << QStringList{"甲", "乙"};
        QTest::newRow("no status") << 200 << QByteArray(R"({"list":[{"word":"甲"}]})") << QStringList{"甲"};
        QTest::newRow("HTTP 500 with JSON") << 500 << QByteArray(R"({"list":[{"word":"丙"}]})") << QStringList{"丙"};
        QTest::newRow("entries without a word dropped")
            << 200 << QByteArray(R"({"list":[{"word":"甲"},{"name":"x"},3,{"word":""},{"word":null},{"word":"乙"}]})")
            << QStringList{"甲", "乙"};
        QTest::newRow("no list") << 200 << QByteArray(R"({"status":1})") << QStringList{};
        QTest::newRow("list not an array") << 200 << QByteArray(R"({"list":"甲"})") << QStringList{};
        QTest::newRow("HTML") << 200 << QByteArray("<html><body>oops</body></html>") << QStringList{};
        QTest::newRow("empty body") << 200 << QByteArray() << QStringList{};
    }
    void hotWordsAnswers()
    {
        QFETCH(int, httpStatus);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, words);
        QMCannedAnswer canned;
        canned.httpStatus = httpStatus;
        canned.body = body;
        (*server)->setCannedAnswer("searchkey", QString(), canned);
        const HotWordsOutcome out = askHotWords();
        QVERIFY(out.succeeded);
        QVERIFY(!out.failed);
        QCOMPARE(out.words, words);
    }

    void hotWordsFailures_data()
    {
        QTest::addColumn<bool>("slow");
        QTest::newRow("time-out") << true;
        QTest::newRow("connection dropped") << false;
    }
    void hotWordsFailures()
    {
        QFETCH(bool, slow);
        QMCannedAnswer canned;
        canned.body = R"({"list":[{"word":"甲"}]})";
        // Slow row: a 300 ms time-out against a 2000 ms delay, so the time-out fires first and the
        // error code must be QNetworkReply::TimeoutError. The dropped row only requires some
        // non-zero code.
        if (slow) {
            QMSearchAPIManager::setHotWordsTimeoutInterval(300);
            canned.delayMs = 2000;
        } else {
            canned.dropConnection = true;
        }
        (*server)->setCannedAnswer("searchkey", QString(), canned);
        // 4000 ms leaves room for the 300 ms time-out to fire and be reported.
        const HotWordsOutcome out = askHotWords(4000);
        QVERIFY(out.failed);
        QVERIFY(!out.succeeded);
        if (slow)
            QCOMPARE(out.error.code, int(QNetworkReply::TimeoutError));
        QVERIFY(out.error.code != 0);
    }

    void keywordReachesServerUnchanged_data()
    {
        QTest::addColumn<QString>("keyword");
        // The server must decode exactly the submitted string: form characters, a literal percent
        // sequence, surrounding blanks and the empty string all arrive unchanged.
        QTest::newRow("form characters and Chinese") << QString("a+b&c=d 星河%20远征?#");
        QTest::newRow("blanks kept") << QString("  星河 ");
        QTest::newRow("empty") << QString("");
    }
    void keywordReachesServerUnchanged()
    {
        QFETCH(QString, keyword);
        const SearchOutcome out = search(keyword);
        QCOMPARE(out.calls, 1);
        const auto asked = (*server)->requestsFor("searchall");
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().method, QString("GET"));
        // has() is checked on its own so the empty row still requires the keyword key to be sent.
        QVERIFY(asked.first().has("keyword"));
        QCOMPARE(asked.first().value("keyword"), keyword);
    }

    void keysSent()
    {
        search("星河");
        QStringList keys = (*server)->requestsFor("searchall").first().form.keys();
        // Logged out, the search form carries exactly these four keys, in this order.
        QCOMPARE(keys, QStringList({"ac", "from", "keyword", "version"}));

        // After login, token and uid join the form, with the values held by the shared login
        // model.
        QVERIFY(qmLogIn());
        (*server)->clearRequests();
        search("星河");
        const QMRecordedRequest r = (*server)->requestsFor("searchall").first();
        QCOMPARE(r.form.keys(), QStringList({"ac", "from", "keyword", "token", "uid", "version"}));
        QCOMPARE(r.value("uid"), QMLoignModel::shareQMLogin()->uid());
        QCOMPARE(r.value("token"), QMLoignModel::shareQMLogin()->token());
    }

    void searchAnswerLists()
    {
        // The default server answers this keyword with one game (id 101), one pack (packid 201)
        // and news whose titles all contain the keyword.
        SearchOutcome out = search("星河远征");
        QCOMPARE(out.calls, 1);
        QCOMPARE(out.games.size(), 1);
        QCOMPARE(out.games.first().ID, QString("101"));
        QCOMPARE(out.games.first().name, QString("星河远征"));
        QCOMPARE(out.packs.size(), 1);
        QCOMPARE(out.packs.first().packid, QString("201"));
        QVERIFY(!out.news.isEmpty());
        for (const auto &n : out.news)
            QVERIFY(n.title.contains("星河远征"));
    }

    void searchAnswerShapes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("calls");
        QTest::addColumn<int>("packs");
        QTest::addColumn<int>("games");
        QTest::addColumn<int>("news");
        // Rows: status 1 (number or the string "1") gives one success call, with lists counted
        // from the body and missing lists empty. Status 0 or no status gives no success call, and
        // the failure callback runs instead.
        QTest::newRow("empty gamelist") << QByteArray(R"({"status":1,"packlist":[{"packid":"1"}],"gamelist":[],"newslist":[{"newid":"9"},{"newid":"8"}]})")
                                        << 1 << 1 << 0 << 2;
        QTest::newRow("lists missing") << QByteArray(R"({"status":"1"})") << 1 << 0 << 0 << 0;
        QTest::newRow("status 0") << QByteArray(R"({"status":0,"msg":"no","gamelist":[{"id":"1"}]})") << 0 << 0 << 0 << 0;
        QTest::newRow("no status") << QByteArray(R"({"gamelist":[{"id":"1"}]})") << 0 << 0 << 0 << 0;
    }
    void searchAnswerShapes()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, calls);
        QFETCH(int, packs);
        QFETCH(int, games);
        QFETCH(int, news);
        QMCannedAnswer canned;
        canned.body = body;
        (*server)->setCannedAnswer("searchall", QString(), canned);
        QMToastRecorder toasts;
        // 500 ms suffices for the refusal rows, which expect no success callback.
        const SearchOutcome out = search("x", calls ? 5000 : 500);
        QCOMPARE(out.calls, calls);
        // A refusal is the call's failure, which shows nothing by itself.
        QCOMPARE(out.failed, calls == 0);
        QCOMPARE(out.packs.size(), packs);
        QCOMPARE(out.games.size(), games);
        QCOMPARE(out.news.size(), news);
        // No row may raise a toast, refusals included.
        QVERIFY(toasts.messages().isEmpty());
    }

    // The hot words follow no redirect, as no call does (a redirected call fails): not within the
    // server, not to their own address; the words of the redirect's body are not shown.
    void hotWordsFollowNoRedirect_data()
    {
        QTest::addColumn<int>("http");
        QTest::addColumn<QByteArray>("location");
        // Rows 302 and 307 point elsewhere on the server; 301 points at the request's own query.
        // Each must fail with the redirect's status and leave exactly one request recorded.
        QTest::newRow("302 within the server") << 302 << QByteArray("/api.php?ac=searchkey&moved=1");
        QTest::newRow("307 within the server") << 307 << QByteArray("/api.php?ac=searchkey&moved=1");
        QTest::newRow("301 to their own address") << 301 << QByteArray("/api.php?ac=searchkey&from=ios&version=210");
    }
    void hotWordsFollowNoRedirect()
    {
        QFETCH(int, http);
        QFETCH(QByteArray, location);
        QMCannedAnswer moved = qmRedirect(http, location);
        moved.contentType = "application/json";
        // The redirect's body holds a valid word list, so any word in the outcome would mean the
        // body was read.
        moved.body = R"({"list":[{"word":"甲"}]})";
        (*server)->setCannedAnswer("searchkey", QString(), moved);
        const HotWordsOutcome out = askHotWords();
        QVERIFY(out.failed);
        QVERIFY(!out.succeeded);
        QCOMPARE(out.error.httpStatus, http);
        QCOMPARE((*server)->requestsFor("searchkey").size(), 1);
    }

    // An interim answer (103 Early Hints) is not the hot words' answer: they are asked once more,
    // on a fresh connection, and read from their own answer; a server that sends one every time
    // fails them after the second.
    void hotWordsTakeNoInterimAnswer_data()
    {
        QTest::addColumn<int>("interims");
        QTest::addColumn<bool>("succeeded");
        QTest::newRow("103 once") << 1 << true;
        // -1 makes the interim server send 103 on every request. After the second request the call
        // fails with status 103. Both rows expect exactly two requests.
        QTest::newRow("103 every time") << -1 << false;
    }
    void hotWordsTakeNoInterimAnswer()
    {
        QFETCH(int, interims);
        QFETCH(bool, succeeded);
        QMInterimServer interim;
        interim.setInterim("searchkey", interims);
        // Points the client at the interim server; the scope guard restores the fixture's endpoint
        // even when a failed QCOMPARE returns early.
        QMSetDomainName(interim.endpoint());
        const auto back = qScopeGuard([&] { QMSetDomainName((*server)->endpoint()); });
        const HotWordsOutcome out = askHotWords();
        QCOMPARE(out.succeeded, succeeded);
        QCOMPARE(out.failed, !succeeded);
        if (!succeeded)
            QCOMPARE(out.error.httpStatus, 103);
        QCOMPARE(interim.requestsFor("searchkey"), 2);
    }

    void searchTransportFailure()
    {
        QMCannedAnswer canned;
        // A dropped connection must run only the failure callback, never the success one.
        canned.dropConnection = true;
        (*server)->setCannedAnswer("searchall", QString(), canned);
        const SearchOutcome out = search("x");
        QVERIFY(out.failed);
        QCOMPARE(out.calls, 0);
    }
};

QM_TEST(SearchAPITest)
#include "tst_searchapi.moc"
