/*
 * Drives each API manager call against a local test server that answers with bad or failing
 * responses, and checks how the client reacts. allCalls builds a table of named calls. Each entry
 * pairs the server's ac/op route with a lambda that invokes the manager and passes it counting
 * callbacks. The data-driven slots pick entries from that table, and from badAnswers(), by
 * position or by name. Each row logs in through QMLoignModel's shared instance, sets up the
 * server's answer for the call's route, then waits on the shared client's finished signal or on
 * toasts. It then checks callback counts, toast text, spinner state and request counts, and
 * cleanup disarms the server's bad answer after every row.
 */
#include "QMBadAnswers.h"
#include "QMScreenTestSupport.h"

#include "Class/My/Support/QMAccountFormStyle.h"
#include "Class/My/APIManager/QMBehaviorAPIManager.h"
#include "Class/My/APIManager/Channel/QMChannelEarningsAPIManager.h"
#include "Class/My/APIManager/Channel/QMChannelGeneralizeGameAPIManager.h"
#include "Class/My/APIManager/Channel/QMChannelOrderAPIManager.h"
#include "Class/Game/APIManager/QMClassifyAPIManager.h"
#include "Class/Game/V/QMClassifyCollectionViewCell.h"
#include "Config/QMConst.h"
#include "Class/Game/APIManager/QMGameAPIManager.h"
#include "Class/Game/APIManager/QMGameDetailAPIManager.h"
#include "Class/Common/V/QMGameTableViewCell.h"
#include "Class/Gift/APIManager/QMGiftAPIManager.h"
#include "Class/Common/V/QMGiftTableViewCell.h"
#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "Class/Home/APIManager/QMHomeAPIManager.h"
#include "Class/Home/APIManager/QMInfoAPIManager.h"
#include "Class/Home/V/QMInfoTableViewCell.h"
#include "Class/My/M/QMLoignModel.h"
#include "Class/My/APIManager/QMMyAPIManager.h"
#include "Class/Home/APIManager/QMOpenAPIManager.h"
#include "Class/Home/V/QMOpenTableViewCell.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Platform/QMReadableText.h"
#include "Class/Search/APIManager/QMSearchAPIManager.h"
#include "Class/My/APIManager/QMUserAPIManager.h"
#include "Class/My/APIManager/QMUserCenterAPIManager.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <algorithm>
#include <functional>

