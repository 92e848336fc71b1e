/*
 * Drives the channel home screen inside a QMScreenHost. The cases cover reaching it from the My
 * tab, the header figures taken from the session and the server-held account, the refresh button's
 * recache request, and where each row and header button leads. open builds a fresh host, pushes
 * the screen and waits for quiet. tearDownCase drops the host, so each case starts with no
 * screens. refreshShowsTheNewTotals changes the member account on the server and then puts it
 * back, because other cases expect 23 orders.
 */
#include "QMChannelTestSupport.h"
#include "QMScreenTestSupport.h"

#include "Class/My/C/Wallet/QMBehaviorCoinExchangeTicketViewController.h"
#include "Class/My/C/Wallet/QMBehaviorCoinRechargeViewController.h"
#include "Class/My/C/Wallet/QMBehaviorCoinViewController.h"
#include "Expand/Category/QMButtonExtension.h"
#include "Class/My/C/Channel/QMChannelGeneralizeGameViewController.h"
#include "Class/My/C/Channel/QMChannelOrderViewController.h"
#include "Class/My/C/Channel/QMChannelViewController.h"
#include "Class/My/V/Mine/QMMyHeaderView.h"
#include "Class/My/V/Mine/QMMyTableViewCell.h"
#include "Class/My/C/Mine/QMMyViewController.h"
#include "Platform/QMTableView.h"
#include "Class/My/C/UserCentre/QMUserCentreViewController.h"

#include <QKeySequence>
#include <QLabel>
#include <QPushButton>

// The channel home: reached from the My tab's channel button, the header with the channel's
// totals kept from the session, its refresh and its six rows.
class ChannelHomeTest : public QMServerTest
{
    Q_OBJECT
    std::unique_ptr<QMScreenHost> host;
    // QPointer, so this field turns null once the screen is deleted;
    // refreshAnsweredAfterTheHomeClosed waits on that.
    QPointer<QMChannelViewController> home;

    QMMyHeaderView *header() { return home->headerView(); }
    // The server-side account behind the member login; changing its fields changes what the next
    // recache returns.
    QMSampleAccount *member() { return (*server)->accountByName(kQMChannelMember); }
    void open()
    {
        host = std::make_unique<QMScreenHost>();
        home = host->push(new QMChannelViewController);
        QVERIFY(qmWaitUntilQuiet());
    }
    // The order coin, voucher, earnings, orders matches the list compared in showsTheTotals.
    QStringList figures()
    {
        return {header()->coinBtn()->text(), header()->ticketBtn()->text(), header()->integralBtn()->text(),
                header()->experienceBtn()->text()};
    }

