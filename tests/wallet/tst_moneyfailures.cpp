#include "QMScreenTestSupport.h"

#include "QMBehaviorChoicePayTypeViewController.h"
#include "QMChannelEarningsExchangeViewController.h"
#include "QMChannelEarningsViewController.h"
#include "QMChannelEarningsWithdrawViewController.h"
#include "QMConst.h"
#include "QMHTTPSessionManager.h"
#include "QMLoignModel.h"
#include "QMOnePress.h"
#include "QMProgressHUD.h"
#include "QMRootNavigationController.h"
#include "QMTableView.h"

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

    // The screen of `action` on the stack, its amount typed; its button.
    QPointer<QPushButton> open(const QString &action)
    {
        if (action == "pay") {
            auto *payType = host->push(new QMBehaviorChoicePayTypeViewController(0, "player1", "50", "", false));
            return payType->payButton();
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
    // The balance the screen shows: the form's earnings, or the session's coins behind 去支付.
    QString shownBalance(const QString &action)
    {
        if (auto *form = qobject_cast<QMChannelEarningsWithdrawViewController *>(host->top()))
            return form->moneyLabel()->text();
        if (auto *form = qobject_cast<QMChannelEarningsExchangeViewController *>(host->top()))
            return form->balanceLabel()->text();
        return action == "pay" ? QMLoignModel::shareQMLogin()->money() : QString();
    }

    void setUpCase() override { host = std::make_unique<QMScreenHost>(); }
    void tearDownCase() override { host.reset(); }

private slots:
    void failureSaysSoAndRefreshes_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("answer"); // "late": after the time-out; otherwise qmCanned's
        QTest::addColumn<QString>("after");     // the balance the server holds once it has done it
        const struct
        {
            const char *name, *action, *op, *after;
        } actions[] = {
            {"去支付", "pay", "pay", "130.00"},
            {"确认提现", "withdraw", "withdrawalsub", "270.00"},
            {"收益兑换", "exchange", "exchange", "310.00"},
        };
        for (const auto &a : actions) {
            QTest::addRow("%s, answer after the time-out", a.name) << a.action << a.op << QByteArray("late") << a.after;
            QTest::addRow("%s, connection closed", a.name) << a.action << a.op << QByteArray("drop") << a.after;
            QTest::addRow("%s, http 500", a.name) << a.action << a.op << QByteArray("http 500") << a.after;
        }
    }
    void failureSaysSoAndRefreshes()
    {
        QFETCH(QString, action);
        QFETCH(QString, op);
        QFETCH(QByteArray, answer);
        QFETCH(QString, after);
        const bool earnings = action != "pay";
        QVERIFY(earnings ? qmLogIn("channel1", "888888") : qmLogIn());
        QMSampleAccount *account = (*server)->accountByName(earnings ? "channel1" : "player1");
        account->earnings = "320.00";
        account->money = "120.00";
        const QPointer<QPushButton> button = open(action);
        QVERIFY(button);
        QMViewController *screen = host->top();
        QVERIFY(qmWaitUntilQuiet());
        const QString ac = earnings ? "profit" : "order";

        // The server carries the request out, then its answer comes too late or not at all (a
        // closed connection is sent again by the network layer: the effect is set, not added).
        QMHTTPSessionManager::setTimeoutInterval(300);
        QMCannedAnswer canned = answer == "late" ? qmCanned(R"({"status":1,"msg":"ok","content":"out_trade_no=W1"})")
                                                 : qmCanned(answer);
        if (answer == "late")
            canned.delayMs = 3000;
        (*server)->setCannedAnswer(ac, op, canned);
        connect(&**server, &QMSampleServer::requestReceived, this, [=](const QMRecordedRequest &r) {
            if (r.ac() == ac && r.op() == op)
                (earnings ? account->earnings : account->money) = after;
        });
        (*server)->clearRequests();
        QMToastRecorder toasts;
        QMURLRecorder browser;
        qmTap(button);

        QVERIFY(toasts.waitFor(kQMTimeoutMsg));
        QVERIFY(qmWaitUntil([&] { return shownBalance(action) == after; }));
        QVERIFY(qmWaitUntilQuiet());
        disconnect(&**server, &QMSampleServer::requestReceived, this, nullptr);
        QCOMPARE((*server)->requestsFor("common", "recache").size(), 1);
        QCOMPARE(shownBalance(action), after);
        QCOMPARE(earnings ? QMLoignModel::shareQMLogin()->allEarnings() : QMLoignModel::shareQMLogin()->money(), after);
        // Said once, and nothing else: no word of success, no cashier, the form where it was.
        QCOMPARE(toasts.messages(), QStringList{kQMTimeoutMsg});
        QVERIFY(browser.opened().isEmpty());
        QVERIFY(!QMProgressHUD::isSpinnerVisible());
        QCOMPARE(host->top(), screen);
        // The button is given back for another try, on the figure now shown.
        QTRY_VERIFY(button && !qmIsHeld(button) && !qmIsHeld(screen));
    }
};

QM_TEST(MoneyFailureTest)
#include "tst_moneyfailures.moc"