namespace {

// How a call answered: callbacks counted, whatever their arguments.
struct Outcome
{
    // Each success or failure callback adds one, so a call that answers twice, or answers both
    // ways, shows a sum above 1.
    int successes = 0;
    int failures = 0;
};
using Call = std::function<void(std::shared_ptr<Outcome>)>;

// ac and op must name the route the call's request actually hits, since the server is set up for
// that pair. The name is both part of the row label and the key the by-name tests look up, so a
// row name must match an entry exactly (find_if takes the first match).
struct ApiCall
{
    const char *name;
    const char *ac;
    const char *op; // "" for any
    Call call;
};

// Callbacks of any shape that only count.
auto counted(std::shared_ptr<Outcome> o)
{
    // Both lambdas are generic and variadic, so they accept whatever argument list a manager
    // passes to its success or failure handler. They capture the shared_ptr by value, so the
    // Outcome stays alive even if a callback fires after c.call has returned.
    return std::make_pair([o](auto &&...) { ++o->successes; }, [o](auto &&...) { ++o->failures; });
}

// The call expression arrives as __VA_ARGS__ because its own commas would otherwise split macro
// arguments. It is pasted after the structured binding, so the expression can name ok and fail
// directly.
#define QM_CALL(NAME, AC, OP, ...) \
    ApiCall{NAME, AC, OP, [](std::shared_ptr<Outcome> o) { auto [ok, fail] = counted(o); __VA_ARGS__; }}

// The list is rebuilt on every call with a fixed order, so an index stored by a data function
// names the same entry when the test function rebuilds it.
QList<ApiCall> allCalls()
{
    return {
        QM_CALL("login", "login", "", QMUserAPIManager::fetchUserLoginWithAutoLogin(QMCaller(QMAccountForm::kLoginFeedback), false, "player1", "123456", ok, fail)),
        QM_CALL("silent login", "login", "", QMUserAPIManager::fetchUserLoginWithAutoLogin(QMCaller(QMAccountForm::kLoginFeedback), true, "player1", "123456", ok, fail)),
        QM_CALL("register code", "getcode", "", QMUserAPIManager::getPhoneRegisterCodeWithPhone(QMCaller(QMAccountForm::kAccountCallFeedback), "13912345678", ok, fail)),
        QM_CALL("recovery code", "getcode", "", QMUserAPIManager::getFindPswPhoneCodeWithPhone(QMCaller(QMAccountForm::kAccountCallFeedback), "13800138000", ok, fail)),
        QM_CALL("phone registration", "register", "", QMUserAPIManager::phoneRegisterwithPhone(QMCaller(QMAccountForm::kAccountCallFeedback), "13912345678", "1", "123456", "", "", ok, fail)),
        QM_CALL("name registration", "register", "", QMUserAPIManager::registerwithUserName(QMCaller(QMAccountForm::kAccountCallFeedback), "u", "a@b.cn", "123456", "", "", ok, fail)),
        QM_CALL("recovery check", "getpassword", "", QMUserAPIManager::fetchNextRessetVCWithPhone(QMCaller(QMAccountForm::kAccountCallFeedback), "13800138000", "1", ok, fail)),
        QM_CALL("password reset", "getpassword", "", QMUserAPIManager::resetPswWithPhone(QMCaller(QMAccountForm::kAccountCallFeedback), "13800138000", "1", "123456", ok, fail)),
        QM_CALL("update check", "iosversion", "", QMUserAPIManager::checkUpdateisAuto(QMCaller(QMFeedback::BlockingSpinner | QMFeedback::RefusalToast | QMFeedback::FailureToast), false, ok, fail)),
        QM_CALL("balance refresh", "common", "recache", QMMyAPIManager::userUpdataCompletionHandlerSuccess(QMCaller(QMFeedback::RefusalToast | QMFeedback::FailureToast), ok, fail)),
        QM_CALL("home feed", "index", "", QMHomeAPIManager::fetchHomeInfoCompletionHandlerSuccess(QMCaller(QMFeedback::Spinner), ok, fail)),
        QM_CALL("news home", "news", "", QMInfoAPIManager::fetchInfoCompletionHandlerSuccess(QMCaller(QMFeedback::Spinner), ok, fail)),
        QM_CALL("news list", "news", "", QMInfoAPIManager::fetchInfoDataWithClassify(QMCaller(), "1", ok, fail)),
        QM_CALL("news page 2", "news", "", QMInfoAPIManager::fetchMoreInfoDataWithClassify(QMCaller(), "1", 2, ok, fail)),
        QM_CALL("article", "newsdetail", "", QMInfoAPIManager::fetchInfoDetailWithInfoID(QMCaller(QMFeedback::Spinner), "1", ok, fail)),
        QM_CALL("games by order", "cate", "", QMGameAPIManager::fetchGameDataWithOrder(QMCaller(), "0", ok, fail)),
        QM_CALL("games page 2", "cate", "", QMGameAPIManager::fetchMoreGameDataWithOrder(QMCaller(), "0", 2, ok, fail)),
        QM_CALL("game detail", "appdetail", "", QMGameDetailAPIManager::fetchInfoDetailWithGameID(QMCaller(QMFeedback::Spinner), "1", ok, fail)),
        QM_CALL("followed state", "common", "chkremind", QMGameDetailAPIManager::isCollectGameWithGameID(QMCaller(), "1", ok, fail)),
        QM_CALL("follow", "common", "remind", QMGameDetailAPIManager::collectGameWithGameID(QMCaller(QMFeedback::Spinner | QMFeedback::RefusalToast | QMFeedback::NoNetworkToast), "1", true, ok, fail)),
        QM_CALL("unfollow", "common", "delremind", QMGameDetailAPIManager::collectGameWithGameID(QMCaller(QMFeedback::Spinner | QMFeedback::RefusalToast | QMFeedback::NoNetworkToast), "1", false, ok, fail)),
        QM_CALL("comments", "comment", "", QMGameDetailAPIManager::fetchGameDataCommentWithGameID(QMCaller(QMFeedback::RefusalToast), "1", ok, fail)),
        QM_CALL("comments page 2", "comment", "", QMGameDetailAPIManager::fetchMoreGameDataCommentWithGameID(QMCaller(QMFeedback::RefusalToast), "1", 2, ok, fail)),
        QM_CALL("comment", "appdetail", "", QMGameDetailAPIManager::submitCommentWithGameID(QMCaller(QMFeedback::Spinner | QMFeedback::RefusalToast | QMFeedback::SuccessToast), "1", "a fine game indeed", ok, fail)),
        QM_CALL("gift packs", "packlist", "", QMGiftAPIManager::fetchGiftDataWithOrder(QMCaller(), "dateline", ok, fail)),
        QM_CALL("gift packs page 2", "packlist", "", QMGiftAPIManager::fetchMoreGiftDataWithOrder(QMCaller(), "dateline", 2, ok, fail)),
        QM_CALL("gift detail", "packdetail", "", QMGiftAPIManager::fetchGiftDetailWithGiftID(QMCaller(QMFeedback::Spinner | QMFeedback::RefusalToast), "1", ok, fail)),
        QM_CALL("claim", "getcard", "", QMGiftAPIManager::getGiftWithGiftID(QMCaller(QMFeedback::Spinner | QMFeedback::RefusalToast), "1", ok, fail)),
        QM_CALL("categories", "cate", "", QMClassifyAPIManager::fetchClassifyInfoCompletionHandlerSuccess(QMCaller(), ok, fail)),
        QM_CALL("category games", "cate", "", QMClassifyAPIManager::fetchGameDataWithGameID(QMCaller(), "rpg", ok, fail)),
        QM_CALL("category games page 2", "cate", "", QMClassifyAPIManager::fetchMoreGameDataWithGameID(QMCaller(), "rpg", 2, ok, fail)),
        QM_CALL("server openings", "service", "", QMOpenAPIManager::fetchGameDataWithAC(QMCaller(), "service", ok, fail)),
        QM_CALL("test launches page 2", "test", "", QMOpenAPIManager::fetchMoreGameDataWithAC(QMCaller(), "test", 2, ok, fail)),
        QM_CALL("search", "searchall", "", QMSearchAPIManager::searchWithSearchKey(QMCaller(), "星", ok, fail)),
        QM_CALL("followed games", "myremind", "", QMMyAPIManager::fetchMyAttentionCompletionHandlerSuccess(QMCaller(), ok, fail)),
        QM_CALL("user centre", "userdata", "data", QMUserCenterAPIManager::fetchUserCenterWithCompletionHandler(QMCaller(QMFeedback::RefusalToast), ok, fail)),
        QM_CALL("binding", "userdata", "bangding", QMUserCenterAPIManager::userBindingWithPhone(QMCaller(QMAccountForm::kUserCentreCallFeedback), "13912345678", "1", "checknew", ok, fail)),
        QM_CALL("points", "userdata", "credit", QMBehaviorAPIManager::fetchValueDataWithOP(QMCaller(QMFeedback::Spinner), "credit", ok, fail)),
        QM_CALL("coin charges", "userdata", "youbi", QMBehaviorAPIManager::fetchDetailDataWithAC(QMCaller(), "userdata", "charge", ok, fail)),
        QM_CALL("coin records page 2", "recharge", "list", QMBehaviorAPIManager::fetchMoreDetailDataWithAC(QMCaller(), "recharge", "pay", 2, ok, fail)),
        QM_CALL("record detail", "userdata", "orderdetail", QMBehaviorAPIManager::fetchDetailClickDataWithOrderID(QMCaller(QMFeedback::Spinner), "1", ok, fail)),
        QM_CALL("vouchers", "userdata", "daibi", QMBehaviorAPIManager::fetchGameTicketDataWithCompletionHandlerSuccess(QMCaller(QMFeedback::Spinner), ok, fail)),
        QM_CALL("exchange games", "unionapp", "", QMBehaviorAPIManager::fetchExchangeGameListWithCompletionHandlerSuccess(QMCaller(QMFeedback::Spinner | QMFeedback::RefusalToast), ok, fail)),
        QM_CALL("coin exchange", "recharge", "exchange", QMBehaviorAPIManager::exchangeGameTicketWithMonye(QMCaller(QMFeedback::BlockingSpinner | QMFeedback::RefusalToast | QMFeedback::NoNetworkToast), "10", "101", ok, fail)),
        QM_CALL("channels", "channel", "list", QMChannelGeneralizeGameAPIManager::fetchGameDataWithCompletionHandlerSuccess(QMCaller(QMFeedback::RefusalToast), ok, fail)),
        QM_CALL("channel games page 2", "channel", "applygame", QMChannelGeneralizeGameAPIManager::fetchApplyMoreGameDataWithOP(QMCaller(QMFeedback::RefusalToast), "applygame", "1", 2, ok, fail)),
        QM_CALL("apply", "channel", "apply", QMChannelGeneralizeGameAPIManager::applyGameWithWithCID(QMCaller(QMFeedback::SuccessToast | QMFeedback::RefusalToast), "1", "101", ok, fail)),
        QM_CALL("orders", "channel", "charge", QMChannelOrderAPIManager::fetchDetailDataWithOP(QMCaller(QMFeedback::RefusalToast), "charge", ok, fail)),
        QM_CALL("order detail", "channel", "chargedetail", QMChannelOrderAPIManager::fetchDetailClickWihtOP(QMCaller(QMFeedback::Spinner | QMFeedback::RefusalToast), "chargedetail", "orderid", "1", ok, fail)),
        QM_CALL("earnings records", "profit", "list", QMChannelEarningsAPIManager::fetchDetailDataWithOP(QMCaller(), "list", ok, fail)),
        QM_CALL("earnings record", "profit", "detail", QMChannelEarningsAPIManager::fetchDetailClickDataWithDataType(QMCaller(QMFeedback::Spinner | QMFeedback::RefusalToast), "income", "1", ok, fail)),
        QM_CALL("withdrawal", "profit", "withdrawalsub", QMChannelEarningsAPIManager::earningsWithdrawWithMoney(QMCaller(QMFeedback::BlockingSpinner | QMFeedback::SuccessToast | QMFeedback::RefusalToast), "50", ok, fail)),
        QM_CALL("earnings exchange", "profit", "exchange", QMChannelEarningsAPIManager::earningsExchangeWithExchangeType(QMCaller(QMFeedback::BlockingSpinner | QMFeedback::SuccessToast | QMFeedback::RefusalToast), "currency", "10", "", ok, fail)),
    };
}

} // namespace

