#include "QMScreenTestSupport.h"

#include "AppDelegate/AppDelegate.h"
#include "Class/My/APIManager/QMBehaviorAPIManager.h"
#include "Class/My/C/Wallet/QMBechaviorGameTicketRechargeViewController.h"
#include "Class/My/C/Wallet/QMBehaviorChoicePayTypeViewController.h"
#include "Class/My/C/Wallet/QMBehaviorCoinRechargeViewController.h"
#include "Class/My/C/Wallet/QMBehaviorCoinViewController.h"
#include "Class/My/V/Wallet/QMBehaviorHeaderView.h"
#include "Class/My/M/QMLoignModel.h"
#include "Class/My/Support/QMMoneyOutcomeWatch.h"
#include "Class/My/V/Mine/QMMyHeaderView.h"
#include "Class/My/V/Wallet/QMBehaviorGamePickerView.h"
#include "Class/My/C/Mine/QMMyViewController.h"
#include "Expand/Category/QMOnePress.h"
#include "Class/Pay/Support/QMPayHandles.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Config/QMConst.h"
#include "Platform/QMAlertController.h"
#include "Platform/QMRootTableViewCell.h"
#include "Platform/QMSingleInstance.h"
#include "Expand/Category/QMStringExtension.h"
#include "Platform/QMTableView.h"
#include "Platform/QMURLOpener.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyleHints>
#include <QUrlQuery>
#include <optional>

// The sample server's way of printing an amount.
QString QMSampleWalletMoney(long long cents);

namespace {
// The time a user lets pass before a tap that is no second click of the last one.
void afterDoubleClickTime()
{
    qmSettle(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
}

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

QString htmlUnescaped(QString text)
{
    text.replace("&quot;", "\"").replace("&#39;", "'").replace("&lt;", "<").replace("&gt;", ">");
    return text.replace("&amp;", "&");
}

// The hidden fields of the cashier form whose button gives `result`, as the browser posts them.
QByteArray cashierForm(const QByteArray &page, const QString &result)
{
    static const QRegularExpression form(R"(<form[^>]*>(.*?)</form>)", QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression hidden(R"re(<input type="hidden" name="([^"]*)" value="([^"]*)"/>)re");
    for (auto f = form.globalMatch(QString::fromUtf8(page)); f.hasNext();) {
        const QString inner = f.next().captured(1);
        QUrlQuery fields;
        QString gives;
        for (auto i = hidden.globalMatch(inner); i.hasNext();) {
            const auto field = i.next();
            const QString value = htmlUnescaped(field.captured(2));
            if (field.captured(1) == "result")
                gives = value;
            fields.addQueryItem(field.captured(1), QString::fromLatin1(QUrl::toPercentEncoding(value)));
        }
        if (gives == result)
            return fields.toString(QUrl::FullyEncoded).toUtf8();
    }
    return QByteArray();
}

// The user at the cashier: the order's page, and its button that gives `result` ("pay", "fail"
// or "cancel"). The return link the browser is sent to; empty when the page refused.
QString pressAtCashier(QMSampleServer &server, const QUrl &cashier, const QString &result)
{
    const BrowserAnswer page = browse(cashier);
    if (page.status != 200)
        return QString();
    const BrowserAnswer back = browse(QUrl(server.rootURL() + "/cashier/result"), cashierForm(page.body, result));
    return back.status == 302 ? QString::fromUtf8(back.location) : QString();
}

// The order a cashier address carries, as its order text and its number.
QString orderTextOf(const QUrl &cashier)
{
    return QUrlQuery(cashier).queryItemValue("order", QUrl::FullyDecoded);
}

QString orderIdOf(const QUrl &cashier)
{
    return QUrlQuery(orderTextOf(cashier)).queryItemValue("out_trade_no", QUrl::FullyDecoded);
}

// The user goes to the browser's window, then comes back to `window`.
bool visitBrowserAndComeBack(QWidget *window)
{
    QWidget browserWindow;
    browserWindow.setWindowTitle("cashier");
    browserWindow.resize(320, 240);
    browserWindow.show();
    browserWindow.activateWindow();
    if (!qmWaitUntil([&] { return browserWindow.isActiveWindow() && !window->isActiveWindow(); }))
        return false;
    window->activateWindow();
    return qmWaitUntil([&] { return window->isActiveWindow(); });
}
} // namespace

// A whole coin recharge: from the My tab through the cashier and back through a second launch.
class CoinRechargeTest : public QMServerTest
{
    Q_OBJECT
    QPointer<QMRootNavigationController> nav;
    QMMyViewController *my = nullptr;

    template<typename T>
    T *waitForTop()
    {
        qmWaitUntil([this] { return qobject_cast<T *>(nav->topViewController()) && !nav->isTransitioning(); });
        return qobject_cast<T *>(nav->topViewController());
    }

    // My tab -> coin page -> coin recharge of `amount` for player1 -> pay-type screen.
    QMBehaviorChoicePayTypeViewController *payTypeFromMyTab(const QString &amount,
                                                            QMBehaviorCoinViewController **coinPage = nullptr)
    {
        qmTap(my->headerView()->coinBtn());
        auto *coin = waitForTop<QMBehaviorCoinViewController>();
        if (!coin)
            return nullptr;
        if (coinPage)
            *coinPage = coin;
        qmTap(coin->tableView()->cellForRowAtIndexPath(0));
        auto *form = waitForTop<QMBehaviorCoinRechargeViewController>();
        if (!form)
            return nullptr;
        form->rechargeMoneyTextField()->setFocus();
        QTest::keyClicks(form->rechargeMoneyTextField(), amount);
        qmTap(form->rechargeButton());
        return waitForTop<QMBehaviorChoicePayTypeViewController>();
    }

    // "去支付": the cashier address the browser was sent to (empty when none opened).
    QUrl pressPay(QMBehaviorChoicePayTypeViewController *payType, const QMURLRecorder &browser)
    {
        const qsizetype before = browser.opened().size();
        qmTap(payType->payButton());
        if (!qmWaitUntil([&] { return browser.opened().size() == before + 1; }))
            return QUrl();
        return browser.opened().last();
    }

    // Whether 去支付 shows that it is held: it says that the payment page is opening, cannot be
    // pressed, and looks other than when it can (`idle`: its look then, when known).
    static bool showsHeld(QPushButton *pay, const QImage &idle = QImage())
    {
        return pay->text() == QStringLiteral("正在打开支付页面...") && !pay->isEnabled()
               && (idle.isNull() || pay->grab().toImage() != idle);
    }
    // A tap on 去支付 while it shows that it is held, no second click of the last one; whether it
    // did show that.
    bool tapPayAgain(QMBehaviorChoicePayTypeViewController *payType)
    {
        afterDoubleClickTime();
        if (!showsHeld(payType->payButton()))
            return false;
        qmTap(payType->payButton());
        return qmWaitUntilQuiet();
    }

    int awayHoldMs = 0;
    int openerVerdictMs = 0;
    int openerEndMs = 0;

    void setUpCase() override
    {
        awayHoldMs = qmAwayHoldMs();
        openerVerdictMs = QMURLOpener::openerVerdictMs();
        openerEndMs = QMURLOpener::openerEndMs();
        QVERIFY(qmLogIn());
        my = new QMMyViewController;
        nav = qmShowInNavigation(my);
    }
    void tearDownCase() override
    {
        qmSetAwayHoldMs(awayHoldMs);
        QMURLOpener::setOpenerTimes(openerVerdictMs, openerEndMs);
        delete nav.data();
        QVERIFY(qmWaitUntilQuiet());
        qmTestWindow();
    }

private slots:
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
        const QUrl cashier = pressPay(payType, browser);
        QVERIFY(cashier.isValid());
        QCOMPARE(browser.opened().size(), 1);
        const auto orders = (*server)->requestsFor("order", "pay");
        QCOMPARE(orders.size(), 1);
        QVariantMap expected{{"ac", "order"},       {"op", "pay"},           {"toUserName", "player1"},
                             {"amount", "50"},      {"money", "0"},          {"appid", ""},
                             {"type", "alipay-kj"}, {"uid", uid},
                             {"sign", stringToMD5(uid + "player1" + "pay")}};
        QCOMPARE(qmOwnForm(orders.first()), expected);
        QCOMPARE(cashier.adjusted(QUrl::RemoveQuery), QUrl((*server)->rootURL() + "/cashier"));
        const QString orderId = orderIdOf(cashier);
        QVERIFY(!orderId.isEmpty());
        QVERIFY(AliPayHandle::shareAliPayHandle()->awaitsResult(orderId));

        // The cashier page, and the button the user presses there.
        const BrowserAnswer page = browse(cashier);
        QCOMPARE(page.status, 200);
        QVERIFY(QString::fromUtf8(page.body).contains("确认付款"));
        const QString returnURL = pressAtCashier(**server, cashier, choice);
        QCOMPARE(returnURL, "com.qm.fendix.alipay://safepay/?resultStatus=" + code + "&out_trade_no=" + orderId);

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
            QVERIFY(qmWaitUntilQuiet());
            QCOMPARE(nav->topViewController(), payType);
            QCOMPARE(account->money, before);
        }
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE((*server)->requestsFor("common", "recache").size(), paid ? 1 : 0);
        QCOMPARE(toasts.messages(), QStringList{toast});
        QVERIFY(!AliPayHandle::shareAliPayHandle()->awaitsResult(orderId));
    }

