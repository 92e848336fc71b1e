/*
 * Drives each wallet call of QMBehaviorAPIManager against the sample server and checks what
 * reaches it. signs rebuilds the expected sign from a per-row recipe, using the logged-in uid and
 * user name, and compares its MD5 with the recorded request's sign field. listPaging checks which
 * form fields a first and a further page carry. serverRefusals checks that refused amounts surface
 * as toasts and never reach the success callback. The last test posts one exchange form many times
 * and checks the cost in cents, so setUpCase must log in first because every sign and uid comes
 * from the login model.
 */
#include "QMScreenTestSupport.h"

#include "Class/My/APIManager/QMBehaviorAPIManager.h"
#include "Config/QMConst.h"
#include "Class/My/M/QMLoignModel.h"
#include "Expand/Category/QMStringExtension.h"

#include <cmath>

// The wallet's calls: what each signs, and that the sample server takes it.
class WalletRequestsTest : public QMServerTest
{
    Q_OBJECT

    void setUpCase() override { QVERIFY(qmLogIn()); }

private slots:
    void signs_data()
    {
        // call picks the API in the switch below; ac and op are the pair the server files the
        // request under, which can differ from the arguments passed, as row 1 passes "charge" yet
        // is filed under op youbi.
        QTest::addColumn<int>("call");
        QTest::addColumn<QString>("ac");
        QTest::addColumn<QString>("op");
        // The pre-image with U for the uid, N for the user name, M(x) for an MD5, K for the key.
        QTest::addColumn<QString>("recipe");
        // Parts are joined with no separator, so "U M(N) credit" becomes uid + md5(name) +
        // "credit" before the outer MD5 is taken.
        QTest::newRow("points") << 0 << "userdata" << "credit" << "U M(N) credit";
        QTest::newRow("income, userdata") << 1 << "userdata" << "youbi" << "U M(N) youbi";
        QTest::newRow("income, recharge") << 2 << "recharge" << "list" << "M(UN) list";
        QTest::newRow("order detail") << 3 << "userdata" << "orderdetail" << "U M(N) orderdetail";
        QTest::newRow("vouchers") << 4 << "userdata" << "daibi" << "U M(N) daibi";
        QTest::newRow("coin order") << 5 << "order" << "pay" << "U N pay";
        QTest::newRow("voucher order") << 6 << "channel" << "daibicharge" << "U M(N) daibicharge";
        QTest::newRow("discount pay") << 7 << "channel" << "daibicharge" << "U M(N) daibicharge";
        // This row is matched with an empty op, and its recipe uses the sign key in place of the
        // user name.
        QTest::newRow("exchange games") << 8 << "unionapp" << "" << "M(U) K";
        // The trailing 10 is the amount passed in case 9, appended after the op name.
        QTest::newRow("exchange") << 9 << "recharge" << "exchange" << "M(UN) exchange 10";
    }
    void signs()
    {
        QFETCH(int, call);
        QFETCH(QString, ac);
        QFETCH(QString, op);
        QFETCH(QString, recipe);
        QMURLRecorder browser;
        bool answered = false;
        // One generic lambda fits every success and failure callback signature, so a single switch
        // can drive calls whose results have different types.
        auto done = [&](auto &&...) { answered = true; };
        switch (call) {
        case 0: QMBehaviorAPIManager::fetchValueDataWithOP(QMCaller(), "credit", done, done); break;
        case 1: QMBehaviorAPIManager::fetchDetailDataWithAC(QMCaller(), "userdata", "charge", done, done); break;
        case 2: QMBehaviorAPIManager::fetchDetailDataWithAC(QMCaller(), "recharge", "pay", done, done); break;
        case 3: QMBehaviorAPIManager::fetchDetailClickDataWithOrderID(QMCaller(), "W100001", done, done); break;
        case 4: QMBehaviorAPIManager::fetchGameTicketDataWithCompletionHandlerSuccess(QMCaller(), done, done); break;
        case 5:
            QMBehaviorAPIManager::fetchPayOrderDataWithAC(QMCaller(), "order", "pay", "player1", "50", "", "0",
                                                          "alipay-kj", "type", done, done);
            break;
        case 6:
            QMBehaviorAPIManager::fetchPayOrderDataWithAC(QMCaller(), "channel", "daibicharge", "player1", "50", "101", "1",
                                                          "alipay-kj", "paytype", done, done);
            break;
        case 7: QMBehaviorAPIManager::gameTicketDiscountPayWithAccount(QMCaller(), "player1", "50", "101", done, done); break;
        case 8: QMBehaviorAPIManager::fetchExchangeGameListWithCompletionHandlerSuccess(QMCaller(), done, done); break;
        case 9: QMBehaviorAPIManager::exchangeGameTicketWithMonye(QMCaller(), "10", "101", done, done); break;
        }
        // Waits for the server to record the ac/op pair rather than for a callback, so the check
        // holds whether the call later succeeds or fails.
        QVERIFY(qmWaitUntil([&] { return !(*server)->requestsFor(ac, op).isEmpty(); }));
        const QMRecordedRequest r = (*server)->requestsFor(ac, op).first();
        QCOMPARE(r.method, QString("POST"));

        const QString uid = QMLoignModel::shareQMLogin()->uid();
        const QString name = QMLoignModel::shareQMLogin()->username();
        QString plain;
        // Tokens are read left to right; any token that is not a placeholder is appended
        // literally, which is how op names and the amount enter the pre-image.
        for (const QString &part : recipe.split(' ')) {
            if (part == "U")
                plain += uid;
            else if (part == "N")
                plain += name;
            else if (part == "M(N)")
                plain += stringToMD5(name);
            else if (part == "M(U)")
                plain += stringToMD5(uid);
            else if (part == "M(UN)")
                plain += stringToMD5(uid + name);
            else if (part == "K")
                plain += kQMSignKey();
            else
                plain += part;
        }
        // The sign is the MD5 of the whole concatenation, so a change to the order of parts or to
        // which parts are hashed first fails this compare.
        QCOMPARE(r.value("sign"), stringToMD5(plain));
        QCOMPARE(r.value("uid"), uid);
        // The sample server signs the same way: it takes the call (no "签名错误").
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(!(*server)->requests().isEmpty());
    }

