#include "QMScreenTestSupport.h"

#include "Platform/QMAlertController.h"
#include "Class/My/C/Wallet/QMBechaviorGameTicketRechargeViewController.h"
#include "Class/My/APIManager/QMBehaviorAPIManager.h"
#include "Class/My/C/Wallet/QMBehaviorChoicePayTypeViewController.h"
#include "Class/My/C/Wallet/QMBehaviorCoinExchangeTicketViewController.h"
#include "Class/My/C/Mine/QMMyViewController.h"
#include "Class/My/Support/QMBehaviorFormSupport.h"
#include "Class/Pay/Support/QMPayHandles.h"
#include "Expand/Category/QMOnePress.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"

#include <QLineEdit>
#include <QPushButton>
#include <QUrlQuery>
#include <QWindow>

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
        // The coins the session knows from the login.
        (*server)->accountByName("player1")->money = "100";
        QVERIFY(qmLogIn());
        host = std::make_unique<QMScreenHost>();
    }
    void tearDownCase() override { host.reset(); }

private slots:
    void doubleClickSendsOnce_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<bool>("answerBetween");
        const QList<std::pair<const char *, const char *>> actions{
            {"去支付", "pay"}, {"兑换代金券", "exchange"}, {"立即充值 with vouchers", "voucher"}};
        for (const auto &[name, action] : actions) {
            QTest::addRow("%s", name) << action << 2 << false;
            QTest::addRow("%s, answered between the clicks", name) << action << 2 << true;
            QTest::addRow("%s, triple click answered after the first", name) << action << 3 << true;
        }
    }
    // A double or triple click makes one order (one cashier opened), one exchange or one
    // settlement, whether its further clicks come before the answer or after it was dealt with
    // (the form on its way back to the My tab, whose rows then lie under the pointer).
    void doubleClickSendsOnce()
    {
        QFETCH(QString, action);
        QFETCH(int, clicks);
        QFETCH(bool, answerBetween);
        host = std::make_unique<QMScreenHost>(new QMMyViewController);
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
        if (clicks == 3)
            QVERIFY(qmTripleTapAnswered(a.button, done));
        else if (answerBetween)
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
        // Nothing else was opened: no screen of the My tab, no alert.
        QCOMPARE(host->depth(), action == "pay" ? 2 : 1);
        QVERIFY(QMAlertController::visibleAlerts(host->nav->window()).isEmpty());
    }

    void spacePressedAgainPaysOnce_data()
    {
        QTest::addColumn<int>("apartMs"); // -1: held, its repeats coming
        QTest::newRow("60 ms apart") << 60;
        QTest::newRow("250 ms apart") << 250;
        QTest::newRow("held") << -1;
    }
    // Space pressed again on the focused "去支付" within the double-click time, or held, opens
    // one order and one cashier, and nothing else: the held button passes its focus to no other
    // control, which a second press would reach (the stack's back button, say).
    void spacePressedAgainPaysOnce()
    {
        QFETCH(int, apartMs);
        const Action a = open("pay");
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(qmTabTo(a.button));
        QMURLRecorder browser;
        QWindow *window = host->nav->windowHandle();
        if (apartMs < 0) {
            qt_handleKeyEvent(window, QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
            for (int i = 0; i < 5; ++i) {
                QTest::qWait(30);
                qt_handleKeyEvent(window, QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ", true);
                qt_handleKeyEvent(window, QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ", true);
            }
            qt_handleKeyEvent(window, QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
        } else {
            // A quick server has answered by the second press, a slow one not yet: either way it
            // is the same press.
            QTest::keyClick(window, Qt::Key_Space);
            QTest::qWait(apartMs);
            QTest::keyClick(window, Qt::Key_Space);
        }
        QVERIFY(qmWaitUntil([&] { return !browser.opened().isEmpty(); }));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(sent(a), 1);
        QCOMPARE(browser.opened().size(), 1);
        QCOMPARE(host->depth(), 2);
        QVERIFY(QMAlertController::visibleAlerts(host->nav->window()).isEmpty());
        // Let go, it has the focus again.
        const auto *payType = static_cast<QMBehaviorChoicePayTypeViewController *>(host->top());
        AliPayHandle::shareAliPayHandle()->processOrderWithPaymentResult(
            QUrl(QStringLiteral("com.qm.fendix.alipay://safepay/?resultStatus=6001&out_trade_no=")
                 + QUrlQuery(QUrlQuery(browser.opened().first()).queryItemValue("order", QUrl::FullyDecoded))
                       .queryItemValue("out_trade_no", QUrl::FullyDecoded)),
            nullptr);
        QVERIFY(qmWaitUntil([&] { return !qmIsHeld(a.button); }));
        QVERIFY(payType->payButton()->hasFocus());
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
    // Taps while the answer is on its way send nothing; once it has failed, the next tap sends
    // (after a failure whose outcome is not known, once the balances were watched for a while
    // without a move).
    void failureGivesTheButtonBack()
    {
        QFETCH(QString, action);
        QFETCH(QByteArray, answer);
        QMBehaviorForm::setOutcomeWatchForTesting(1000, 200);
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
        QVERIFY(qmWaitUntil([] { return !QMBehaviorForm::MoneyAction::outcomeOpen(kSpendsCoins); }));
        // What was found is said until read.
        if (QMMoneyNotice::shown())
            qmTap(QMMoneyNotice::shown()->actionButton(kOutcomeReadTitle));
        QTRY_VERIFY(!QMMoneyNotice::shown());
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
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(browser.opened().isEmpty());
    }
};

QM_TEST(WalletOneTapTest)
#include "tst_onetap.moc"
