/*
 * Drives the My-tab API calls against the sample server and checks both what each request carries
 * and what its answer leaves in the shared login session. Each test goes through run, which fires
 * one call with success and failure callbacks and waits for the server to record a new request and
 * then for the app to go quiet. It then returns which callback fired. Requests are checked through
 * the server's recorded list, and the session singleton is read afterwards for the figures the
 * answer wrote.
 */
#include "QMCallTestSupport.h"

#include "Config/QMConst.h"
#include "Class/My/M/QMLoignModel.h"
#include "Class/My/APIManager/QMMyAPIManager.h"
#include "QMSampleCatalog.h"
#include "Expand/Category/QMStringExtension.h"

namespace {
QMLoignModel *session()
{
    return QMLoignModel::shareQMLogin();
}

struct Outcome
{
    bool succeeded = false;
    bool failed = false;
};

// Runs one call and waits until its request has been answered and handled.
template<typename Call>
Outcome run(QMSampleServer &server, Call call)
{
    // The outcome lives behind a shared pointer the callbacks hold, so a callback firing after run
    // returns never writes to a destroyed local.
    auto out = std::make_shared<Outcome>();
    // The wait below looks for any request beyond this count; neither wait's result is checked, so
    // the outcome is returned whatever happened.
    const auto before = server.requests().size();
    call([out] { out->succeeded = true; }, [out](const QMError &) { out->failed = true; });
    qmWaitUntil([&] { return server.requests().size() > before; });
    // A newly recorded request does not mean its answer was handled, so the wait for quiet comes
    // second.
    qmWaitUntilQuiet();
    return *out;
}

struct Page : QMCallRecord
{
    QList<QMGameModel> records;
};
} // namespace

// The My calls as the server receives them, and what their answers do to the session.
class MyRequestsTest : public QMServerTest
{
    Q_OBJECT

    Page attention(unsigned long page)
    {
        Page out;
        // run's success callback is dropped here. qmPageRecorder fills out, with the rows going
        // through &Page::records, and run's failure callback is passed on.
        run(**server, [&](auto, auto fail) {
            QMMyAPIManager::fetchPublicWithPage(
                QMCaller(), page,
                qmPageRecorder(out, &Page::records),
                fail);
        });
        return out;
    }