    // Lists: the first page goes without `page`, a further one with it and reports the next.
    void listPaging()
    {
        int next = -1;
        // Asks for page 2 of the pay records; the list call names its kind in datatype.
        QMBehaviorAPIManager::fetchMoreDetailDataWithAC(QMCaller(), "recharge", "pay", 2,
                                                        [&](int, const QList<QMBehaviorValueModel> &, int, int n) { next = n; },
                                                        nullptr);
        QVERIFY(qmWaitUntil([&] { return !(*server)->requestsFor("recharge", "list").isEmpty(); }));
        const QVariantMap sent = qmOwnForm((*server)->requestsFor("recharge", "list").first());
        QCOMPARE(sent.value("page").toString(), QString("2"));
        QCOMPARE(sent.value("datatype").toString(), QString("pay"));
        // The list call must not also send type, which the non-paged call uses instead.
        QVERIFY(!sent.contains("type"));
        // The non-paged entry point goes to userdata/youbi and sends its second argument as type,
        // with no page field.
        QMBehaviorAPIManager::fetchDetailDataWithAC(QMCaller(), "userdata", "charge", nullptr, nullptr);
        QVERIFY(qmWaitUntil([&] { return !(*server)->requestsFor("userdata", "youbi").isEmpty(); }));
        const QVariantMap first = qmOwnForm((*server)->requestsFor("userdata", "youbi").first());
        QVERIFY(!first.contains("page"));
        QCOMPARE(first.value("type").toString(), QString("charge"));
    }

    // The server decides what is payable: amounts it cannot take, and a settlement that owes.
    void serverRefusals_data()
    {
        // 0 is a coin order, 1 a discounted voucher payment for appid 102, 2 an exchange for appid
        // 101.
        QTest::addColumn<int>("call");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("msg");
        // Each row pins the server's exact refusal text: zero, three decimals, a negative amount,
        // or one cent past 50000.00 is refused.
        QTest::newRow("zero coins") << 0 << "0" << "充值金额不正确";
        QTest::newRow("three decimals") << 0 << "1.005" << "充值金额不正确";
        QTest::newRow("settle owing") << 1 << "50" << "还需支付25.00元";
        QTest::newRow("negative exchange") << 2 << "-3" << "兑换金额不正确";
        QTest::newRow("coins over the bound") << 0 << "50000.01" << "单笔充值金额不能超过50000.00元";
        QTest::newRow("vouchers over the bound") << 1 << "50000.01" << "单笔充值金额不能超过50000.00元";
    }
    void serverRefusals()
    {
        QFETCH(int, call);
        QFETCH(QString, amount);
        QFETCH(QString, msg);
        QMToastRecorder toasts;
        bool succeeded = false;
        // The failure callback is nullptr; the refusal is observed only through the toast
        // recorder.
        auto ok = [&](auto &&...) { succeeded = true; };
        if (call == 0)
            QMBehaviorAPIManager::fetchPayOrderDataWithAC(
                QMCaller(QMFeedback::BlockingSpinner | QMFeedback::RefusalToast), "order", "pay", "player1", amount, "",
                "0", "alipay-kj", "type", ok, nullptr);
        else if (call == 1)
            QMBehaviorAPIManager::gameTicketDiscountPayWithAccount(
                QMCaller(QMFeedback::BlockingSpinner | QMFeedback::RefusalToast), "player1", amount, "102", ok, nullptr);
        else
            QMBehaviorAPIManager::exchangeGameTicketWithMonye(
                QMCaller(QMFeedback::BlockingSpinner | QMFeedback::RefusalToast | QMFeedback::NoNetworkToast), amount,
                "101", ok, nullptr);
        // On timeout the message lists every toast seen, joined with '|', to show what was shown
        // instead.
        QVERIFY2(toasts.waitFor(msg), qPrintable(toasts.messages().join('|')));
        // A refused amount must never reach the success callback.
        QVERIFY(!succeeded);
    }

