#include "QMScreenTestSupport.h"

#include "AppDelegate/AppDelegate.h"
#include "Class/My/APIManager/QMBehaviorAPIManager.h"
#include "Class/My/APIManager/QMMyAPIManager.h"
#include "Class/My/APIManager/QMUserAPIManager.h"
#include "Class/My/C/Earnings/QMChannelEarningsExchangeViewController.h"
#include "Class/My/C/Earnings/QMChannelEarningsViewController.h"
#include "Class/My/C/Earnings/QMChannelEarningsWithdrawViewController.h"
#include "Class/My/C/Wallet/QMBechaviorGameTicketRechargeViewController.h"
#include "Class/My/C/Wallet/QMBehaviorChoicePayTypeViewController.h"
#include "Class/My/C/Wallet/QMBehaviorCoinExchangeTicketViewController.h"
#include "Class/My/M/QMLoignModel.h"
#include "Class/My/Support/QMBehaviorFormSupport.h"
#include "Class/My/Support/QMMoneyOutcomeWatch.h"
#include "Class/My/V/Wallet/QMBehaviorHeaderView.h"
#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Config/QMConst.h"
#include "Expand/Category/QMOnePress.h"
#include "Platform/QMAlertController.h"
#include "Platform/QMListenerOwner.h"
#include "Platform/QMTableView.h"
#include "Platform/QMUserDefaults.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <span>

#include <QProcess>
#include <QTemporaryDir>

#include <climits>
#include <csignal>
#include <unistd.h>

// Credits an account with coins (no `appid`) or a game's vouchers, with its income record.
void QMSampleWalletCredit(QMSampleServer &server, QMSampleAccount &a, const QString &appid, long long cents,
                          const QString &title);

namespace {
// The money actions a form sends, the request each makes, and what it is told as: the operation,
// the amount it takes (10 coins of vouchers at 0.8; 20 held vouchers) and the balance it takes from.
struct MoneyActionRow
{
    const char *name, *action, *ac, *op, *operation, *amount, *money;
};
constexpr MoneyActionRow kMoneyActions[] = {
    {"去支付", "pay", "order", "pay", "", "", ""},
    {"确认提现", "withdraw", "profit", "withdrawalsub", "收益提现", "50.00", "收益"},
    {"收益兑换", "exchange", "profit", "exchange", "收益兑换平台币", "10.00", "收益"},
    {"兑换代金券", "coins", "recharge", "exchange", "平台币兑换代金券", "8.00", "平台币"},
    {"立即充值 with held vouchers", "settle", "channel", "daibicharge", "代金券抵扣充值", "20.00", "星海纪元代金券"},
    // The payer's own account: the held vouchers paid, and as many credited; no balance moves.
    {"立即充值 into one's own account", "settle own", "channel", "daibicharge", "代金券抵扣充值", "20.00",
     "星海纪元代金券"},
};
// The actions that spend a balance (all but 去支付).
const auto kSpendingActions = std::span(kMoneyActions).subspan(1);

const MoneyActionRow &row(const QString &action)
{
    for (const MoneyActionRow &a : kMoneyActions)
        if (action == a.action)
            return a;
    return kMoneyActions[0];
}

// A text said of `action`'s outcome: `format` with its operation, amount, balance and `fourth`.
QString told(const QString &format, const QString &action, const QString &fourth = QString())
{
    const MoneyActionRow &a = row(action);
    QString text = format;
    return text.replace("%1", a.operation).replace("%2", a.amount).replace("%3", a.money).replace("%4", fourth);
}
} // namespace

// A request that may move money, whose answer never came: the server may have carried it out
// all the same, at once or after the client gave up. The user is told, in an alert that stays
// until read, that the outcome is not known, then what a read of the server shows; no second
// spending of the same money goes out while it is open or told and unread.
class MoneyFailureTest : public QMServerTest
{
    Q_OBJECT
    std::unique_ptr<QMScreenHost> host;

    // The screen of `action` on the stack, its amount typed; its button. A recharge goes to
    // `account` (the payer's own for "settle own").
    QPointer<QPushButton> open(const QString &action, const QString &account = "channel1")
    {
        if (action == "pay") {
            auto *payType = host->push(new QMBehaviorChoicePayTypeViewController(0, "player1", "50", "", false));
            return payType->payButton();
        }
        if (action.startsWith("settle")) {
            // 20 vouchers, all paid with the held ones: settled at once.
            auto *form = host->push(new QMBechaviorGameTicketRechargeViewController);
            if (!qmWaitUntil([form] { return form->model().has_value(); }))
                return nullptr;
            const QString to = action == "settle own" ? QString("player1") : account;
            QTest::keyClicks(form->rechargeNameTextField(), to);
            QTest::keyClicks(form->okNameTextField(), to);
            QTest::keyClicks(form->rechargeMoneyTextField(), "20");
            qmTap(form->isDeductionButton());
            return form->rechaegeMoneyLabel()->text() == "0.00" ? form->rechargeButton() : nullptr;
        }
        if (action == "coins") {
            auto *form = host->push(new QMBehaviorCoinExchangeTicketViewController);
            if (!qmWaitUntil([form] { return form->exchangeMoneyTFd() != nullptr; }))
                return nullptr;
            QTest::keyClicks(form->exchangeMoneyTFd(), "10");
            return form->confirmButton();
        }
        auto *page = host->push(new QMChannelEarningsViewController);
        qmTap(page->tableView()->cellForRowAtIndexPath(action == "withdraw" ? 0 : 1));
        if (action == "withdraw") {
            auto *form = host->waitForTop<QMChannelEarningsWithdrawViewController>();
            if (!form)
                return nullptr;
            QTest::keyClicks(form->moneyTextField(), "50");
            return form->withdrawButton();
        }
        auto *form = host->waitForTop<QMChannelEarningsExchangeViewController>();
        if (!form)
            return nullptr;
        QTest::keyClicks(form->coinMoneyTFd(), "10");
        return form->coinExchangeButton();
    }
    // The balance the screen shows: the form's earnings, the game's held vouchers, the coins of
    // the exchange's header.
    QString shownBalance()
    {
        if (auto *form = qobject_cast<QMChannelEarningsWithdrawViewController *>(host->top()))
            return form->moneyLabel()->text();
        if (auto *form = qobject_cast<QMChannelEarningsExchangeViewController *>(host->top()))
            return form->balanceLabel()->text();
        if (auto *form = qobject_cast<QMBechaviorGameTicketRechargeViewController *>(host->top()))
            return form->balanceLabel()->text();
        if (auto *form = qobject_cast<QMBehaviorCoinExchangeTicketViewController *>(host->top()))
            return form->headerView()->contentLabel()->text();
        return QString();
    }
    static bool spendsEarnings(const QString &action) { return action == "withdraw" || action == "exchange"; }
    // The server's figure the action spends, as the forms show it.
    QString serverBalance(const QString &action)
    {
        QMSampleAccount *account = (*server)->accountByName(accountNameFor(action));
        if (spendsEarnings(action))
            return account->earnings;
        if (action.startsWith("settle")) {
            auto figure = std::make_shared<QString>();
            QMBehaviorAPIManager::fetchExchangeGameListWithCompletionHandlerSuccess(
                QMCaller(),
                [figure](const QList<QMBehaviorExchangeGameTicketModel> &games) {
                    for (const auto &g : games)
                        if (g.ID == "101")
                            *figure = g.daibi;
                },
                nullptr);
            qmWaitUntil([figure] { return !figure->isEmpty(); });
            return *figure;
        }
        return account->money;
    }
    static QString spendsOf(const QString &action)
    {
        if (spendsEarnings(action))
            return kSpendsEarnings;
        return action.startsWith("settle") ? kSpendsVouchers : kSpendsCoins;
    }
    // What a failure of `action` that never reached the server says: the form's own word.
    static QString notSentMessage(const QString &action) { return action == "coins" ? kQMNoNetworkMsg : kQMTimeoutMsg; }
    static QString accountNameFor(const QString &action) { return spendsEarnings(action) ? "channel1" : "player1"; }
    static QString passwordFor(const QString &action) { return spendsEarnings(action) ? "888888" : "123456"; }
    // Logs in the account `action` spends from, holding 320.00 of earnings and 120.00 coins, and
    // for a recharge 20.00 vouchers of 星海纪元 bought with coins as a user does.
    QMSampleAccount *logInFor(const QString &action)
    {
        if (!qmLogIn(accountNameFor(action), passwordFor(action)))
            return nullptr;
        QMSampleAccount *account = (*server)->accountByName(accountNameFor(action));
        account->earnings = "320.00";
        account->money = "120.00";
        if (action.startsWith("settle")) {
            auto bought = std::make_shared<bool>(false);
            QMBehaviorAPIManager::exchangeGameTicketWithMonye(QMCaller(), "20", "101", [bought] { *bought = true; },
                                                             nullptr);
            if (!qmWaitUntil([&] { return *bought; }))
                return nullptr;
        }
        auto done = std::make_shared<bool>(false);
        QMMyAPIManager::userUpdataCompletionHandlerSuccess(QMCaller(), [done] { *done = true; }, nullptr);
        return qmWaitUntil([done] { return *done; }) && qmWaitUntilQuiet() ? account : nullptr;
    }
    // Whether a tap on `button` lands on the alert shown, wherever on it.
    static bool coveredByNotice(QWidget *button)
    {
        QMAlertController *alert = QMMoneyNotice::shown();
        const QPoint at = button->mapTo(button->window(), button->rect().center());
        QWidget *under = button->window()->childAt(at);
        return alert && alert->isVisible() && under && (under == alert || alert->isAncestorOf(under));
    }
    bool waitForNotice(const QString &text) { return qmWaitUntil([&] { return qmMoneyNoticeShown() == text; }); }
    // The spendings of the money of `action` that reached the server, from either earnings form.
    qsizetype sent(const QString &action)
    {
        const MoneyActionRow &a = row(action);
        qsizetype n = (*server)->requestsFor(a.ac, a.op).size();
        if (action == "withdraw")
            n += (*server)->requestsFor("profit", "exchange").size();
        else if (action == "exchange")
            n += (*server)->requestsFor("profit", "withdrawalsub").size();
        return n;
    }
    // A new run of the client: the screens and the watch gone, the settings read again from their
    // file, the session empty.
    bool restartClient()
    {
        host.reset();
        QMBehaviorForm::resetOutcomeWatchForTesting();
        if (!QMUserDefaults::synchronize())
            return false;
        QMUserDefaults::reset();
        QMLoignModel::shareQMLogin()->resetForTesting();
        return true;
    }

