#include "QMScreenTestSupport.h"

#include "Class/My/APIManager/QMBehaviorAPIManager.h"
#include "Class/My/APIManager/QMMyAPIManager.h"
#include "Class/My/APIManager/QMUserAPIManager.h"
#include "Class/My/C/Wallet/QMBechaviorGameTicketRechargeViewController.h"
#include "Class/My/C/Wallet/QMBehaviorChoicePayTypeViewController.h"
#include "Class/My/C/Wallet/QMBehaviorCoinExchangeTicketViewController.h"
#include "Class/My/V/Wallet/QMBehaviorHeaderView.h"
#include "Class/My/C/Earnings/QMChannelEarningsExchangeViewController.h"
#include "Class/My/C/Earnings/QMChannelEarningsViewController.h"
#include "Class/My/C/Earnings/QMChannelEarningsWithdrawViewController.h"
#include "Config/QMConst.h"
#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "Class/My/M/QMLoignModel.h"
#include "Class/My/Support/QMBehaviorFormSupport.h"
#include "Expand/Category/QMOnePress.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMListenerOwner.h"
#include "Platform/QMTableView.h"
#include "Platform/QMUserDefaults.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <span>
#include <QScopeGuard>

#include <unistd.h>

using QMBehaviorForm::kMayHaveBeenDoneMsg;
using QMBehaviorForm::kOutcomeOpenMsg;
using QMBehaviorForm::kOutcomeUnknownMsg;

namespace {
// The money actions a form sends, and the request each makes; 去支付 first, which only makes an
// order and opens no outcome.
struct MoneyActionRow
{
    const char *name, *action, *ac, *op;
};
constexpr MoneyActionRow kMoneyActions[] = {
    {"去支付", "pay", "order", "pay"},
    {"确认提现", "withdraw", "profit", "withdrawalsub"},
    {"收益兑换", "exchange", "profit", "exchange"},
    {"兑换代金券", "coins", "recharge", "exchange"},
    {"立即充值 with held vouchers", "settle", "channel", "daibicharge"},
};
// The actions that spend a balance (all but 去支付).
const auto kSpendingActions = std::span(kMoneyActions).subspan(1);
} // namespace

// A request that may move money, whose answer never came: the server may have carried it out
// all the same, at once or after the client gave up. The user is told that the outcome is not
// known, the balances are asked again and watched, a move is told at once, and no second spending
// of the same money goes out while the outcome is open.
class MoneyFailureTest : public QMServerTest
{
    Q_OBJECT
    std::unique_ptr<QMScreenHost> host;

    // The exchange-game list with the held vouchers of one game at half price.
    static QByteArray heldVouchers(const QString &held)
    {
        return QString(R"({"status":1,"content":{"list":[{"id":"101","name":"星海纪元","percent":"0.5","daibi":"%1"}]}})")
            .arg(held)
            .toUtf8();
    }