    void setUpClass() override { qmTestWindow(); }
    void setUpCase() override
    {
        // Clearing the account's signed-in days lets each case's first sign-in succeed;
        // signInOnceADay relies on that.
        if (QMSampleAccount *a = (*server)->accountByName("player1"))
            a->signedInOn.clear();
    }

private slots:
    // What each signed call hashes, with and without a user; the server takes the logged-in ones.
    void signs_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("plain"); // "KEY" and "UID" stand for the key and the user id
        QTest::addColumn<QString>("method");
        // For a logged-in user with uid 1000, the unfollow row means hashing the key followed by
        // "@1000@105". Without a user, the literal "(null)" stands where the uid would be.
        QTest::newRow("sign-in") << "qiandao" << true << "KEYUID" << "GET";
        QTest::newRow("balance refresh") << "recache" << true << "KEY@UID" << "GET";
        QTest::newRow("unfollow") << "delremind" << true << "KEY@UID@105" << "POST";
        QTest::newRow("sign-in, no user") << "qiandao" << false << "KEY(null)" << "GET";
        QTest::newRow("balance refresh, no user") << "recache" << false << "KEY@(null)" << "GET";
        QTest::newRow("unfollow, no user") << "delremind" << false << "KEY@(null)@105" << "POST";
    }
    void signs()
    {
        QFETCH(QString, call);
        QFETCH(bool, loggedIn);
        QFETCH(QString, plain);
        QFETCH(QString, method);
        if (loggedIn) {
            QVERIFY(qmLogIn());
            // Following 105 first gives the logged-in unfollow a game to remove.
            QMSampleCatalog::of(**server).setFollowing(session()->uid(), "105", true);
        }
        (*server)->clearRequests();
        // A variadic generic lambda, so one no-op fits each call's success signature. Failures go
        // to nullptr, and run's own callbacks go unused.
        const auto ok = [](auto...) {};
        run(**server, [&](auto, auto) {
            if (call == "qiandao")
                QMMyAPIManager::userSignCompletionHandlerSuccess(QMCaller(), ok, nullptr);
            else if (call == "recache")
                QMMyAPIManager::userUpdataCompletionHandlerSuccess(QMCaller(), ok, nullptr);
            else
                QMMyAPIManager::cancelAttentionWithAppID(QMCaller(), "105", ok, nullptr);
        });
        const auto sent = (*server)->requestsFor("common", call);
        QCOMPARE(sent.size(), 1);
        const QMRecordedRequest &r = sent.first();
        QCOMPARE(r.method, method);
        // uid is sent only with a user, yet the hash still carries "(null)" in its place.
        QCOMPARE(r.has("uid"), loggedIn);
        // KEY becomes the sign key; UID appears only in logged-in rows, where it becomes the
        // session uid. For example, "KEY@UID" turns into key + "@" + uid before the MD5.
        plain.replace("KEY", kQMSignKey()).replace("UID", session()->uid());
        QCOMPARE(r.value("sign"), stringToMD5(plain));
        if (loggedIn)
            QCOMPARE(session()->uid(), r.value("uid"));
    }

    // The day's points and experience are added to what the session holds, read by their
    // leading whole number; an `info` that is no object adds nothing.
    void signInAdds_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("experience");
        QTest::addColumn<QString>("integral");
        QTest::addColumn<QString>("expectedExperience");
        QTest::addColumn<QString>("expectedIntegral");
        QTest::addColumn<bool>("succeeded");
        const QByteArray five = R"({"status":1,"info":{"experience":5,"credit":10}})";
        // With the session at 20 experience and 100 points, the answer's 5 and 10 give 25 and 110.
        QTest::newRow("numbers") << five << "20" << "100" << "25" << "110" << true;
        QTest::newRow("after logout") << five << "0" << "0" << "5" << "10" << true;
        // "5点" reads as 5 and "10.9" as 10, their leading whole numbers, so the sums match the
        // numeric row.
        QTest::newRow("texts") << QByteArray(R"({"status":1,"info":{"experience":"5点","credit":"10.9"}})") << "20"
                               << "100" << "25" << "110" << true;
        // A string info leaves both figures where the session had them, yet the call still
        // succeeds.
        QTest::newRow("info not an object") << QByteArray(R"({"status":1,"info":"ok"})") << "20" << "100" << "20"
                                            << "100" << true;
        // Status 0 fails the call, changes nothing and shows msg as a toast, because the caller
        // asks for RefusalToast.
        QTest::newRow("refused") << QByteArray(R"({"status":0,"msg":"今天已经签到过了"})") << "20" << "100" << "20"
                                 << "100" << false;
    }
    void signInAdds()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, experience);
        QFETCH(QString, integral);
        QFETCH(QString, expectedExperience);
        QFETCH(QString, expectedIntegral);
        QFETCH(bool, succeeded);
        session()->setExperience(experience);
        session()->setIntegral(integral);
        qmCan(**server, "common", "qiandao", answer);
        QMToastRecorder toasts;
        const Outcome out = run(**server, [](auto ok, auto fail) {
            QMMyAPIManager::userSignCompletionHandlerSuccess(
                QMCaller(QMFeedback::Spinner | QMFeedback::RefusalToast | QMFeedback::FailureToast), ok, fail);
        });
        QCOMPARE(out.succeeded, succeeded);
        QCOMPARE(session()->experience(), expectedExperience);
        QCOMPARE(session()->integral(), expectedIntegral);
        // Only the refusal row toasts; a successful sign-in says nothing through this caller.
        QCOMPARE(toasts.messages(), succeeded ? QStringList() : QStringList{"今天已经签到过了"});
    }

    // The sample server lets an account sign in once a day and keeps what it added.
    void signInOnceADay()
    {
        QVERIFY(qmLogIn());
        const QMSampleAccount *account = (*server)->accountByName("player1");
        // The sample server's sign-in adds 10 credit and 5 experience to the account, so the
        // expected session figures are derived from the account's current ones.
        const QString credit = QString::number(account->credit.toInt() + 10);
        const QString experience = QString::number(account->experience.toInt() + 5);
        QMToastRecorder toasts;
        auto signIn = [&] {
            return run(**server, [](auto ok, auto fail) {
                QMMyAPIManager::userSignCompletionHandlerSuccess(
                    QMCaller(QMFeedback::Spinner | QMFeedback::RefusalToast | QMFeedback::FailureToast), ok, fail);
            });
        };
        QVERIFY(signIn().succeeded);
        QCOMPARE(session()->integral(), credit);
        QCOMPARE(session()->experience(), experience);
        // The day's second sign-in is refused, and the refusal leaves the integral where the first
        // one put it.
        QVERIFY(!signIn().succeeded);
        QVERIFY(toasts.waitFor("今天已经签到过了"));
        QCOMPARE(session()->integral(), credit);
        // What the server added stays: the refresh reads the same figures.
        QVERIFY(run(**server, [](auto ok, auto fail) {
                    QMMyAPIManager::userUpdataCompletionHandlerSuccess(
                        QMCaller(QMFeedback::RefusalToast | QMFeedback::FailureToast), ok, fail);
                }).succeeded);
        QCOMPARE(session()->integral(), credit);
        QCOMPARE(session()->experience(), experience);
    }

    // A refresh whose answer leaves a key out clears that field and writes the rest.
    void refreshWithoutProfit()
    {
        // A non-empty value before the refresh makes the clearing by the missing profit key
        // observable.
        session()->setAllEarnings("9.00");
        qmCan(**server, "common", "recache",
              R"({"status":1,"content":{"money":"1","quanmoney":"2","credit":"3","experience":"4","ordernum":"5","groupName":"g"}})");
        QVERIFY(run(**server, [](auto ok, auto fail) {
                    QMMyAPIManager::userUpdataCompletionHandlerSuccess(
                        QMCaller(QMFeedback::RefusalToast | QMFeedback::FailureToast), ok, fail);
                }).succeeded);
        // With no profit key in content, the earnings become a null string rather than keeping
        // 9.00.
        QVERIFY(session()->allEarnings().isNull());
        QCOMPARE(session()->money(), QString("1"));
        QCOMPARE(session()->allOrder(), QString("5"));
        QCOMPARE(session()->groupName(), QString("g"));
    }

    // Pages of the followed games: the first without `page`, the next page reported, an empty
    // answer whatever its list holds, and nothing at all for a refusal.
    void followedPages()
    {
        QVERIFY(qmLogIn("13800138000", "654321"));
        for (int i = 0; i < 23; ++i)
            QMSampleCatalog::of(**server).setFollowing(session()->uid(), QString::number(101 + i), true);
        (*server)->clearRequests();
        // 23 followed games in pages of 10 make 3 pages. Asking page 0 sends no page parameter,
        // listed as "-" below, and reports next page 1.
        Page first = attention(0);
        QCOMPARE(first.successes, 1);
        QCOMPARE(first.state, kQMListStateData);
        QCOMPARE(first.records.size(), 10);
        QCOMPARE(first.totalpage, 3);
        QCOMPARE(first.nextPage, 1);
        QVERIFY(!first.records.first().appid.isEmpty());
        // Asking page 2 reports 3, one past the page asked.
        Page second = attention(2);
        QCOMPARE(second.nextPage, 3);
        QCOMPARE(qmPagesAsked((*server)->requestsFor("myremind")), QStringList({"-", "2"}));
        QVERIFY(!(*server)->requestsFor("myremind").first().has("sign"));

        // totalpage 0 counts as an empty answer even though list holds a row, so no records reach
        // the page.
        qmCan(**server, "myremind", "", R"({"status":1,"totalpage":0,"list":[{"appid":"1"}]})", 1);
        Page empty = attention(0);
        QCOMPARE(empty.successes, 1);
        QCOMPARE(empty.state, kQMListStateEmpty);
        QVERIFY(empty.records.isEmpty());
        qmCan(**server, "myremind", "", R"({"status":2,"totalpage":3,"list":[{"appid":"1"}]})", 1);
        // Status 2 never reaches the success callback.
        QCOMPARE(attention(0).successes, 0);
    }

    // Another user's list is not handed out for a uid that the token does not belong to.
    void followedListNeedsTheOwnToken()
    {
        QVERIFY(qmLogIn());
        // The token stays player1's while the uid changes, so the server hands out no list.
        session()->setUid("1001");
        QCOMPARE(attention(0).successes, 0);
    }

    // Refusals and failures: the text page shows `info`, the unfollow `msg`, failures the time-out
    // text where the call has one; no success follows.
    void refusalsAndFailures_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("toasts");
        QTest::addColumn<bool>("failed");
        // With status 0, the text page toasts info, not msg.
        QTest::newRow("text page refused") << "contact" << QByteArray(R"({"status":0,"info":"页面不存在","msg":"x"})")
                                           << QStringList{"页面不存在"} << false;
        // Status 2 on the text page toasts nothing and does not reach the failure callback either.
        QTest::newRow("text page status 2") << "contact" << QByteArray(R"({"status":2,"info":"i"})") << QStringList()
                                            << false;
        // A broken answer shows kQMTimeoutMsg, because this caller has FailureToast.
        QTest::newRow("text page failure") << "contact" << QByteArray("http 500") << QStringList{kQMTimeoutMsg} << true;
        QTest::newRow("unfollow refused") << "delremind" << QByteArray(R"({"status":3,"msg":"取消失败"})")
                                          << QStringList{"取消失败"} << false;
        // The unfollow's caller has only RefusalToast, so its failure reaches fail without a
        // toast.
        QTest::newRow("unfollow failure") << "delremind" << QByteArray("drop") << QStringList() << true;
        QTest::newRow("sign-in failure") << "qiandao" << QByteArray("html") << QStringList{kQMTimeoutMsg} << true;
    }
    void refusalsAndFailures()
    {
        QFETCH(QString, call);
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, toasts);
        QFETCH(bool, failed);
        // The text page is its own ac with no op; the other two calls are ops under common.
        const QString ac = call == "contact" ? call : QStringLiteral("common");
        qmCan(**server, ac, call == "contact" ? QString() : call, answer);
        QMToastRecorder recorder;
        const Outcome out = run(**server, [&](auto ok, auto fail) {
            if (call == "contact")
                QMMyAPIManager::aboutCompanyWithOP(
                    QMCaller(QMFeedback::Spinner | QMFeedback::RefusalToast | QMFeedback::FailureToast), "copyright",
                    [ok](const QJsonValue &) { ok(); }, fail);
            else if (call == "delremind")
                QMMyAPIManager::cancelAttentionWithAppID(QMCaller(QMFeedback::RefusalToast), "105", ok, fail);
            else
                QMMyAPIManager::userSignCompletionHandlerSuccess(
                    QMCaller(QMFeedback::Spinner | QMFeedback::RefusalToast | QMFeedback::FailureToast), ok, fail);
        });
        QVERIFY(!out.succeeded);
        // In these rows, failed is true only for broken answers; refusals reach neither callback.
        QCOMPARE(out.failed, failed);
        QCOMPARE(recorder.messages(), toasts);
    }
};

QM_TEST(MyRequestsTest)
#include "tst_myrequests.moc"
