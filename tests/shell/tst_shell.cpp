/*
 * Runs the real AppDelegate against the sample server that QMServerTest provides: the start-up
 * login from stored credentials, the version check and its update alert, the share and analytics
 * set-up, the fixed phone-size window, the routing of payment return URLs, and the handing of
 * launch URLs to a running instance. Each case builds a fresh delegate through launch(), and
 * tearDownCase destroys it and waits until all is quiet, so no alert or request of one case
 * reaches the next. Canned answers set on the server before launch shape what the delegate sees,
 * and the cases check recorded requests, toasts and opened URLs. The last two cases start separate
 * client processes to test the single-instance lock and socket.
 */
#include "QMScreenTestSupport.h"

#include "AppDelegate/AppDelegate.h"
#include "Platform/QMAlertController.h"
#include "Expand/Category/QMBarButtonItem.h"
#include "Config/QMConst.h"
#include "Platform/QMCredentialStore.h"
#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "Class/My/C/Account/QMLoginViewController.h"
#include "Class/My/M/QMLoignModel.h"
#include "Class/My/V/Mine/QMMyHeaderView.h"
#include "Class/My/C/Mine/QMMyViewController.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Config/FoundationClass/Navigation/QMRootTabBarController.h"
#include "Platform/QMImage.h"
#include "Platform/QMScreen.h"
#include "Class/Search/Support/QMSearchHelper.h"
#include "Platform/Kits/QMShareKit.h"
#include "Platform/QMUserDefaults.h"
#include "Class/Pay/Support/QMPayHandles.h"
#include "Platform/Kits/QMPaymentKits.h"
#include "Platform/QMSingleInstance.h"
#include "Expand/Category/QMStringExtension.h"
#include "Class/My/APIManager/QMUserAPIManager.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <csignal>

namespace {

// Builds a version-check answer: status 1 and a content object with the version, the note, the
// download link and the real-name switch set to "0"; updateAlert relies on that "0" turning the
// switch off.
QMCannedAnswer versionAnswer(const QString &version, const QString &link = "https://download.example.com/zento",
                             const QString &note = "新版本说明")
{
    QMCannedAnswer a;
    a.body = QJsonDocument(QJsonObject{{"status", 1},
                                       {"content", QJsonObject{{"version", version},
                                                               {"content", note},
                                                               {"downurl", link},
                                                               {"shimingrenzheng", "0"}}}})
                 .toJson();
    return a;
}

QMAlertController *waitForAlert(QWidget *window, int ms = kQMTestWaitMs)
{
    // Polls until the window has a visible alert or ms runs out, then returns the first alert or
    // null; callers pass a short wait when no alert is expected, so those cases do not wait the
    // full default.
    qmWaitUntil([&] { return !QMAlertController::visibleAlerts(window).isEmpty(); }, ms);
    const auto alerts = QMAlertController::visibleAlerts(window);
    return alerts.isEmpty() ? nullptr : alerts.first();
}

} // namespace

// The launch sequence, the update alert and the URL routing, on a real delegate and window.
class LaunchTest : public QMServerTest
{
    Q_OBJECT
    std::unique_ptr<AppDelegate> delegate;

    void launch()
    {
        // Assigning a new delegate destroys any earlier one; didFinishLaunching with empty options
        // must report success.
        delegate = std::make_unique<AppDelegate>();
        QVERIFY(delegate->didFinishLaunching({}));
    }

    // The share kit records its set-up calls; resetting it in each case lets
    // shareAndAnalyticsSetUp count only this launch's calls.
    void setUpCase() override { QMShareKit::shared()->resetForTesting(); }
    void tearDownCase() override
    {
        // Destroys the delegate and waits for queued work, so one launch does not spill into the
        // next case; upgradeAndCancel also calls this in the middle of its case to launch again.
        delegate.reset();
        QVERIFY(qmWaitUntilQuiet());
    }

private slots:
    void noStoredCredentials()
    {
        // A login flag and a user name with no stored password, as an earlier run could leave
        // them.
        QMUserDefaults::standard()->setValue(kUserLoginStatus, true); // left over, without a password
        QMUserDefaults::standard()->setValue(kUserName, "player1");
        launch();
        // The launch clears the stale login flag on its own.
        QVERIFY(qmWaitUntil([] { return !QMUserDefaults::standard()->value(kUserLoginStatus).toBool(); }));
        QVERIFY(qmWaitUntilQuiet());
        // No login request goes out without a password.
        QVERIFY((*server)->requestsFor("login").isEmpty());
        QCOMPARE(QMLoignModel::shareQMLogin()->money(), QString("0"));
        QVERIFY(!QMLoignModel::shareQMLogin()->isLogin());
    }