    void tearDownCase() override { host.reset(); }

private slots:
    void myTabChannelButton_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("member");
        QTest::newRow("member") << kQMChannelMember << kQMChannelMemberPassword << true;
        QTest::newRow("plain account") << "player1" << "123456" << false;
    }
    // Only a member's My tab shows the channel button; it opens the channel home.
    void myTabChannelButton()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(bool, member);
        QVERIFY(qmLogIn(name, password));
        auto *my = new QMMyViewController;
        // The navigation controller belongs to this unique_ptr, so it is destroyed at the end of
        // each data row.
        std::unique_ptr<QMRootNavigationController> nav(qmShowInNavigation(my));
        QVERIFY(qmWaitUntil([&] { return my->isViewLoaded(); }));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(my->headerView()->channelBtn()->isVisible(), member);
        // A plain account stops here; only a member goes on to tap the button.
        if (!member)
            return;
        qmTap(my->headerView()->channelBtn());
        // Also waits for the transition to end, so the title read below belongs to the channel
        // screen.
        QVERIFY(qmWaitUntil([&] {
            return qobject_cast<QMChannelViewController *>(nav->topViewController()) && !nav->isTransitioning();
        }));
        QCOMPARE(nav->navigationBar()->titleLabel()->text(), QString("渠道商"));
    }

    // The header shows the member's name, "用户ID:" with the uid and group, the coin and voucher
    // balances and the channel's totals under "总收益" and "总订单"; no channel button; six rows.
    void showsTheTotals()
    {
        QVERIFY(qmLogInChannelMember());
        open();
        QTRY_COMPARE(header()->loginBtn()->text(), kQMChannelMember);
        QTRY_COMPARE(header()->loginWarnLab()->text(), QString("用户ID:1002 青铜玩家"));
        QMLoignModel *s = QMLoignModel::shareQMLogin();
        QCOMPARE(s->allOrder(), QString("23"));
        // Earnings come from the session's allEarnings rather than fixed text; the orders "23"
        // match allOrder checked just above.
        QTRY_COMPARE(figures(), QStringList({"60.00", "12.00", s->allEarnings(), "23"}));
        QCOMPARE(header()->intergralTitle(), QString("总收益"));
        QCOMPARE(header()->experienceTitle(), QString("总订单"));
        QVERIFY(header()->updataBtn()->isVisible());
        QVERIFY(!header()->channelBtn()->isVisible());
        // Flagging the session as a channel member after loading still leaves the button hidden on
        // this screen.
        s->setIsChannel("1");
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(!header()->channelBtn()->isVisible());
        QCOMPARE(home->dataArray(), QStringList({"推广游戏", "充值平台币", "充值游戏券", "订单明细", "用户明细", "角色明细"}));
        QCOMPARE(home->tableView()->rowHeight(), 60);
        // The logged-out line stands as it is.
        s->setGroupName("登录签到领积分");
        QTRY_COMPARE(header()->loginWarnLab()->text(), QString("登录签到领积分"));
        // Logging out hides the refresh button.
        s->setIsLogin(false);
        QTRY_VERIFY(!header()->updataBtn()->isVisible());
    }

    // A member's name with "&" shows it as it is and makes no shortcut.
    void ampersandInTheName()
    {
        // The server keeps accounts between cases, so the account is added only once; isunion "1"
        // is set on the new account before it logs in.
        if (!(*server)->accountByName("渠道&伙伴"))
            (*server)->addAccount("渠道&伙伴", "secret1").isunion = "1";
        QVERIFY(qmLogIn("渠道&伙伴", "secret1"));
        open();
        QTRY_COMPARE(zp_PlainTitle(header()->loginBtn()), QString("渠道&伙伴"));
        // QKeySequence::mnemonic finds a shortcut only for a lone "&" before a character, so an
        // empty result means the text escapes the ampersand.
        QVERIFY(QKeySequence::mnemonic(header()->loginBtn()->text()).isEmpty());
    }

    // The refresh sends one balance refresh, says "数据更新成功!" and the header shows what the
    // server now holds, without a reload of the rows.
    void refreshShowsTheNewTotals()
    {
        QVERIFY(qmLogInChannelMember());
        open();
        QTRY_COMPARE(header()->experienceBtn()->text(), QString("23"));
        const QString money = member()->money;
        // "75.5" must show as "75.50" below, because balances are shown with two decimals.
        member()->money = "75.5";
        member()->ordernum = "24";
        (*server)->clearRequests();
        QMToastRecorder toasts;
        qmTap(header()->updataBtn());
        QVERIFY(toasts.waitFor("数据更新成功!"));
        QTRY_COMPARE(header()->experienceBtn()->text(), QString("24"));
        QTRY_COMPARE(header()->coinBtn()->text(), QString("75.50"));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE((*server)->requestsFor("common", "recache").size(), 1);
        QCOMPARE((*server)->requests().size(), 1);
        // Restores the account for later cases that expect the old balance and 23 orders.
        member()->money = money;
        member()->ordernum = "23";
    }

    // The channel home closed before the refresh was answered: the session takes the new
    // figures and "数据更新成功!" still shows.
    void refreshAnsweredAfterTheHomeClosed()
    {
        QVERIFY(qmLogInChannelMember());
        open();
        QMCannedAnswer late = qmCanned(
            R"({"status":1,"content":{"money":"88","quanmoney":"9","credit":"1","experience":"2","ordernum":"31","profit":"5.00","groupName":"黄金会员"}})");
        // The 600 ms delay leaves time to pop the home before the answer arrives.
        late.delayMs = 600;
        (*server)->setCannedAnswer("common", "recache", late, 1);
        QMToastRecorder toasts;
        qmTap(header()->updataBtn());
        // Pops only after the request has reached the server, so the answer is truly still on its
        // way.
        QVERIFY(qmWaitUntil([&] { return !(*server)->requestsFor("common", "recache").isEmpty(); }));
        host->nav->popViewControllerAnimated(false);
        QTRY_VERIFY(home.isNull());
        QVERIFY(toasts.waitFor("数据更新成功!"));
        QCOMPARE(QMLoignModel::shareQMLogin()->money(), QString("88"));
        QCOMPARE(QMLoignModel::shareQMLogin()->allOrder(), QString("31"));
        // Only the host's root screen is left.
        QCOMPARE(host->depth(), 1);
    }

    void opens_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("title");
        // A target is either "rowN" for table row N or a key of the header button map in opens; an
        // empty screen or title skips that check.
        QTest::newRow("row 0") << "row0" << "QMChannelGeneralizeGameViewController" << "推广渠道";
        QTest::newRow("row 1") << "row1" << "QMBehaviorCoinRechargeViewController" << "";
        QTest::newRow("row 2") << "row2" << "QMBehaviorCoinExchangeTicketViewController" << "";
        QTest::newRow("row 3") << "row3" << "QMChannelOrderViewController" << "订单明细";
        QTest::newRow("row 4") << "row4" << "QMChannelOrderViewController" << "用户明细";
        QTest::newRow("row 5") << "row5" << "QMChannelOrderViewController" << "角色明细";
        QTest::newRow("avatar") << "avatar" << "QMUserCentreViewController" << "";
        QTest::newRow("name") << "name" << "QMUserCentreViewController" << "";
        QTest::newRow("coins") << "coin" << "QMBehaviorCoinViewController" << "";
        QTest::newRow("orders") << "experience" << "QMChannelOrderViewController" << "订单明细";
        QTest::newRow("vouchers") << "ticket" << "QMBehaviorGameTicketViewController" << "我的代金券";
        QTest::newRow("earnings") << "integral" << "QMChannelEarningsViewController" << "我的收益";
    }
    // Each row and header button pushes its screen; the avatar opens the user centre without a
    // login test.
    void opens()
    {
        QFETCH(QString, target);
        QFETCH(QString, screen);
        QFETCH(QString, title);
        // Only the avatar and name targets skip the member login.
        if (!target.startsWith("avatar") && target != "name")
            QVERIFY(qmLogInChannelMember());
        open();
        if (target.startsWith("row")) {
            // "row3" gives 3.
            const int row = target.mid(3).toInt();
            home->tableView()->scrollToRowAtIndexPath(row);
            QTRY_VERIFY(home->tableView()->cellForRowAtIndexPath(row));
            qmTap(home->tableView()->cellForRowAtIndexPath(row));
        } else {
            const QMap<QString, QPushButton *> buttons = {
                {"avatar", header()->headerImageBtn()}, {"name", header()->loginBtn()},
                {"coin", header()->coinBtn()},          {"ticket", header()->ticketBtn()},
                {"integral", header()->integralBtn()},  {"experience", header()->experienceBtn()}};
            // Every target in the data that is not a row has an entry in this map.
            qmTap(buttons.value(target));
        }
        // Depth 3 means the root, the home and the pushed screen; the second condition rules out
        // the home still being on top.
        QVERIFY(qmWaitUntil([&] { return host->depth() == 3 && host->top() != home.data(); }));
        QMViewController *top = host->top();
        if (!screen.isEmpty())
            QVERIFY2(top->inherits(qPrintable(screen)), top->metaObject()->className());
        if (!title.isEmpty())
            QCOMPARE(top->title(), title);
    }
};

QM_TEST(ChannelHomeTest)
#include "tst_channelhome.moc"