// Every call of every manager family, given every bad answer: no crash, no spinner left behind,
// at most one callback, and a transport failure never reported as success.
class BadAnswersTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<QMTestServer> server;

private slots:
    void initTestCase()
    {
        // A single server serves every row of the test case, so per-row state on it has to be
        // reset between rows.
        server = std::make_unique<QMTestServer>();
        qmTestWindow();
    }
    // Runs after each row, including rows whose checks failed, so the next row never meets the
    // previous row's bad answer.
    void cleanup() { qmDisarmBadAnswers(**server); }

    // The rows are the cross product of calls and bad answers: the 53 table entries each meet
    // every entry of badAnswers().
    void everyCallTakesEveryBadAnswer_data()
    {
        QTest::addColumn<int>("call");
        QTest::addColumn<int>("answer");
        const auto calls = allCalls();
        const auto answers = badAnswers();
        // Rows carry indices, not objects; the test resolves them again from fresh lists. Labels
        // read like "login / <answer name>".
        for (int c = 0; c < calls.size(); ++c)
            for (int a = 0; a < answers.size(); ++a)
                QTest::addRow("%s / %s", calls.at(c).name, answers.at(a).name) << c << a;
    }
    // A request is only sent if a session exists, the server is set up for that route, and the spy
    // is in place before the call starts.
    void everyCallTakesEveryBadAnswer()
    {
        QFETCH(int, call);
        QFETCH(int, answer);
        const ApiCall c = allCalls().at(call);
        const BadAnswer bad = badAnswers().at(answer);
        // A logged-in session, so the calls that need a user send their request.
        QMLoignModel::shareQMLogin()->setUid("1000");
        QMLoignModel::shareQMLogin()->setUsername("player1");
        QMLoignModel::shareQMLogin()->setToken("t");
        // Sets up the chosen bad answer on this call's ac/op only. Other routes answer normally.
        qmArmBadAnswer(**server, c.ac, c.op, bad);

        auto outcome = std::make_shared<Outcome>();
        // Created before the call, so a finished signal emitted while the call is still starting
        // is not missed.
        QSignalSpy ended(QMHTTPSessionManager::sharedClient(), &QNetworkAccessManager::finished);
        c.call(outcome);
        // The reply's own handlers have run once the client reports it finished.
        QVERIFY(qmBadAnswerHandled(**server, c.ac, c.op, ended));

        // A call may stay silent on a bad answer, but it may never report more than one outcome.
        QVERIFY(outcome->successes + outcome->failures <= 1);
        // A transport failure may end in a failure callback or in none, but never in success.
        // Other bad answers, such as malformed bodies, are not held to this.
        if (bad.transportFailure)
            QCOMPARE(outcome->successes, 0);
        // Holds for every call, including those whose caller flags ask for a Spinner or
        // BlockingSpinner.
        QVERIFY(!QMProgressHUD::isSpinnerVisible());
    }

    // A refusal whose message is 1.8 MB (under the answer cap) toasts the start of it at once:
    // the whole message froze the window for seconds before any toast showed.
    void hugeRefusalMessageToastsItsStart_data()
    {
        QTest::addColumn<QString>("call");
        // All three rows are calls whose caller flags include RefusalToast, so a status-0 answer
        // must end in a toast.
        QTest::newRow("claim") << "claim";
        QTest::newRow("coin exchange") << "coin exchange";
        QTest::newRow("withdrawal") << "withdrawal";
    }
    void hugeRefusalMessageToastsItsStart()
    {
        QFETCH(QString, call);
        const auto calls = allCalls();
        // The iterator is dereferenced unchecked, so each row name must exist in allCalls.
        const auto c = *std::find_if(calls.begin(), calls.end(), [&](const ApiCall &a) { return call == a.name; });
        QMLoignModel::shareQMLogin()->setUid("1000");
        QMLoignModel::shareQMLogin()->setUsername("player1");
        QMLoignModel::shareQMLogin()->setToken("t");
        // Five CJK characters repeated 120000 times gives 600000 characters. Qt's toJson writes
        // them as UTF-8 at 3 bytes each, so one copy is 1.8 MB.
        const QString msg = QString("请稍后再试").repeated(120000);
        const QByteArray body = QJsonDocument(QJsonObject{{"status", 0}, {"msg", msg}, {"info", msg}}).toJson();
        // msg and info each carry the 1.8 MB copy, so the body exceeds 3.6 MB by its keys and
        // quotes. It also stays below 5 MiB (5242880 bytes).
        QVERIFY(body.size() > 2 * 1800000 && body.size() < 5 * 1024 * 1024);
        (*server)->setCannedAnswer(c.ac, c.op, answerBody(body), 1);
        // Recording starts before the call so the refusal toast is captured.
        QMToastRecorder toasts;
        QSignalSpy ended(QMHTTPSessionManager::sharedClient(), &QNetworkAccessManager::finished);
        auto outcome = std::make_shared<Outcome>();
        c.call(outcome);
        // The reply is finished first. The toast may come later, so it has its own wait.
        QVERIFY(qmWaitUntil([&] { return ended.count() > 0; }));
        QVERIFY(qmWaitUntil([&] { return !toasts.messages().isEmpty(); }));
        // Only the start of the message is laid out as a toast.
        const QString shown = toasts.messages().first();
        // On failure the message prints the actual length, which is the number a maintainer needs.
        QVERIFY2(shown.size() <= kQMScrollingTextLength, qPrintable(QString::number(shown.size())));
        // The kept text is the message's own start, two repeats of the pattern, and not some other
        // text.
        QVERIFY(shown.startsWith("请稍后再试请稍后再试"));
        // U+2026 is the horizontal ellipsis that marks the cut.
        QVERIFY(shown.endsWith(QChar(0x2026)));
        // Status 0 is a refusal, so the success callback must not have fired.
        QCOMPARE(outcome->successes, 0);
    }

    // A failed request shows the one text its call names for every failure, whatever failed: the
    // account calls, the update check and the balance refresh that the server was not reached in
    // time, the follow call and the exchange that the connection failed; once, never both.
    void failureToastIsTheCallsText_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("toast");
        // Each name must equal a BadAnswer name in badAnswers(), since the test looks it up by
        // name.
        const char *failures[] = {"http 500", "html body", "null", "closed connection", "an answer over the size limit",
                                  "a body without end", "time-out", "a body that drips"};
        // 5 calls × 8 failures gives 40 rows. follow and coin exchange carry NoNetworkToast in
        // their flags and expect kQMNoNetworkMsg; the other three expect kQMTimeoutMsg.
        for (const char *call : {"update check", "balance refresh", "register code", "follow", "coin exchange"})
            for (const char *answer : failures)
                QTest::addRow("%s, %s", call, answer)
                    << call << answer
                    << (QString(call) == "follow" || QString(call) == "coin exchange" ? kQMNoNetworkMsg : kQMTimeoutMsg);
    }
    void failureToastIsTheCallsText()
    {
        QFETCH(QString, call);
        QFETCH(QString, answer);
        QFETCH(QString, toast);
        const auto calls = allCalls();
        const auto c = *std::find_if(calls.begin(), calls.end(), [&](const ApiCall &a) { return call == a.name; });
        const auto answers = badAnswers();
        const auto bad = *std::find_if(answers.begin(), answers.end(), [&](const BadAnswer &a) { return answer == a.name; });
        QMLoignModel::shareQMLogin()->setUid("1000");
        QMLoignModel::shareQMLogin()->setToken("t");
        qmArmBadAnswer(**server, c.ac, c.op, bad);
        QMToastRecorder toasts;
        auto outcome = std::make_shared<Outcome>();
        c.call(outcome);
        QVERIFY(qmHeldAnswerTimesOut(**server, c.ac, c.op));
        // Waits for the failure callback before looking at toasts, so the check runs after the
        // call has ended.
        QVERIFY(qmWaitUntil([&] { return outcome->failures > 0; }));
        QVERIFY(qmWaitUntil([&] { return !toasts.messages().isEmpty(); }));
        // The list must equal exactly one entry, which catches both a wrong text and a second
        // toast.
        QCOMPARE(toasts.messages(), QStringList{toast});
    }

    // Values no record should carry show as nothing rather than as they came: a negative count as
    // 0, a time before 1970 as no date, an object or a list where text belongs as empty.
    void badValuesShowAsNothing_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("shown");
        // The count arrives as a string here and as a number in the next row; both negatives must
        // render as 0.
        QTest::newRow("downloads -1") << "game" << QByteArray(R"({"downloadcount":"-1"})") << "0次下载";
        QTest::newRow("downloads -15000") << "game" << QByteArray(R"({"downloadcount":-15000})") << "0次下载";
        // A positive count is the control row: it passes through the cell's normal formatting
        // instead of collapsing to 0.
        QTest::newRow("downloads 15000") << "game" << QByteArray(R"({"downloadcount":15000})") << "1万+次下载";
        // A non-string value where a name belongs renders as an empty label, for objects and lists
        // alike.
        QTest::newRow("game name as an object") << "game name" << QByteArray(R"({"name":{"a":1}})") << "";
        QTest::newRow("game name as a list") << "game name" << QByteArray(R"({"name":["a"]})") << "";
        QTest::newRow("category count -1") << "category" << QByteArray(R"({"nums":"-1"})") << "共有 0 款";
        QTest::newRow("category count 12") << "category" << QByteArray(R"({"nums":12})") << "共有 12 款";
        // A negative count of remaining packs shows as 0 after the label text.
        QTest::newRow("gift packs left -1") << "gift" << QByteArray(R"({"nums":-1})") << "截止: 剩余:0";
        // An end time of -1 leaves the date after the label empty, while the remaining count of 5
        // still shows.
        QTest::newRow("gift end time -1") << "gift" << QByteArray(R"({"endtime":"-1","nums":"5"})") << "截止: 剩余:5";
        // A start time of -1 contributes nothing, so only the test type text is shown.
        QTest::newRow("opening start time -1") << "opening" << QByteArray(R"({"starttime":-1,"testtype":"删档内测"})")
                                               << "删档内测";
        // A news date of -1 leaves the time label empty.
        QTest::newRow("news date -1") << "news" << QByteArray(R"({"dateline":"-1","title":"t"})") << "";
    }
    void badValuesShowAsNothing()
    {
        QFETCH(QString, row);
        QFETCH(QByteArray, record);
        QFETCH(QString, shown);
        const QJsonObject json = QJsonDocument::fromJson(record).object();
        QString text;
        // startsWith sends both "game" and "game name" here. "game" reads the download label and
        // "game name" reads the app name label.
        if (row.startsWith("game")) {
            QMGameTableViewCell cell;
            cell.setCellModel(QMModelFromJSON<QMGameModel>(json));
            text = row == "game" ? cell.downNumLabel()->text() : cell.appNameLabel()->text();
        } else if (row == "category") {
            QMClassifyCollectionViewCell cell;
            cell.setCellModel(QMModelFromJSON<QMClassifyModel>(json));
            text = cell.bottomLabel()->text();
        } else if (row == "gift") {
            QMGiftTableViewCell cell;
            // The gift cell is fed a QMGameModel, the same model type the game rows use.
            cell.setCellModel(QMModelFromJSON<QMGameModel>(json));
            text = cell.bottomLabel()->text();
        } else if (row == "opening") {
            QMOpenTableViewCell cell;
            cell.setCellModel(QMModelFromJSON<QMOpenModel>(json));
            text = cell.bottomLabel()->text();
        } else if (row == "news") {
            QMInfoTableViewCell cell;
            cell.setCellModel(QMModelFromJSON<QMInfoModel>(json));
            text = cell.timeLabel()->text();
        }
        QCOMPARE(text, shown);
    }

    // A call follows no redirect and fails: the login's 307 would send the form with its password
    // to whatever host the answer names, and within the endpoint a 301 or 302 turns a POST into a
    // GET without its form, whose answer speaks of no request that was made.
    void redirectedCallsFail_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("http");
        QTest::addColumn<bool>("sameOrigin");
        // The first two rows redirect to a second server that no call should ever reach. The last
        // three redirect back to the endpoint itself.
        QTest::newRow("login, 307 to another host") << "login" << 307 << false;
        QTest::newRow("home feed, 302 to another host") << "home feed" << 302 << false;
        QTest::newRow("login, 307 to the endpoint itself") << "login" << 307 << true;
        QTest::newRow("login, 301 to the endpoint itself") << "login" << 301 << true;
        QTest::newRow("home feed, 302 to the endpoint itself") << "home feed" << 302 << true;
    }
    void redirectedCallsFail()
    {
        QFETCH(QString, call);
        QFETCH(int, http);
        QFETCH(bool, sameOrigin);
        QMSampleServer elsewhere;
        // Port 0 lets the system choose a free port. Any request reaching this server shows up in
        // its requests().
        QVERIFY(elsewhere.listen(0));
        const auto calls = allCalls();
        const auto c = *std::find_if(calls.begin(), calls.end(), [&](const ApiCall &a) { return call == a.name; });
        // The redirect is an empty text/html body carrying the row's status code.
        QMCannedAnswer redirect = answerBody("", http, "text/html");
        // A 307 sends the form again; a 302 asks the target with a plain GET.
        const QString call302 = http == 307 ? QString() : "?ac=" + QString(c.ac);
        // sameOrigin chooses the test server's own endpoint, otherwise the second server's.
        redirect.location = ((sameOrigin ? (*server)->endpoint() : elsewhere.endpoint()) + call302).toUtf8();
        (*server)->setCannedAnswer(c.ac, c.op, redirect, 1);
        (*server)->clearRequests();

        auto outcome = std::make_shared<Outcome>();
        QSignalSpy ended(QMHTTPSessionManager::sharedClient(), &QNetworkAccessManager::finished);
        c.call(outcome);
        QVERIFY(qmWaitUntil([&] { return ended.count() > 0; }));
        // Waits for quiet after the reply ends, so any redirect the client followed would have
        // arrived before requests are counted.
        QVERIFY(qmWaitUntilQuiet());
        // Nothing reaches the second server, so the form with its password never left for another
        // host.
        QVERIFY(elsewhere.requests().isEmpty());
        // Only the original request reached the test server. A followed redirect to the endpoint
        // itself would make this 2.
        QCOMPARE((*server)->requests().size(), 1);
        // A redirect must never count as success.
        QCOMPARE(outcome->successes, 0);
        // The spinner is gone even though the call ended with a redirect rather than an answer.
        QVERIFY(!QMProgressHUD::isSpinnerVisible());
    }
};

QM_TEST(BadAnswersTest)
#include "tst_badanswers.moc"