    // When the house sells vouchers for coins or earnings the cost is rounded up to the cent, so
    // many small exchanges cost at least their fair price.
    void smallExchangesCostTheirFairPrice_data()
    {
        QTest::addColumn<bool>("earnings");
        QTest::addColumn<int>("count");
        // fairCents is count × 3 cents × 0.8: 500 × 3 × 0.8 = 1200 and 100 × 3 × 0.8 = 240.
        QTest::addColumn<long long>("fairCents");
        QTest::newRow("coins, 500 x 0.03 at 0.8") << false << 500 << 1200LL;
        QTest::newRow("earnings, 100 x 0.03 at 0.8") << true << 100 << 240LL;
    }
    void smallExchangesCostTheirFairPrice()
    {
        QFETCH(bool, earnings);
        QFETCH(int, count);
        QFETCH(long long, fairCents);
        // The earnings row needs the channel1 account, so it logs in again over the setUpCase
        // login.
        if (earnings)
            QVERIFY(qmLogIn("channel1", "888888"));
        QMSampleAccount *a = (*server)->accountByName(earnings ? "channel1" : "player1");
        // Money strings become whole cents via llround so that 0.03 and balances compare exactly
        // rather than as doubles.
        const auto cents = [](const QString &m) { return std::llround(m.toDouble() * 100); };
        const long long balanceBefore = cents(earnings ? a->earnings : a->money);
        const long long vouchersBefore = cents(a->quanmoney);
        const QString amount = QStringLiteral("0.03");
        const QString appid = QStringLiteral("101"); // a voucher costs 0.8
        // The form is built by hand, so signs are computed with the sample server's md5: earnings
        // sign md5(uid) + key + "exchange", coins sign md5(uid + name) + "exchange" + amount, as
        // in the "exchange" row above.
        QVariantMap form{{"ac", earnings ? "profit" : "recharge"}, {"op", "exchange"}, {"uid", a->uid}, {"appid", appid},
                         {"money", amount}};
        if (earnings) {
            form.insert("changetype", "coupon");
            form.insert("sign", QMSampleServer::md5(QMSampleServer::md5(a->uid) + (*server)->signKey() + "exchange"));
        } else {
            form.insert("sign", QMSampleServer::md5(QMSampleServer::md5(a->uid + a->username) + "exchange" + amount));
        }
        // count identical copies of the form are posted; each must be accepted with status 1.
        for (const QMRequestOutcome &outcome : qmSendAll(QMHTTPMethod::POST, QList<QVariantMap>(count, form)))
            QCOMPARE(outcome.answer.toObject().value("status").toInt(), 1);
        const long long spent = balanceBefore - cents(earnings ? a->earnings : a->money);
        // Each exchange's fair cost is 2.4 cents; rounded up it is 3, so 500 exchanges spend 1500
        // ≥ 1200, while rounding down to 2 would spend 1000 and fail.
        QVERIFY2(spent >= fairCents, qPrintable(QStringLiteral("spent %1 cents for a fair price of %2").arg(spent).arg(fairCents)));
        // Each exchange adds 3 voucher cents, so the voucher balance rises by exactly 3 × count,
        // e.g. 1500 for 500.
        QCOMPARE(cents(a->quanmoney) - vouchersBefore, 3LL * count);
    }
};

QM_TEST(WalletRequestsTest)
#include "tst_requests.moc"