    void setUpCase() override { host = std::make_unique<QMScreenHost>(); }
    void tearDownCase() override { host.reset(); }

private slots:
    void failureTellsWhatBecameOfIt_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("failure");
        for (const MoneyActionRow &a : kMoneyActions) {
            for (const char *failure : {"answer after the time-out", "connection closed", "http 500"})
                QTest::addRow("%s, %s", a.name, failure) << QString(a.action) << QString(failure);
        }
    }
    // The server carries the request out, then its answer comes too late, not at all, or broken:
    // the alert says that the outcome is not known and, once a read of the server found the
    // spending, that it was done and what the balance is now. The form shows it. Until the user
    // has read that, a tap sends nothing; after it, the choice is theirs.
    void failureTellsWhatBecameOfIt()
    {
        QFETCH(QString, action);
        QFETCH(QString, failure);
        const MoneyActionRow &a = row(action);
        QVERIFY(logInFor(action));
        const QPointer<QPushButton> button = open(action);
        QVERIFY(button);
        QMViewController *screen = host->top();
        QVERIFY(qmWaitUntilQuiet());
        QMCannedAnswer canned = qmCanned(failure == "http 500" ? "http 500" : "drop");
        canned.carriedOut = true;
        canned.held = failure == "answer after the time-out";
        if (canned.held) {
            canned.dropConnection = false;
            canned.body = R"({"status":1,"msg":"ok","content":""})";
        }
        (*server)->setCannedAnswer(a.ac, a.op, canned, 1);
        (*server)->clearRequests();
        QMToastRecorder toasts;
        QMURLRecorder browser;
        qmTap(button);
        if (canned.held)
            QVERIFY(qmTimeOutOnceHeld(**server));

        if (action == "pay") {
            // An order moves no money until it is paid: the failure is said as one, and the
            // balances are asked again.
            QVERIFY(toasts.waitFor(canned.held ? kQMTimeoutMsg : kOrderAnswerLostMsg));
            QVERIFY(qmWaitUntilQuiet());
            QVERIFY(QMMoneyNotice::shownForTesting().isEmpty());
            QVERIFY(browser.opened().isEmpty());
            QTRY_VERIFY(button && !qmIsHeld(button));
            return;
        }
        QVERIFY(qmWaitUntil([&] { return sent(action) == 1; }));
        const QString after = serverBalance(action);
        QVERIFY(waitForNotice(told(kOutcomeDoneMsg, action, after)));
        QCOMPARE(QMMoneyNotice::shownForTesting(),
                 (QStringList{told(kOutcomeUnknownMsg, action), told(kOutcomeDoneMsg, action, after)}));
        QVERIFY(qmWaitUntil([&] { return shownBalance() == after; }));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(sent(action), 1);
        QVERIFY(toasts.messages().isEmpty());
        QVERIFY(browser.opened().isEmpty());
        QCOMPARE(host->top(), screen);

        // A tap meets the alert; once it is read, the next one goes out.
        QVERIFY(coveredByNotice(button));
        qmReadMoneyNotice();
        QVERIFY(!QMBehaviorForm::MoneyAction::outcomeOpen(spendsOf(action)));
        QTRY_VERIFY(button && !qmIsHeld(button));
        QVERIFY(qmWaitUntilQuiet());
        auto *vouchers = qobject_cast<QMBechaviorGameTicketRechargeViewController *>(screen);
        const bool payAtCashier = vouchers && vouchers->rechaegeMoneyLabel()->text() != "0.00";
        qmTap(button);
        if (payAtCashier) {
            // The held vouchers left do not cover it: what is left is paid at the cashier.
            QVERIFY(host->waitForTop<QMBehaviorChoicePayTypeViewController>());
            return;
        }
        QVERIFY(qmWaitUntil([&] { return sent(action) == 2; }));
    }

    void tapAgain_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("other"); // the other form on the same money, for that scenario
        for (const MoneyActionRow &a : kSpendingActions) {
            const QString action = a.action;
            const QString other = action == "withdraw" ? "exchange" : action == "exchange" ? "withdraw" : action;
            for (const char *scenario : {"server acting late", "two forms on the same money", "after a re-login",
                                         "after a restart", "balances unreadable at the tap",
                                         "the server refuses the check"})
                QTest::addRow("%s, %s", a.name, scenario) << action << QString(scenario) << other;
        }
    }
    // The server acts only after the client gave up. The user taps again, as anyone would, after
    // reading that the outcome is not known, on this form or another of the same money, after a new
    // login or a new run of the client: nothing goes out, and the alert says why. When the server
    // acts, the watch finds it and tells it, with the balance now.
    void tapAgain()
    {
        QFETCH(QString, action);
        QFETCH(QString, scenario);
        QFETCH(QString, other);
        const MoneyActionRow &a = row(action);
        QMBehaviorForm::setOutcomeWatchForTesting(60000, 100);
        QVERIFY(logInFor(action));
        QPointer<QPushButton> button = open(action);
        QVERIFY(button);
        QVERIFY(qmWaitUntilQuiet());
        const QString before = serverBalance(action);
        QMCannedAnswer canned = qmCanned(R"({"status":1,"msg":"ok","content":""})");
        canned.actsLate = true;
        (*server)->setCannedAnswer(a.ac, a.op, canned, 1);
        (*server)->clearRequests();
        qmTap(button);
        QVERIFY(qmTimeOutOnceHeld(**server));
        QVERIFY(waitForNotice(told(kOutcomeUnknownMsg, action)));
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(QMBehaviorForm::MoneyAction::outcomeOpen(spendsOf(action)));
        qmReadMoneyNotice();

        // A host goes before the next comes: the alerts show on the one that stays.
        if (scenario == "two forms on the same money") {
            host.reset();
            host = std::make_unique<QMScreenHost>();
            button = open(other);
        } else if (scenario == "after a re-login") {
            host.reset();
            host = std::make_unique<QMScreenHost>();
            QMUserAPIManager::logoutLocally();
            QVERIFY(qmWaitUntilQuiet());
            QVERIFY(qmLogIn(accountNameFor(action), passwordFor(action)));
            button = open(action);
        } else if (scenario == "after a restart") {
            QVERIFY(restartClient());
            host = std::make_unique<QMScreenHost>();
            QVERIFY(qmLogIn(accountNameFor(action), passwordFor(action)));
            button = open(action);
        } else if (scenario == "balances unreadable at the tap") {
            qmCan(**server, "common", "recache", R"({"info":"maintenance"})");
            qmCan(**server, "unionapp", "", R"({"info":"maintenance"})");
        } else if (scenario == "the server refuses the check") {
            // As a server does once another device's login ended this one's.
            for (const auto &[ac, op] : {std::pair{"profit", "spending"}, {"recharge", "list"}, {"quanrecharge", "list"}})
                qmCan(**server, ac, op, R"({"status":0,"msg":"请先登录"})");
        }
        QVERIFY(button);
        QVERIFY(qmWaitUntilQuiet());

        // Tap again: the server is read, nothing goes out, and the alert says why it waits.
        qmTap(button);
        if (scenario == "the server refuses the check")
            QVERIFY(waitForNotice(told(kOutcomeCheckRefusedMsg, action, "请先登录")));
        else
            QVERIFY(qmWaitUntil(
                [&] { return qmMoneyNoticeShown().startsWith(told(kOutcomeWaitMsg, action).section("请", 0, 0)); }));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(sent(action), 1);
        if (scenario == "server acting late") {
            // The seconds it says count down while it shows.
            const auto seconds = [] { return qmMoneyNoticeShown().section("请", -1).section("秒", 0, 0).toInt(); };
            const int first = seconds();
            QVERIFY(first > 0);
            QVERIFY(qmWaitUntil([&] { return seconds() > 0 && seconds() < first; }));
        }
        qmReadMoneyNotice();
        QTRY_VERIFY(button && !qmIsHeld(button) && !qmIsHeld(host->top()));

        // The server acts now: the watch tells it without a tap, and shows it on the form.
        (*server)->clearCannedAnswers();
        (*server)->releaseHeldAnswers();
        const QString after = serverBalance(action);
        QVERIFY(after != before || action == "settle own");
        QVERIFY(waitForNotice(told(kOutcomeDoneMsg, action, after)));
        QVERIFY(qmWaitUntil([&] { return shownBalance() == after; }));
        // Until it is read, a tap meets the alert.
        QVERIFY(coveredByNotice(button));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(sent(action), 1);
        qmReadMoneyNotice();
        QVERIFY(!QMBehaviorForm::MoneyAction::outcomeOpen(spendsOf(action)));
    }

    void outageLongerThanTheWatch_data()
    {
        QTest::addColumn<QString>("action");
        for (const MoneyActionRow &a : kSpendingActions)
            QTest::newRow(a.name) << QString(a.action);
    }
    // The request reaches the server, which carries it out, and its answer is lost; then every read
    // of the server fails for longer than the watch (a train, a suspended laptop). The outcome stays
    // open however long that lasts; once the network is back, the tap's own read finds the
    // spending and tells it, and nothing goes out a second time.
    void outageLongerThanTheWatch()
    {
        QFETCH(QString, action);
        const MoneyActionRow &a = row(action);
        QMBehaviorForm::setOutcomeWatchForTesting(1500, 300);
        QVERIFY(logInFor(action));
        const QPointer<QPushButton> button = open(action);
        QVERIFY(button);
        QVERIFY(qmWaitUntilQuiet());
        // Once the spending is in, every read fails: the balances, the spendings, the vouchers.
        connect(&**server, &QMSampleServer::requestReceived, this, [&](const QMRecordedRequest &r) {
            if (r.ac() != a.ac || r.op() != a.op)
                return;
            for (const auto &[ac, op] : {std::pair{"common", "recache"}, {"unionapp", ""}, {"recharge", "list"},
                                        {"quanrecharge", "list"}, {"profit", "spending"}})
                qmCan(**server, ac, op, "drop");
        });
        const auto reconnect = [&] { disconnect(&**server, &QMSampleServer::requestReceived, this, nullptr); };
        auto disconnected = qScopeGuard(reconnect);
        qmCan(**server, a.ac, a.op, "carried out, drop", 1);
        (*server)->clearRequests();
        qmTap(button);
        QVERIFY(waitForNotice(told(kOutcomeUnknownMsg, action)));
        // Past the watch, and past its last read: still open; the alert, which said it was being
        // checked, now says that no check can be made. The watch has stopped asking.
        QVERIFY(qmWaitUntil([&] { return QMMoneyOutcomeWatch::book().watchLeftMs(
                                              QMLoignModel::shareQMLogin()->uid(), spendsOf(action)) == 0; }));
        QVERIFY(waitForNotice(told(kOutcomeCannotCheckMsg, action)));
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(QMBehaviorForm::MoneyAction::outcomeOpen(spendsOf(action)));
        const auto reads = [&] { return (*server)->requestsFor("common", "recache").size() +
                                        (*server)->requestsFor("unionapp").size(); };
        const qsizetype asked = reads();
        QTest::qWait(700);
        QCOMPARE(reads(), asked);
        qmReadMoneyNotice();

        // The network is back: the tap reads first, finds the spending, and sends nothing.
        disconnected.dismiss();
        reconnect();
        (*server)->clearCannedAnswers();
        qmTap(button);
        const QString after = serverBalance(action);
        QVERIFY(waitForNotice(told(kOutcomeDoneMsg, action, after)));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(sent(action), 1);
        QCOMPARE(shownBalance(), after);
    }

    void incomeMeanwhile_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("兑换代金券, coins credited") << "coins";
        QTest::newRow("确认提现, earnings credited") << "withdraw";
        QTest::newRow("立即充值, vouchers of the game credited") << "settle";
    }
    // While the server holds a spending, income raises the same balance (an exchange of earnings
    // into coins, a promotion's earnings, vouchers bought): that is not the spending, and nothing
    // is told of it. When the server carries the spending out, that is told, with the balance now.
    void incomeMeanwhile()
    {
        QFETCH(QString, action);
        const MoneyActionRow &a = row(action);
        QMBehaviorForm::setOutcomeWatchForTesting(60000, 100);
        QMSampleAccount *account = logInFor(action);
        QVERIFY(account);
        const QPointer<QPushButton> button = open(action);
        QVERIFY(button);
        QVERIFY(qmWaitUntilQuiet());
        QMCannedAnswer canned = qmCanned(R"({"status":1,"msg":"ok","content":""})");
        canned.actsLate = true;
        (*server)->setCannedAnswer(a.ac, a.op, canned, 1);
        qmTap(button);
        QVERIFY(qmTimeOutOnceHeld(**server));
        QVERIFY(waitForNotice(told(kOutcomeUnknownMsg, action)));

        if (action == "withdraw")
            account->earnings = QMSampleWalletMoney(QMSampleCentsFromMoney(account->earnings) + 1500);
        else
            QMSampleWalletCredit(**server, *account, action == "coins" ? QString() : QString("101"), 1500, "收益兑换");
        // Read a few times with the income in.
        const auto reads = [&] { return (*server)->requestsFor("common", "recache").size() +
                                        (*server)->requestsFor("unionapp").size(); };
        const qsizetype seen = reads();
        QVERIFY(qmWaitUntil([&] { return reads() >= seen + 3; }));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(QMMoneyNotice::shownForTesting(), QStringList{told(kOutcomeUnknownMsg, action)});
        QVERIFY(QMBehaviorForm::MoneyAction::outcomeOpen(spendsOf(action)));

        (*server)->clearCannedAnswers();
        (*server)->releaseHeldAnswers();
        const QString after = serverBalance(action);
        QVERIFY(waitForNotice(told(kOutcomeDoneMsg, action, after)));
        QCOMPARE(sent(action), 1);
    }

    void watchEndsWithoutTheSpending_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("reached"); // whether the request reached the server
        for (const MoneyActionRow &a : kSpendingActions) {
            QTest::addRow("%s, never carried out", a.name) << QString(a.action) << true;
            QTest::addRow("%s, never reached the server", a.name) << QString(a.action) << false;
        }
    }
    // A failed spending that the server never carries out: watched for its time, and then a read
    // asked after it, which shows none, closes it; the alert says what was found and the next tap
    // goes out. One that never reached the server (no connection) leaves nothing open: it says so
    // in the form's own words, and the next tap goes out.
    void watchEndsWithoutTheSpending()
    {
        QFETCH(QString, action);
        QFETCH(bool, reached);
        const MoneyActionRow &a = row(action);
        QMBehaviorForm::setOutcomeWatchForTesting(1500, 300);
        QVERIFY(logInFor(action));
        const QPointer<QPushButton> button = open(action);
        QVERIFY(button);
        QMViewController *screen = host->top();
        QVERIFY(qmWaitUntilQuiet());
        const QString before = serverBalance(action);

        QMCannedAnswer late = qmCanned(R"({"status":1,"msg":"ok","content":""})");
        late.held = true;
        (*server)->setCannedAnswer(a.ac, a.op, late, 1);
        // The endpoint's port closed once the spendings were read.
        connect(&**server, &QMSampleServer::requestReceived, this, [&](const QMRecordedRequest &r) {
            if (!reached && r.op() == (spendsEarnings(action) ? "spending" : "list"))
                QMSetDomainName("http://127.0.0.1:1/api.php");
        });
        const auto restore = [&] {
            disconnect(&**server, &QMSampleServer::requestReceived, this, nullptr);
            QMSetDomainName((*server)->endpoint());
        };
        auto back = qScopeGuard(restore);
        (*server)->clearRequests();
        QMToastRecorder toasts;
        QMURLRecorder browser;
        qmTap(button);
        if (reached) {
            QVERIFY(qmTimeOutOnceHeld(**server));
            QVERIFY(waitForNotice(told(kOutcomeUnknownMsg, action)));
            QVERIFY(qmWaitUntil([&] { return !QMBehaviorForm::MoneyAction::outcomeOpen(spendsOf(action)); }));
            QVERIFY(waitForNotice(told(kOutcomeNotDoneMsg, action, before)));
            QVERIFY(toasts.messages().isEmpty());
            qmReadMoneyNotice();
        } else {
            QVERIFY(toasts.waitFor(notSentMessage(action)));
            QVERIFY(!QMBehaviorForm::MoneyAction::outcomeOpen(spendsOf(action)));
            QCOMPARE(sent(action), 0);
            QVERIFY(QMMoneyNotice::shownForTesting().isEmpty());
        }
        back.dismiss();
        restore();
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(browser.opened().isEmpty());
        QCOMPARE(host->top(), screen);
        QTRY_VERIFY(button && !qmIsHeld(button) && !qmIsHeld(screen));

        // A tap now goes out, answered at once as accepted.
        qmCan(**server, a.ac, a.op, R"({"status":1,"msg":"ok","content":""})");
        (*server)->clearRequests();
        qmTap(button);
        QVERIFY(qmWaitUntil([&] { return sent(action) == 1; }));
    }

    void withheldFromAnotherUsersListener_data()
    {
        QTest::addColumn<QString>("action");
        for (const MoneyActionRow &a : kMoneyActions)
            QTest::newRow(a.name) << QString(a.action);
    }
    // Another user has taken the endpoint's port: the money request carries the token, so it is
    // not sent at all. The user hears why, and only that; nothing is left open, since the server
    // never saw it, and once the port is this user's again the next tap goes out.
    void withheldFromAnotherUsersListener()
    {
        QFETCH(QString, action);
        const MoneyActionRow &a = row(action);
        QVERIFY(logInFor(action));
        const QPointer<QPushButton> button = open(action);
        QVERIFY(button);
        QMViewController *screen = host->top();
        QVERIFY(qmWaitUntilQuiet());
        QMListenerOwner::setLookupForTesting([](const QHostAddress &, quint16) -> std::optional<QList<uint>> {
            return QList<uint>{uint(::geteuid()) + 1};
        });
        auto back = qScopeGuard([] { QMListenerOwner::setLookupForTesting({}); });
        (*server)->clearRequests();
        QMToastRecorder toasts;
        QMURLRecorder browser;
        qmTap(button);
        QVERIFY(toasts.waitFor(kQMListenerNotOwnMsg));
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY((*server)->requests().isEmpty());
        QVERIFY(!QMBehaviorForm::MoneyAction::outcomeOpen(spendsOf(action)));
        QCOMPARE(toasts.messages(), QStringList{kQMListenerNotOwnMsg});
        QVERIFY(QMMoneyNotice::shownForTesting().isEmpty());
        QVERIFY(browser.opened().isEmpty());
        QCOMPARE(host->top(), screen);
        QTRY_VERIFY(button && !qmIsHeld(button) && !qmIsHeld(screen));

        back.dismiss();
        QMListenerOwner::setLookupForTesting({});
        qmCan(**server, a.ac, a.op, R"({"status":1,"msg":"ok","content":""})");
        qmTap(button);
        QVERIFY(qmWaitUntil([&] { return (*server)->requestsFor(a.ac, a.op).size() == 1; }));
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(QMMoneyNotice::shownForTesting().isEmpty());
    }

    // A voucher recharge that counts on held vouchers and pays the rest at the cashier: 60 at 0.8
    // less the 20.00 held, 需要支付 32.00. The order's answer is lost, but the server made it, and
    // it holds the vouchers. The user is told so; the natural second tap makes an order for 48.00,
    // and no cashier page opens for an amount the user was not shown. Back on the form, it shows
    // the vouchers and the amount to pay as they are now.
    void cashierNeverOpensForAnotherAmount()
    {
        // An account of its own, holding just the 20.00 vouchers it bought.
        static int payers = 0;
        const QString name = QStringLiteral("cashierpayer%1").arg(++payers);
        (*server)->addAccount(name, "123456").money = "100";
        QVERIFY(qmLogIn(name, "123456"));
        auto bought = std::make_shared<bool>(false);
        QMBehaviorAPIManager::exchangeGameTicketWithMonye(QMCaller(), "20", "101", [bought] { *bought = true; },
                                                         nullptr);
        QVERIFY(qmWaitUntil([&] { return *bought; }));
        auto *form = host->push(new QMBechaviorGameTicketRechargeViewController);
        QVERIFY(qmWaitUntil([form] { return form->model().has_value(); }));
        for (QLineEdit *field : {form->rechargeNameTextField(), form->okNameTextField()})
            QTest::keyClicks(field, "channel1");
        QTest::keyClicks(form->rechargeMoneyTextField(), "60");
        qmTap(form->isDeductionButton());
        QCOMPARE(form->balanceLabel()->text(), QString("20.00"));
        QCOMPARE(form->rechaegeMoneyLabel()->text(), QString("32.00"));
        qmTap(form->rechargeButton());
        auto *payType = host->waitForTop<QMBehaviorChoicePayTypeViewController>();
        QVERIFY(payType);
        QVERIFY(qmWaitUntilQuiet());

        qmCan(**server, "channel", "daibicharge", "carried out, drop", 1);
        (*server)->clearRequests();
        QMToastRecorder toasts;
        QMURLRecorder browser;
        qmTap(payType->payButton());
        QVERIFY(waitForNotice(kOrderMayHoldVouchersMsg.arg("60.00", "32.00", "星海纪元代金券(20.00)")));
        QVERIFY(qmWaitUntilQuiet());
        qmReadMoneyNotice();
        QTRY_VERIFY(!qmIsHeld(payType->payButton()));

        qmTap(payType->payButton());
        QVERIFY(waitForNotice(kPayableChangedMsg.arg("48.00", "32.00")));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE((*server)->requestsFor("channel", "daibicharge").size(), 2);
        QVERIFY(browser.opened().isEmpty());
        QVERIFY(toasts.messages().isEmpty());
        qmReadMoneyNotice();

        host->nav->popViewControllerAnimated(true);
        QVERIFY(host->waitForTop<QMBechaviorGameTicketRechargeViewController>());
        QVERIFY(qmWaitUntil([form] { return form->rechaegeMoneyLabel()->text() == "48.00"; }));
        QCOMPARE(form->balanceLabel()->text(), QString("0.00"));
    }

    void formsShowTheBalancesAsRead_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("兑换代金券's header, coins") << "coins";
        QTest::newRow("确认提现, earnings") << "withdraw";
        QTest::newRow("收益兑换, earnings") << "exchange";
    }
    // Whatever reads the balances while a form is open (a paid recharge's return, the watch of an
    // outcome, another form's refresh), the form shows them as read, not as they were when it
    // opened.
    void formsShowTheBalancesAsRead()
    {
        QFETCH(QString, action);
        QMSampleAccount *account = logInFor(action);
        QVERIFY(account);
        QVERIFY(open(action));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(shownBalance(), QString(spendsEarnings(action) ? "320.00" : "120.00"));
        if (spendsEarnings(action))
            account->earnings = "350.00";
        else
            QMSampleWalletCredit(**server, *account, QString(), 3000, "平台币充值");
        QMMyAPIManager::userUpdataCompletionHandlerSuccess(QMCaller(), nullptr, nullptr);
        QVERIFY(qmWaitUntil([&] { return shownBalance() == (spendsEarnings(action) ? "350.00" : "150.00"); }));
    }

    void answerEndsTheRecord_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("answer");
        for (const MoneyActionRow &a : kSpendingActions) {
            QTest::addRow("%s, refused", a.name) << QString(a.action) << "refused";
            QTest::addRow("%s, refused with no word", a.name) << QString(a.action) << "refused, no msg";
        }
    }
    // The server's answer, a refusal too, says what became of the spending: the record written
    // before it left is gone, nothing is told as unknown, and the next tap goes out.
    void answerEndsTheRecord()
    {
        QFETCH(QString, action);
        QFETCH(QString, answer);
        const MoneyActionRow &a = row(action);
        QVERIFY(logInFor(action));
        const QPointer<QPushButton> button = open(action);
        QVERIFY(button);
        QVERIFY(qmWaitUntilQuiet());
        qmCan(**server, a.ac, a.op,
              answer == "refused" ? R"({"status":0,"msg":"余额不足"})" : R"({"status":0})", 1);
        (*server)->clearRequests();
        QMToastRecorder toasts;
        qmTap(button);
        QVERIFY(qmWaitUntil([&] { return sent(action) == 1; }));
        QVERIFY(qmWaitUntilQuiet());
        if (answer == "refused")
            QVERIFY(toasts.waitFor("余额不足"));
        QVERIFY(!QMBehaviorForm::MoneyAction::outcomeOpen(spendsOf(action)));
        QVERIFY(QMMoneyNotice::shownForTesting().isEmpty());
        QTRY_VERIFY(button && !qmIsHeld(button));
        qmTap(button);
        QVERIFY(qmWaitUntil([&] { return sent(action) == 2; }));
    }

    // A withdrawal's tap is reading the spendings when an exchange of the same earnings goes out
    // from the other form (its answer lost after the server acted). The withdrawal, once read, goes
    // over no record: it waits, told why, and the exchange's outcome stays open until decided.
    void anotherSpendingOfTheMoneyMeanwhile()
    {
        QMBehaviorForm::setOutcomeWatchForTesting(60000, 300);
        QMSampleAccount *account = logInFor("withdraw");
        QVERIFY(account);
        const QPointer<QPushButton> withdraw = open("withdraw");
        QVERIFY(withdraw);
        QVERIFY(qmWaitUntilQuiet());
        QMCannedAnswer slow;
        slow.held = true;
        slow.actsLate = true;
        (*server)->setCannedAnswer("profit", "spending", slow, 1);
        (*server)->clearRequests();
        qmTap(withdraw);
        QVERIFY(qmWaitUntil([&] { return (*server)->heldAnswers() == 1; }));
        // The other form, driven past the mask as no user can.
        auto *exchange = host->push(new QMChannelEarningsExchangeViewController, false);
        exchange->coinMoneyTFd()->setText("10");
        qmCan(**server, "profit", "exchange", "carried out, drop", 1);
        exchange->coinExchangeButton()->click();
        QVERIFY(qmWaitUntil([&] { return (*server)->requestsFor("profit", "exchange").size() == 1; }));
        QVERIFY(qmWaitUntil([] { return QMBehaviorForm::MoneyAction::outcomeOpen(kSpendsEarnings); }));
        (*server)->releaseHeldAnswers();
        QVERIFY(qmWaitUntil([&] { return (*server)->heldAnswers() == 0; }));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE((*server)->requestsFor("profit", "withdrawalsub").size(), 0);
        QCOMPARE(account->earnings, QString("310.00"));
        const auto kept = QMMoneyOutcomeWatch::book().outcome(account->uid, kSpendsEarnings);
        QVERIFY(kept);
        QCOMPARE(kept->spending.operation, QString("收益兑换平台币"));
        // Decided by what the server shows: the exchange was done.
        QVERIFY(waitForNotice(told(kOutcomeDoneMsg, "exchange", "310.00")));
    }

    void noListBeforeTheSend_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("said"); // what the watch ends by saying
        QTest::newRow("确认提现, income the form has not read") << "withdraw" << "done";
        QTest::newRow("立即充值 into one's own account, no balance moves") << "settle own" << "undecided";
    }
    // The server refuses the list of spendings, so the spending goes with nothing to tell it
    // by but the balance: that balance is read from the server just before it goes, not taken
    // from the form, and a balance that did not move proves nothing.
    void noListBeforeTheSend()
    {
        QFETCH(QString, action);
        QFETCH(QString, said);
        const MoneyActionRow &a = row(action);
        QMBehaviorForm::setOutcomeWatchForTesting(1500, 300);
        QMSampleAccount *account = logInFor(action);
        QVERIFY(account);
        const QPointer<QPushButton> button = open(action);
        QVERIFY(button);
        QVERIFY(qmWaitUntilQuiet());
        if (action == "withdraw")
            account->earnings = "370.00"; // income the form has not read
        const bool earnings = spendsEarnings(action);
        qmCan(**server, earnings ? "profit" : "quanrecharge", earnings ? "spending" : "list",
              R"({"status":0,"msg":"系统繁忙"})", 1);
        qmCan(**server, a.ac, a.op, "carried out, drop", 1);
        (*server)->clearRequests();
        qmTap(button);
        QVERIFY(qmWaitUntil([&] { return sent(action) == 1; }));
        const QString after = serverBalance(action);
        if (said == "done")
            QVERIFY(waitForNotice(told(kOutcomeDoneMsg, action, after)));
        else
            QVERIFY(waitForNotice(told(kOutcomeUndecidedMsg, action, after)));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(sent(action), 1);
    }

    void runEndsWithTheRequestUnderWay_data()
    {
        QTest::addColumn<QString>("end");       // how the run ends
        QTest::addColumn<bool>("carriedOut");   // whether the server then carries the withdrawal out
        QTest::newRow("replies destroyed, carried out") << "destroyed" << true;
        QTest::newRow("killed, carried out") << "killed" << true;
        QTest::newRow("killed, never carried out") << "killed" << false;
        QTest::newRow("the session ends it, carried out") << "terminated" << true;
    }
    // A withdrawal is under way when the run ends: its replies destroyed unanswered (as Qt does at
    // quit), the process killed, or ended by the session (SIGTERM: a clean quit). The server carries
    // it out later, or never. The record written before the request left is found by the next
    // run: told as not known, watched, the money's taps held, then told as the server shows it.
    void runEndsWithTheRequestUnderWay()
    {
        QFETCH(QString, end);
        QFETCH(bool, carriedOut);
        QMBehaviorForm::setOutcomeWatchForTesting(60000, 300);
        QMSampleAccount *account = logInFor("withdraw");
        QVERIFY(account);
        QMCannedAnswer canned = qmCanned(R"({"status":1,"msg":"ok","content":""})");
        canned.held = true;
        canned.actsLate = carriedOut;
        (*server)->setCannedAnswer("profit", "withdrawalsub", canned, 1);
        (*server)->clearRequests();
        const QString settingsFile = QMUserDefaults::filePath();
        auto restoreSettings = qScopeGuard([&] { QMUserDefaults::setFilePath(settingsFile); });
        QTemporaryDir home;
        if (end == "destroyed") {
            const QPointer<QPushButton> button = open("withdraw");
            QVERIFY(button);
            QVERIFY(qmWaitUntilQuiet());
            qmTap(button);
            QVERIFY(qmWaitUntil([&] { return (*server)->heldAnswers() == 1; }));
            // The run ends: its replies go unanswered, the screens with them.
            delete QMHTTPSessionManager::sharedClient();
            QMProgressHUD::hideHUD();
        } else {
            // Another client, with settings of its own, spends from the same account.
            QMUserAPIManager::logoutLocally();
            QVERIFY(qmWaitUntilQuiet());
            QMUserDefaults::setFilePath(home.filePath("defaults.ini"));
            QProcess client;
            client.setProcessEnvironment(qmClientEnvironment(home.path()));
            client.start(QStringLiteral(QM_MONEY_RUN_BINARY),
                         {home.filePath("defaults.ini"), (*server)->endpoint(), "channel1", "888888", "50"});
            QVERIFY(qmWaitUntil([&] { return (*server)->heldAnswers() == 1; }));
            QVERIFY(client.processId() > 0);
            const qsizetype asked = (*server)->requests().size();
            ::kill(pid_t(client.processId()), end == "killed" ? SIGKILL : SIGTERM);
            QVERIFY(client.waitForFinished(kQMTestWaitMs));
            const QByteArray said = client.readAllStandardError();
            if (end == "terminated") {
                QVERIFY2(client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0, said.constData());
                QVERIFY2(said.contains("quit"), said.constData());
                // Nothing ran after the end: no request went out, no timer was started.
                QCOMPARE((*server)->requests().size(), asked);
                QVERIFY2(!said.contains("Timers can only be used"), said.constData());
            } else {
                QCOMPARE(client.exitStatus(), QProcess::CrashExit);
            }
        }
        (*server)->releaseHeldAnswers();
        QVERIFY(qmWaitUntil([&] { return (*server)->heldAnswers() == 0; }));
        QCOMPARE(account->earnings, QString(carriedOut ? "270.00" : "320.00"));

        // The next run, on what the last one left on disk: it watches before its login.
        QVERIFY(restartClient());
        QMBehaviorForm::watchOpenOutcomes();
        host = std::make_unique<QMScreenHost>();
        QVERIFY(qmLogIn("channel1", "888888"));
        QVERIFY(!QMMoneyNotice::shownForTesting().isEmpty());
        QCOMPARE(QMMoneyNotice::shownForTesting().first(), told(kOutcomeInterruptedMsg, "withdraw"));
        if (carriedOut) {
            QVERIFY(waitForNotice(told(kOutcomeDoneMsg, "withdraw", "270.00")));
            QCOMPARE(QMMoneyNotice::shownForTesting(),
                     (QStringList{told(kOutcomeInterruptedMsg, "withdraw"), told(kOutcomeDoneMsg, "withdraw", "270.00")}));
            qmReadMoneyNotice();
            QVERIFY(!QMBehaviorForm::MoneyAction::outcomeOpen(kSpendsEarnings));
            const QPointer<QPushButton> button = open("withdraw");
            QVERIFY(button);
            QCOMPARE(shownBalance(), QString("270.00"));
        } else {
            // Read, the alert leaves the outcome open: a tap reads the server and sends nothing.
            QVERIFY(qmWaitUntilQuiet());
            qmReadMoneyNotice();
            const QPointer<QPushButton> button = open("withdraw");
            QVERIFY(button);
            QVERIFY(qmWaitUntilQuiet());
            qmTap(button);
            QVERIFY(qmWaitUntil(
                [&] { return qmMoneyNoticeShown().startsWith(told(kOutcomeWaitMsg, "withdraw").section("请", 0, 0)); }));
            QVERIFY(qmWaitUntilQuiet());
            QVERIFY(QMBehaviorForm::MoneyAction::outcomeOpen(kSpendsEarnings));
        }
        QCOMPARE(sent("withdraw"), 1);
    }

    void spendingAnsweredAfterItsAccountLeft_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("accepted") << "accepted";
        QTest::newRow("refused") << "refused";
    }
    // A withdrawal's answer comes after its account logged out and another logged in: the record
    // ends all the same (the server answered), nothing of it shows in the other's session, and
    // back in, its account meets no outcome left open.
    void spendingAnsweredAfterItsAccountLeft()
    {
        QFETCH(QString, answer);
        QMSampleAccount *owner = logInFor("withdraw");
        QVERIFY(owner);
        const QPointer<QPushButton> button = open("withdraw");
        QVERIFY(button);
        QVERIFY(qmWaitUntilQuiet());
        QMCannedAnswer held = qmCanned(answer == "accepted" ? R"({"status":1,"msg":"提现申请已提交"})"
                                                            : R"({"status":0,"msg":"余额不足"})");
        held.held = true;
        held.actsLate = answer == "accepted";
        (*server)->setCannedAnswer("profit", "withdrawalsub", held, 1);
        qmTap(button);
        QVERIFY(qmWaitUntil([&] { return (*server)->heldAnswers() == 1; }));
        host.reset();
        QMProgressHUD::hideHUD();
        QMUserAPIManager::logoutLocally();
        auto in = std::make_shared<bool>(false);
        QMUserAPIManager::fetchUserLoginWithAutoLogin(QMCaller(), false, "player1", "123456", [in] { *in = true; },
                                                      nullptr);
        QVERIFY(qmWaitUntil([&] { return *in; }));
        host = std::make_unique<QMScreenHost>();
        QMToastRecorder toasts;
        (*server)->releaseHeldAnswers();
        QVERIFY(qmWaitUntil([&] { return (*server)->heldAnswers() == 0; }));
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(toasts.messages().isEmpty());
        QVERIFY(QMMoneyNotice::shownForTesting().isEmpty());
        QVERIFY(!QMMoneyOutcomeWatch::book().outcome(owner->uid, kSpendsEarnings));

        QMUserAPIManager::logoutLocally();
        QVERIFY(qmLogIn("channel1", "888888"));
        QVERIFY(QMMoneyNotice::shownForTesting().isEmpty());
        QVERIFY(!QMBehaviorForm::MoneyAction::outcomeOpen(kSpendsEarnings));
    }

    void lookOfAnAccountThatLeft_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("other");  // who logs in while the look is under way
        QTest::addColumn<QString>("figure"); // what the other account holds of that money
        for (const char *action : {"coins", "withdraw", "settle"}) {
            const char *other = QString(action) == "withdraw" ? "player1" : "13800138000";
            QTest::addRow("%s, the other's figure as if it were spent", action) << action << other << "spent";
            QTest::addRow("%s, the other's figure unchanged", action) << action << other << "unchanged";
        }
        QTest::addRow("coins, the other has a watch of its own") << "coins" << "13800138000" << "watched";
    }
    // An outcome of one account is open and its check is under way (its spendings read, held)
    // when the user logs out and another account logs in. The check ends there: nothing is read
    // with the other's login, nothing is decided from the other's figures, nothing is said in the
    // other's session, and the other's own watch runs on. The outcome is still open for its owner.
    void lookOfAnAccountThatLeft()
    {
        QFETCH(QString, action);
        QFETCH(QString, other);
        QFETCH(QString, figure);
        const MoneyActionRow &a = row(action);
        QMBehaviorForm::setOutcomeWatchForTesting(60000, 100);
        QMSampleAccount *owner = logInFor(action);
        QVERIFY(owner);
        const QPointer<QPushButton> button = open(action);
        QVERIFY(button);
        QVERIFY(qmWaitUntilQuiet());
        // Cut before the server: nothing moved, but the client cannot know.
        qmCan(**server, a.ac, a.op, "drop", 1);
        qmTap(button);
        QVERIFY(waitForNotice(told(kOutcomeUnknownMsg, action)));
        QVERIFY(qmWaitUntilQuiet());
        const QString spends = spendsOf(action);
        const QString listOp = spendsEarnings(action) ? "spending" : "list";
        const QString listAc = spendsEarnings(action) ? "profit" : spends == kSpendsCoins ? "recharge" : "quanrecharge";
        // The watch's next check: its spendings held.
        QMCannedAnswer held;
        held.actsLate = true;
        held.held = true;
        (*server)->setCannedAnswer(listAc, listOp, held, 1);
        QVERIFY(qmWaitUntil([&] { return (*server)->heldAnswers() == 1; }));

        QMSampleAccount *next = (*server)->accountByName(other);
        if (figure == "spent") {
            const qint64 amount = qint64(QString(a.amount).toDouble() * 100);
            next->earnings = QMSampleWalletMoney(32000 - amount);
            next->money = QMSampleWalletMoney(12000 - amount);
        } else {
            next->earnings = "320.00";
            next->money = "120.00";
        }
        host.reset();
        if (figure == "watched") {
            // An open outcome of the other's own, from an earlier run.
            QMMoneySpending mine = QMBehaviorForm::spendingOf(kSpendsCoins, "平台币兑换代金券", "平台币", 500, "120.00");
            mine.listedBefore = QStringList();
            QMMoneyOutcomeWatch::book().open(next->uid, mine);
        }
        // The owner's check is still held: the other logs in meanwhile.
        QMUserAPIManager::logoutLocally();
        auto in = std::make_shared<bool>(false);
        QMUserAPIManager::fetchUserLoginWithAutoLogin(QMCaller(), false, other,
                                                      other == "player1" ? "123456" : "654321", [in] { *in = true; },
                                                      nullptr);
        QVERIFY(qmWaitUntil([&] { return *in && QMLoignModel::shareQMLogin()->uid() == next->uid; }));
        host = std::make_unique<QMScreenHost>();
        // What the owner's outcome said is gone with its session, once the login is taken in.
        QVERIFY(qmWaitUntil([] { return qmMoneyNoticeShown().isEmpty(); }));
        QCOMPARE((*server)->heldAnswers(), 1);
        (*server)->clearRequests();
        const QStringList toldBefore = QMMoneyNotice::shownForTesting();

        (*server)->clearCannedAnswers();
        (*server)->releaseHeldAnswers();
        QVERIFY(qmWaitUntil([&] { return (*server)->heldAnswers() == 0; }));
        QVERIFY(qmWaitUntilQuiet());
        // Nothing read for the owner's outcome once it left, with any login: its look ended
        // before its balances (a login asks none by itself).
        const auto reads = [&](const QString &ac, const QString &op) { return (*server)->requestsFor(ac, op).size(); };
        if (figure != "watched") {
            QCOMPARE(reads("common", "recache"), 0);
            QCOMPARE(reads("unionapp", ""), 0);
        }
        QCOMPARE(QMMoneyNotice::shownForTesting(), toldBefore);
        QCOMPARE(qmMoneyNoticeShown(), QString());
        const auto kept = QMMoneyOutcomeWatch::book().outcome(owner->uid, spends);
        QVERIFY(kept);
        QCOMPARE(kept->state, QMMoneyOutcomeBook::State::Open);
        if (figure == "watched") {
            // The other's watch reads on, every 100 ms.
            const qsizetype seen = reads("recharge", "list");
            QVERIFY(qmWaitUntil([&] { return reads("recharge", "list") >= seen + 3; }));
        }
    }

    void answerForAnAccountThatLeft_data()
    {
        QTest::addColumn<QString>("then"); // who holds the session when the answer comes
        QTest::newRow("logged out") << "nobody";
        QTest::newRow("another account logged in") << "13800138000";
    }
    // A balance refresh of one account, answered after a logout or another login, writes nothing
    // into the session: one account's figures never reach another's.
    void answerForAnAccountThatLeft()
    {
        QFETCH(QString, then);
        QVERIFY(qmLogIn("player1", "123456"));
        (*server)->accountByName("player1")->money = "999.00";
        // The balances of player1, held until released.
        QMCannedAnswer answer = qmCanned(R"({"status":1,"content":{"money":"999.00","quanmoney":"0","credit":"0",)"
                                         R"("experience":"0","ordernum":"0","profit":"0","groupName":"A"}})");
        answer.held = true;
        (*server)->setCannedAnswer("common", "recache", answer, 1);
        auto refreshed = std::make_shared<bool>(false);
        QMMyAPIManager::userUpdataCompletionHandlerSuccess(QMCaller(), [refreshed] { *refreshed = true; }, nullptr);
        QVERIFY(qmWaitUntil([&] { return (*server)->heldAnswers() == 1; }));
        QMUserAPIManager::logoutLocally();
        if (then != "nobody")
            QVERIFY(qmLogIn(then, "654321"));
        const QString money = QMLoignModel::shareQMLogin()->money();
        (*server)->releaseHeldAnswers();
        QVERIFY(qmWaitUntil([&] { return (*server)->heldAnswers() == 0; }));
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(!*refreshed);
        QCOMPARE(QMLoignModel::shareQMLogin()->money(), money);
        QVERIFY(QMLoignModel::shareQMLogin()->money() != "999.00");
    }

    void startUpTellsWhatAnEarlierRunLeft_data()
    {
        QTest::addColumn<QString>("atServer");   // what the server did with the spending
        QTest::addColumn<QString>("failedAt");   // when the stored outcome says it failed
        QTest::addColumn<QString>("said");       // what the alert says after start-up
        QTest::newRow("carried out") << "done" << "now" << "done";
        QTest::newRow("never carried out, long ago") << "none" << "long ago" << "not done";
        QTest::newRow("carried out, failed at the smallest time") << "done" << QString::number(LLONG_MIN) << "done";
        QTest::newRow("never carried out, failed at no time") << "none" << "abc" << "not done";
        QTest::newRow("never carried out, failed at the largest time") << "none" << QString::number(LLONG_MAX)
                                                                         << "not done";
    }
    // An earlier run left a coin exchange open (its answer was lost). This run starts as a user
    // starts it: the window, the silent login with the stored login, and then a read of the server
    // that tells what became of it over the home page, naming the operation, the amount and the
    // balance now; when the server never did it, that it was not done, once its watch is over.
    // Whatever the stored time, the watch ends and no arithmetic overflows.
    void startUpTellsWhatAnEarlierRunLeft()
    {
        QFETCH(QString, atServer);
        QFETCH(QString, failedAt);
        QFETCH(QString, said);
        QMBehaviorForm::setOutcomeWatchForTesting(1500, 300);
        QMSampleAccount *account = logInFor("coins");
        QVERIFY(account);
        // The spendings listed before, the outcome stored as the failure leaves it.
        auto listed = std::make_shared<std::optional<QStringList>>();
        QMMoneyOutcomeWatch::readSpendings(kSpendsCoins, QMCaller(),
                                           [listed](const std::optional<QList<QMSpendingLine>> &lines, const QMError &) {
                                               QStringList ids;
                                               for (const QMSpendingLine &l : lines.value_or(QList<QMSpendingLine>()))
                                                   ids << l.id;
                                               *listed = ids;
                                           });
        QVERIFY(qmWaitUntil([&] { return listed->has_value(); }));
        QMMoneySpending spending = QMBehaviorForm::spendingOf(kSpendsCoins, row("coins").operation, "平台币", 800,
                                                              account->money);
        spending.listedBefore = *listed;
        spending.sentAt = QMMoneyOutcomeWatch::book().now();
        QMMoneyOutcomeWatch::book().open(account->uid, spending);
        const QString key = "MoneyOutcomes/" + account->uid + "/coins/failedAt";
        if (failedAt == "long ago")
            QMUserDefaults::standard()->setValue(key, QString::number(spending.sentAt - 3'600'000));
        else if (failedAt != "now")
            QMUserDefaults::standard()->setValue(key, failedAt);
        if (atServer == "done") {
            auto done = std::make_shared<bool>(false);
            QMBehaviorAPIManager::exchangeGameTicketWithMonye(QMCaller(), "10", "101", [done] { *done = true; },
                                                             nullptr);
            QVERIFY(qmWaitUntil([&] { return *done; }));
        }
        const QString after = account->money;
        QVERIFY(restartClient());
        qmStoreCredentials("player1", "123456");
        (*server)->clearRequests();

        AppDelegate delegate;
        QVERIFY(delegate.didFinishLaunching({}));
        QVERIFY(qmWaitUntil([&] { return !QMLoignModel::shareQMLogin()->uid().isEmpty(); }));
        QVERIFY(waitForNotice(said == "done" ? told(kOutcomeDoneMsg, "coins", after)
                                             : told(kOutcomeNotDoneMsg, "coins", after)));
        QCOMPARE(QMMoneyNotice::shown()->parentWidget(), delegate.window());
        QCOMPARE(QMMoneyNotice::shownForTesting().size(), 1);
        qmReadMoneyNotice();
        QVERIFY(!QMBehaviorForm::MoneyAction::outcomeOpen(kSpendsCoins));
        // The watch has ended: a while later, nothing more is asked.
        QVERIFY(qmWaitUntilQuiet());
        const qsizetype asked = (*server)->requestsFor("common", "recache").size();
        QTest::qWait(700);
        QCOMPARE((*server)->requestsFor("common", "recache").size(), asked);
    }
};

QM_TEST(MoneyFailureTest)
#include "tst_moneyfailures.moc"
