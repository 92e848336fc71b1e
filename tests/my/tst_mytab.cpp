#include "QMScreenTestSupport.h"

#include "AppDelegate/AppDelegate.h"
#include "Class/My/C/Mine/QMAboutCompanyViewController.h"
#include "Platform/QMAlertController.h"
#include "Expand/Category/QMButtonExtension.h"
#include "Class/Home/C/QMHomeViewController.h"
#include "Platform/QMImageLoader.h"
#include "Class/My/C/Account/QMLoginViewController.h"
#include "Class/My/M/QMLoignModel.h"
#include "Class/My/C/Mine/QMMyAttentionViewController.h"
#include "Class/My/V/Mine/QMMyHeaderView.h"
#include "Class/My/V/Mine/QMMyTableViewCell.h"
#include "Class/My/C/Mine/QMMyViewController.h"
#include "Class/My/C/Channel/QMChannelViewController.h"
#include "Class/My/C/Wallet/QMBehaviorCoinViewController.h"
#include "Class/My/C/Wallet/QMBehaviorGameTicketViewController.h"
#include "Class/My/V/Wallet/QMBehaviorHeaderView.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Config/FoundationClass/Navigation/QMRootTabBarController.h"
#include "Platform/QMScreen.h"
#include "Platform/QMTableView.h"
#include "Class/My/APIManager/QMUserCenterAPIManager.h"
#include "Platform/QMUserDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTextDocument>

namespace {
QMLoignModel *tabSession()
{
    return QMLoignModel::shareQMLogin();
}

QMAlertController *shownAlert(QWidget *window)
{
    const auto alerts = QMAlertController::visibleAlerts(window);
    return alerts.isEmpty() ? nullptr : alerts.last();
}

QString plain(const QString &richOrPlain)
{
    QTextDocument doc;
    doc.setHtml(richOrPlain);
    return doc.toPlainText();
}
} // namespace

// The fourth tab: the header drawn from the session, its buttons and the five rows.
class MyTabTest : public QMServerTest
{
    Q_OBJECT
    QPointer<QMRootNavigationController> nav;
    QPointer<QMMyViewController> my;

    QMMyHeaderView *header() { return my->headerView(); }
    QStringList balances()
    {
        return {header()->coinBtn()->text(), header()->ticketBtn()->text(), header()->integralBtn()->text(),
                header()->experienceBtn()->text()};
    }
    void open()
    {
        my = new QMMyViewController;
        nav = qmShowInNavigation(my);
        QVERIFY(qmWaitUntil([this] { return my->isViewLoaded(); }));
        QVERIFY(qmWaitUntilQuiet());
    }
    void tapRow(int row)
    {
        QMTableView *table = my->tableView();
        table->scrollToRowAtIndexPath(row);
        QTRY_VERIFY(table->cellForRowAtIndexPath(row));
        qmTap(table->cellForRowAtIndexPath(row));
    }
    // Taps an action of the alert on screen.
    void tapAlert(const QString &action)
    {
        QMAlertController *alert = nullptr;
        QVERIFY(qmWaitUntil([&] { return (alert = shownAlert(nav->window())) != nullptr; }));
        qmTap(alert->actionButton(action));
        QTRY_VERIFY(QMAlertController::visibleAlerts(nav->window()).isEmpty());
    }
    bool pushed(const char *className)
    {
        return qmWaitUntil([&] {
            return nav->topViewController() && nav->topViewController()->inherits(className) && !nav->isTransitioning();
        });
    }
    void back()
    {
        nav->popToRootViewControllerAnimated(false);
        QTRY_COMPARE(nav->topViewController(), static_cast<QMViewController *>(my.data()));
    }

