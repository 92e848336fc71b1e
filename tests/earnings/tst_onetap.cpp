#include "QMScreenTestSupport.h"

#include "Platform/QMAlertController.h"

#include "Class/My/C/Earnings/QMChannelEarningsExchangeViewController.h"
#include "Class/My/C/Earnings/QMChannelEarningsViewController.h"
#include "Class/My/C/Earnings/QMChannelEarningsWithdrawViewController.h"
#include "Class/My/Support/QMBehaviorFormSupport.h"
#include "Expand/Category/QMOnePress.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"

#include <QLineEdit>
#include <QPushButton>
#include <tuple>

// The withdrawal and the exchange of earnings: one per tap, however quick the hand, and a
// failure gives the button back.
class EarningsOneTapTest : public QMServerTest
{
    Q_OBJECT
    std::unique_ptr<QMScreenHost> host;

    // What a press holds: the exchange form holds itself, as its two buttons make one exchange.
    QPointer<QObject> held;

    // The form of `action` with 20 typed, opened from the earnings page as the user opens it, and
    // its button.
    QPushButton *open(const QString &action)
    {
        host->push(new QMChannelEarningsViewController);
        if (action == "withdrawalsub") {
            auto *form = host->push(new QMChannelEarningsWithdrawViewController);
            QTest::keyClicks(form->moneyTextField(), "20");
            held = form->withdrawButton();
            return form->withdrawButton();
        }
        auto *form = host->push(new QMChannelEarningsExchangeViewController);
        QTest::keyClicks(form->coinMoneyTFd(), "20");
        held = form;
        return form->coinExchangeButton();
    }
    int sent(const QString &op) { return int((*server)->requestsFor("profit", op).size()); }

    void setUpCase() override
    {
        (*server)->accountByName("channel1")->earnings = "320.00";
        QVERIFY(qmLogIn("channel1", "888888"));
        host = std::make_unique<QMScreenHost>();
    }
    void tearDownCase() override { host.reset(); }

private slots:
    void doubleClickSendsOnce_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<bool>("answerBetween");
        for (const auto &[name, op, toast] : {std::tuple("提现", "withdrawalsub", "提现申请已提交"),
                                              std::tuple("确认兑换", "exchange", "兑换成功")}) {
            QTest::addRow("%s", name) << op << toast << 2 << false;
            QTest::addRow("%s, answered between the clicks", name) << op << toast << 2 << true;
            QTest::addRow("%s, triple click answered after the first", name) << op << toast << 3 << true;
        }
    }
    // A double or triple click spends once, whether its further clicks come before the answer or
    // after it has taken the form back to the earnings page, whose entries then lie under the
    // pointer.
    void doubleClickSendsOnce()
    {
        QFETCH(QString, op);
        QFETCH(QString, toast);
        QFETCH(int, clicks);
        QFETCH(bool, answerBetween);
        QPushButton *button = open(op);
        QMToastRecorder toasts;
        const auto answered = [&] { return toasts.messages().contains(toast) && host->depth() == 2; };
        if (clicks == 3)
            QVERIFY(qmTripleTapAnswered(button, answered));
        else if (answerBetween)
            QVERIFY(qmDoubleTapAnswered(button, answered));
        else
            qmDoubleTap(button);
        QVERIFY(toasts.waitFor(toast));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(sent(op), 1);
        QCOMPARE((*server)->accountByName("channel1")->earnings, QString("300.00"));
        QVERIFY(host->waitForTop<QMChannelEarningsViewController>());
        QCOMPARE(host->depth(), 2);
    }

    void failureGivesTheButtonBack_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("提现, refused") << "withdrawalsub" << QByteArray(R"({"status":0,"msg":"收益余额不足"})");
        QTest::newRow("提现, http 500") << "withdrawalsub" << QByteArray("http 500");
        QTest::newRow("确认兑换, refused") << "exchange" << QByteArray(R"({"status":0,"msg":"收益余额不足"})");
        QTest::newRow("确认兑换, http 500") << "exchange" << QByteArray("http 500");
    }
    // After a refusal the next tap sends; after a failure whose outcome is not known (the
    // server may have acted), once the balances were watched for a while without a move.
    void failureGivesTheButtonBack()
    {
        QFETCH(QString, op);
        QFETCH(QByteArray, answer);
        QMBehaviorForm::setOutcomeWatchForTesting(1000, 200);
        QPointer<QPushButton> button = open(op);
        QMCannedAnswer slow = qmCanned(answer);
        slow.delayMs = 500;
        (*server)->setCannedAnswer("profit", op, slow);
        qmTap(button);
        qmDoubleTap(button);
        QVERIFY(qmWaitUntil([&] { return sent(op) == 1; }));
        // The answer and what it leaves on screen (the blocking spinner) gone, the button is the
        // user's again.
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(sent(op), 1);
        QTRY_VERIFY(!qmIsHeld(held));
        QVERIFY(qmWaitUntil([] { return !QMBehaviorForm::MoneyAction::outcomeOpen(kSpendsEarnings); }));
        // What was found is said until read.
        if (QMMoneyNotice::shown())
            qmTap(QMMoneyNotice::shown()->actionButton(kOutcomeReadTitle));
        QTRY_VERIFY(!QMMoneyNotice::shown());
        (*server)->clearCannedAnswers();
        qmTap(button);
        QVERIFY(qmWaitUntil([&] { return sent(op) == 2; }));
    }
};

QM_TEST(EarningsOneTapTest)
#include "tst_onetap.moc"