    // Paid while the user went back to the coin page: the page shows the new balance.
    void coinPageAfterPaidRecharge()
    {
        QMSampleAccount *account = (*server)->accountByName("player1");
        const QString after = QString::number(account->money.toDouble() + 0.5, 'f', 2);
        QMBehaviorCoinViewController *coin = nullptr;
        auto *payType = payTypeFromMyTab("0.5", &coin);
        QVERIFY(payType);
        QMURLRecorder browser;
        const QUrl cashier = pressPay(payType, browser);
        QVERIFY(cashier.isValid());
        nav->popToViewController(coin, false);
        QVERIFY(qmWaitUntil([&] { return nav->topViewController() == coin && !nav->isTransitioning(); }));

        const QString returnURL = pressAtCashier(**server, cashier, "pay");
        QVERIFY(!returnURL.isEmpty());
        AppDelegate delegate;
        QMToastRecorder toasts;
        delegate.openURL(QUrl(returnURL));
        QVERIFY(toasts.waitFor("支付成功!"));
        QCOMPARE(account->money, after);
        QVERIFY(qmWaitUntil([&] { return coin->headerView()->contentLabel()->text() == after; }));
        QCOMPARE(nav->topViewController(), coin);
    }

    // While an order is open, a return that is not its own shows nothing and closes nothing: the
    // order still waits, and its real result is still taken. A return in the registered scheme
    // still refreshes the balance.
    void forgedReturns_data()
    {
        QTest::addColumn<QString>("url"); // %1: the open order
        QTest::addColumn<int>("refreshes");
        QTest::newRow("names no order") << "com.qm.fendix.alipay://safepay/?resultStatus=9000" << 1;
        QTest::newRow("another order") << "com.qm.fendix.alipay://safepay/?resultStatus=9000&out_trade_no=W0" << 1;
        QTest::newRow("web scheme") << "http://safepay/?resultStatus=9000&out_trade_no=%1" << 0;
        QTest::newRow("longer scheme") << "com.qm.fendix.alipay.x://safepay/?resultStatus=9000&out_trade_no=%1" << 0;
        QTest::newRow("wechat without a wechat payment") << "wx1234://pay/?ret=0" << 1;
    }
    void forgedReturns()
    {
        QFETCH(QString, url);
        QFETCH(int, refreshes);
        auto *payType = payTypeFromMyTab("1");
        QVERIFY(payType);
        QMURLRecorder browser;
        const QUrl cashier = pressPay(payType, browser);
        const QString orderId = orderIdOf(cashier);
        QVERIFY(!orderId.isEmpty());

        AppDelegate delegate;
        (*server)->clearRequests();
        QMToastRecorder toasts;
        delegate.openURL(QUrl(url.contains("%1") ? url.arg(orderId) : url));
        // The refresh is waited for; the settle then shows nothing more comes.
        QVERIFY(qmWaitUntil([&] { return (*server)->requestsFor("common", "recache").size() >= refreshes; }));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(toasts.messages(), QStringList());
        QCOMPARE(nav->topViewController(), payType);
        QCOMPARE((*server)->requestsFor("common", "recache").size(), refreshes);
        QVERIFY(AliPayHandle::shareAliPayHandle()->awaitsResult(orderId));

        // The order's own result still counts.
        delegate.openURL(QUrl(pressAtCashier(**server, cashier, "cancel")));
        QVERIFY(toasts.waitFor("用户中途取消!"));
        QVERIFY(!AliPayHandle::shareAliPayHandle()->awaitsResult(orderId));
        QCOMPARE(nav->topViewController(), payType);
    }

