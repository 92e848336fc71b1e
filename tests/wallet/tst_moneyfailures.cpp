#include "QMScreenTestSupport.h"

#include "Class/My/APIManager/QMBehaviorAPIManager.h"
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
#include "Platform/QMTableView.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// A request that may move money, whose answer never came: the server may have carried it out
// all the same. The user is told so, and the balances are asked again, so that the screen shows
// what the server holds and a second tap is not made on a stale figure.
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

    static bool spendsEarnings(const QString &action) { return action == "withdraw" || action == "exchange"; }
    // Logs in the account `action` spends from, holding 320.00 of earnings, 120.00 coins and
    // 30.00 vouchers.
    QMSampleAccount *logInFor(const QString &action)
    {
        const bool earnings = spendsEarnings(action);
        if (!(earnings ? qmLogIn("channel1", "888888") : qmLogIn()))
            return nullptr;
        QMSampleAccount *account = (*server)->accountByName(earnings ? "channel1" : "player1");
        account->earnings = "320.00";
        account->money = "120.00";
        account->quanmoney = "30.00";
        return account;
    }
    // How every failure ends: said once and nothing else (no word of success, no cashier), the
    // form where it was, and its button given back for another try, on the figure now shown.
    void checkFailureEnds(const QMToastRecorder &toasts, const QString &message, const QMURLRecorder &browser,
                          QMViewController *screen, const QPointer<QPushButton> &button)
    {
        QCOMPARE(toasts.messages(), QStringList{message});
        QVERIFY(browser.opened().isEmpty());
        QVERIFY(!QMProgressHUD::isSpinnerVisible());
        QCOMPARE(host->top(), screen);
        QTRY_VERIFY(button && !qmIsHeld(button) && !qmIsHeld(screen));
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
        QTest::addColumn<QString>("after");     // the balance the server holds once it has done it
        QTest::addColumn<QString>("message");   // what the failure says
        const struct
        {
            const char *name, *action, *ac, *op, *after;
            QString message;
        } actions[] = {
            {"去支付", "pay", "order", "pay", "130.00", kQMTimeoutMsg},
            {"确认提现", "withdraw", "profit", "withdrawalsub", "270.00", kQMTimeoutMsg},
            {"收益兑换", "exchange", "profit", "exchange", "310.00", kQMTimeoutMsg},
            {"立即充值 with held vouchers", "settle", "channel", "daibicharge", "10.00", kQMTimeoutMsg},
            // The exchange's own message for a failure.
            {"兑换代金券", "coins", "recharge", "exchange", "112.00", kQMNoNetworkMsg},
        };
        for (const auto &a : actions) {
            const auto row = [&](const char *failure, const char *answer) {
                QTest::addRow("%s, %s", a.name, failure)
                    << a.action << a.ac << a.op << QByteArray(answer) << a.after << a.message;
            };
            row("answer after the time-out", "late");
            row("connection closed", "drop");
            row("http 500", "http 500");
        }
    }
    void failureSaysSoAndRefreshes()
    {
        QFETCH(QString, action);
        QFETCH(QString, ac);
        QFETCH(QString, op);
        QFETCH(QByteArray, answer);
        QFETCH(QString, after);
        QFETCH(QString, message);
        const bool earnings = spendsEarnings(action);
        QMSampleAccount *account = logInFor(action);
        QVERIFY(account);
        if (action == "settle")
            qmCan(**server, "unionapp", "", heldVouchers("30.00"));
        const QPointer<QPushButton> button = open(action);
        QVERIFY(button);
        QMViewController *screen = host->top();
        QVERIFY(qmWaitUntilQuiet());

        // The server carries the request out, then its answer comes too late or not at all. Only
        // this call's time-out is short: the refresh that follows has the whole of its own.
        QMHTTPSessionManager::setTimeoutInterval(300, ac, op);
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

        QVERIFY(toasts.waitFor(message));
        QVERIFY(qmWaitUntil([&] { return shownBalance(action) == after; }));
        QVERIFY(qmWaitUntilQuiet());
        disconnect(&**server, &QMSampleServer::requestReceived, this, nullptr);
        // One tap, one request: a lost connection is not sent again.
        QCOMPARE((*server)->requestsFor(ac, op).size(), 1);
        QCOMPARE((*server)->requestsFor("common", "recache").size(), 1);
        QCOMPARE(shownBalance(action), after);
        QCOMPARE(sessionBalance(action), after);
        if (action == "settle") {
            // What is left to pay on the vouchers still held: a next tap goes to the cashier
            // rather than settling the same recharge again.
            QCOMPARE((*server)->requestsFor("unionapp").size(), 1);
            auto *form = qobject_cast<QMBechaviorGameTicketRechargeViewController *>(screen);
            QVERIFY(form);
            QCOMPARE(form->rechaegeMoneyLabel()->text(), QString("5.00"));
        }
        checkFailureEnds(toasts, message, browser, screen, button);
    }

    // The server carries the request out and the connection is lost before any byte of its
    // answer (a dropped mobile link, a proxy's cut): the request reached the server once, and the
    // screen shows the failure and the balance the server now holds.
    void carriedOutThenLost_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("ac");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("after"); // what the server holds once it has done it
        QTest::addColumn<QString>("message");
        // An order moves no coins until it is paid at the cashier.
        QTest::newRow("去支付") << "pay" << "order" << "pay" << "120.00" << kQMTimeoutMsg;
        QTest::newRow("确认提现") << "withdraw" << "profit" << "withdrawalsub" << "270.00" << kQMTimeoutMsg;
        QTest::newRow("收益兑换") << "exchange" << "profit" << "exchange" << "310.00" << kQMTimeoutMsg;
        // 10 vouchers of 星海纪元 at 0.8.
        QTest::newRow("兑换代金券") << "coins" << "recharge" << "exchange" << "112.00" << kQMNoNetworkMsg;
        // 20 of the held vouchers of 星海纪元, whatever the form showed (""), for another account.
        QTest::newRow("立即充值 with held vouchers") << "settle" << "channel" << "daibicharge" << "" << kQMTimeoutMsg;
    }
    void carriedOutThenLost()
    {
        QFETCH(QString, action);
        QFETCH(QString, ac);
        QFETCH(QString, op);
        QFETCH(QString, after);
        QFETCH(QString, message);
        QVERIFY(logInFor(action));
        if (action == "settle") {
            // Vouchers of the first game held, bought with coins as a user does.
            auto bought = std::make_shared<bool>(false);
            QMBehaviorAPIManager::exchangeGameTicketWithMonye(QMCaller(), "20", "101", [bought] { *bought = true; },
                                                             nullptr);
            QVERIFY(qmWaitUntil([&] { return *bought; }));
        }
        const QPointer<QPushButton> button = open(action, "channel1");
        QVERIFY(button);
        QMViewController *screen = host->top();
        QVERIFY(qmWaitUntilQuiet());
        if (after.isEmpty())
            after = QMSampleWalletMoney(QMSampleCentsFromMoney(shownBalance(action)) - 2000);

        qmCan(**server, ac, op, "carried out, drop");
        (*server)->clearRequests();
        QMToastRecorder toasts;
        QMURLRecorder browser;
        qmTap(button);

        QVERIFY(toasts.waitFor(message));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE((*server)->requestsFor(ac, op).size(), 1);
        QCOMPARE(shownBalance(action), after);
        checkFailureEnds(toasts, message, browser, screen, button);
    }

    // A server slower than the client's time-out carries the request out after the client has
    // said it failed and shown the balances it asked at once. The next tap asks the balances again
    // before it sends: when they moved, the form shows them and says so, and sends nothing; a tap
    // after that sends. When they did not move, the tap sends.
    void lateServerIsSeenBeforeSpendingAgain_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("ac");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("before"); // what the server holds until it acts
        QTest::addColumn<QString>("after");  // once it has, late
        QTest::addColumn<bool>("actsLate");
        const struct
        {
            const char *name, *action, *ac, *op, *before, *after;
        } actions[] = {
            {"确认提现", "withdraw", "profit", "withdrawalsub", "320.00", "270.00"},
            {"收益兑换", "exchange", "profit", "exchange", "320.00", "310.00"},
            {"兑换代金券", "coins", "recharge", "exchange", "120.00", "112.00"},
            {"立即充值 with held vouchers", "settle", "channel", "daibicharge", "30.00", "10.00"},
        };
        for (const auto &a : actions) {
            QTest::addRow("%s, carried out late", a.name)
                << a.action << a.ac << a.op << a.before << a.after << true;
            QTest::addRow("%s, never carried out", a.name)
                << a.action << a.ac << a.op << a.before << a.after << false;
        }
    }
    void lateServerIsSeenBeforeSpendingAgain()
    {
        QFETCH(QString, action);
        QFETCH(QString, ac);
        QFETCH(QString, op);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, actsLate);
        const bool earnings = spendsEarnings(action);
        QMSampleAccount *account = logInFor(action);
        QVERIFY(account);
        // What the server holds, for the balance the action spends.
        const auto hold = [&](const QString &figure) {
            if (action == "settle") {
                account->quanmoney = figure;
                qmCan(**server, "unionapp", "", heldVouchers(figure));
            } else {
                (earnings ? account->earnings : account->money) = figure;
            }
        };
        hold(before);
        const QPointer<QPushButton> button = open(action);
        QVERIFY(button);
        QMViewController *screen = host->top();
        QVERIFY(qmWaitUntilQuiet());

        // The first request's answer is held past its time-out (that call's alone).
        QMHTTPSessionManager::setTimeoutInterval(300, ac, op);
        QMCannedAnswer late = qmCanned(R"({"status":1,"msg":"ok","content":""})");
        late.held = true;
        (*server)->setCannedAnswer(ac, op, late, 1);
        (*server)->clearRequests();
        QMToastRecorder toasts;
        qmTap(button);
        QVERIFY(toasts.waitFor(action == "coins" ? kQMNoNetworkMsg : kQMTimeoutMsg));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(shownBalance(action), before);
        QTRY_VERIFY(button && !qmIsHeld(button) && !qmIsHeld(screen));

        if (actsLate)
            hold(after);
        // Whatever goes out next is answered at once, as accepted.
        qmCan(**server, ac, op, R"({"status":1,"msg":"ok","content":""})");
        (*server)->clearRequests();
        qmTap(button);
        QVERIFY(qmWaitUntil([&] { return !(*server)->requestsFor("common", "recache").isEmpty(); }));
        if (actsLate) {
            QVERIFY(toasts.waitFor(QMBehaviorForm::kBalanceChangedMsg));
            QVERIFY(qmWaitUntilQuiet());
            QCOMPARE(shownBalance(action), after);
            QVERIFY((*server)->requestsFor(ac, op).isEmpty());
            QCOMPARE(host->top(), screen);
            QTRY_VERIFY(button && !qmIsHeld(button) && !qmIsHeld(screen));
            if (action == "settle") {
                // The vouchers left no longer cover the recharge: a next tap goes to the cashier.
                auto *form = qobject_cast<QMBechaviorGameTicketRechargeViewController *>(screen);
                QVERIFY(form);
                QCOMPARE(form->rechaegeMoneyLabel()->text(), QString("5.00"));
                return;
            }
            // Seen: the next tap sends at once.
            (*server)->clearRequests();
            qmTap(button);
            QVERIFY(qmWaitUntil([&] { return (*server)->requestsFor(ac, op).size() == 1; }));
            QCOMPARE((*server)->requests().first().ac(), ac);
        } else {
            // The balances first, then the request.
            QVERIFY(qmWaitUntil([&] { return (*server)->requestsFor(ac, op).size() == 1; }));
            const QList<QMRecordedRequest> sent = (*server)->requests();
            const auto at = [&](const QString &a, const QString &o) {
                return std::find_if(sent.begin(), sent.end(), [&](const QMRecordedRequest &r) {
                           return r.ac() == a && r.op() == o;
                       }) - sent.begin();
            };
            QVERIFY(at("common", "recache") < at(ac, op));
            QVERIFY(!toasts.messages().contains(QMBehaviorForm::kBalanceChangedMsg));
        }
        QVERIFY(qmWaitUntilQuiet());
    }
};

QM_TEST(MoneyFailureTest)
#include "tst_moneyfailures.moc"