    void silentLogin()
    {
        // Stores the name and password where the launch looks for them.
        qmStoreCredentials("player1", "123456");
        // Records each spinnerShown emission, so the loop below can check its first argument.
        QSignalSpy spinner(QMProgressHUD::shareQMProgressHUD(), &QMProgressHUD::spinnerShown);
        // A non-zero balance before the launch, to show that the launch resets it.
        QMLoignModel::shareQMLogin()->setMoney("999");
        const QString log = qmCaptureStderr([&] { launch(); });
        // The balances read "0" before the answer arrives.
        QMLoignModel *s = QMLoignModel::shareQMLogin();
        // All four balances read "0" as soon as launch returns, before the login's answer arrives.
        for (const QString &v : {s->money(), s->ticket(), s->integral(), s->experience()})
            QCOMPARE(v, QString("0"));
        QVERIFY(qmWaitUntil([&] { return s->isLogin(); }));
        const auto sent = (*server)->requestsFor("login");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().value("username"), QString("player1"));
        // The password reaches the server only in the form QMSampleServer::maskedSecret gives,
        // never as typed.
        QCOMPARE(sent.first().value("password"), QMSampleServer::maskedSecret("123456"));
        // The silent login shows no blocking spinner (the home feed's pass-through one may show).
        for (const auto &args : spinner)
            QCOMPARE(args.at(0).toUInt(), 2u);
        QCOMPARE(s->money(), QString("120.00"));
        // Nothing written to standard error during the launch contains the password.
        QVERIFY(!log.contains("123456"));
    }

    // While the start-up login waits (a stored login, a slow server), the My tab shows nobody
    // logged in, and every way into a user's screen opens the login screen: the stored flag of
    // the last run opened an empty user centre that asked for `userdata` without uid or token,
    // and a coin page showing 0. Once the login lands, the same tap opens the user centre.
    void screensWaitForTheStartUpLogin()
    {
        // A real login first, to get a uid and a token that the held answer can return.
        QVERIFY(qmLogIn("player1", "123456"));
        QMLoignModel *s = QMLoignModel::shareQMLogin();
        const QString uid = s->uid();
        const QString token = s->token();
        QVERIFY(!uid.isEmpty() && !token.isEmpty());
        // A new run: the session empty, the stored login of the last one kept.
        s->resetForTesting();
        // The session is cleared but the login is stored again, as a fresh run would find it.
        qmStoreCredentials("player1", "123456");
        QMCannedAnswer slow;
        slow.body = QJsonDocument(QJsonObject{{"status", 1},
                                              {"content", QJsonObject{{"uid", uid},
                                                                      {"username", "player1"},
                                                                      {"token", token},
                                                                      {"money", "120"}}}})
                        .toJson();
        // held keeps the server from answering until qmReleaseHeld, so the start-up login stays
        // pending through all the taps.
        slow.held = true;
        (*server)->setCannedAnswer("login", "", slow, 1);
        (*server)->clearRequests();
        launch();
        // Waits until the login request is parked on the server.
        QVERIFY(qmWaitUntil([&] { return (*server)->heldAnswers() == 1; }));

        QMRootTabBarController *tabs = delegate->rootTabBarC();
        tabs->setSelectedIndex(QMRootTabBarController::MyTab);
        QMRootNavigationController *nav = tabs->viewControllers().at(QMRootTabBarController::MyTab);
        auto *my = qobject_cast<QMMyViewController *>(nav->viewControllers().first());
        QVERIFY(my);
        QVERIFY(qmWaitUntil([&] { return my->isViewLoaded() && !nav->isTransitioning(); }));
        QMMyHeaderView *header = my->headerView();
        // Each header control that leads to a user's screen; while the login is pending every one
        // must land on the login screen.
        const QList<QPair<QString, std::function<void()>>> taps = {
            {"picture", [&] { qmTap(header->headerImageBtn()); }},
            {"name", [&] { qmTap(header->loginBtn()); }},
            {"coins", [&] { qmTap(header->coinBtn()); }},
            {"vouchers", [&] { qmTap(header->ticketBtn()); }},
            {"points", [&] { qmTap(header->integralBtn()); }},
            {"experience", [&] { qmTap(header->experienceBtn()); }},
        };
        for (const auto &tap : taps) {
            QVERIFY(!s->isLogin());
            QCOMPARE(header->loginBtn()->text(), QString("立即登录"));
            tap.second();
            QVERIFY2(qmWaitUntil([&] {
                         return qobject_cast<QMLoginViewController *>(nav->topViewController()) && !nav->isTransitioning();
                     }),
                     qPrintable(tap.first));
            // Back to the root without animation before the next tap.
            nav->popToRootViewControllerAnimated(false);
            QTRY_COMPARE(nav->viewControllers().size(), 1);
        }
        // No call of a user went out without one.
        for (const QMRecordedRequest &r : (*server)->requests()) {
            // Any request for userdata, recharge or myremind, or any request that carries a uid at
            // all, must carry a non-empty uid.
            if (r.ac() == "userdata" || r.ac() == "recharge" || r.ac() == "myremind" || r.has("uid"))
                QVERIFY2(!r.value("uid").isEmpty(), qPrintable(r.ac() + "/" + r.op()));
        }

        // The login lands.
        QVERIFY(qmReleaseHeld(**server));
        // Once released the login completes, the header shows the name, and the same picture tap
        // now asks for user data with the uid of the first login.
        QVERIFY(qmWaitUntil([&] { return s->isLogin(); }));
        QTRY_COMPARE(header->loginBtn()->text(), QString("player1"));
        qmTap(header->headerImageBtn());
        QVERIFY(qmWaitUntil([&] { return !(*server)->requestsFor("userdata", "data").isEmpty(); }));
        QCOMPARE((*server)->requestsFor("userdata", "data").first().value("uid"), uid);
    }

    // A keychain that refuses a login's password keeps neither it nor the password of the account
    // before: the login goes on, the user is told once that it will not be remembered, and the
    // next start has no name to log in with, and sends no login at all.
    void failedKeychainWriteLeavesNoSilentLogin()
    {
        // Records the toasts from here on.
        QMToastRecorder toasts;
        QVERIFY(qmLogIn("channel1", "888888"));
        // A first login whose name is saved, and with no toast.
        QTRY_COMPARE(QMUserDefaults::standard()->value(kUserName).toString(), QString("channel1"));
        QVERIFY(toasts.messages().isEmpty());
        // From here every keychain write fails, until the switch is turned off below.
        QMCredentialStore::setWritesFailForTesting(true);
        const bool loggedIn = qmLogIn("player1", "123456");
        bool found = true;
        qmStoredPassword(&found); // runs after the login's keychain jobs
        QMCredentialStore::setWritesFailForTesting(false);
        QVERIFY(loggedIn);
        QVERIFY(QMLoignModel::shareQMLogin()->isLogin());
        // Neither the new password nor the previous account's is found, the stored name is gone,
        // and exactly one toast was shown.
        QVERIFY(!found);
        QVERIFY(!QMUserDefaults::standard()->contains(kUserName));
        QCOMPARE(toasts.messages(), QStringList{"密码未能保存,下次启动需重新登录"});

        QMLoignModel::shareQMLogin()->resetForTesting();
        (*server)->clearRequests();
        // A new launch on an empty session finds no name, so the login flag is cleared and no
        // login request goes out.
        launch();
        QVERIFY(qmWaitUntil([] { return !QMUserDefaults::standard()->value(kUserLoginStatus).toBool(); }));
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY((*server)->requestsFor("login").isEmpty());
        QVERIFY(!QMLoignModel::shareQMLogin()->isLogin());
    }

    // The window keeps the phone's size its screens are laid out for: a resize or a maximise
    // leaves it as it is.
    void windowKeepsThePhoneSize()
    {
        launch();
        QWidget *window = delegate->window();
        const QSize phone(kQMDefaultWindowWidth, kQMDefaultWindowHeight);
        QCOMPARE(window->size(), phone);
        // The minimum and maximum sizes both equal the phone size, so resize and showMaximized
        // leave the window as it is.
        QCOMPARE(window->minimumSize(), phone);
        QCOMPARE(window->maximumSize(), phone);
        window->resize(1024, 900);
        QCOMPARE(window->size(), phone);
        window->showMaximized();
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(window->size(), phone);
        // QMScreen still reports the phone width after the maximise.
        QCOMPARE(QMScreen::width(), kQMDefaultWindowWidth);
    }

    // Task bars show the application's logo, and find its desktop entry (packaging/zento.desktop).
    void windowIconAndDesktopEntry()
    {
        launch();
        // Matches the base name of the desktop entry.
        QCOMPARE(QGuiApplication::desktopFileName(), QString("zento"));
        const QIcon icon = delegate->window()->windowIcon();
        QVERIFY(!icon.pixmap(48, 48).isNull());
        // The window icon must render the same 48-pixel image as the about_logo icon.
        QCOMPARE(icon.pixmap(48, 48).toImage(), QMImage::icon("about_logo").pixmap(48, 48).toImage());
    }

    void shareAndAnalyticsSetUp()
    {
        launch();
        const QStringList calls = QMShareKit::shared()->setupCalls();
        // Exactly seven calls in this order: three switches turned off, the init with the app key,
        // then three platforms.
        QCOMPARE(calls.size(), 7);
        QCOMPARE(calls.at(0), QString("setLogEnabled(0)"));
        QCOMPARE(calls.at(1), QString("setClearCacheWhenGetUserInfo(0)"));
        QCOMPARE(calls.at(2), QString("setUseHttpsWhenShareContent(0)"));
        QCOMPARE(calls.at(3), QString("initWithAppKey(%1,App Store)").arg(kQMShareAppKey()));
        QVERIFY(calls.at(4).startsWith("setPlatform(WechatSession,"));
        QCOMPARE(calls.at(5), QString("setPlatform(QQ,,,%1)").arg(kQMDomainName()));
        QVERIFY(calls.at(6).startsWith("setPlatform(Sina,"));
        QCOMPARE(QMAnalyticsKit::scenario(), QMAnalyticsKit::Normal);
        // The app key is 24 lowercase hex digits.
        QVERIFY(QRegularExpression("^[0-9a-f]{24}$").match(kQMShareAppKey()).hasMatch());
    }

    void updateAlert_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("shown");
        // Only a higher version shows the alert; "2.10" is read as 2.1, so that row expects no
        // alert, and equal, older and empty versions show none.
        QTest::newRow("newer") << "9.9" << true;
        QTest::newRow("equal") << QString(QM_APP_VERSION) << false;
        QTest::newRow("older") << "1.0" << false;
        QTest::newRow("2.10 reads 2.1") << "2.10" << false;
        QTest::newRow("no version") << "" << false;
    }
    void updateAlert()
    {
        QFETCH(QString, version);
        QFETCH(bool, shown);
        (*server)->setCannedAnswer("iosversion", "", versionAnswer(version));
        launch();
        QVERIFY(qmWaitUntil([&] { return !(*server)->requestsFor("iosversion").isEmpty(); }));
        const auto sent = (*server)->requestsFor("iosversion").first();
        // The check is a GET whose time parameter is within five seconds of now, and it carries no
        // sign parameter.
        QCOMPARE(sent.method, QString("GET"));
        QVERIFY(qAbs(sent.value("time").toLongLong() - QDateTime::currentSecsSinceEpoch()) < 5);
        QVERIFY(!sent.has("sign"));
        // A short 500 ms wait where no alert is expected, so those rows do not wait the full
        // default.
        QMAlertController *alert = waitForAlert(delegate->window(), shown ? kQMTestWaitMs : 500);
        QCOMPARE(alert != nullptr, shown);
        // The alert's title and message come from the answer's note, with the upgrade action
        // before the cancel action.
        if (alert) {
            QCOMPARE(alert->title(), QString("版本更新"));
            QCOMPARE(alert->message(), QString("新版本说明"));
            QCOMPARE(alert->actionTitles(), QStringList({"升级", "取消"}));
        }
        // An accepted answer sets the real-name switch from the answer.
        QCOMPARE(QMLoignModel::shareQMLogin()->isShiMingRenZheng(), false);
    }

    void upgradeAndCancel()
    {
        (*server)->setCannedAnswer("iosversion", "", versionAnswer("9.9"));
        // Records the URLs the app opens.
        QMURLRecorder urls;
        launch();
        QMAlertController *alert = waitForAlert(delegate->window());
        QVERIFY(alert);
        // Cancel closes the alert and opens nothing.
        QTest::mouseClick(alert->actionButton("取消"), Qt::LeftButton);
        QTRY_VERIFY(QMAlertController::visibleAlerts(delegate->window()).isEmpty());
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(urls.opened().isEmpty());
        // Ends the first launch in mid-case, so the second launch starts afresh and asks again.
        tearDownCase();

        launch();
        alert = waitForAlert(delegate->window());
        QVERIFY(alert);
        // Upgrade opens the answer's download link, once.
        QTest::mouseClick(alert->actionButton("升级"), Qt::LeftButton);
        QTRY_COMPARE(urls.opened().size(), 1);
        QCOMPARE(urls.opened().first(), QUrl("https://download.example.com/zento"));
    }

    // A note of 300 lines: the alert stays inside the window, its message is the whole note and
    // scrolls, and its buttons are where a click reaches them.
    void longUpdateNoteScrolls()
    {
        QStringList lines;
        for (int i = 1; i <= 300; ++i)
            lines << QString("第%1条:修复了一些问题").arg(i);
        (*server)->setCannedAnswer("iosversion", "", versionAnswer("9.9", "https://download.example.com/zento", lines.join('\n')));
        launch();
        QWidget *window = delegate->window();
        QMAlertController *alert = waitForAlert(window);
        QVERIFY(alert);
        QCOMPARE(alert->message(), lines.join('\n'));
        QWidget *box = alert->findChild<QWidget *>("alertBox");
        QVERIFY(box);
        // The alert's box lies wholly inside the window despite the long note.
        QVERIFY(window->rect().contains(QRect(box->mapTo(window, QPoint(0, 0)), box->size())));
        auto *scroll = alert->findChild<QScrollArea *>("alertMessageScroll");
        QVERIFY(scroll);
        // A scroll range above 0 shows that the note scrolls instead of stretching the box.
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        for (const QString &title : {QString("升级"), QString("取消")}) {
            QPushButton *button = alert->actionButton(title);
            const QPoint at = button->mapTo(window, button->rect().center());
            QVERIFY2(window->rect().contains(at), qPrintable(title));
            // childAt at each button's centre returns the button itself, so nothing lies over it.
            QCOMPARE(window->childAt(at), static_cast<QWidget *>(button));
        }
        QPushButton *cancel = alert->actionButton("取消");
        // Clicks through childAt, so the click goes to whatever actually lies at that point.
        QTest::mouseClick(window->childAt(cancel->mapTo(window, cancel->rect().center())), Qt::LeftButton);
        QTRY_VERIFY(QMAlertController::visibleAlerts(window).isEmpty());
    }

    void upgradeOpensOnlyWebLinks()
    {
        (*server)->setCannedAnswer("iosversion", "", versionAnswer("9.9", "file:///etc/passwd"));
        QMURLRecorder urls;
        launch();
        QMAlertController *alert = waitForAlert(delegate->window());
        QVERIFY(alert);
        QTest::mouseClick(alert->actionButton("升级"), Qt::LeftButton);
        QVERIFY(qmWaitUntilQuiet());
        // A download link that is not a web link is not opened, even after Upgrade.
        QVERIFY(urls.opened().isEmpty());
    }

    void updateCheckFailures_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("http");
        QTest::addColumn<QString>("toast");
        // A refused answer shows the server's msg as a toast; an HTTP 503 with no body shows no
        // toast at all.
        QTest::newRow("refused") << QByteArray(R"({"status":0,"msg":"维护中"})") << 200 << "维护中";
        QTest::newRow("no network") << QByteArray() << 503 << "";
    }
    void updateCheckFailures()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, http);
        QFETCH(QString, toast);
        QMCannedAnswer a;
        a.body = body;
        a.httpStatus = http;
        (*server)->setCannedAnswer("iosversion", "", a);
        QMToastRecorder toasts;
        // The check's answer has come and been handled, however long the machine takes for it.
        bool answered = false;
        // Watches the shared client's finished signal for the version-check reply, since a failure
        // leaves no alert to wait for.
        const QMetaObject::Connection seen = connect(
            QMHTTPSessionManager::sharedClient(), &QNetworkAccessManager::finished, this,
            [&answered](QNetworkReply *reply) { answered = answered || reply->url().query().contains("ac=iosversion"); });
        launch();
        QVERIFY(qmWaitUntil([&] { return answered; }));
        disconnect(seen);
        // Waits for the toast only in the rows that expect one.
        if (!toast.isEmpty())
            QVERIFY(toasts.waitFor(toast));
        QVERIFY(qmWaitUntilQuiet());
        // Exactly the expected toast, or none, and no alert.
        QCOMPARE(toasts.messages(), toast.isEmpty() ? QStringList() : QStringList{toast});
        QVERIFY(QMAlertController::visibleAlerts(delegate->window()).isEmpty());
        // The real-name switch stays on.
        QVERIFY(QMLoignModel::shareQMLogin()->isShiMingRenZheng());
    }

    void urlRouting_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("weChatWaits"); // a WeChat payment of this run waits for its result
        // answer is what openURL returns; only the rows with the share scheme expect true.
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("toast");
        // refresh expects one common/recache request, and callback expects exactly one payment
        // result block to run.
        QTest::addColumn<bool>("refresh");
        QTest::addColumn<bool>("callback");
        QTest::newRow("share return") << "tencent://response_from_qq?source=qq" << false << true << "" << false << false;
        QTest::newRow("alipay success") << "com.qm.fendix.alipay://safepay/?resultStatus=9000&out_trade_no=T1" << false << false << "支付成功!" << true << true;
        QTest::newRow("alipay failed") << "com.qm.fendix.alipay://safepay/?resultStatus=4000&out_trade_no=T1" << false << false << "支付失败!" << false << false;
        QTest::newRow("alipay cancelled") << "com.qm.fendix.alipay://safepay/?resultStatus=6001&out_trade_no=T1" << false << false << "用户中途取消!" << false << false;
        QTest::newRow("alipay network") << "com.qm.fendix.alipay://safepay/?resultStatus=6002&out_trade_no=T1" << false << false << "网络连接出错!" << false << false;
        QTest::newRow("alipay unknown code") << "com.qm.fendix.alipay://safepay/?resultStatus=8000&out_trade_no=T1" << false << false << "" << false << false;
        // The result can also come as one URL-encoded JSON object forming the whole query, and it
        // is read as the plain parameters are.
        QTest::newRow("alipay json result") << "com.qm.fendix.alipay://safepay/?%7B%22resultStatus%22%3A%229000%22%2C%22out_trade_no%22%3A%22T1%22%7D" << false << false << "支付成功!" << true << true;
        // The scheme matches in any letter case.
        QTest::newRow("alipay scheme in capitals") << "COM.QM.FENDIX.ALIPAY://safepay/?resultStatus=9000&out_trade_no=T1" << false << false << "支付成功!" << true << true;
        // A return for no order of this run only refreshes the balance.
        QTest::newRow("alipay without order") << "com.qm.fendix.alipay://safepay/?resultStatus=9000" << false << false << "" << true << false;
        QTest::newRow("alipay other order") << "com.qm.fendix.alipay://safepay/?resultStatus=9000&out_trade_no=T2" << false << false << "" << true << false;
        // Not the registered scheme: no return at all.
        QTest::newRow("alipay host, web scheme") << "http://safepay/?resultStatus=9000&out_trade_no=T1" << false << false << "" << false << false;
        QTest::newRow("alipay host, share scheme") << "tencent://safepay/?resultStatus=9000&out_trade_no=T1" << false << true << "" << false << false;
        QTest::newRow("alipay client") << "com.qm.fendix.alipay://alipayclient/?resultStatus=9000&out_trade_no=T1" << false << false << "" << false << false;
        QTest::newRow("other host") << "com.qm.fendix.alipay://elsewhere/?resultStatus=9000&out_trade_no=T1" << false << false << "" << false << false;
        // With no payment waiting in WeChatHandle a return still refreshes the balance, but gives
        // no toast and no result.
        QTest::newRow("wechat without payment") << "wxtest://pay/?ret=0" << false << false << "" << true << false;
        // A return under another app's scheme refreshes the balance, but gives no result and no
        // toast.
        QTest::newRow("wechat other app") << "wxother://pay/?ret=0" << true << false << "" << true << false;
        QTest::newRow("wechat success") << "wxtest://pay/?ret=0" << true << false << "支付结果：成功！" << true << true;
        // The failure toast shows the retcode and the decoded errStr.
        QTest::newRow("wechat failed") << "wxtest://pay/?ret=-2&errStr=%E7%94%A8%E6%88%B7%E5%8F%96%E6%B6%88" << true << false
                                       << "支付结果：失败！retcode = -2, retstr = 用户取消" << false << false;
        // A return that carries no readable code is no payment.
        QTest::newRow("wechat without code") << "wxtest://pay/" << true << false << "支付结果：失败！retcode = -1, retstr = " << false << false;
        // An empty or non-numeric ret reads as -1, with errStr as given or empty.
        QTest::newRow("wechat empty code") << "wxtest://pay/?ret=&errStr=x" << true << false << "支付结果：失败！retcode = -1, retstr = x" << false << false;
        QTest::newRow("wechat non-numeric code") << "wxtest://pay/?ret=ok" << true << false << "支付结果：失败！retcode = -1, retstr = " << false << false;
    }
    void urlRouting()
    {
        QFETCH(QString, url);
        QFETCH(bool, weChatWaits);
        QFETCH(bool, answer);
        QFETCH(QString, toast);
        QFETCH(bool, refresh);
        QFETCH(bool, callback);
        launch();
        // Logged in, so the balance refresh has a user.
        bool loggedIn = false;
        // An auto-login, so the recache request has a uid to sign.
        QMUserAPIManager::fetchUserLoginWithAutoLogin(
            QMCaller(), true, "player1", "123456", [&] { loggedIn = true; }, nullptr);
        QVERIFY(qmWaitUntil([&] { return loggedIn; }));
        (*server)->clearRequests();

        int aliCalls = 0, weCalls = 0;
        // Counts the result block calls of both handles; together they must come to one when
        // callback is expected.
        AliPayHandle::shareAliPayHandle()->resultBlock = [&] { ++aliCalls; };
        WeChatHandle::shareWeChatHandle()->resultBlock = [&] { ++weCalls; };
        // A payment of this run waits for its result.
        QMURLRecorder cashier;
        // Starts a payment for order T1, so returns naming T1 match an order of this run; cashier
        // records whatever URL starting it opens.
        AliPayHandle::aliPayBeginPay(QStringLiteral("out_trade_no=T1"), nullptr);
        if (weChatWaits) {
            // A stub client that accepts the request lets weChatBeginPay start a payment that then
            // waits for its result; the stub is removed right after.
            QMWeChatPayKit::setClient([](const QMWeChatPayKit::PayReq &) { return true; });
            WeChatHandle::weChatBeginPay({{"appid", "test"}, {"prepayid", "P1"}}, nullptr);
            QMWeChatPayKit::setClient(nullptr);
        }
        QMToastRecorder toasts;
        // Each row's URL goes to openURL once, and its return is compared with answer.
        QCOMPARE(delegate->openURL(QUrl(url)), answer);
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(toasts.messages(), toast.isEmpty() ? QStringList() : QStringList{toast});
        QCOMPARE((*server)->requestsFor("common", "recache").size(), refresh ? 1 : 0);
        QCOMPARE(aliCalls + weCalls, callback ? 1 : 0);
        // The recache sign is stringToMD5 over the sign key, "@" and the logged-in uid.
        if (refresh)
            QCOMPARE((*server)->requestsFor("common", "recache").first().value("sign"),
                     stringToMD5(kQMSignKey() + "@" + QMLoignModel::shareQMLogin()->uid()));
        // Whatever waits is answered, so the next case starts from nothing waiting.
        if (WeChatHandle::shareWeChatHandle()->awaitsResult())
            WeChatHandle::shareWeChatHandle()->processOrderWithPaymentResult(QUrl("wxtest://pay/?ret=-2"));
        QVERIFY(qmWaitUntilQuiet());
        // The blocks capture this row's locals, so they are cleared before the case returns.
        AliPayHandle::shareAliPayHandle()->resultBlock = nullptr;
        WeChatHandle::shareWeChatHandle()->resultBlock = nullptr;
    }

    void secondLaunchHandsOverURL()
    {
        QMSingleInstance running;
        // This process takes the single-instance place first, so the launched client finds it
        // taken.
        QVERIFY(running.start({}));
        QSignalSpy received(&running, &QMSingleInstance::urlReceived);
        QProcess second;
        // Starts the real client binary with a payment URL as its argument.
        second.start(QStringLiteral(QM_CLIENT_BINARY), {"com.qm.fendix.alipay://safepay/?resultStatus=6001"});
        QVERIFY(second.waitForFinished(kQMTestWaitMs));
        // The second launch exits with 0 once it has handed its URL over.
        QCOMPARE(second.exitCode(), 0);
        // A launch from the terminal says where it went.
        QVERIFY(second.readAllStandardError().contains("this launch was handed over to it"));
        QTRY_COMPARE(received.count(), 1);
        // The URL arrives unchanged through urlReceived.
        QCOMPARE(received.first().first().toUrl(), QUrl("com.qm.fendix.alipay://safepay/?resultStatus=6001"));
    }

    // While the running client is stopped, sixty launches fill its socket's queue and wait: none
    // takes its place or opens a window. Once it runs again, every URL reaches it, and so does a
    // later launch's.
    void stoppedOwnerKeepsItsPlace()
    {
        QProcess owner;
        // A helper binary that prints "owner" once it holds the place, then one line for each URL
        // it receives.
        owner.start(QStringLiteral(QM_INSTANCE_OWNER_BINARY));
        QVERIFY(owner.waitForReadyRead(kQMTestWaitMs));
        QCOMPARE(owner.readLine().trimmed(), QByteArray("owner"));
        const qint64 pid = owner.processId();
        QMSingleInstance probe;
        qint64 lockPid = 0;
        QString host, app;
        // The lock file names the helper's pid, which confirms that the helper holds the place
        // before it is stopped.
        QVERIFY(QLockFile(probe.lockPath()).getLockInfo(&lockPid, &host, &app));
        QCOMPARE(lockPid, pid);
        ::kill(pid_t(pid), SIGSTOP);

        std::vector<std::unique_ptr<QProcess>> launches;
        QSet<QByteArray> sent;
        // Sixty clients, each with its own URL, started at once against the stopped owner.
        for (int i = 0; i < 60; ++i) {
            const QString url = QStringLiteral("com.qm.fendix.alipay://safepay/?n=%1").arg(i);
            sent << url.toUtf8();
            launches.push_back(std::make_unique<QProcess>());
            launches.back()->start(QStringLiteral(QM_CLIENT_BINARY), {url});
        }
        // Counts the launches that have exited.
        const auto finished = [&] {
            return int(std::count_if(launches.begin(), launches.end(),
                                     [](const auto &p) { return p->state() == QProcess::NotRunning; }));
        };
        // Those whose URL found room in the queue are done; the rest keep trying a while.
        // Sixty starts at once take a while on a loaded machine (and with the sanitizers).
        QTRY_VERIFY_WITH_TIMEOUT(finished() >= 40, 2 * kQMTestWaitMs);
        QTest::qWait(3000);
        // Three seconds later some are still running: they wait for room instead of giving up or
        // taking the place.
        QVERIFY(finished() < 60);
        for (const auto &p : launches) {
            if (p->state() == QProcess::NotRunning)
                QCOMPARE(p->exitCode(), 0);
        }
        // The lock still names the stopped owner, and its socket file still exists.
        QVERIFY(QLockFile(probe.lockPath()).getLockInfo(&lockPid, &host, &app));
        QCOMPARE(lockPid, pid);
        QVERIFY(QFileInfo::exists(probe.socketPath()));

        ::kill(pid_t(pid), SIGCONT);
        // After SIGCONT every launch finishes, each with exit code 0.
        QTRY_COMPARE_WITH_TIMEOUT(finished(), 60, 2 * kQMTestWaitMs);
        for (const auto &p : launches)
            QCOMPARE(p->exitCode(), 0);
        QSet<QByteArray> received;
        // Reads the owner's lines until sixty distinct URLs are in; the set must equal the one
        // sent, so none is lost or changed.
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     while (owner.canReadLine())
                                         received << owner.readLine().trimmed();
                                     return received.size() >= 60;
                                 }()),
                                 kQMTestWaitMs);
        QCOMPARE(received, sent);

        QProcess later;
        // A launch after the backlog still reaches the owner.
        later.start(QStringLiteral(QM_CLIENT_BINARY), {"com.qm.fendix.alipay://safepay/?later=1"});
        QVERIFY(later.waitForFinished(kQMTestWaitMs));
        QCOMPARE(later.exitCode(), 0);
        QTRY_VERIFY(owner.canReadLine());
        QCOMPARE(owner.readLine().trimmed(), QByteArray("com.qm.fendix.alipay://safepay/?later=1"));
        // Kills the helper so it does not outlive the case.
        owner.kill();
        owner.waitForFinished();
    }
};

QM_TEST(LaunchTest)
#include "tst_shell.moc"