    // Two orders from one screen: cancelling the first leaves the second waiting for its own
    // result, which pays once; the first's return again is no result.
    void eachOrderAwaitsItsOwnResult()
    {
        QMSampleAccount *account = (*server)->accountByName("player1");
        const QString after = QString::number(account->money.toDouble() + 2, 'f', 2);
        auto *payType = payTypeFromMyTab("2");
        QVERIFY(payType);
        QMURLRecorder browser;
        const QUrl first = pressPay(payType, browser);
        QVERIFY(visitBrowserAndComeBack(payType->window()));
        afterDoubleClickTime();
        const QUrl second = pressPay(payType, browser);
        QVERIFY(orderIdOf(first) != orderIdOf(second));

        AppDelegate delegate;
        QMToastRecorder toasts;
        const QString cancelled = pressAtCashier(**server, first, "cancel");
        delegate.openURL(QUrl(cancelled));
        QVERIFY(toasts.waitFor("用户中途取消!"));
        QCOMPARE(nav->topViewController(), payType);

        (*server)->clearRequests();
        delegate.openURL(QUrl(pressAtCashier(**server, second, "pay")));
        QVERIFY(toasts.waitFor("支付成功!"));
        QVERIFY(qmWaitUntil([&] { return nav->viewControllers().size() == 1 && !nav->isTransitioning(); }));
        QCOMPARE(account->money, after);

        delegate.openURL(QUrl(cancelled));
        QVERIFY(qmWaitUntil([&] { return (*server)->requestsFor("common", "recache").size() >= 2; }));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(toasts.messages(), (QStringList{"用户中途取消!", "支付成功!"}));
        QCOMPARE((*server)->requestsFor("common", "recache").size(), 2);
    }

    // The cashier is a window of its own, not a screen over this one: while the order just opened
    // is out in the browser, 去支付 says that the payment page is opening and cannot be pressed
    // (it looked as idle for 15 seconds while ignoring clicks), and further taps on it open no
    // other order, until its result comes back, or the user comes back to the window from
    // elsewhere, or, while the window kept its activation, a few seconds have passed. Then it
    // reads as before and a tap is a new order; let go by the time alone, it says where the
    // order's page is, and a tap opens that page again rather than making a second order.
    void payHeldWhileAtCashier_data()
    {
        QTest::addColumn<QString>("until");
        QTest::newRow("its result comes back") << "result";
        QTest::newRow("the user comes back to the window") << "back";
        QTest::newRow("a few seconds in the window") << "time";
    }
    void payHeldWhileAtCashier()
    {
        QFETCH(QString, until);
        // Only the row about time lets time free it.
        qmSetAwayHoldMs(until == "time" ? 300 : 10 * kQMTestWaitMs);
        auto *payType = payTypeFromMyTab("1");
        QVERIFY(payType);
        QMURLRecorder browser;
        QVERIFY(qmWaitUntilQuiet());
        const QImage idle = payType->payButton()->grab().toImage();
        QMToastRecorder toasts;
        const QUrl cashier = pressPay(payType, browser);
        QVERIFY(cashier.isValid());
        QVERIFY(showsHeld(payType->payButton(), idle));
        auto orders = [&] { return (*server)->requestsFor("order", "pay").size(); };
        QCOMPARE(orders(), 1);
        AppDelegate delegate;
        if (until != "time") {
            QVERIFY(tapPayAgain(payType));
            QVERIFY(tapPayAgain(payType));
            QCOMPARE(orders(), 1);
            QCOMPARE(browser.opened().size(), 1);
        }
        if (until == "result") {
            // Another order's return frees nothing; this order's own does, whatever it says.
            delegate.openURL(QUrl("com.qm.fendix.alipay://safepay/?resultStatus=6001&out_trade_no=W0"));
            QVERIFY(qmWaitUntilQuiet());
            QVERIFY(tapPayAgain(payType));
            QCOMPARE(orders(), 1);
            delegate.openURL(QUrl(pressAtCashier(**server, cashier, "cancel")));
            QVERIFY(toasts.waitFor("用户中途取消!"));
        } else if (until == "back") {
            QVERIFY(visitBrowserAndComeBack(payType->window()));
        }
        QVERIFY(qmWaitUntil([&] { return !qmIsHeld(payType->payButton()); }));
        QCOMPARE(payType->payButton()->text(), QString("去支付"));
        QVERIFY(payType->payButton()->isEnabled());
        QCOMPARE(nav->topViewController(), payType);
        // Let go with nothing showing that the user saw the page, the button says where it is.
        if (until == "time")
            QVERIFY(toasts.waitFor(kCashierInBrowserMsg));
        else
            QVERIFY(!toasts.messages().contains(kCashierInBrowserMsg));
        QVERIFY(!toasts.messages().contains(kCashierNotSeenMsg));
        afterDoubleClickTime();
        const QUrl next = pressPay(payType, browser);
        QVERIFY(next.isValid());
        QCOMPARE(orders(), until == "time" ? 1 : 2);
        QCOMPARE(orderIdOf(next) == orderIdOf(cashier), until == "time");
    }