    // The screen of `action` on the stack, its amount typed; its button. A recharge goes to
    // `account`.
    QPointer<QPushButton> open(const QString &action, const QString &account = "player1")
    {
        if (action == "pay") {
            auto *payType = host->push(new QMBehaviorChoicePayTypeViewController(0, "player1", "50", "", false));
            return payType->payButton();
        }
        if (action == "settle") {
            // 20 vouchers, all paid with the held ones: settled at once.
            auto *form = host->push(new QMBechaviorGameTicketRechargeViewController);
            if (!qmWaitUntil([form] { return form->model().has_value(); }))
                return nullptr;
            QTest::keyClicks(form->rechargeNameTextField(), account);
            QTest::keyClicks(form->okNameTextField(), account);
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
    // the exchange's header, or the session's coins behind 去支付.
    QString shownBalance(const QString &action)
    {
        if (auto *form = qobject_cast<QMChannelEarningsWithdrawViewController *>(host->top()))
            return form->moneyLabel()->text();
        if (auto *form = qobject_cast<QMChannelEarningsExchangeViewController *>(host->top()))
            return form->balanceLabel()->text();
        if (auto *form = qobject_cast<QMBechaviorGameTicketRechargeViewController *>(host->top()))
            return form->balanceLabel()->text();
        if (auto *form = qobject_cast<QMBehaviorCoinExchangeTicketViewController *>(host->top()))
            return form->headerView()->contentLabel()->text();
        return action == "pay" ? QMLoignModel::shareQMLogin()->money() : QString();
    }
    // The session's figure the action spends.
    static QString sessionBalance(const QString &action)
    {
        QMLoignModel *session = QMLoignModel::shareQMLogin();
        if (action == "withdraw" || action == "exchange")
            return session->allEarnings();
        return action == "settle" ? session->ticket() : session->money();
    }
    // The server's figure the action spends.
    static QString serverBalance(const QMSampleAccount &account, const QString &action)
    {
        if (action == "withdraw" || action == "exchange")
            return account.earnings;
        return action == "settle" ? account.quanmoney : account.money;
    }
    static QString spendsOf(const QString &action)
    {
        if (action == "withdraw" || action == "exchange")
            return QMBehaviorForm::kSpendsEarnings;
        return action == "settle" ? QMBehaviorForm::kSpendsVouchers : QMBehaviorForm::kSpendsCoins;
    }
    // What a failure of `action` that never reached the server says: the form's own word.
    static QString notSentMessage(const QString &action) { return action == "coins" ? kQMNoNetworkMsg : kQMTimeoutMsg; }

    static bool spendsEarnings(const QString &action) { return action == "withdraw" || action == "exchange"; }
    static QString accountNameFor(const QString &action) { return spendsEarnings(action) ? "channel1" : "player1"; }
    static QString passwordFor(const QString &action) { return spendsEarnings(action) ? "888888" : "123456"; }
    // The session's balances asked again, as the forms' own refresh asks them.
    static bool refreshBalances()
    {
        auto done = std::make_shared<bool>(false);
        QMMyAPIManager::userUpdataCompletionHandlerSuccess(QMCaller(), [done] { *done = true; }, nullptr);
        return qmWaitUntil([done] { return *done; }) && qmWaitUntilQuiet();
    }
    // Logs in the account `action` spends from, holding 320.00 of earnings, 120.00 coins and
    // 30.00 vouchers, which the session knows.
    QMSampleAccount *logInFor(const QString &action)
    {
        if (!qmLogIn(accountNameFor(action), passwordFor(action)))
            return nullptr;
        QMSampleAccount *account = (*server)->accountByName(accountNameFor(action));
        account->earnings = "320.00";
        account->money = "120.00";
        account->quanmoney = "30.00";
        return refreshBalances() ? account : nullptr;
    }
    // Logs in the account of `action` with real vouchers held for the game of the settlement
    // (20.00 of 星海纪元, bought with coins as a user does), its balances in the session.
    QMSampleAccount *logInWithHeldVouchers(const QString &action)
    {
        QMSampleAccount *account = logInFor(action);
        if (!account || action != "settle")
            return account;
        auto bought = std::make_shared<bool>(false);
        QMBehaviorAPIManager::exchangeGameTicketWithMonye(QMCaller(), "20", "101", [bought] { *bought = true; },
                                                         nullptr);
        if (!qmWaitUntil([&] { return *bought; }) || !refreshBalances())
            return nullptr;
        return account;
    }
    // How every failure ends: said as `messages` and nothing else (no word of success, no
    // cashier), the form where it was, and its button given back for another try.
    void checkFailureEnds(const QMToastRecorder &toasts, const QStringList &messages, const QMURLRecorder &browser,
                          QMViewController *screen, const QPointer<QPushButton> &button)
    {
        QCOMPARE(toasts.messages(), messages);
        QVERIFY(browser.opened().isEmpty());
        QVERIFY(!QMProgressHUD::isSpinnerVisible());
        QCOMPARE(host->top(), screen);
        QTRY_VERIFY(button && !qmIsHeld(button) && !qmIsHeld(screen));
    }
    // What a money action says when its request failed after reaching the server: the outcome is
    // not known; and when the balances asked at once show that it moved, that it may be done.
    static QStringList unknownOutcome(const QString &action, const QString &before, const QString &after)
    {
        if (action == "pay")
            return {kQMTimeoutMsg};
        QStringList said{kOutcomeUnknownMsg};
        if (after != before)
            said << kMayHaveBeenDoneMsg.arg(after);
        return said;
    }
    // A new run of the client: the screens and the watch gone, the settings read again from their
    // file, the session empty, and the same account logged in again.
    bool restartClient(const QString &action)
    {
        host.reset();
        QMBehaviorForm::resetOutcomeWatchForTesting();
        if (!QMUserDefaults::synchronize())
            return false;
        QMUserDefaults::reset();
        QMLoignModel::shareQMLogin()->resetForTesting();
        host = std::make_unique<QMScreenHost>();
        return qmLogIn(accountNameFor(action), passwordFor(action));
    }

    void setUpCase() override { host = std::make_unique<QMScreenHost>(); }
    void tearDownCase() override { host.reset(); }

private slots:
    void failureSaysSoAndRefreshes_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("ac");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("answer"); // "late": after the time-out; otherwise qmCanned's
        QTest::addColumn<QString>("before");    // the balance the server holds until it acts
        QTest::addColumn<QString>("after");     // once it has done it
        const struct
        {
            const char *name, *action, *ac, *op, *before, *after;
        } actions[] = {
            {"去支付", "pay", "order", "pay", "120.00", "130.00"},
            {"确认提现", "withdraw", "profit", "withdrawalsub", "320.00", "270.00"},
            {"收益兑换", "exchange", "profit", "exchange", "320.00", "310.00"},
            {"立即充值 with held vouchers", "settle", "channel", "daibicharge", "30.00", "10.00"},
            {"兑换代金券", "coins", "recharge", "exchange", "120.00", "112.00"},
        };
        for (const auto &a : actions) {
            const auto row = [&](const char *failure, const char *answer) {
                QTest::addRow("%s, %s", a.name, failure)
                    << a.action << a.ac << a.op << QByteArray(answer) << a.before << a.after;
            };
            row("answer after the time-out", "late");
            row("connection closed", "drop");
            row("http 500", "http 500");
        }
    }
    // The server carries the request out, then its answer comes too late or not at all: the
    // failure says the outcome is not known, the balances asked at once show the move, and the
    // user is told at once that it may have been done.
    void failureSaysSoAndRefreshes()
    {
        QFETCH(QString, action);
        QFETCH(QString, ac);
        QFETCH(QString, op);
        QFETCH(QByteArray, answer);
        QFETCH(QString, before);
        QFETCH(QString, after);
        const bool earnings = spendsEarnings(action);
        QMSampleAccount *account = logInFor(action);
        QVERIFY(account);
        if (action == "settle")
            qmCan(**server, "unionapp", "", heldVouchers("30.00"));
        const QPointer<QPushButton> button = open(action);
        QVERIFY(button);
        QMViewController *screen = host->top();
        QVERIFY(qmWaitUntilQuiet());

        QMCannedAnswer canned = answer == "late" ? qmCanned(R"({"status":1,"msg":"ok","content":"out_trade_no=W1"})")
                                                 : qmCanned(answer);
        canned.held = answer == "late";
        (*server)->setCannedAnswer(ac, op, canned);
        connect(&**server, &QMSampleServer::requestReceived, this, [=, this](const QMRecordedRequest &r) {
            if (r.ac() != ac || r.op() != op)
                return;
            if (action == "settle") {
                // The held vouchers spent, of the game and of the total.
                account->quanmoney = after;
                qmCan(**server, "unionapp", "", heldVouchers(after));
            } else {
                (earnings ? account->earnings : account->money) = after;
            }
        });
        (*server)->clearRequests();
        QMToastRecorder toasts;
        QMURLRecorder browser;
        qmTap(button);
        // The time-out runs out once the server holds the request, whatever the machine's load.
        if (answer == "late")
            QVERIFY(qmTimeOutOnceHeld(**server));

        const QStringList said = unknownOutcome(action, before, after);
        QVERIFY(toasts.waitFor(said.last()));
        QVERIFY(qmWaitUntil([&] { return shownBalance(action) == after; }));
        QVERIFY(qmWaitUntilQuiet());
        disconnect(&**server, &QMSampleServer::requestReceived, this, nullptr);
        // One tap, one request: a lost connection is not sent again.
        QCOMPARE((*server)->requestsFor(ac, op).size(), 1);
        QCOMPARE((*server)->requestsFor("common", "recache").size(), 1);
        QCOMPARE(shownBalance(action), after);
        QCOMPARE(sessionBalance(action), after);
        if (action == "settle") {
            // What is left to pay on the vouchers still held.
            QCOMPARE((*server)->requestsFor("unionapp").size(), 1);
            auto *form = qobject_cast<QMBechaviorGameTicketRechargeViewController *>(screen);
            QVERIFY(form);
            QCOMPARE(form->rechaegeMoneyLabel()->text(), QString("5.00"));
        }
        checkFailureEnds(toasts, said, browser, screen, button);
    }

    // The server carries the request out and the connection is lost before any byte of its
    // answer (a dropped mobile link, a proxy's cut): the request reached the server once, and the
    // screen shows what is known and the balance the server now holds.
    void carriedOutThenLost_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("ac");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("after"); // what the server holds once it has done it
        // An order moves no coins until it is paid at the cashier.
        QTest::newRow("去支付") << "pay" << "order" << "pay" << "120.00";
        QTest::newRow("确认提现") << "withdraw" << "profit" << "withdrawalsub" << "270.00";
        QTest::newRow("收益兑换") << "exchange" << "profit" << "exchange" << "310.00";
        // 10 vouchers of 星海纪元 at 0.8.
        QTest::newRow("兑换代金券") << "coins" << "recharge" << "exchange" << "112.00";
        // 20 of the held vouchers of 星海纪元, whatever the form showed (""), for another account.
        QTest::newRow("立即充值 with held vouchers") << "settle" << "channel" << "daibicharge" << "";
    }
    void carriedOutThenLost()
    {
        QFETCH(QString, action);
        QFETCH(QString, ac);
        QFETCH(QString, op);
        QFETCH(QString, after);
        QVERIFY(logInWithHeldVouchers(action));
        const QPointer<QPushButton> button = open(action, "channel1");
        QVERIFY(button);
        QMViewController *screen = host->top();
        QVERIFY(qmWaitUntilQuiet());
        const QString before = sessionBalance(action);
        if (after.isEmpty())
            after = QMSampleWalletMoney(QMSampleCentsFromMoney(before) - 2000);

        qmCan(**server, ac, op, "carried out, drop");
        (*server)->clearRequests();
        QMToastRecorder toasts;
        QMURLRecorder browser;
        qmTap(button);

        const QStringList said = unknownOutcome(action, before, after);
        QVERIFY(toasts.waitFor(said.last()));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE((*server)->requestsFor(ac, op).size(), 1);
        QCOMPARE(sessionBalance(action), after);
        if (action != "settle")
            QCOMPARE(shownBalance(action), after);
        checkFailureEnds(toasts, said, browser, screen, button);
    }

