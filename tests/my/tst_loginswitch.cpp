#include "QMCallTestSupport.h"

#include "Class/Game/APIManager/QMGameDetailAPIManager.h"
#include "Class/Game/C/QMGameTableViewController.h"
#include "Class/Gift/APIManager/QMGiftAPIManager.h"
#include "Class/My/APIManager/QMBehaviorAPIManager.h"
#include "Class/My/APIManager/QMMyAPIManager.h"
#include "Class/My/APIManager/QMUserAPIManager.h"
#include "Class/My/APIManager/QMUserCenterAPIManager.h"
#include "Class/My/C/Mine/QMMyAttentionViewController.h"
#include "Class/My/C/Mine/QMMyViewController.h"
#include "Class/My/M/QMLoignModel.h"
#include "Class/My/V/Mine/QMMyHeaderView.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMAlertController.h"
#include "Platform/QMRefreshHeader.h"
#include "Platform/QMTableView.h"

#include <QLabel>
#include <QPushButton>

namespace {

QMLoignModel *sessionNow()
{
    return QMLoignModel::shareQMLogin();
}

// Every word a call could say: any toast after the switch would be of the other account's call.
const QMFeedbacks kEveryWord = QMFeedback::RefusalToast | QMFeedback::FailureToast | QMFeedback::NoNetworkToast |
                              QMFeedback::SuccessToast;

// The figures the session shows in the My tab's header, and who it is.
QStringList figuresOfSession()
{
    QMLoignModel *s = sessionNow();
    return {s->username(), s->money(), s->ticket(), s->integral(), s->experience(), s->groupName(), s->logo()};
}

// Leaves the login of player1 as a logout does, and logs `next` in when there is one. Waits for the
// login alone: the call of the other login is still out.
bool switchLogin(const QString &next)
{
    QMUserAPIManager::logoutLocally();
    if (next.isEmpty())
        return true;
    auto ok = std::make_shared<bool>(false);
    QMUserAPIManager::fetchUserLoginWithAutoLogin(
        QMCaller(), false, next, next == QLatin1String("channel1") ? QStringLiteral("888888") : QStringLiteral("123456"),
        [ok] { *ok = true; }, nullptr);
    return qmWaitUntil([ok] { return *ok; });
}

struct SwitchRecord : QMCallRecord
{
    int code = 0;
    QString card = QStringLiteral("-");
};

} // namespace

// An answer belongs to the login that asked: what comes after a logout or another login is the
// account's alone (dropped, nothing said) or, for what anyone may read, asked again for the
// session as it stands now.
class LoginSwitchTest : public QMServerTest
{
    Q_OBJECT
    QPointer<QMRootNavigationController> nav;

    void setUpCase() override
    {
        QMSampleAccount *a = (*server)->accountByName("player1");
        a->signedInOn.clear();
        a->credit = QStringLiteral("80");
        a->experience = QStringLiteral("240");
    }
    void tearDownCase() override { delete nav; }

    // Sends the call named `call` for player1, answered by the server only once `next` holds the
    // session (a logout alone when empty).
    void sendAcrossTheSwitch(const QString &call, const QString &ac, const QString &op, const QByteArray &heldBody,
                             const QString &next, SwitchRecord &rec)
    {
        QVERIFY(qmLogIn());
        QMCannedAnswer held = qmCanned(heldBody);
        held.held = true;
        (*server)->setCannedAnswer(ac, op, held, 1);
        const QMCaller caller(kEveryWord);
        auto fail = [&rec](const QMError &error) {
            ++rec.failures;
            rec.code = error.code;
        };
        auto ok = [&rec] { ++rec.successes; };
        if (call == "balances") {
            QMMyAPIManager::userUpdataCompletionHandlerSuccess(caller, ok, fail);
        } else if (call == "followed games") {
            QMMyAPIManager::fetchMyAttentionCompletionHandlerSuccess(
                caller, [ok](int, const QList<QMGameModel> &, int, int) { ok(); }, fail);
        } else if (call == "user centre") {
            QMUserCenterAPIManager::fetchUserCenterWithCompletionHandler(
                caller, [ok](const QMUserCenterModel &) { ok(); }, fail);
        } else if (call == "exchange games") {
            QMBehaviorAPIManager::fetchExchangeGameListWithCompletionHandlerSuccess(
                caller, [ok](const QList<QMBehaviorExchangeGameTicketModel> &) { ok(); }, fail);
        } else if (call == "is followed") {
            QMGameDetailAPIManager::isCollectGameWithGameID(caller, "101", [ok](bool) { ok(); }, fail);
        } else if (call == "card box") {
            QMGiftAPIManager::fetchGiftDataWithOrder(caller, "mypacks",
                                                     [ok](int, const QList<QMGameModel> &, int, int) { ok(); }, fail);
        } else if (call == "gift list") {
            QMGiftAPIManager::fetchGiftDataWithOrder(caller, "dateline",
                                                     [ok](int, const QList<QMGameModel> &, int, int) { ok(); }, fail);
        } else if (call == "pack detail") {
            QMGiftAPIManager::fetchGiftDetailWithGiftID(
                caller, "201",
                [&rec](int, const std::optional<QMGiftDetailModel> &gift) {
                    ++rec.successes;
                    rec.card = gift ? gift->card : QString();
                },
                fail);
        } else {
            QFAIL(qPrintable("no such call: " + call));
        }
        QVERIFY(qmWaitUntil([&] { return (*server)->heldAnswers() == 1; }));
        QVERIFY(switchLogin(next));
    }

private slots:
    void answerAfterSwitch_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("ac");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("heldBody"); // what the server says to player1
        QTest::addColumn<QString>("next");        // who logs in after the logout
        QTest::addColumn<bool>("publicRead");