    // 去支付 let go by its wait alone, the window never left: the order is made, and the words say
    // where its page is: in the browser, when the system said it opened (a browser that opened
    // without taking the focus), or that it may not have opened, when the opener said nothing in
    // time. Either way the next tap opens that order's page again and makes no other; once the
    // user has been away to it and back, a tap is a new order.
    void cashierLetGoByTimeSaysWhere_data()
    {
        QTest::addColumn<bool>("toldOpened");
        QTest::addColumn<QString>("said");
        QTest::newRow("the system said it opened") << true << kCashierInBrowserMsg;
        QTest::newRow("the opener said nothing in time") << false << kCashierNotSeenMsg;
    }
    void cashierLetGoByTimeSaysWhere()
    {
        QFETCH(bool, toldOpened);
        QFETCH(QString, said);
        qmSetAwayHoldMs(300);
        // The system's answer at once, or an opener program whose exit tells nothing any more.
        QMURLOpener::setOpenerTimes(0, 10 * kQMTestWaitMs);
        std::optional<QMURLRecorder> browser;
        std::optional<QMFakeOpener> opener;
        if (toldOpened)
            browser.emplace();
        else
            opener.emplace(0);
        const auto links = [&] {
            QStringList out;
            if (browser)
                for (const QUrl &url : browser->opened())
                    out << url.toString();
            return browser ? out : opener->links();
        };
        auto *payType = payTypeFromMyTab("1");
        QVERIFY(payType);
        QMToastRecorder toasts;
        auto orders = [&] { return (*server)->requestsFor("order", "pay").size(); };
        const qsizetype before = orders();
        qmTap(payType->payButton());
        QVERIFY(toasts.waitFor(said));
        QVERIFY(qmWaitUntil([&] { return !qmIsHeld(payType->payButton()); }));
        QCOMPARE(toasts.messages(), QStringList{said});
        QCOMPARE(links().size(), 1);

        afterDoubleClickTime();
        qmTap(payType->payButton());
        QVERIFY(qmWaitUntil([&] { return links().size() == 2; }));
        QCOMPARE(links().at(1), links().at(0));
        QCOMPARE(orders(), before + 1);
        QVERIFY(showsHeld(payType->payButton()));

        QVERIFY(visitBrowserAndComeBack(payType->window()));
        QVERIFY(qmWaitUntil([&] { return !qmIsHeld(payType->payButton()); }));
        afterDoubleClickTime();
        qmTap(payType->payButton());
        QVERIFY(qmWaitUntil([&] { return links().size() == 3; }));
        QCOMPARE(orders(), before + 2);
        QVERIFY(orderIdOf(QUrl(links().at(2))) != orderIdOf(QUrl(links().at(0))));
        QVERIFY(qmWaitUntil([] { return !QMFakeOpener::running(); }));
    }

