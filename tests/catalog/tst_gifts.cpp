/*
 * Drives the gift pack calls of QMGiftAPIManager against a test server and checks both what they
 * send and what they hand back. The three helpers, list, claim and detail, each start one call
 * inside qmRunCall. Each fills a GiftCalls record from that call's callbacks and returns it once
 * done() holds. The form tests send with null callbacks and inspect the single recorded request.
 * The answer tests first place a body with qmCan, then compare callback kind, state, payload,
 * toasts and spinner signals. The last test compares each step with values from earlier steps over
 * two logins, so its steps must run in the order written.
 */
#include "QMCatalogTestSupport.h"
#include "QMScreenTestSupport.h"

#include "Config/QMConst.h"
#include "Class/Gift/APIManager/QMGiftAPIManager.h"

namespace {

// Adds to the shared QMCallRecord counters the payloads that the gift callbacks hand over. One
// record serves one call, and only the callbacks set up in the helpers below fill it.
struct GiftCalls : QMCallRecord
{
    // Filled by qmPageRecorder from a list answer; stays empty when the call fails or no callback
    // comes.
    QList<QMGameModel> packs;
    // Stays nullopt unless the detail callback hands over a pack, which the tests expect only
    // together with state 2.
    std::optional<QMGiftDetailModel> detail;
    // The code as handed to the claim callback; empty when the claim gives no success.
    QString code;
};

} // namespace

class GiftRequestsTest : public QMServerTest
{
    Q_OBJECT

    GiftCalls list(const QString &order, unsigned long page, bool expectCallback = true)
    {
        // Page 0 takes the first-page call and any other page takes the fetchMore call.
        // expectCallback is passed to qmRunCall as is; rows that expect no callback at all pass
        // false.
        GiftCalls calls;
        qmRunCall([&] {
            auto ok = qmPageRecorder(calls, &GiftCalls::packs);
            auto fail = qmFailRecorder(calls);
            if (page == 0)
                QMGiftAPIManager::fetchGiftDataWithOrder(QMCaller(), order, ok, fail);
            else
                QMGiftAPIManager::fetchMoreGiftDataWithOrder(QMCaller(), order, page, ok, fail);
        }, [&] { return calls.done(); }, expectCallback);
        return calls;
    }

    GiftCalls claim(const QString &packid, bool expectCallback = true)
    {
        GiftCalls calls;
        qmRunCall([&] {
            // The claim asks for a spinner and refusal toasts. The success lambda counts itself in
            // successes and keeps the code, while failures go through qmFailRecorder.
            QMGiftAPIManager::getGiftWithGiftID(
                QMCaller(QMFeedback::Spinner | QMFeedback::RefusalToast), packid, [&calls](const QString &code) { ++calls.successes; calls.code = code; },
                qmFailRecorder(calls));
        }, [&] { return calls.done(); }, expectCallback);
        return calls;
    }

    GiftCalls detail(const QString &packid, bool expectCallback = true)
    {
        GiftCalls calls;
        qmRunCall([&] {
            // State and the optional pack are both kept, so a test can check that a pack arrives
            // only with state 2.
            QMGiftAPIManager::fetchGiftDetailWithGiftID(
                QMCaller(QMFeedback::Spinner | QMFeedback::RefusalToast), packid,
                [&calls](int state, const std::optional<QMGiftDetailModel> &gift) {
                    ++calls.successes;
                    calls.state = state;
                    calls.detail = gift;
                },
                qmFailRecorder(calls));
        }, [&] { return calls.done(); }, expectCallback);
        return calls;
    }