        const QByteArray balances =
            R"({"status":1,"content":{"money":"999.00","quanmoney":"99.00","credit":"9","experience":"9","ordernum":"0","profit":"0.00","groupName":"of player1"}})";
        const QByteArray oneGame = R"({"status":1,"totalpage":1,"list":[{"id":"101","name":"of player1"}]})";
        QTest::newRow("balances, logout") << "balances" << "common" << "recache" << balances << "" << false;
        QTest::newRow("balances, another login") << "balances" << "common" << "recache" << balances << "channel1" << false;
        QTest::newRow("followed games") << "followed games" << "myremind" << "" << oneGame << "channel1" << false;
        QTest::newRow("user centre") << "user centre" << "userdata" << "data"
                                     << QByteArray(R"({"status":1,"content":{"uid":"1000","username":"player1"}})")
                                     << "channel1" << false;
        QTest::newRow("exchange games") << "exchange games" << "unionapp" << ""
                                        << QByteArray(R"({"status":1,"content":{"list":[{"id":"101","daibi":"50.00"}]}})")
                                        << "channel1" << false;
        QTest::newRow("is followed") << "is followed" << "common" << "chkremind" << QByteArray(R"({"status":1})")
                                     << "channel1" << false;
        QTest::newRow("card box") << "card box" << "mypacks" << "" << oneGame << "channel1" << false;
        QTest::newRow("gift list") << "gift list" << "packlist" << "" << oneGame << "channel1" << true;
        const QByteArray claimed =
            R"({"status":1,"content":{"packid":"201","packname":"held","isget":"1","card":"ZT201-PLAYER1"}})";
        QTest::newRow("pack detail, logout") << "pack detail" << "packdetail" << "" << claimed << "" << true;
        QTest::newRow("pack detail, another login") << "pack detail" << "packdetail" << "" << claimed << "channel1"
                                                    << true;
    }
    // Player1's call is answered after the switch. An account's answer reaches its failure as
    // kLoginChangedError and nothing of it shows: the session's figures stay, no word is said,
    // nothing is asked again. A public read is asked again for the session as it stands now (its
    // token and uid), and hands over that answer: no code player1 claimed.
    void answerAfterSwitch()
    {
        QFETCH(QString, call);
        QFETCH(QString, ac);
        QFETCH(QString, op);
        QFETCH(QByteArray, heldBody);
        QFETCH(QString, next);
        QFETCH(bool, publicRead);
        SwitchRecord rec;
        sendAcrossTheSwitch(call, ac, op, heldBody, next, rec);
        if (QTest::currentTestFailed())
            return;
        const QStringList figures = figuresOfSession();
        QMToastRecorder toasts;
        (*server)->releaseHeldAnswers();
        QVERIFY(qmWaitUntil([&] { return rec.done(); }));
        QVERIFY(qmWaitUntilQuiet());

        QCOMPARE(figuresOfSession(), figures);
        QCOMPARE(toasts.messages(), QStringList());
        const QList<QMRecordedRequest> asked = (*server)->requestsFor(ac, op);
        if (!publicRead) {
            QCOMPARE(rec.successes, 0);
            QCOMPARE(rec.failures, 1);
            QCOMPARE(rec.code, QMHTTPSessionManager::kLoginChangedError);
            QCOMPARE(asked.size(), 1);
            return;
        }
        QCOMPARE(rec.failures, 0);
        QCOMPARE(rec.successes, 1);
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked.at(1).value("token"), sessionNow()->token());
        QCOMPARE(asked.at(1).value("uid"), sessionNow()->uid());
        QVERIFY(asked.at(0).value("token") != sessionNow()->token());
        if (call == "pack detail")
            QCOMPARE(rec.card, QString(""));
    }

    void signInAnsweredAfterSwitch_data()
    {
        QTest::addColumn<QString>("next");
        QTest::addColumn<bool>("actsLate");
        QTest::addColumn<bool>("drops"); // the connection drops in place of the answer
        QTest::newRow("logout") << "" << false << false;
        QTest::newRow("another login") << "channel1" << false << false;
        QTest::newRow("another login, the server acts as it answers") << "channel1" << true << false;
        QTest::newRow("another login, no answer") << "channel1" << false << true;
    }
    // 每日签到 of player1 answered (or failed) after a logout, or after channel1 logged in: the
    // header of the session then shown keeps its figures, no "签到成功!" and no toast; player1
    // finds the day's points at its next login, as the server has them.
    void signInAnsweredAfterSwitch()
    {
        QFETCH(QString, next);
        QFETCH(bool, actsLate);
        QFETCH(bool, drops);
        auto *my = new QMMyViewController;
        nav = qmShowInNavigation(my);
        QVERIFY(qmWaitUntil([&] { return my->isViewLoaded(); }));
        QVERIFY(qmLogIn());
        QMMyHeaderView *header = my->headerView();
        const auto figures = [header] {
            return QStringList{header->loginBtn()->text(), header->coinBtn()->text(), header->ticketBtn()->text(),
                               header->integralBtn()->text(), header->experienceBtn()->text()};
        };
        QTRY_COMPARE(figures(), QStringList({"player1", "120.00", "35.50", "80", "240"}));
        QVERIFY(qmWaitUntilQuiet());

        QMCannedAnswer late = qmCanned(R"({"status":1,"msg":"签到成功","info":{"experience":5,"credit":10}})");
        late.carriedOut = !actsLate;
        late.actsLate = actsLate;
        late.held = true;
        late.dropConnection = drops;
        (*server)->setCannedAnswer("common", "qiandao", late, 1);
        QMTableView *table = my->tableView();
        QTRY_VERIFY(table->cellForRowAtIndexPath(0));
        qmTap(table->cellForRowAtIndexPath(0));
        QVERIFY(qmWaitUntil([&] { return (*server)->heldAnswers() == 1; }));
        QVERIFY(switchLogin(next));
        const QStringList shown = next.isEmpty() ? QStringList{"立即登录", "0", "0", "0", "0"}
                                                 : QStringList{"channel1", "60.00", "12.00", "30", "90"};
        QTRY_COMPARE(figures(), shown);

        QMToastRecorder toasts;
        (*server)->releaseHeldAnswers();
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(figures(), shown);
        QVERIFY(QMAlertController::visibleAlerts(nav->window()).isEmpty());
        QCOMPARE(toasts.messages(), QStringList());
        QMSampleAccount *player = (*server)->accountByName("player1");
        QCOMPARE(player->credit, QString("90"));
        QCOMPARE(player->experience, QString("245"));

        // Player1's next login shows what the server holds.
        QVERIFY(switchLogin("player1"));
        QTRY_COMPARE(figures(), QStringList({"player1", "120.00", "35.50", "90", "245"}));
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(QMAlertController::visibleAlerts(nav->window()).isEmpty());
    }

    void listAnsweredAfterSwitch_data()
    {
        QTest::addColumn<bool>("publicList");
        QTest::addColumn<QString>("next");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("asked");
        QTest::newRow("games, logout") << true << "" << 10 << 2;
        QTest::newRow("games, another login") << true << "channel1" << 10 << 2;
        QTest::newRow("followed games, another login") << false << "channel1" << 0 << 1;
    }
    // A list's first page asked just before the switch: a public list shows the rows the server
    // gives the session as it stands now; an account's list drops of player1 rows. Neither says a
    // word nor shows "点击重新获取数据": the network works.
    void listAnsweredAfterSwitch()
    {
        QFETCH(bool, publicList);
        QFETCH(QString, next);
        QFETCH(int, rows);
        QFETCH(int, asked);
        QVERIFY(qmLogIn());
        const QString ac = publicList ? QStringLiteral("cate") : QStringLiteral("myremind");
        const QString op = publicList ? QStringLiteral("cateinfo") : QString();
        QMCannedAnswer held = qmCanned(R"({"status":1,"totalpage":1,"list":[{"id":"101","name":"of player1"}]})");
        held.held = true;
        (*server)->setCannedAnswer(ac, op, held, 1);
        QMPagedTableViewController<QMGameModel> *list = nullptr;
        if (publicList)
            list = new QMGameTableViewController(QMGameOrder::Popular);
        else
            list = new QMMyAttentionViewController;
        nav = qmShowInNavigation(list);
        QVERIFY(qmWaitUntil([&] { return (*server)->heldAnswers() == 1; }));
        QVERIFY(switchLogin(next));

        QMToastRecorder toasts;
        (*server)->releaseHeldAnswers();
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(int(list->dataArray().size()), rows);
        QVERIFY(!list->refreshHeader()->isRefreshing());
        QVERIFY(!list->noContentView() || !list->noContentView()->isVisible());
        QCOMPARE(toasts.messages(), QStringList());
        QCOMPARE((*server)->requestsFor(ac, op).size(), asked);
    }
};

QM_TEST(LoginSwitchTest)
#include "tst_loginswitch.moc"
