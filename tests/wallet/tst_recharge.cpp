#include "QMScreenTestSupport.h"

#include "AppDelegate.h"
#include "QMBehaviorChoicePayTypeViewController.h"
#include "QMBehaviorCoinRechargeViewController.h"
#include "QMBehaviorCoinViewController.h"
#include "QMBehaviorHeaderView.h"
#include "QMLoignModel.h"
#include "QMMyHeaderView.h"
#include "QMMyViewController.h"
#include "QMPayHandles.h"
#include "QMRootNavigationController.h"
#include "QMRootTableViewCell.h"
#include "QMSingleInstance.h"
#include "QMStringExtension.h"
#include "QMTableView.h"

#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QUrlQuery>

namespace {
struct BrowserAnswer
{
    int status = 0;
    QByteArray body;
    QByteArray location;
};

// What the browser does with the cashier: one request, redirects not followed.
BrowserAnswer browse(const QUrl &url, const QByteArray &postBody = QByteArray())
{
    static QNetworkAccessManager net;
    QNetworkRequest req(url);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply;
    if (postBody.isNull()) {
        reply = net.get(req);
    } else {
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        reply = net.post(req, postBody);
    }
    qmWaitUntil([reply] { return reply->isFinished(); });
    BrowserAnswer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.body = reply->readAll();
    a.location = reply->rawHeader("Location");
    reply->deleteLater();
    return a;
}
} // namespace

// A whole coin recharge: from the My tab through the cashier and back through a second launch.
class CoinRechargeTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<QMTestServer> server;
    QPointer<QMRootNavigationController> nav;
    QMMyViewController *my = nullptr;

    template<typename T>
    T *waitForTop()
    {
        qmWaitUntil([this] { return qobject_cast<T *>(nav->topViewController()) && !nav->isTransitioning(); });
        return qobject_cast<T *>(nav->topViewController());
    }