    void setUpClass() override { qmTestWindow(); }

private slots:
    // Each row names the call, its argument, the page, the login state, the HTTP method and the
    // exact form expected. A key appears only when it is sent.
    void formsSent_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("arg");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("uid"); // "none": never logged in; else the session's uid
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantMap>("form");
        // Page 0 adds no page key, and with no login there is no uid key either, so the form holds
        // just ac and order.
        QTest::newRow("newest, first page, never logged in") << "list" << "dateline" << 0 << "none" << "GET"
                                                             << QVariantMap{{"ac", "packlist"}, {"order", "dateline"}};
        QTest::newRow("recommended, page 2") << "list" << "isrecommend" << 2 << "1000" << "GET"
                                             << QVariantMap{{"ac", "packlist"}, {"order", "isrecommend"}, {"uid", "1000"}, {"page", "2"}};
        QTest::newRow("unknown order") << "list" << "hot" << 0 << "1000" << "GET"
                                       << QVariantMap{{"ac", "packlist"}, {"order", "hot"}, {"uid", "1000"}};
        // The card box is its own call: the order is the `ac`, no `order` key.
        QTest::newRow("card box") << "list" << "mypacks" << 0 << "1000" << "GET"
                                  << QVariantMap{{"ac", "mypacks"}, {"uid", "1000"}};
        // Page 1 of the card box does send page=1, unlike page 0 in the row above.
        QTest::newRow("card box, page 1") << "list" << "mypacks" << 1 << "1000" << "GET"
                                          << QVariantMap{{"ac", "mypacks"}, {"uid", "1000"}, {"page", "1"}};
        // After a logout the uid is empty and is sent empty.
        QTest::newRow("card box, logged out") << "list" << "mypacks" << 0 << "" << "GET"
                                              << QVariantMap{{"ac", "mypacks"}, {"uid", ""}};
        QTest::newRow("detail") << "detail" << "201" << 0 << "1000" << "GET"
                                << QVariantMap{{"ac", "packdetail"}, {"packid", "201"}, {"uid", "1000"}};
        QTest::newRow("detail, never logged in") << "detail" << "201" << 0 << "none" << "GET"
                                                 << QVariantMap{{"ac", "packdetail"}, {"packid", "201"}};
        // The claim is the only POST row; formsSent also checks that its fields stay out of the
        // query string.
        QTest::newRow("claim") << "claim" << "202" << 0 << "1000" << "POST"
                               << QVariantMap{{"ac", "getcard"}, {"packid", "202"}, {"uid", "1000"}};
    }
    void formsSent()
    {
        QFETCH(QString, call);
        QFETCH(QString, arg);
        QFETCH(int, page);
        QFETCH(QString, uid);
        QFETCH(QString, method);
        QFETCH(QVariantMap, form);
        // "1000" logs in, and an empty uid overwrites the session uid with an empty string. "none"
        // changes nothing here.
        if (uid == "1000")
            QVERIFY(qmLogIn());
        else if (uid.isEmpty())
            QMLoignModel::shareQMLogin()->setUid(QStringLiteral(""));
        (*server)->clearRequests();
        // The requests from logging in were cleared just above, so the one request checked below
        // is the call's own. Callbacks are null because only the sent form matters. The list row
        // goes through fetchPublicGiftDataWithOrder, which takes the page directly.
        if (call == "list")
            QMGiftAPIManager::fetchPublicGiftDataWithOrder(QMCaller(), arg, unsigned(page), nullptr, nullptr);
        else if (call == "detail")
            QMGiftAPIManager::fetchGiftDetailWithGiftID(QMCaller(QMFeedback::Spinner | QMFeedback::RefusalToast), arg, nullptr, nullptr);
        else
            QMGiftAPIManager::getGiftWithGiftID(QMCaller(QMFeedback::Spinner | QMFeedback::RefusalToast), arg, nullptr, nullptr);
        // Waits for the first request and then for quiet, so a second request sent late would
        // still fail the size check.
        QVERIFY(qmWaitUntil([&] { return !(*server)->requests().isEmpty(); }));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE((*server)->requests().size(), 1);
        const QMRecordedRequest sent = (*server)->requests().first();
        QCOMPARE(sent.method, method);
        // The recorded form must equal the row's form exactly, so an extra key such as an unwanted
        // uid or page fails as surely as a missing one.
        QCOMPARE(qmOwnForm(sent), form);
        // A POST must carry an empty raw query, keeping the form fields out of the URL.
        if (method == "POST")
            QVERIFY(sent.rawQuery.isEmpty());
    }

    void lists_data()
    {
        // kQMLoginColumn adds the login column that lists fetches. On data, nextPage is the
        // requested page plus one, with the first page counting as 0: newest page 2 of 2 gives 3.
        // An empty answer gives 0 for all three numbers. Status 1 without totalpage counts as
        // empty even though its list holds a pack.
        qmAddListCallRows("order", kQMLoginColumn, {
            {.name = "newest", .arg = "dateline", .callback = kQMSucceeded, .state = kQMListStateData, .count = 10,
             .totalpage = 2, .nextPage = 1},
            {.name = "newest, page 2", .arg = "dateline", .page = 2, .login = true, .callback = kQMSucceeded,
             .state = kQMListStateData, .count = 10, .totalpage = 2, .nextPage = 3},
            {.name = "recommended", .arg = "isrecommend", .callback = kQMSucceeded, .state = kQMListStateData,
             .count = 7, .totalpage = 1, .nextPage = 1},
            {.name = "empty card box", .arg = "mypacks", .login = true, .callback = kQMSucceeded,
             .state = kQMListStateEmpty, .count = 0, .totalpage = 0, .nextPage = 0},
            {.name = "card box, logged out", .arg = "mypacks", .callback = kQMFailed},
            {.name = "status 0", .body = QByteArray(R"({"status":0,"msg":"no"})"), .arg = "dateline",
             .callback = kQMFailed},
            {.name = "status 2", .body = QByteArray(R"({"status":2,"totalpage":1,"list":[{}]})"), .arg = "dateline",
             .callback = kQMFailed},
            {.name = "no totalpage", .body = QByteArray(R"({"status":1,"list":[{"packid":"1"}]})"), .arg = "dateline",
             .callback = kQMSucceeded, .state = kQMListStateEmpty, .count = 0, .totalpage = 0, .nextPage = 0},
            {.name = "array answer", .body = QByteArray(R"([])"), .arg = "dateline", .callback = kQMFailed},
            {.name = "http 500", .body = QByteArray("http 500"), .arg = "dateline", .callback = kQMFailed},
            {.name = "dropped connection", .body = QByteArray("drop"), .arg = "mypacks", .login = true,
             .callback = kQMFailed},
        });
    }
    void lists()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, order);
        QFETCH(int, page);
        QFETCH(bool, login);
        QFETCH(int, callback);
        QFETCH(int, state);
        QFETCH(int, count);
        QFETCH(int, totalpage);
        QFETCH(int, nextPage);
        // Rows with login use a second account, given by phone number and password.
        if (login)
            QVERIFY(qmLogIn("13800138000", "654321"));
        // The card box answers under its own ac, as the form rows show, so the body is placed for
        // mypacks or for packlist accordingly.
        qmCan(**server, order == "mypacks" ? "mypacks" : "packlist", "", body);
        QMToastRecorder toasts;
        // callback != 0 becomes expectCallback, so only rows that expect no callback at all pass
        // false.
        const GiftCalls calls = list(order, unsigned(page), callback != 0);
        QCOMPARE(calls.callback(), callback);
        if (callback == 1) {
            QCOMPARE(calls.state, state);
            QCOMPARE(calls.count, count);
            QCOMPARE(calls.totalpage, totalpage);
            QCOMPARE(calls.nextPage, nextPage);
            // Every returned pack needs packid, packname and a non-null nums, so a list parsed
            // from empty records fails here.
            for (const auto &p : calls.packs) {
                QVERIFY(!p.packid.isEmpty());
                QVERIFY(!p.packname.isEmpty());
                QVERIFY(!p.nums.isNull());
            }
        }
        // List calls use a plain QMCaller(), and no row may raise a toast, failed ones included.
        QVERIFY(toasts.messages().isEmpty());
    }

    void detailAnswers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("packid");
        QTest::addColumn<int>("callback");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("packname");
        QTest::addColumn<QStringList>("toasts");
        // Rows named "(server)" pass an empty body; the other rows give the exact answer.
        QTest::newRow("pack (server)") << QByteArray() << "203" << 1 << 2 << "云端牧场节日礼包" << QStringList();
        QTest::newRow("unknown pack (server)") << QByteArray() << "999" << 1 << 1 << QString() << QStringList{"礼包不存在"};
        // An accepted answer without a pack is no data, never a page built from nothing.
        QTest::newRow("no content") << QByteArray(R"({"status":1})") << "1" << 1 << 1 << QString() << QStringList();
        QTest::newRow("content without a pack field") << QByteArray(R"({"status":1,"content":{"list":[3]}})") << "1" << 1
                                                      << 1 << QString() << QStringList();
        // A status 2 answer ends with no callback at all. This differs from the no-data success of
        // status 1 and from the failure callback of http 500.
        QTest::newRow("status 2") << QByteArray(R"({"status":2,"msg":"m"})") << "1" << 0 << 0 << QString() << QStringList();
        QTest::newRow("array answer") << QByteArray(R"([{"status":1}])") << "1" << 0 << 0 << QString() << QStringList();
        QTest::newRow("http 500") << QByteArray("http 500") << "1" << 2 << 0 << QString() << QStringList();
    }
    void detailAnswers()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, packid);
        QFETCH(int, callback);
        QFETCH(int, state);
        QFETCH(QString, packname);
        QFETCH(QStringList, toasts);
        qmCan(**server, "packdetail", "", body);
        QMToastRecorder recorder;
        QSignalSpy shown(QMProgressHUD::shareQMProgressHUD(), &QMProgressHUD::spinnerShown);
        const GiftCalls calls = detail(packid, callback != 0);
        QCOMPARE(calls.callback(), callback);
        if (callback == 1) {
            QCOMPARE(calls.state, state);
            // A pack is present exactly when state is 2; state 1 must come with nullopt.
            QCOMPARE(calls.detail.has_value(), state == 2);
            if (calls.detail)
                QCOMPARE(calls.detail->packname, packname);
        }
        // Waits until at least as many toasts as expected have come, then compares the whole list,
        // so an extra or different message made by then fails.
        QVERIFY(qmWaitUntil([&] { return recorder.messages().size() >= toasts.size(); }));
        QCOMPARE(recorder.messages(), toasts);
        // The spinner asked for by QMCaller must be shown exactly once, with 2 as the signal's
        // first argument. Whatever the answer, it must be hidden again before the test ends.
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.first().first().toUInt(), 2);
        QVERIFY(qmWaitUntil([] { return !QMProgressHUD::isSpinnerVisible(); }));
    }

    void claimAnswers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("packid");
        QTest::addColumn<bool>("login");
        QTest::addColumn<int>("callback");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("toasts");
        // Server codes are checked only by prefix: ZT204- followed by anything.
        QTest::newRow("claimed (server)") << QByteArray() << "204" << true << 1 << "ZT204-" << QStringList();
        // A logged-out claim gives no callback; its message reaches the user only as a toast.
        QTest::newRow("logged out (server)") << QByteArray() << "204" << false << 0 << QString() << QStringList{"请先登录"};
        QTest::newRow("no codes left (server)") << QByteArray() << "220" << true << 0 << QString() << QStringList{"礼包已领完"};
        QTest::newRow("expired (server)") << QByteArray() << "219" << true << 0 << QString() << QStringList{"礼包已过期"};
        // A numeric card is handed over as the text 12345.
        QTest::newRow("numeric code") << QByteArray(R"({"status":1,"content":{"card":12345}})") << "1" << true << 1 << "12345" << QStringList();
        // An empty, null or non-object card counts as no code. These rows expect no callback
        // rather than a success with an empty code.
        QTest::newRow("accepted without a code") << QByteArray(R"({"status":1,"content":{"card":""}})") << "1" << true << 0
                                                 << QString() << QStringList();
        QTest::newRow("accepted, code null") << QByteArray(R"({"status":1,"content":{"card":null}})") << "1" << true << 0
                                             << QString() << QStringList();
        QTest::newRow("accepted, content not an object") << QByteArray(R"({"status":1,"content":"x"})") << "1" << true
                                                         << 0 << QString() << QStringList();
        // With status 2 the msg is not toasted, while the answer with no status at all shows its
        // msg. Both give no callback.
        QTest::newRow("status 2") << QByteArray(R"({"status":2,"msg":"m"})") << "1" << true << 0 << QString() << QStringList();
        QTest::newRow("no status") << QByteArray(R"({"msg":"拒绝"})") << "1" << true << 0 << QString() << QStringList{"拒绝"};
        // Of the rows with a given body, only http 500 and a dropped connection reach the failure
        // callback.
        QTest::newRow("http 500") << QByteArray("http 500") << "1" << true << 2 << QString() << QStringList();
        QTest::newRow("dropped connection") << QByteArray("drop") << "1" << true << 2 << QString() << QStringList();
    }
    void claimAnswers()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, packid);
        QFETCH(bool, login);
        QFETCH(int, callback);
        QFETCH(QString, code);
        QFETCH(QStringList, toasts);
        if (login)
            QVERIFY(qmLogIn());
        qmCan(**server, "getcard", "", body);
        QMToastRecorder recorder;
        QSignalSpy shown(QMProgressHUD::shareQMProgressHUD(), &QMProgressHUD::spinnerShown);
        const GiftCalls calls = claim(packid, callback != 0);
        QCOMPARE(calls.callback(), callback);
        // startsWith lets server codes carry any suffix after the row's prefix; the actual code is
        // printed when the check fails.
        if (callback == 1)
            QVERIFY2(calls.code.startsWith(code), qPrintable(calls.code));
        QVERIFY(qmWaitUntil([&] { return recorder.messages().size() >= toasts.size(); }));
        // Unlike the detail test, this one also waits for quiet before comparing toasts, so a
        // toast arriving late still counts.
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(recorder.messages(), toasts);
        QCOMPARE(shown.count(), 1);
        QVERIFY(qmWaitUntil([] { return !QMProgressHUD::isSpinnerVisible(); }));
    }

    // A claim takes one code from the stock; claiming again shows the same code; the card box
    // and the lists mark the pack for its holder only.
    void claimIsKeptPerUser()
    {
        // The detail must show the pack unclaimed for this user and gives the stock count from
        // before any claim.
        QVERIFY(qmLogIn());
        const auto before = detail("205");
        QVERIFY(before.detail);
        QCOMPARE(before.detail->isget, QString("0"));
        const int left = before.detail->nums.toInt();

        const QString code = claim("205").code;
        QVERIFY(code.startsWith("ZT205-"));
        // A second claim by the same user must hand back the very same code rather than take a new
        // one.
        QCOMPARE(claim("205").code, code);

        const auto after = detail("205");
        QCOMPARE(after.detail->isget, QString("1"));
        QCOMPARE(after.detail->card, code);
        // Two claims take only one code: if nums was 50 before, it must read 49 now.
        QCOMPARE(after.detail->nums.toInt(), left - 1);

        // The claimer's card box is expected to hold data (state 2) with this pack first, marked
        // as got.
        const auto box = list("mypacks", 0);
        QCOMPARE(box.state, 2);
        QCOMPARE(box.packs.first().packid, QString("205"));
        QCOMPARE(box.packs.first().isget, QString("1"));
        // Returns the pack's isget from a list, or an empty string when the pack is absent, so a
        // missing pack fails the comparisons below.
        auto isgetIn = [](const GiftCalls &c, const QString &packid) {
            for (const auto &p : c.packs) {
                if (p.packid == packid)
                    return p.isget;
            }
            return QString();
        };
        QCOMPARE(isgetIn(list("dateline", 0), "205"), QString("1"));

        // After switching to the second account, the same pack must look unclaimed in lists and in
        // detail, with an empty card. This user's claim must also yield a code other than the
        // first user's.
        QVERIFY(qmLogIn("13800138000", "654321"));
        QCOMPARE(isgetIn(list("dateline", 0), "205"), QString("0"));
        const auto other = detail("205");
        QCOMPARE(other.detail->isget, QString("0"));
        QCOMPARE(other.detail->card, QString(""));
        QVERIFY(claim("205").code != code);
    }
};

QM_TEST(GiftRequestsTest)
#include "tst_gifts.moc"