    void setUpCase() override
    {
        if (QMSampleAccount *a = (*server)->accountByName("player1"))
            a->signedInOn.clear();
    }
    void tearDownCase() override { delete nav; }

private slots:
    // Before any login the header shows the logged-out texts, four zeros and neither the refresh
    // nor the channel button; the screen stands under no navigation bar.
    void loggedOutHeader()
    {
        // The balances as start-up sets them before the silent login.
        for (auto setter : {&QMLoignModel::setMoney, &QMLoignModel::setTicket, &QMLoignModel::setIntegral,
                            &QMLoignModel::setExperience})
            (tabSession()->*setter)(QStringLiteral("0"));
        open();
        QCOMPARE(header()->loginBtn()->text(), QString("立即登录"));
        QCOMPARE(header()->loginWarnLab()->text(), QString("登录签到领积分"));
        QCOMPARE(balances(), QStringList({"0", "0", "0", "0"}));
        QVERIFY(!header()->updataBtn()->isVisible());
        QVERIFY(!header()->channelBtn()->isVisible());
        QVERIFY(!nav->navigationBar()->isVisible());
        QCOMPARE(my->mapTo(nav, QPoint(0, 0)), QPoint(0, 0));
        QCOMPARE(header()->height(), 190);
        // A quarter of 375 is 93: four buttons side by side, the separator at the right edge.
        QCOMPARE(header()->experienceBtn()->geometry(), QRect(279, 0, 93, 60));
        QCOMPARE(header()->coinBtn()->findChild<QWidget *>("separator")->geometry().x(), 92);
        auto *cell = static_cast<QMMyTableViewCell *>(my->tableView()->cellForRowAtIndexPath(0));
        QCOMPARE(cell->titleLabel()->text(), QString("每日签到"));
        qmSaveScreenshot(nav, "my-logged-out");
    }

