#include "QMScreenTestSupport.h"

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

    // The screen of `action` on the stack, its amount typed; its button.
    QPointer<QPushButton> open(const QString &action)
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
            QTest::keyClicks(form->rechargeNameTextField(), "player1");
            QTest::keyClicks(form->okNameTextField(), "player1");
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
        const bool earnings = action == "withdraw" || action == "exchange";
        QVERIFY(earnings ? qmLogIn("channel1", "888888") : qmLogIn());
        QMSampleAccount *account = (*server)->accountByName(earnings ? "channel1" : "player1");
        account->earnings = "320.00";
        account->money = "120.00";
        account->quanmoney = "30.00";
        if (action == "settle")
            qmCan(**server, "unionapp", "", heldVouchers("30.00"));
        const QPointer<QPushButton> button = open(action);
        QVERIFY(button);
        QMViewController *screen = host->top();
        QVERIFY(qmWaitUntilQuiet());

        // The server carries the request out, then its answer comes too late or not at all (a
        // closed connection is sent again by the network layer: the effect is set, not added).
        QMHTTPSessionManager::setTimeoutInterval(300);
        QMCannedAnswer canned = answer == "late" ? qmCanned(R"({"status":1,"msg":"ok","content":"out_trade_no=W1"})")
                                                 : qmCanned(answer);
        if (answer == "late")
            canned.delayMs = 3000;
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
        // Said once, and nothing else: no word of success, no cashier, the form where it was.
        QCOMPARE(toasts.messages(), QStringList{message});
        QVERIFY(browser.opened().isEmpty());
        QVERIFY(!QMProgressHUD::isSpinnerVisible());
        QCOMPARE(host->top(), screen);
        // The button is given back for another try, on the figure now shown.
        QTRY_VERIFY(button && !qmIsHeld(button) && !qmIsHeld(screen));
    }
};

QM_TEST(MoneyFailureTest)
#include "tst_moneyfailures.moc"