    // Whether the cashier page opened is told by the desktop's opener as it ends. One that fails
    // says so, with the message for a link nothing opens, and lets 去支付 go at once: the user is
    // not at the cashier, and a next tap tries that order's page again, making no other order.
    // While the opener is still on its way (a browser slow to come up), and once it opened the
    // page, 去支付 stays held and says so. An opener that fails once a browser could have shown the
    // page (it may live as long as the browser it started) tells nothing, and 去支付 waits for the
    // user as after a page that opened (it said that no application opens the link, and let 去支付
    // go).
    void cashierOpenerTells_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("waits");
        QTest::addColumn<bool>("late"); // after the time its exit tells in
        QTest::newRow("nothing opens it") << 3 << false << false;
        QTest::newRow("nothing opens it, after a while") << 3 << true << false;
        QTest::newRow("opened after a while") << 0 << true << false;
        QTest::newRow("fails once a browser could have shown") << 3 << true << true;
    }
    void cashierOpenerTells()
    {
        QFETCH(int, exitCode);
        QFETCH(bool, waits);
        QFETCH(bool, late);
        qmSetAwayHoldMs(10 * kQMTestWaitMs);
        // The opener's exit tells for as long as the test takes, or from the start not at all.
        QMURLOpener::setOpenerTimes(late ? 0 : 10 * kQMTestWaitMs, 10 * kQMTestWaitMs);
        auto *payType = payTypeFromMyTab("1");
        QVERIFY(payType);
        QMFakeOpener opener(exitCode, waits);
        QMToastRecorder toasts;
        auto orders = [&] { return (*server)->requestsFor("order", "pay").size(); };
        const qsizetype before = orders();
        qmTap(payType->payButton());
        QVERIFY(qmWaitUntil([&] { return opener.links().size() == 1; }));
        QCOMPARE(orders(), before + 1);
        QCOMPARE(QUrl(opener.links().first()).adjusted(QUrl::RemoveQuery), QUrl((*server)->rootURL() + "/cashier"));
        if (waits) {
            QVERIFY(tapPayAgain(payType));
            QCOMPARE(orders(), before + 1);
            QVERIFY(toasts.messages().isEmpty());
            opener.letGo();
        }
        if (exitCode != 0 && !late) {
            QVERIFY(toasts.waitFor(QMURLOpener::noApplicationMessage()));
            QVERIFY(qmWaitUntil([&] { return !qmIsHeld(payType->payButton()); }));
            QCOMPARE(toasts.messages(), QStringList{QMURLOpener::noApplicationMessage()});
            afterDoubleClickTime();
            qmTap(payType->payButton());
            QVERIFY(qmWaitUntil([&] { return opener.links().size() == 2; }));
            QCOMPARE(opener.links().at(1), opener.links().at(0));
            QCOMPARE(orders(), before + 1);
            QVERIFY(qmWaitUntil([&] { return toasts.messages().size() == 2; }));
        } else {
            QVERIFY(qmWaitUntil([] { return !QMFakeOpener::running(); }));
            QVERIFY(qmWaitUntilQuiet());
            QVERIFY(toasts.messages().isEmpty());
            // The user is at the cashier now.
            QVERIFY(qmIsHeld(payType->payButton()));
            QVERIFY(showsHeld(payType->payButton()));
            QVERIFY(visitBrowserAndComeBack(payType->window()));
            QVERIFY(qmWaitUntil([&] { return !qmIsHeld(payType->payButton()); }));
            QCOMPARE(payType->payButton()->text(), QString("去支付"));
            QCOMPARE(orders(), before + 1);
        }
        QVERIFY(qmWaitUntil([] { return !QMFakeOpener::running(); }));
    }

    // A return link nobody awaits is no proof of payment: the balance is asked again, no message.
    void returnWithoutPayment()
    {
        AppDelegate delegate;
        bool called = false;
        AliPayHandle::shareAliPayHandle()->resultBlock = [&] { called = true; };
        QVERIFY(qmWaitUntilQuiet());
        (*server)->clearRequests();
        QMToastRecorder toasts;
        delegate.openURL(QUrl("com.qm.fendix.alipay://safepay/?resultStatus=9000"));
        QVERIFY(qmWaitUntil([&] { return (*server)->requestsFor("common", "recache").size() == 1; }));
        QVERIFY(qmWaitUntilQuiet());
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

// The sample server's orders as an attacker or a second order would meet them: held vouchers
// set aside while an order is open, the cashier's result bound to its own page, order numbers
// that cannot be guessed, and a bound on what one order may credit.
class CashierOrdersTest : public QMServerTest
{
    Q_OBJECT
    int payers = 0;

    // A new account with coins, logged in, holding 15.00 vouchers of game 101 (bought for 12.00).
    QMSampleAccount *payerHoldingVouchers()
    {
        const QString name = QStringLiteral("payer%1").arg(++payers);
        QMSampleAccount &a = (*server)->addAccount(name, "123456");
        a.money = "100";
        if (!qmLogIn(name, "123456"))
            return nullptr;
        bool exchanged = false;
        QMBehaviorAPIManager::exchangeGameTicketWithMonye(QMCaller(), "15", "101", [&] { exchanged = true; }, nullptr);
        if (!qmWaitUntil([&] { return exchanged; }))
            return nullptr;
        return &a;
    }

    // Orders a voucher recharge of `amount` for channel1 that uses the held vouchers; the
    // cashier address of the order (empty when refused).
    QUrl voucherOrder(const QString &amount)
    {
        return order("channel", "daibicharge", "channel1", amount, "101", "1", "paytype");
    }
    QUrl order(const QString &ac, const QString &op, const QString &account, const QString &amount,
               const QString &appid, const QString &discount, const QString &key)
    {
        QString text;
        bool answered = false;
        QMBehaviorAPIManager::fetchPayOrderDataWithAC(
            QMCaller(), ac, op, account, amount, appid, discount, "alipay-kj", key,
            [&](const QJsonValue &content) {
                text = content.toString();
                answered = true;
            },
            [&](const QMError &) { answered = true; });
        qmWaitUntil([&] { return answered; });
        if (text.isEmpty())
            return QUrl();
        QUrl cashier((*server)->rootURL() + "/cashier");
        cashier.setQuery("order=" + QString::fromLatin1(QUrl::toPercentEncoding(text)));
        return cashier;
    }
    static QString payableOf(const QUrl &cashier)
    {
        return QUrlQuery(orderTextOf(cashier)).queryItemValue("total_fee", QUrl::FullyDecoded);
    }
    static long long cents(const QString &amount) { return qRound64(amount.toDouble() * 100); }

private slots:
    // Two open orders over the same 15.00 held vouchers, both paid: the second pays for all it
    // credits, the payer's vouchers end at zero, and the vouchers credited are the held ones plus
    // what was paid at the game's rate.
    void heldVouchersSpentOnce()
    {
        QMSampleAccount *payer = payerHoldingVouchers();
        QVERIFY(payer);
        QMSampleAccount *member = (*server)->accountByName("channel1");
        const long long payerBefore = cents(payer->quanmoney);
        const long long memberBefore = cents(member->quanmoney);
        const QUrl first = voucherOrder("20");
        const QUrl second = voucherOrder("20");
        QCOMPARE(payableOf(first), QString("4.00"));   // 5.00 after the held 15.00, at 0.8
        QCOMPARE(payableOf(second), QString("16.00")); // nothing held is left for it
        QVERIFY(pressAtCashier(**server, first, "pay").startsWith("com.qm.fendix.alipay://safepay/?resultStatus=9000"));
        QVERIFY(pressAtCashier(**server, second, "pay").startsWith("com.qm.fendix.alipay://safepay/?resultStatus=9000"));

        QCOMPARE(cents(payer->quanmoney), payerBefore - 1500);
        QVERIFY(cents(payer->quanmoney) >= 0);
        QCOMPARE(cents(member->quanmoney), memberBefore + 4000);
        // 40.00 credited = 15.00 held + 20.00 paid at 0.8.
        QCOMPARE(cents(payableOf(first)) + cents(payableOf(second)), 2000);
    }

    // A failed or cancelled order gives back what it set aside; meanwhile no other order has it.
    void heldVouchersGivenBack_data()
    {
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("code");
        QTest::newRow("failed") << "fail" << "4000";
        QTest::newRow("cancelled") << "cancel" << "6001";
    }
    void heldVouchersGivenBack()
    {
        QFETCH(QString, result);
        QFETCH(QString, code);
        QMSampleAccount *payer = payerHoldingVouchers();
        QVERIFY(payer);
        const QString vouchers = payer->quanmoney;
        const QUrl open = voucherOrder("20");
        QCOMPARE(payableOf(open), QString("4.00"));
        QCOMPARE(payableOf(voucherOrder("20")), QString("16.00"));
        QVERIFY(pressAtCashier(**server, open, result).contains("resultStatus=" + code));
        QCOMPARE(payableOf(voucherOrder("20")), QString("4.00"));
        QCOMPARE(payer->quanmoney, vouchers);
    }

    // The result form settles nothing without the token of its order's own page; order numbers
    // are random; the return link names its order. An order may credit up to 50000.00.
    void cashierResultNeedsItsToken_data()
    {
        QTest::addColumn<QString>("token"); // "own", "other", "none" or a made-up one
        QTest::addColumn<int>("status");
        QTest::newRow("no token") << "none" << 403;
        QTest::newRow("made-up token") << "00000000000000000000000000000000" << 403;
        QTest::newRow("another order's token") << "other" << 403;
        QTest::newRow("its own token") << "own" << 302;
    }
    void cashierResultNeedsItsToken()
    {
        QFETCH(QString, token);
        QFETCH(int, status);
        QVERIFY(qmLogIn());
        QMSampleAccount *account = (*server)->accountByName("player1");
        const QString before = account->money;
        const QUrl mine = order("order", "pay", "player1", "50000", "", "0", "type");
        const QUrl other = order("order", "pay", "player1", "1", "", "0", "type");
        const QString id = orderIdOf(mine);
        static const QRegularExpression random("^W[0-9a-f]{24}$");
        QVERIFY2(random.match(id).hasMatch(), qPrintable(id));
        QVERIFY(random.match(orderIdOf(other)).hasMatch() && orderIdOf(other) != id);

        auto tokenOf = [](const QUrl &cashier) {
            return QUrlQuery(QString::fromLatin1(cashierForm(browse(cashier).body, "pay"))).queryItemValue("token");
        };
        QUrlQuery form;
        form.addQueryItem("order", QString::fromLatin1(QUrl::toPercentEncoding(orderTextOf(mine))));
        form.addQueryItem("result", "pay");
        if (token == "own")
            form.addQueryItem("token", tokenOf(mine));
        else if (token == "other")
            form.addQueryItem("token", tokenOf(other));
        else if (token != "none")
            form.addQueryItem("token", token);
        const BrowserAnswer back = browse(QUrl((*server)->rootURL() + "/cashier/result"),
                                          form.toString(QUrl::FullyEncoded).toUtf8());
        QCOMPARE(back.status, status);
        if (status == 302) {
            QCOMPARE(QString::fromUtf8(back.location), "com.qm.fendix.alipay://safepay/?resultStatus=9000&out_trade_no=" + id);
            QCOMPARE(cents(account->money), cents(before) + 5000000);
        } else {
            QCOMPARE(account->money, before);
            QCOMPARE(browse(mine).status, 200); // still open
        }
    }

    // An account may have 50 orders open at the cashier, coins and vouchers together; a further
    // one is refused until one of them is settled or cancelled. Other accounts order on.
    void openOrdersBounded()
    {
        const QString name = QStringLiteral("payer%1").arg(++payers);
        (*server)->addAccount(name, "123456");
        QVERIFY(qmLogIn(name, "123456"));
        QMLoignModel *s = QMLoignModel::shareQMLogin();
        auto orderCoins = [&] {
            QVariantMap form{{"ac", "order"}, {"op", "pay"}, {"toUserName", name}, {"amount", "1"}, {"type", "alipay-kj"},
                             {"uid", s->uid()}, {"sign", QMSampleServer::md5(s->uid() + name + "pay")}};
            return qmSend(QMHTTPMethod::POST, form).answer.toObject();
        };
        auto orderVouchers = [&] {
            QVariantMap form{{"ac", "channel"}, {"op", "daibicharge"}, {"toUserName", "channel1"}, {"amount", "20"},
                             {"money", "0"}, {"appid", "101"}, {"paytype", "alipay-kj"}, {"uid", s->uid()},
                             {"sign", QMSampleServer::md5(s->uid() + QMSampleServer::md5(name) + "daibicharge")}};
            return qmSend(QMHTTPMethod::POST, form).answer.toObject();
        };
        QList<QUrl> open;
        for (int i = 0; i < 49; ++i) {
            const QJsonObject answer = orderCoins();
            QCOMPARE(answer.value("status").toInt(), 1);
            QUrl cashier((*server)->rootURL() + "/cashier");
            cashier.setQuery("order=" + QString::fromLatin1(QUrl::toPercentEncoding(answer.value("content").toString())));
            open << cashier;
        }
        QCOMPARE(orderVouchers().value("status").toInt(), 1); // the fiftieth
        const QString refusal = QStringLiteral("未完成的订单过多,请先完成或取消已有订单");
        QCOMPARE(orderCoins().value("msg").toString(), refusal);
        QVERIFY(pressAtCashier(**server, open.takeFirst(), "cancel").contains("resultStatus=6001"));
        QCOMPARE(orderCoins().value("status").toInt(), 1);
        QCOMPARE(orderCoins().value("msg").toString(), refusal);
        QVERIFY(pressAtCashier(**server, open.takeFirst(), "pay").contains("resultStatus=9000"));
        QCOMPARE(orderVouchers().value("status").toInt(), 1);
        QCOMPARE(orderVouchers().value("msg").toString(), refusal);
        QVERIFY(qmLogIn());
        QVERIFY(order("order", "pay", "player1", "1", "", "0", "type").isValid());
    }

    void amountsPrint_data()
    {
        QTest::addColumn<long long>("cents");
        QTest::addColumn<QString>("text");
        QTest::newRow("negative with a fraction") << -1550LL << "-15.50";
        QTest::newRow("negative below one") << -5LL << "-0.05";
        QTest::newRow("zero") << 0LL << "0.00";
        QTest::newRow("positive") << 1550LL << "15.50";
    }
    void amountsPrint()
    {
        QFETCH(long long, cents);
        QFETCH(QString, text);
        QCOMPARE(QMSampleWalletMoney(cents), text);
    }
};

// A voucher recharge from its form to the cashier, as a payer holding vouchers makes it: the amount
// the form shows is the one the order asks, so the cashier opens; an order that asks another
// (another order holds the vouchers) opens none until the screen has shown its amount; a lost
// order says what it may hold.
class VoucherOrderTest : public QMServerTest
{
    Q_OBJECT
    std::unique_ptr<QMScreenHost> host;
    int payers = 0;

    // A new account with 100 coins, logged in, holding `held` vouchers of 星海纪元 it bought.
    QMSampleAccount *newPayer(const QString &held)
    {
        const QString name = QStringLiteral("voucherpayer%1").arg(++payers);
        QMSampleAccount &a = (*server)->addAccount(name, "123456");
        a.money = "100";
        if (!qmLogIn(name, "123456"))
            return nullptr;
        if (!held.isEmpty()) {
            auto bought = std::make_shared<bool>(false);
            QMBehaviorAPIManager::exchangeGameTicketWithMonye(QMCaller(), held, "101", [bought] { *bought = true; },
                                                             nullptr);
            if (!qmWaitUntil([&] { return *bought; }))
                return nullptr;
        }
        return &a;
    }
    // The recharge form, filled for channel1: `amount` vouchers of the game at `gameRow` of the
    // list (星海纪元 0.8, 剑影江湖 0.5, 萌宠物语 1), the held vouchers deducted when `deduct`.
    QMBechaviorGameTicketRechargeViewController *filledForm(int gameRow, const QString &amount, bool deduct)
    {
        auto *form = host->push(new QMBechaviorGameTicketRechargeViewController);
        if (!qmWaitUntil([form] { return form->model().has_value(); }))
            return nullptr;
        if (gameRow > 0) {
            qmTap(form->selectGameButton());
            if (!form->pickView())
                return nullptr;
            form->pickView()->pickView()->setCurrentRow(gameRow);
            qmTap(form->pickView()->enterButton());
            if (!qmWaitUntil([form] { return !form->pickView(); }))
                return nullptr;
        }
        for (QLineEdit *field : {form->rechargeNameTextField(), form->okNameTextField()})
            QTest::keyClicks(field, "channel1");
        QTest::keyClicks(form->rechargeMoneyTextField(), amount);
        if (deduct)
            qmTap(form->isDeductionButton());
        return qmWaitUntilQuiet() ? form : nullptr;
    }
    QMBehaviorChoicePayTypeViewController *payScreen(QMBechaviorGameTicketRechargeViewController *form)
    {
        qmTap(form->rechargeButton());
        auto *payType = host->waitForTop<QMBehaviorChoicePayTypeViewController>();
        return payType && qmWaitUntilQuiet() ? payType : nullptr;
    }
    static QString feeOf(const QUrl &cashier)
    {
        return QUrlQuery(orderTextOf(cashier)).queryItemValue("total_fee", QUrl::FullyDecoded);
    }

    void setUpCase() override { host = std::make_unique<QMScreenHost>(); }
    void tearDownCase() override { host.reset(); }

private slots:
    // Large amounts at each rate: the form shows what the order asks to the cent, and 去支付
    // opens its cashier (a cent off, the order was refused and a new one left open at each tap).
    void legitimateOrdersReachTheCashier_data()
    {
        QTest::addColumn<int>("gameRow");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("deduct");
        QTest::addColumn<QString>("payable");
        QTest::newRow("星海纪元 16386.55") << 0 << "16386.55" << false << "13109.24";
        QTest::newRow("星海纪元 16384.05") << 0 << "16384.05" << false << "13107.24";
        QTest::newRow("剑影江湖 33333.33") << 1 << "33333.33" << false << "16666.67";
        QTest::newRow("萌宠物语 32768.01") << 2 << "32768.01" << false << "32768.01";
        QTest::newRow("星海纪元 16400.05 less 15.00 held") << 0 << "16400.05" << true << "13108.04";
    }
    void legitimateOrdersReachTheCashier()
    {
        QFETCH(int, gameRow);
        QFETCH(QString, amount);
        QFETCH(bool, deduct);
        QFETCH(QString, payable);
        QVERIFY(newPayer(deduct ? "15" : ""));
        auto *form = filledForm(gameRow, amount, deduct);
        QVERIFY(form);
        QCOMPARE(form->rechaegeMoneyLabel()->text(), payable);
        auto *payType = payScreen(form);
        QVERIFY(payType);
        QMURLRecorder browser;
        qmTap(payType->payButton());
        QVERIFY(qmWaitUntil([&] { return browser.opened().size() == 1; }));
        QCOMPARE(feeOf(browser.opened().first()), payable);
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE((*server)->requestsFor("channel", "daibicharge").size(), 1);
        QVERIFY(QMMoneyNotice::shownForTesting().isEmpty());
        QVERIFY(payType->payableLabel()->isHidden());
    }

    // The pay screen was made for 4.00 (20 at 0.8 less the 15.00 held); its first order holds the
    // vouchers, and the user comes back from its cashier without paying. The next 去支付 makes an
    // order that asks 16.00: no cashier opens, the user is told, and the screen shows 16.00. The
    // tap after that opens the cashier of that order, for the amount shown: no third order.
    void stalePayScreenShowsTheAmountFirst()
    {
        QVERIFY(newPayer("15"));
        auto *form = filledForm(0, "20", true);
        QVERIFY(form);
        QCOMPARE(form->rechaegeMoneyLabel()->text(), QString("4.00"));
        auto *payType = payScreen(form);
        QVERIFY(payType);
        QMURLRecorder browser;
        auto orders = [&] { return (*server)->requestsFor("channel", "daibicharge").size(); };
        qmTap(payType->payButton());
        QVERIFY(qmWaitUntil([&] { return browser.opened().size() == 1; }));
        QCOMPARE(feeOf(browser.opened().first()), QString("4.00"));
        QVERIFY(visitBrowserAndComeBack(payType->window()));
        QVERIFY(qmWaitUntil([&] { return !qmIsHeld(payType->payButton()); }));

        afterDoubleClickTime();
        qmTap(payType->payButton());
        QVERIFY(qmWaitUntil([&] { return qmMoneyNoticeShown() == kPayableChangedMsg.arg("16.00", "4.00"); }));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(orders(), 2);
        QCOMPARE(browser.opened().size(), 1);
        QVERIFY(payType->payableLabel()->isVisible());
        QCOMPARE(payType->payableLabel()->text(), QString("需要支付16.00元"));
        qmReadMoneyNotice();

        QTRY_VERIFY(!qmIsHeld(payType->payButton()));
        afterDoubleClickTime();
        qmTap(payType->payButton());
        QVERIFY(qmWaitUntil([&] { return browser.opened().size() == 2; }));
        QCOMPARE(feeOf(browser.opened().last()), QString("16.00"));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(orders(), 2);
        QCOMPARE(QMMoneyNotice::shownForTesting().size(), 1);
        // It is a real order at the server: paid there, it settles.
        QVERIFY(pressAtCashier(**server, browser.opened().last(), "pay").contains("resultStatus=9000"));
    }

    // An order whose answer never came says what happened: nothing was made when the server was
    // never reached; otherwise the order may exist, unpaid, and a voucher order names what it may
    // hold. Only a time-out says it timed out.
    void lostOrderWords_data()
    {
        QTest::addColumn<bool>("vouchers"); // a voucher order with held vouchers, or a coin order
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("notice");
        const QString mayHold = kOrderMayHoldVouchersMsg.arg("20.00", "4.00", "星海纪元代金券(15.00)");
        QTest::newRow("coins, server never reached") << false << "unreached" << kOrderNotSentMsg << "";
        QTest::newRow("coins, connection closed") << false << "drop" << kOrderAnswerLostMsg << "";
        QTest::newRow("coins, http 500") << false << "http 500" << kOrderAnswerLostMsg << "";
        QTest::newRow("coins, time-out") << false << "time-out" << kQMTimeoutMsg << "";
        QTest::newRow("vouchers, server never reached") << true << "unreached" << kOrderNotSentMsg << "";
        QTest::newRow("vouchers, connection closed") << true << "drop" << "" << mayHold;
        QTest::newRow("vouchers, time-out") << true << "time-out" << "" << mayHold;
    }
    void lostOrderWords()
    {
        QFETCH(bool, vouchers);
        QFETCH(QString, failure);
        QFETCH(QString, toast);
        QFETCH(QString, notice);
        QVERIFY(newPayer(vouchers ? "15" : ""));
        QMBehaviorChoicePayTypeViewController *payType = nullptr;
        if (vouchers) {
            auto *form = filledForm(0, "20", true);
            QVERIFY(form);
            payType = payScreen(form);
        } else {
            payType = host->push(new QMBehaviorChoicePayTypeViewController(0, "player1", "50", "", false));
        }
        QVERIFY(payType);
        QVERIFY(qmWaitUntilQuiet());
        const QString ac = vouchers ? "channel" : "order", op = vouchers ? "daibicharge" : "pay";
        auto back = qScopeGuard([&] { QMSetDomainName((*server)->endpoint()); });
        if (failure == "unreached") {
            QMSetDomainName("http://127.0.0.1:1/api.php");
        } else if (failure == "time-out") {
            QMCannedAnswer held = qmCanned(R"({"status":1,"msg":"ok","content":""})");
            held.held = true;
            (*server)->setCannedAnswer(ac, op, held, 1);
        } else {
            QMCannedAnswer canned = qmCanned(failure.toUtf8());
            canned.carriedOut = true;
            (*server)->setCannedAnswer(ac, op, canned, 1);
        }
        (*server)->clearRequests();
        QMToastRecorder toasts;
        QMURLRecorder browser;
        qmTap(payType->payButton());
        if (failure == "time-out")
            QVERIFY(qmTimeOutOnceHeld(**server));
        if (!toast.isEmpty())
            QVERIFY(toasts.waitFor(toast));
        else
            QVERIFY(qmWaitUntil([&] { return qmMoneyNoticeShown() == notice; }));
        QTRY_VERIFY(!qmIsHeld(payType->payButton()));
        back.dismiss();
        QMSetDomainName((*server)->endpoint());
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(toasts.messages(), toast.isEmpty() ? QStringList() : QStringList{toast});
        QCOMPARE(QMMoneyNotice::shownForTesting(), notice.isEmpty() ? QStringList() : QStringList{notice});
        QCOMPARE((*server)->requestsFor(ac, op).size(), failure == "unreached" ? 0 : 1);
        QVERIFY(browser.opened().isEmpty());
    }
};

QM_TEST(CoinRechargeTest)
QM_TEST(CashierOrdersTest)
QM_TEST(VoucherOrderTest)
#include "tst_recharge.moc"