    // A login draws the account; logout brings back the logged-out header and forgets the
    // stored login.
    void loginThenLogout()
    {
        open();
        QVERIFY(qmLogIn());
        QTRY_COMPARE(header()->loginBtn()->text(), QString("player1"));
        QTRY_COMPARE(header()->loginWarnLab()->text(), "用户ID:" + tabSession()->uid());
        QTRY_COMPARE(balances(), QStringList({"120.00", "35.50", "80", "240"}));
        QVERIFY(header()->updataBtn()->isVisible());
        QVERIFY(!header()->channelBtn()->isVisible());
        tabSession()->setIsChannel("1");
        QTRY_VERIFY(header()->channelBtn()->isVisible());
        QCOMPARE(header()->channelBtn()->text(), QString("渠道商"));
        qmSaveScreenshot(nav, "my-logged-in");

        QMToastRecorder toasts;
        // From the keyboard: Escape is the alert's "取消".
        tapRow(4);
        QVERIFY(qmWaitUntil([&] {
            QMAlertController *alert = shownAlert(nav->window());
            return alert && alert->hasFocus() && alert->keysArmed();
        }));
        QTest::keyClick(nav->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(QMAlertController::visibleAlerts(nav->window()).isEmpty());
        QVERIFY(tabSession()->isLogin());
        QCOMPARE(nav->viewControllers().size(), 1);
        tapRow(4);
        QMAlertController *alert = shownAlert(nav->window());
        QTRY_VERIFY((alert = shownAlert(nav->window())));
        QCOMPARE(alert->title(), QString("是否退出当前账号?"));
        tapAlert("退出");
        QVERIFY(toasts.waitFor("注销成功!"));
        QTRY_COMPARE(header()->loginBtn()->text(), QString("立即登录"));
        QTRY_COMPARE(header()->loginWarnLab()->text(), QString("登录签到领积分"));
        QCOMPARE(balances(), QStringList({"0", "0", "0", "0"}));
        QVERIFY(!header()->updataBtn()->isVisible());
        QVERIFY(!header()->channelBtn()->isVisible());
        QSettings *defaults = QMUserDefaults::standard();
        for (const QString &key : {kUserLoginStatus, kUserName, kUserPsw})
            QVERIFY2(!defaults->contains(key), qPrintable(key));
        QVERIFY(tabSession()->token().isEmpty());
        QVERIFY(tabSession()->uid().isEmpty());
        if (qmKeychainAvailable()) {
            bool found = true;
            qmStoredPassword(&found);
            QVERIFY(!found);
        }
        // No request went out for the logout.
        QVERIFY((*server)->requestsFor("logout").isEmpty());
    }

    // The header draws the avatar of the account logged in last at its full 70 points, round, after
    // a logout and logins as another account and back: also when the home page's 30-point avatar
    // asks for the same picture in the same turn and it comes from the disk only (as after a
    // restart). Two accounts of the server, one given its avatar through the user centre's call.
    void avatarFullSizeAfterAnotherLogin()
    {
        const QString name = QStringLiteral("avatar1");
        if (!(*server)->accountByName(name))
            (*server)->addAccount(name, "secret1");
        QMScreen::setMainWindowSize(kQMDefaultWindowWidth, kQMDefaultWindowHeight);
        std::unique_ptr<QMRootTabBarController> tabs(AppDelegate::makeRootTabBarController());
        tabs->resize(kQMDefaultWindowWidth, kQMDefaultWindowHeight);
        QMProgressHUD::setHostWindow(tabs.get());
        auto restoreHUD = qScopeGuard([] { QMProgressHUD::setHostWindow(qmTestWindow()); });
        tabs->loadViewIfNeeded();
        tabs->show();
        tabs->beginAppearance(false);
        tabs->endAppearance(false);
        QVERIFY(QTest::qWaitForWindowExposed(tabs.get()));
        auto *home = qobject_cast<QMHomeViewController *>(tabs->viewControllers().at(0)->viewControllers().first());
        QVERIFY(qmWaitUntil([&] { return home->isViewLoaded(); }));
        tabs->setSelectedIndex(3);
        nav = tabs->viewControllers().at(3);
        my = qobject_cast<QMMyViewController *>(nav->viewControllers().first());
        QVERIFY(qmWaitUntil([&] { return my->isViewLoaded() && my->headerView(); }));
        QVERIFY(qmWaitUntilQuiet());

        QPushButton *avatar = header()->headerImageBtn();
        const auto shownSide = [avatar] { return avatar->icon().actualSize(avatar->size()).width(); };
        const auto centre = [](const QPixmap &pm) { return pm.toImage().pixelColor(pm.width() / 2, pm.height() / 2); };
        const auto logInOnScreen = [&](const QString &user, const QString &password) {
            qmTap(avatar);
            QVERIFY(pushed("QMLoginViewController"));
            auto *login = qobject_cast<QMLoginViewController *>(nav->topViewController());
            QTest::keyClicks(login->nameTextField(), user);
            QTest::keyClicks(login->pswTextField(), password);
            qmTap(login->loginButton());
            QTRY_COMPARE(nav->topViewController(), static_cast<QMViewController *>(my.data()));
            QTRY_VERIFY(!nav->isTransitioning());
            QTRY_COMPARE(header()->loginBtn()->text(), user);
            // The rows' login gate reads the stored flag, written once the keychain has the login.
            QVERIFY(qmWaitUntil([] { return QMUserDefaults::standard()->value(kUserLoginStatus).toBool(); }));
            QVERIFY(qmWaitUntilQuiet());
        };
        const auto logOut = [&] {
            tapRow(4);
            tapAlert("退出");
            QTRY_COMPARE(header()->loginBtn()->text(), QString("立即登录"));
            QVERIFY(qmWaitUntilQuiet());
        };

        logInOnScreen(name, "secret1");
        if (QTest::currentTestFailed())
            return;
        QImage picture(200, 200, QImage::Format_RGB32);
        picture.fill(QColor(220, 20, 20));
        bool uploaded = false;
        QMUserCenterAPIManager::uploadingUserHeaderImgWithImg(
            QMCaller(), QMUserCenterAPIManager::uploadTextForImage(picture), [&uploaded] { uploaded = true; }, nullptr);
        QVERIFY(qmWaitUntil([&] { return uploaded; }));
        QTRY_COMPARE(centre(avatar->icon().pixmap(avatar->size())), QColor(220, 20, 20));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(shownSide(), QMMyHeaderView::kAvatarSize);

        logOut();
        logInOnScreen("player1", "123456");
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(centre(avatar->icon().pixmap(avatar->size())) != QColor(220, 20, 20));
        QCOMPARE(shownSide(), QMMyHeaderView::kAvatarSize);

        // As after a restart: the pictures are on the disk, none in memory.
        QMImageLoader::shared()->clearMemory();
        logOut();
        logInOnScreen(name, "secret1");
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(centre(avatar->icon().pixmap(avatar->size())), QColor(220, 20, 20));
        QTRY_COMPARE(shownSide(), QMMyHeaderView::kAvatarSize);
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(shownSide(), QMMyHeaderView::kAvatarSize);
        // Round: the corners are the header's own background, not the picture.
        const QImage drawn = avatar->window()->grab(QRect(avatar->mapTo(avatar->window(), QPoint(0, 0)), avatar->size())).toImage();
        QVERIFY(qmNearColour(drawn.pixelColor(35, 35), QColor(220, 20, 20)));
        QVERIFY(!qmNearColour(drawn.pixelColor(3, 3), QColor(220, 20, 20)));
        QTRY_COMPARE(centre(home->userImgView()->pixmap()), QColor(220, 20, 20));
    }

    // A refused login leaves no trace of the last account in the header.
    void refusedLoginShowsLoggedOut()
    {
        open();
        QVERIFY(qmLogIn());
        QTRY_COMPARE(header()->loginBtn()->text(), QString("player1"));
        QVERIFY(!qmLogIn("player1", "wrong-password"));
        QTRY_COMPARE(header()->loginBtn()->text(), QString("立即登录"));
        QCOMPARE(header()->loginWarnLab()->text(), QString("登录签到领积分"));
        QCOMPARE(balances(), QStringList({"0", "0", "0", "0"}));
    }

    // The sign-in row adds the day's points and shows the alert; a second one shows the
    // server's word and no alert.
    void dailySignIn()
    {
        open();
        QVERIFY(qmLogIn());
        QMToastRecorder toasts;
        tapRow(0);
        QMAlertController *alert = nullptr;
        QVERIFY(qmWaitUntil([&] { return (alert = shownAlert(nav->window())) != nullptr; }));
        QCOMPARE(alert->title(), QString("签到成功!"));
        QCOMPARE(alert->actionTitles(), QStringList({"确定"}));
        QTRY_COMPARE(balances(), QStringList({"120.00", "35.50", "90", "245"}));
        // Return presses the only action.
        QTRY_VERIFY(alert->hasFocus() && alert->keysArmed());
        QTest::keyClick(nav->windowHandle(), Qt::Key_Return);
        QTRY_VERIFY(QMAlertController::visibleAlerts(nav->window()).isEmpty());
        tapRow(0);
        QVERIFY(toasts.waitFor("今天已经签到过了"));
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(!shownAlert(nav->window()));
        QCOMPARE(balances(), QStringList({"120.00", "35.50", "90", "245"}));
    }

    // Escape closes the sign-in notice, whose only action is "确定".
    void signInNoticeClosesWithEscape()
    {
        open();
        QVERIFY(qmLogIn());
        tapRow(0);
        QMAlertController *alert = nullptr;
        QVERIFY(qmWaitUntil([&] { return (alert = shownAlert(nav->window())) != nullptr; }));
        QCOMPARE(alert->actionTitles(), QStringList({"确定"}));
        QTRY_VERIFY(alert->hasFocus() && alert->keysArmed());
        QTest::keyClick(nav->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(QMAlertController::visibleAlerts(nav->window()).isEmpty());
        QCOMPARE(nav->viewControllers().size(), 1);
    }

    // Server text is never a shortcut: a name with "&" shows it, and Alt with the letter after it
    // presses nothing.
    void ampersandInTheName()
    {
        if (!(*server)->accountByName("Tom&Jerry"))
            (*server)->addAccount("Tom&Jerry", "secret1");
        open();
        QVERIFY(qmLogIn("Tom&Jerry", "secret1"));
        QTRY_COMPARE(zp_PlainTitle(header()->loginBtn()), QString("Tom&Jerry"));
        QVERIFY(QKeySequence::mnemonic(header()->loginBtn()->text()).isEmpty());
        QTest::keyClick(nav->windowHandle(), Qt::Key_J, Qt::AltModifier);
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(nav->viewControllers().size(), 1);
    }

    // Taps on the sign-in row while its answer is on its way sign in once, even where the server
    // would take each: the day's points are added once and one alert shows.
    void signInOnce()
    {
        open();
        QVERIFY(qmLogIn());
        const QString credit = QString::number(tabSession()->integral().toInt() + 10);
        const QString experience = QString::number(tabSession()->experience().toInt() + 5);
        QMCannedAnswer slow = qmCanned(R"({"status":1,"msg":"签到成功","info":{"experience":5,"credit":10}})");
        slow.delayMs = 400;
        (*server)->setCannedAnswer("common", "qiandao", slow);
        tapRow(0);
        tapRow(0);
        qmDoubleTap(my->tableView()->cellForRowAtIndexPath(0));
        QVERIFY(qmWaitUntil([&] { return shownAlert(nav->window()) != nullptr; }));
        QTRY_COMPARE(balances().mid(2), QStringList({credit, experience}));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE((*server)->requestsFor("common", "qiandao").size(), 1);
        QCOMPARE(balances().mid(2), QStringList({credit, experience}));
        QCOMPARE(tabSession()->integral(), credit);
        QCOMPARE(QMAlertController::visibleAlerts(nav->window()).size(), 1);
    }

    // The refresh button brings the server's figures; a figure the answer leaves out shows blank.
    void refreshButton()
    {
        open();
        QVERIFY(qmLogIn());
        QTRY_COMPARE(balances().first(), QString("120.00"));
        QMSampleAccount *account = (*server)->accountByName("player1");
        account->money = "500";
        QMToastRecorder toasts;
        qmTap(header()->updataBtn());
        QVERIFY(toasts.waitFor("数据更新成功!"));
        QTRY_COMPARE(balances(), QStringList({"500.00", "35.50", account->credit, account->experience}));
        (*server)->accountByName("player1")->money = "120";

        qmCan(**server, "common", "recache", R"({"status":1,"content":{"quanmoney":"7","credit":null,"groupName":"白银玩家"}})", 1);
        qmTap(header()->updataBtn());
        QTRY_COMPARE(balances(), QStringList({"", "7", "", ""}));
        QCOMPARE(header()->loginWarnLab()->text(), "用户ID:" + tabSession()->uid());
    }

    // The question carries the size in decimal megabytes; "清理" empties both stores.
    void clearCache_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("question");
        QTest::newRow("12,345,678 bytes") << qint64(12345678) << "是否清理 12.35M 缓存?";
        QTest::newRow("empty") << qint64(0) << "是否清理 0.00M 缓存?";
        QTest::newRow("one mebibyte") << qint64(1048576) << "是否清理 1.05M 缓存?";
    }
    void clearCache()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, question);
        QCOMPARE(QMMyViewController::cacheQuestion(bytes), question);
    }

    void clearCacheEmptiesThePictures()
    {
        QMImageLoader *loader = QMImageLoader::shared();
        const QString url = (*server)->imageURL("logo-101");
        QLabel picture;
        QSignalSpy loaded(loader, &QMImageLoader::imageLoaded);
        loader->setImageWithURL(&picture, url);
        QVERIFY(qmWaitUntil([&] { return loaded.count() > 0; }));
        QVERIFY(loader->diskImageExistsForKey(url));
        open();
        QMToastRecorder toasts;
        tapRow(2);
        QMAlertController *alert = nullptr;
        QVERIFY(qmWaitUntil([&] { return (alert = shownAlert(nav->window())) != nullptr; }));
        QCOMPARE(plain(alert->title()), QMMyViewController::cacheQuestion(loader->getSize()));
        QCOMPARE(alert->actionTitles(), QStringList({"清理", "取消"}));
        tapAlert("清理");
        QVERIFY(toasts.waitFor("清理成功!"));
        QTRY_VERIFY(!loader->diskImageExistsForKey(url));
        QVERIFY(loader->imageFromMemoryCacheForKey(url).isNull());
        // Nothing else is forgotten.
        QVERIFY(!tabSession()->isLogin());
    }

    // Logged out, the rows and buttons that need an account open the login screen; the others
    // act as usual.
    void loginGate_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("expected"); // class name, or a title of an empty screen
        for (bool in : {false, true}) {
            const QString suffix = in ? ", logged in" : ", logged out";
            QTest::newRow(qPrintable("followed games" + suffix))
                << "row1" << in << (in ? "QMMyAttentionViewController" : "QMLoginViewController");
            QTest::newRow(qPrintable("avatar" + suffix)) << "avatar" << in << (in ? "用户中心" : "QMLoginViewController");
            QTest::newRow(qPrintable("name" + suffix)) << "name" << in << (in ? "用户中心" : "QMLoginViewController");
            QTest::newRow(qPrintable("coins" + suffix)) << "coin" << in << (in ? "我的平台币" : "QMLoginViewController");
            QTest::newRow(qPrintable("vouchers" + suffix)) << "ticket" << in << (in ? "我的代金券" : "QMLoginViewController");
            QTest::newRow(qPrintable("points" + suffix)) << "integral" << in << (in ? "积分" : "QMLoginViewController");
            QTest::newRow(qPrintable("experience" + suffix)) << "experience" << in << (in ? "经验值" : "QMLoginViewController");
            QTest::newRow(qPrintable("about" + suffix)) << "row3" << in << "QMAboutCompanyViewController";
        }
        QTest::newRow("sign-in, logged out") << "row0" << false << "QMLoginViewController";
        QTest::newRow("logout, logged out") << "row4" << false << "QMLoginViewController";
    }
    void loginGate()
    {
        QFETCH(QString, target);
        QFETCH(bool, loggedIn);
        QFETCH(QString, expected);
        if (loggedIn)
            QVERIFY(qmLogIn());
        open();
        const QMap<QString, QPushButton *> buttons = {
            {"avatar", header()->headerImageBtn()}, {"name", header()->loginBtn()},
            {"coin", header()->coinBtn()},          {"ticket", header()->ticketBtn()},
            {"integral", header()->integralBtn()},  {"experience", header()->experienceBtn()}};
        if (target.startsWith("row"))
            tapRow(target.mid(3).toInt());
        else
            qmTap(buttons.value(target));
        if (expected.startsWith("QM")) {
            QVERIFY(pushed(qPrintable(expected)));
        } else {
            QVERIFY(qmWaitUntil([&] { return nav->viewControllers().size() == 2 && !nav->isTransitioning(); }));
            QCOMPARE(nav->topViewController()->title(), expected);
        }
        // The bar is back over the pushed screen, and gone again on the way back.
        QVERIFY(nav->navigationBar()->isVisible());
        back();
        QVERIFY(!nav->navigationBar()->isVisible());
        QCOMPARE(my->mapTo(nav, QPoint(0, 0)), QPoint(0, 0));
    }

    // A balance the login answer leaves out, or gives as no figure (null, an object, a list),
    // shows blank on the My tab, the channel home, the coin page and the voucher page alike: a 0
    // would be believed. Any text is shown as it stands.
    void unreadableBalancesShowBlank_data()
    {
        QTest::addColumn<QByteArray>("values");      // the content's balance keys
        QTest::addColumn<QStringList>("shown");      // the My tab's four balances
        QTest::addColumn<QStringList>("channel");    // the channel home's four figures
        QTest::addColumn<QString>("coins");          // the coin page's figure
        QTest::addColumn<QString>("vouchers");       // the voucher page's figure
        const QStringList blank{"", "", "", ""};
        QTest::newRow("null, object, list")
            << QByteArray(R"("money":null,"quanmoney":{"a":1},"count_credit":[],"count_experience":{},)"
                          R"("profit":null,"ordernum":[])")
            << blank << blank << "" << "";
        QTest::newRow("left out") << QByteArray(R"("email":"u7@example.com")") << blank << blank << "" << "";
        QTest::newRow("1e309 everywhere")
            << QByteArray(R"("money":"1e309","quanmoney":"1e309","count_credit":"1e309","count_experience":"1e309",)"
                          R"("profit":"1e309","ordernum":"1e309")")
            << QStringList{"1e309", "1e309", "1e309", "1e309"} << QStringList{"1e309", "1e309", "1e309", "1e309"}
            << "1e309" << "1e309张";
        QTest::newRow("figures and zeros")
            << QByteArray(R"("money":"5","quanmoney":2,"count_credit":"0","count_experience":0,"profit":"0.00","ordernum":7)")
            << QStringList{"5", "2", "0", "0"} << QStringList{"5", "2", "0.00", "7"} << "5" << "2张";
    }
    void unreadableBalancesShowBlank()
    {
        QFETCH(QByteArray, values);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, channel);
        QFETCH(QString, coins);
        QFETCH(QString, vouchers);
        open();
        qmCan(**server, "login", "", R"({"status":1,"content":{"uid":"7","username":"u7","token":"t7",)" + values + "}}");
        QVERIFY(qmLogIn("u7", "secret1"));
        QTRY_COMPARE(balances(), shown);

        QMScreenHost host;
        auto *home = host.push(new QMChannelViewController);
        QMMyHeaderView *h = home->headerView();
        QTRY_COMPARE((QStringList{h->coinBtn()->text(), h->ticketBtn()->text(), h->integralBtn()->text(),
                                  h->experienceBtn()->text()}),
                     channel);
        auto *coinPage = host.push(new QMBehaviorCoinViewController);
        QCOMPARE(coinPage->headerView()->contentLabel()->text(), coins);
        auto *voucherPage = host.push(new QMBehaviorGameTicketViewController);
        QCOMPARE(voucherPage->headerView()->contentLabel()->text(), vouchers);
    }

    // A figure wider than its cell is cut to it at the right, keeping its leading digits, on the
    // My tab and on the channel home; a short one after it shows whole again.
    void longFiguresStayInTheirCells()
    {
        const QString digits = QString("1234567890").repeated(8);
        open();
        const QJsonObject content{{"uid", "7"},         {"username", "u7"},   {"token", "t7"},   {"money", digits},
                                  {"quanmoney", digits}, {"profit", digits}, {"ordernum", digits}};
        qmCan(**server, "login", "", QJsonDocument(QJsonObject{{"status", 1}, {"content", content}}).toJson());
        QVERIFY(qmLogIn("u7", "secret1"));
        QMScreenHost host;
        auto *home = host.push(new QMChannelViewController);
        auto cut = [&](QPushButton *b) {
            const QString t = b->text();
            return t.endsWith(QChar(0x2026)) && digits.startsWith(t.chopped(1)) && t.size() > 3
                   && b->fontMetrics().horizontalAdvance(t) <= b->width();
        };
        for (QMMyHeaderView *h : {header(), home->headerView()}) {
            QTRY_VERIFY(cut(h->coinBtn()));
            QTRY_VERIFY(cut(h->ticketBtn()));
        }
        QTRY_VERIFY(cut(home->headerView()->integralBtn()));
        QTRY_VERIFY(cut(home->headerView()->experienceBtn()));
        tabSession()->setMoney("12.00");
        QTRY_COMPARE(header()->coinBtn()->text(), QString("12.00"));
        QTRY_COMPARE(home->headerView()->coinBtn()->text(), QString("12.00"));
    }

    // The member flag reads as true as every flag does: after blanks, a sign and zeros, a digit 1
    // to 9, or a Y or T. A member sees the channel button and reaches the channel home.
    void channelFlagReadsAsTrue_data()
    {
        QTest::addColumn<QByteArray>("flag"); // `isunion` as JSON
        QTest::addColumn<bool>("member");
        QTest::newRow("1") << QByteArray("1") << true;
        QTest::newRow("\"2\"") << QByteArray(R"("2")") << true;
        QTest::newRow("\"01\"") << QByteArray(R"("01")") << true;
        QTest::newRow("\"true\"") << QByteArray(R"("true")") << true;
        QTest::newRow("\"yes\"") << QByteArray(R"("yes")") << true;
        QTest::newRow("true") << QByteArray("true") << true;
        QTest::newRow("\"2abc\"") << QByteArray(R"("2abc")") << true;
        QTest::newRow("0") << QByteArray("0") << false;
        QTest::newRow("\"00\"") << QByteArray(R"("00")") << false;
        QTest::newRow("\"no\"") << QByteArray(R"("no")") << false;
        QTest::newRow("false") << QByteArray("false") << false;
        QTest::newRow("\"\"") << QByteArray(R"("")") << false;
        QTest::newRow("null") << QByteArray("null") << false;
        QTest::newRow("[1]") << QByteArray("[1]") << false;
    }
    void channelFlagReadsAsTrue()
    {
        QFETCH(QByteArray, flag);
        QFETCH(bool, member);
        open();
        qmCan(**server, "login", "", R"({"status":1,"content":{"uid":"7","username":"u7","token":"t7","isunion":)" + flag + "}}");
        QVERIFY(qmLogIn("u7", "secret1"));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(header()->channelBtn()->isVisible(), member);
        if (!member)
            return;
        qmTap(header()->channelBtn());
        QVERIFY(pushed("QMChannelViewController"));
        QCOMPARE(nav->topViewController()->title(), QString("渠道商"));
    }

    // The channel button opens the channel home without a login test.
    void channelButton()
    {
        open();
        tabSession()->setIsChannel("1");
        QTRY_VERIFY(header()->channelBtn()->isVisible());
        qmTap(header()->channelBtn());
        QVERIFY(qmWaitUntil([&] { return nav->viewControllers().size() == 2 && !nav->isTransitioning(); }));
        QCOMPARE(nav->topViewController()->title(), QString("渠道商"));
    }

    // Empty names and group lines leave the header as it was; a group other than the logged-out
    // text shows the user id.
    void observerSkipsEmptyTexts()
    {
        open();
        tabSession()->setUid("42");
        tabSession()->setUsername("小明");
        tabSession()->setGroupName("黄金玩家");
        QTRY_COMPARE(header()->loginBtn()->text(), QString("小明"));
        QTRY_COMPARE(header()->loginWarnLab()->text(), QString("用户ID:42"));
        tabSession()->setUsername("");
        tabSession()->setGroupName("<null>");
        tabSession()->setUsername(QString());
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(header()->loginBtn()->text(), QString("小明"));
        QCOMPARE(header()->loginWarnLab()->text(), QString("用户ID:42"));
    }
};

QM_TEST(MyTabTest)
#include "tst_mytab.moc"