    // The user taps again after the failure, as anyone would. Whatever happened meanwhile (the
    // server acted before the answer was lost, or acts later; another form, a new login or a new
    // run of the client), the money moves once: the request reached the server once, and the
    // screen says why the tap sent nothing.
    void tapAgain_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("ac");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("other"); // the other form on the same money, for that scenario
        for (const MoneyActionRow &a : kSpendingActions) {
            // The other form on the same money: the earnings' sister form, else the same form anew.
            const QString action = a.action;
            const QString other = action == "withdraw" ? "exchange" : action == "exchange" ? "withdraw" : action;
            for (const char *scenario : {"answer lost", "server acting late", "two forms on the same money",
                                         "after a re-login", "after a restart", "balances unreadable at the tap"}) {
                QTest::addRow("%s, %s", a.name, scenario) << action << a.ac << a.op << QString(scenario) << other;
            }
        }
    }
    void tapAgain()
    {
        QFETCH(QString, action);
        QFETCH(QString, ac);
        QFETCH(QString, op);
        QFETCH(QString, scenario);
        QFETCH(QString, other);
        // Watched for a minute, the balances asked often: a move is told within the case. A
        // recharge goes to another account (one to the payer's own moves nothing in all).
        QMBehaviorForm::setOutcomeWatchForTesting(60000, 100);
        QMSampleAccount *account = logInWithHeldVouchers(action);
        QVERIFY(account);
        QPointer<QPushButton> button = open(action, "channel1");
        QVERIFY(button);
        QVERIFY(qmWaitUntilQuiet());
        const QString before = sessionBalance(action);
        const bool lost = scenario == "answer lost";
        QCOMPARE(serverBalance(*account, action), before);
        // The server takes the request: it acts at once and the connection is lost before its
        // answer, or it acts only later, after the client gave up, when the test lets it.
        QMCannedAnswer canned = qmCanned(lost ? "carried out, drop" : R"({"status":1,"msg":"ok","content":""})");
        canned.actsLate = !lost;
        (*server)->setCannedAnswer(ac, op, canned, 1);
        (*server)->clearRequests();
        // The spendings of this money that reached the server, from either form.
        const auto sent = [&] {
            qsizetype n = (*server)->requestsFor(ac, op).size();
            if (other != action)
                n += (*server)->requestsFor(ac, other == "withdraw" ? "withdrawalsub" : "exchange").size();
            return n;
        };
        QMToastRecorder toasts;
        qmTap(button);
        if (!lost)
            QVERIFY(qmTimeOutOnceHeld(**server));
        QVERIFY(toasts.waitFor(kOutcomeUnknownMsg));
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(QMBehaviorForm::MoneyAction::outcomeOpen(spendsOf(action)));
        QString after = serverBalance(*account, action);
        QCOMPARE(after != before, lost);

        if (scenario == "two forms on the same money") {
            // The same money on the other form (or on the same form opened anew).
            host = std::make_unique<QMScreenHost>();
            button = open(other, "channel1");
            QVERIFY(button);
            QVERIFY(qmWaitUntilQuiet());
        } else if (scenario == "after a re-login") {
            host = std::make_unique<QMScreenHost>();
            QMUserAPIManager::logoutLocally();
            QVERIFY(qmWaitUntilQuiet());
            QVERIFY(qmLogIn(accountNameFor(action), passwordFor(action)));
            button = open(action, "channel1");
            QVERIFY(button);
        } else if (scenario == "after a restart") {
            QVERIFY(restartClient(action));
            // The open outcome lives in the settings under the account: the figure before and
            // when it failed, nothing more.
            QSettings *defaults = QMUserDefaults::standard();
            defaults->beginGroup("MoneyOutcomes");
            const QStringList kept = defaults->allKeys();
            defaults->endGroup();
            QCOMPARE(kept, (QStringList{account->uid + "/" + spendsOf(action) + "/before",
                                        account->uid + "/" + spendsOf(action) + "/since"}));
            button = open(action, "channel1");
            QVERIFY(button);
        } else if (scenario == "balances unreadable at the tap") {
            // The balances the tap asks first come back with neither figures nor a status.
            qmCan(**server, "common", "recache", R"({"info":"maintenance"})");
        }
        QVERIFY(qmWaitUntilQuiet());

        // Tap again: nothing goes out, and the screen says why.
        qmTap(button);
        if (lost) {
            QTRY_COMPARE(toasts.messages().count(kMayHaveBeenDoneMsg.arg(after)), 2);
        } else {
            QVERIFY(qmWaitUntil([&] {
                const QStringList said = toasts.messages();
                return std::any_of(said.cbegin(), said.cend(),
                                   [](const QString &m) { return m.startsWith(kOutcomeOpenMsg.section("%1", 0, 0)); });
            }));
        }
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(sent(), 1);
        QTRY_VERIFY(button && !qmIsHeld(button) && !qmIsHeld(host->top()));
        if (lost) {
            QCOMPARE(sessionBalance(action), after);
            return;
        }

        // The server acts now: the watch tells it without a tap, and shows it on the form.
        (*server)->clearCannedAnswers();
        (*server)->releaseHeldAnswers();
        after = serverBalance(*account, action);
        QVERIFY(after != before);
        QVERIFY(toasts.waitFor(kMayHaveBeenDoneMsg.arg(after)));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(sessionBalance(action), after);
        if (action != "settle")
            QCOMPARE(shownBalance(action), after);
        // The tap the user may have made before reading it hears it again, and sends nothing.
        qmTap(button);
        QTRY_COMPARE(toasts.messages().count(kMayHaveBeenDoneMsg.arg(after)), 2);
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(sent(), 1);
    }

    // A failed spending that the server never carries out: watched for its time, and then a tap
    // goes out. One that never reached the server (no connection) leaves nothing open: it says so
    // in the form's own words, and the next tap goes out.
    void watchEndsWithoutAMove_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("ac");
        QTest::addColumn<QString>("op");
        QTest::addColumn<bool>("reached"); // whether the request reached the server
        for (const MoneyActionRow &a : kSpendingActions) {
            QTest::addRow("%s, never carried out", a.name) << a.action << a.ac << a.op << true;
            QTest::addRow("%s, never reached the server", a.name) << a.action << a.ac << a.op << false;
        }
    }
    void watchEndsWithoutAMove()
    {
        QFETCH(QString, action);
        QFETCH(QString, ac);
        QFETCH(QString, op);
        QFETCH(bool, reached);
        const int watchMs = 1500;
        const int everyMs = 300;
        QMBehaviorForm::setOutcomeWatchForTesting(watchMs, everyMs);
        QVERIFY(logInWithHeldVouchers(action));
        const QPointer<QPushButton> button = open(action);
        QVERIFY(button);
        QMViewController *screen = host->top();
        QVERIFY(qmWaitUntilQuiet());
        const QString before = sessionBalance(action);

        // The answer is held past the time-out, and the server never acts; or the endpoint's port
        // is closed.
        QMCannedAnswer late = qmCanned(R"({"status":1,"msg":"ok","content":""})");
        late.held = true;
        (*server)->setCannedAnswer(ac, op, late, 1);
        if (!reached)
            QMSetDomainName("http://127.0.0.1:1/api.php");
        (*server)->clearRequests();
        QMToastRecorder toasts;
        QMURLRecorder browser;
        QElapsedTimer watched;
        watched.start();
        qmTap(button);
        if (reached) {
            QVERIFY(qmTimeOutOnceHeld(**server));
            QVERIFY(toasts.waitFor(kOutcomeUnknownMsg));
        } else {
            QVERIFY(toasts.waitFor(notSentMessage(action)));
            QVERIFY(!QMBehaviorForm::MoneyAction::outcomeOpen(spendsOf(action)));
            QMSetDomainName((*server)->endpoint());
        }
        QVERIFY(qmWaitUntilQuiet());
        if (reached) {
            // Watched for its time, the balances asked now and then, and then closed.
            QVERIFY(qmWaitUntil([&] { return !QMBehaviorForm::MoneyAction::outcomeOpen(spendsOf(action)); }));
            QVERIFY(qmWaitUntilQuiet());
            const qsizetype asks = (*server)->requestsFor("common", "recache").size();
            QVERIFY(asks >= 1);
            QVERIFY(asks <= watched.elapsed() / everyMs + 2);
            QCOMPARE(sessionBalance(action), before);
            checkFailureEnds(toasts, {kOutcomeUnknownMsg}, browser, screen, button);
        } else {
            QCOMPARE((*server)->requestsFor(ac, op).size(), 0);
            checkFailureEnds(toasts, {notSentMessage(action)}, browser, screen, button);
        }

        // A tap now goes out, answered at once as accepted.
        qmCan(**server, ac, op, R"({"status":1,"msg":"ok","content":""})");
        (*server)->clearRequests();
        qmTap(button);
        QVERIFY(qmWaitUntil([&] { return (*server)->requestsFor(ac, op).size() == 1; }));
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(!toasts.messages().contains(kMayHaveBeenDoneMsg.arg(before)));
    }

    void withheldFromAnotherUsersListener_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("ac");
        QTest::addColumn<QString>("op");
        for (const MoneyActionRow &a : kMoneyActions)
            QTest::newRow(a.name) << QString(a.action) << QString(a.ac) << QString(a.op);
    }
    // Another user has taken the endpoint's port: the money request carries the token, so it is
    // not sent at all. The user hears why, and only that; nothing is left open, since the server
    // never saw it, and once the port is this user's again the next tap goes out.
    void withheldFromAnotherUsersListener()
    {
        QFETCH(QString, action);
        QFETCH(QString, ac);
        QFETCH(QString, op);
        QVERIFY(logInWithHeldVouchers(action));
        const QPointer<QPushButton> button = open(action, "channel1");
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
        if (action != "pay")
            QVERIFY(!QMBehaviorForm::MoneyAction::outcomeOpen(spendsOf(action)));
        checkFailureEnds(toasts, {kQMListenerNotOwnMsg}, browser, screen, button);

        back.dismiss();
        QMListenerOwner::setLookupForTesting({});
        qmCan(**server, ac, op, R"({"status":1,"msg":"ok","content":""})");
        qmTap(button);
        QVERIFY(qmWaitUntil([&] { return (*server)->requestsFor(ac, op).size() == 1; }));
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(!toasts.messages().contains(kOutcomeUnknownMsg));
    }
};

QM_TEST(MoneyFailureTest)
#include "tst_moneyfailures.moc"