private slots:
    void initTestCase() { server = std::make_unique<QMTestServer>(); }
    void init()
    {
        qmResetClientState();
        QVERIFY(qmLogIn());
        my = new QMMyViewController;
        nav = qmShowInNavigation(my);
    }
    void cleanup()
    {
        delete nav.data();
        qmSettle(20);
        qmTestWindow();
    }

    void wholeRecharge_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("paid");
        QTest::newRow("paid") << "pay" << "9000" << "支付成功!" << true;
        QTest::newRow("failed") << "fail" << "4000" << "支付失败!" << false;
        QTest::newRow("cancelled") << "cancel" << "6001" << "用户中途取消!" << false;
    }
    void wholeRecharge()
    {
        QFETCH(QString, choice);
        QFETCH(QString, code);
        QFETCH(QString, toast);
        QFETCH(bool, paid);
        QMSampleAccount *account = (*server)->accountByName("player1");
        const QString before = account->money;
        const QString uid = QMLoignModel::shareQMLogin()->uid();

        // My tab -> coin page -> coin recharge -> pay-type screen.
        qmTap(my->headerView()->coinBtn());
        auto *coin = waitForTop<QMBehaviorCoinViewController>();
        QVERIFY(coin);
        QCOMPARE(coin->headerView()->contentLabel()->text(), QMLoignModel::shareQMLogin()->money());
        qmTap(coin->tableView()->cellForRowAtIndexPath(0));
        auto *form = waitForTop<QMBehaviorCoinRechargeViewController>();
        QVERIFY(form);
        QCOMPARE(form->rechargeNameTextField()->text(), QString("player1"));
        QCOMPARE(form->okNameTextField()->text(), QString("player1"));
        form->rechargeMoneyTextField()->setFocus();
        QTest::keyClicks(form->rechargeMoneyTextField(), "50");
        QCOMPARE(form->rechaegeMoneyLabel()->text(), QString("50"));
        qmTap(form->rechargeButton());
        auto *payType = waitForTop<QMBehaviorChoicePayTypeViewController>();
        QVERIFY(payType);

        // "去支付": the order, and the cashier opened in the browser.
        (*server)->clearRequests();
        QMURLRecorder browser;
        qmTap(payType->payButton());
        QVERIFY(qmWaitUntil([&] { return browser.opened().size() == 1; }));
        const auto orders = (*server)->requestsFor("order", "pay");
        QCOMPARE(orders.size(), 1);
        QVariantMap expected{{"ac", "order"},       {"op", "pay"},           {"toUserName", "player1"},
                             {"amount", "50"},      {"money", "0"},          {"appid", ""},
                             {"type", "alipay-kj"}, {"uid", uid},
                             {"sign", stringToMD5(uid + "player1" + "pay")}};
        QCOMPARE(qmOwnForm(orders.first()), expected);
        const QUrl cashier = browser.opened().first();
        QCOMPARE(cashier.adjusted(QUrl::RemoveQuery), QUrl((*server)->rootURL() + "/cashier"));
        const QString order = QUrlQuery(cashier).queryItemValue("order", QUrl::FullyDecoded);
        QVERIFY(order.contains("out_trade_no="));

        // The cashier page, and the button the user presses there.
        const BrowserAnswer page = browse(cashier);
        QCOMPARE(page.status, 200);
        QVERIFY(QString::fromUtf8(page.body).contains("确认付款"));
        QUrlQuery pressed;
        pressed.addQueryItem("order", QString::fromLatin1(QUrl::toPercentEncoding(order)));
        pressed.addQueryItem("result", choice);
        const BrowserAnswer back = browse(QUrl((*server)->rootURL() + "/cashier/result"),
                                          pressed.toString(QUrl::FullyEncoded).toUtf8());
        QCOMPARE(back.status, 302);
        const QString returnURL = QString::fromUtf8(back.location);
        QCOMPARE(returnURL, "com.qm.fendix.alipay://safepay/?resultStatus=" + code);

        // The browser opens the return link: a second launch hands it to the running client.
        AppDelegate delegate;
        QMSingleInstance running;
        QVERIFY(running.start({}));
        connect(&running, &QMSingleInstance::urlReceived, &delegate, &AppDelegate::openURL);
        (*server)->clearRequests();
        QMToastRecorder toasts;
        QProcess second;
        second.start(QStringLiteral(QM_CLIENT_BINARY), {returnURL});
        QVERIFY(second.waitForFinished(kQMTestWaitMs));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(toasts.waitFor(toast));
        if (paid) {
            QVERIFY(qmWaitUntil([&] { return nav->viewControllers().size() == 1 && !nav->isTransitioning(); }));
            const QString after = QString::number(before.toDouble() + 50, 'f', 2);
            QCOMPARE(account->money, after);
            QVERIFY(qmWaitUntil([&] { return my->headerView()->coinBtn()->text().contains(after); }));
        } else {
            qmSettle(300);
            QCOMPARE(nav->topViewController(), payType);
            QCOMPARE(account->money, before);
        }
        qmSettle(300);
        QCOMPARE((*server)->requestsFor("common", "recache").size(), paid ? 1 : 0);
        QCOMPARE(toasts.messages(), QStringList{toast});
    }

    // A return link nobody awaits is no proof of payment: the balance is asked again, no message.
    void returnWithoutPayment()
    {
        AppDelegate delegate;
        // Any earlier wait ends with a result.
        AliPayHandle::shareAliPayHandle()->processOrderWithPaymentResult(
            QUrl("com.qm.fendix.alipay://safepay/?resultStatus=6001"));
        QVERIFY(!AliPayHandle::shareAliPayHandle()->awaitsResult());
        bool called = false;
        AliPayHandle::shareAliPayHandle()->resultBlock = [&] { called = true; };
        qmSettle(300);
        (*server)->clearRequests();
        QMToastRecorder toasts;
        delegate.openURL(QUrl("com.qm.fendix.alipay://safepay/?resultStatus=9000"));
        QVERIFY(qmWaitUntil([&] { return (*server)->requestsFor("common", "recache").size() == 1; }));
        qmSettle(300);
        QCOMPARE(toasts.messages(), QStringList());
        QVERIFY(!called);
        AliPayHandle::shareAliPayHandle()->resultBlock = nullptr;
    }

    // The order text is never opened as an address: only inside the cashier's own.
    void orderTextStaysAParameter()
    {
        QMURLRecorder browser;
        AliPayHandle::aliPayBeginPay("https://elsewhere.example.com/?a=1&b=2#x", nullptr);
        QCOMPARE(browser.opened().size(), 1);
        const QUrl opened = browser.opened().first();
        QCOMPARE(opened.adjusted(QUrl::RemoveQuery), QUrl((*server)->rootURL() + "/cashier"));
        QCOMPARE(QUrlQuery(opened).queryItems(QUrl::FullyDecoded).size(), 1);
        QCOMPARE(QUrlQuery(opened).queryItemValue("order", QUrl::FullyDecoded),
                 QString("https://elsewhere.example.com/?a=1&b=2#x"));
    }
};

QM_TEST(CoinRechargeTest)
#include "tst_recharge.moc"
