#include "QMScreenTestSupport.h"

#include "QMBechaviorGameTicketRechargeViewController.h"
#include "QMBehaviorAPIManager.h"
#include "QMBehaviorChoicePayTypeViewController.h"
#include "QMBehaviorCoinExchangeTicketViewController.h"
#include "QMOnePress.h"
#include "QMProgressHUD.h"
#include "QMRootNavigationController.h"

#include <QLineEdit>
#include <QPushButton>

// "去支付", "确认兑换" and a voucher recharge: one order, exchange or settlement per tap, however
// quick the hand, and a failure gives the button back.
class WalletOneTapTest : public QMServerTest
{
    Q_OBJECT
    std::unique_ptr<QMScreenHost> host;

    struct Action
    {
        QPointer<QPushButton> button;
        QString ac;
        QString op;
    };
    // The screen of `action` on the stack, ready to send; its button and call.
    Action open(const QString &action)
    {
        if (action == "pay") {
            auto *payType = host->push(new QMBehaviorChoicePayTypeViewController(0, "player1", "50", "", false));
            return {payType->payButton(), "order", "pay"};
        }
        if (action == "voucher") {
            // 15 for a game whose 15.00 vouchers the user holds: settled at once.
            bool held = false;
            QMBehaviorAPIManager::exchangeGameTicketWithMonye(QMCaller(), "15", "101", [&] { held = true; }, nullptr);
            qmWaitUntil([&] { return held; });
            qmCan(**server, "unionapp", "",
                  R"({"status":1,"content":{"list":[{"id":"101","name":"游戏101","percent":"0.8","daibi":"15"}]}})");
            auto *form = host->push(new QMBechaviorGameTicketRechargeViewController);
            qmWaitUntil([form] { return form->model().has_value(); });
            QTest::keyClicks(form->rechargeNameTextField(), "player1");
            QTest::keyClicks(form->okNameTextField(), "player1");
            QTest::keyClicks(form->rechargeMoneyTextField(), "15");
            qmTap(form->isDeductionButton());
            return {form->rechargeButton(), "channel", "daibicharge"};
        }
        auto *exchange = host->push(new QMBehaviorCoinExchangeTicketViewController);
        qmWaitUntil([exchange] { return exchange->exchangeMoneyTFd() != nullptr; });
        QTest::keyClicks(exchange->exchangeMoneyTFd(), "10");
        return {exchange->confirmButton(), "recharge", "exchange"};
    }
    int sent(const Action &a) { return int((*server)->requestsFor(a.ac, a.op).size()); }

    void setUpCase() override
    {
        QVERIFY(qmLogIn());
        (*server)->accountByName("player1")->money = "100";
        host = std::make_unique<QMScreenHost>();
    }
    void tearDownCase() override { host.reset(); }

private slots:
    void doubleClickSendsOnce_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("answerBetween");
        for (bool between : {false, true}) {
            const char *when = between ? ", answered between the clicks" : "";
            QTest::addRow("去支付%s", when) << "pay" << between;
            QTest::addRow("兑换代金券%s", when) << "exchange" << between;
            QTest::addRow("立即充值 with vouchers%s", when) << "voucher" << between;
        }
    }
    // A double click makes one order (one cashier opened), one exchange or one settlement, whether
    // its second click comes before the answer or after it was dealt with (the form on its way
    // back to the root).
    void doubleClickSendsOnce()
    {
        QFETCH(QString, action);
        QFETCH(bool, answerBetween);
        const Action a = open(action);
        QVERIFY(a.button);
        // The screen's own first requests (and their spinner) end before the taps.
        QVERIFY(qmWaitUntilQuiet());
        QMURLRecorder browser;
        QMToastRecorder toasts;
        const QString toast = action == "exchange" ? "兑换成功!" : "支付成功!";
        const auto done = [&] {
            if (action == "pay")
                return !browser.opened().isEmpty();
            return toasts.messages().contains(toast) && host->depth() == 1;
        };
        if (answerBetween)
            QVERIFY(qmDoubleTapAnswered(a.button, done));
        else
            qmDoubleTap(a.button);
        QVERIFY(qmWaitUntil(done));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(sent(a), 1);
        QCOMPARE(browser.opened().size(), action == "pay" ? 1 : 0);
        if (action == "exchange")
            QCOMPARE((*server)->accountByName("player1")->money, QString("92.00"));
        if (action != "pay")
            QCOMPARE(toasts.messages().count(toast), 1);
    }

    void failureGivesTheButtonBack_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("去支付, refused") << "pay" << QByteArray(R"({"status":0,"msg":"下单失败"})");
        QTest::newRow("去支付, no connection") << "pay" << QByteArray("drop");
        QTest::newRow("去支付, http 500") << "pay" << QByteArray("http 500");
        QTest::newRow("确认兑换, refused") << "exchange" << QByteArray(R"({"status":0,"msg":"兑换失败"})");
        QTest::newRow("确认兑换, no connection") << "exchange" << QByteArray("drop");
    }
    // Taps while the answer is on its way send nothing; once it has failed, the next tap sends.
    void failureGivesTheButtonBack()
    {
        QFETCH(QString, action);
        QFETCH(QByteArray, answer);
        const Action a = open(action);
        QMCannedAnswer slow = qmCanned(answer);
        slow.delayMs = 500;
        (*server)->setCannedAnswer(a.ac, a.op, slow);
        QMURLRecorder browser;
        qmTap(a.button);
        qmTap(a.button);
        qmDoubleTap(a.button);
        QVERIFY(qmWaitUntil([&] { return sent(a) >= 1; }));
        QTRY_VERIFY(!qmIsHeld(a.button));
        QTRY_VERIFY(!QMProgressHUD::isSpinnerVisible());
        const int before = sent(a);
        // A dropped connection is tried once more by the network layer.
        QCOMPARE(before, answer == "drop" ? qMin(before, 2) : 1);
        QVERIFY(browser.opened().isEmpty());
        (*server)->clearCannedAnswers();
        qmTap(a.button);
        QVERIFY(qmWaitUntil([&] { return sent(a) == before + 1; }));
    }

    // A screen closed while its order is out takes nothing down with it, and opens nothing.
    void screenClosedMeanwhile()
    {
        const Action a = open("pay");
        QMCannedAnswer slow = qmCanned(R"({"status":1,"content":"out_trade_no=1"})");
        slow.delayMs = 300;
        (*server)->setCannedAnswer("order", "pay", slow);
        QMURLRecorder browser;
        qmTap(a.button);
        host->nav->popViewControllerAnimated(false);
        QVERIFY(qmWaitUntil([&] { return a.button.isNull(); }));
        QVERIFY(qmWaitUntil([&] { return sent(a) == 1; }));
        qmSettle(800);
        QVERIFY(browser.opened().isEmpty());
    }
};

QM_TEST(WalletOneTapTest)
#include "tst_onetap.moc"
