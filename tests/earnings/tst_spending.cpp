/*
 * Drives the channel member's earnings screens against the sample server: the earnings page, the
 * withdrawal form, the exchange form in its coin and voucher modes, the server's own checks and
 * the cost-preview rule. Each case starts from the fixed balances set in setUpCase and from a
 * fresh screen host. The helpers push an earnings page, tap one of its rows and wait for the
 * resulting form to reach the top of the navigation stack. Game lists are canned per case with
 * gameList. Assertions read back the requests the server recorded, the toasts shown, the stack
 * depth and the balances on the server's account record.
 */
#include "QMScreenTestSupport.h"

#include "Class/My/V/Wallet/QMBehaviorGamePickerView.h"
#include "Class/My/V/Wallet/QMBehaviorHeaderView.h"
#include "Class/My/APIManager/Channel/QMChannelEarningsAPIManager.h"
#include "Class/My/C/Earnings/QMChannelEarningsExchangeViewController.h"
#include "Class/My/C/Earnings/QMChannelEarningsViewController.h"
#include "Class/My/C/Earnings/QMChannelEarningsWithdrawViewController.h"
#include "Class/My/C/Channel/QMChannelViewController.h"
#include "Class/My/M/QMLoignModel.h"
#include "Class/My/V/Mine/QMMyHeaderView.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMElidedLabel.h"
#include "Platform/QMTableView.h"
#include "Platform/QMTheme.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {
// setUpCase logs this account in for every case; serverChecks compares against it to decide
// whether to log in as another account instead.
const QString kMember = QStringLiteral("channel1");
const QString kMemberPassword = QStringLiteral("888888");

// The exchange-game list with games of the given rates.
QByteArray gameList(const QStringList &percents)
{
    QStringList items;
    // Ids count up from 301, so the first rate given belongs to game 301 and the second to game
    // 302; cases check the game button's text and the sent appid against these ids.
    int id = 301;
    for (const QString &p : percents)
        items << QString(R"({"id":"%1","name":"游戏%1","percent":"%2","daibi":"0"})").arg(id++).arg(p);
    // Wraps the items in a status-1 envelope; an empty rate list yields an empty JSON array, which
    // emptyGameList relies on.
    return QString(R"({"status":1,"content":{"list":[%1]}})").arg(items.join(',')).toUtf8();
}
} // namespace

// The earnings page, the withdrawal and the exchange of earnings, against the sample server as
// the channel member: what the forms send, what the server accepts, and where the user lands.
class EarningsSpendingTest : public QMServerTest
{
    Q_OBJECT
    std::unique_ptr<QMScreenHost> host;

    // Reads the sample server's own record, so cases can seed balances and check what the server
    // changed; the lookup can give null, which setUpCase checks.
    QMSampleAccount *member() { return (*server)->accountByName(kMember); }

    // The earnings page on the stack, and the form of its row on top of it.
    template<typename Form>
    Form *openFromEarnings(int row, QMChannelEarningsViewController **page = nullptr)
    {
        // Each call pushes a fresh earnings page over whatever is on the stack; in these cases row
        // 0 leads to the withdrawal form and row 1 to the exchange form.
        auto *earnings = host->push(new QMChannelEarningsViewController);
        // The optional out-parameter lets a case wait later for this page to come back on top.
        if (page)
            *page = earnings;
        qmTap(earnings->tableView()->cellForRowAtIndexPath(row));
        // Yields the form only once it is the top controller; callers check it with QVERIFY before
        // use.
        return host->waitForTop<Form>();
    }

    // The voucher form once the game list has placed it.
    QMChannelEarningsExchangeViewController *openVoucherMode()
    {
        auto *form = openFromEarnings<QMChannelEarningsExchangeViewController>(1);
        // A null form is passed on so the calling case fails at its own QVERIFY.
        if (!form)
            return nullptr;
        // Switching to vouchers triggers the game-list request; the ticket view becomes visible
        // only after that list is placed, so this wait also waits for the response.
        qmTap(form->chitButton());
        qmWaitUntil([form] { return form->gameTicketView() && form->gameTicketView()->isVisible(); });
        return form;
    }

    void setUpCase() override
    {
        QMSampleAccount *a = member();
        QVERIFY(a);
        // Every case starts from earnings 320.00, coins 60 and vouchers 12, the figures from which
        // the expected totals below are derived; for example, 320.00 - 50 = 270.00 in
        // withdrawFifty.
        a->earnings = "320.00";
        a->money = "60";
        a->quanmoney = "12";
        QVERIFY(qmLogIn(kMember, kMemberPassword));
        // A new host per case gives each case its own navigation stack, which tearDownCase
        // destroys again.
        host = std::make_unique<QMScreenHost>();
    }
    void tearDownCase() override { host.reset(); }

private slots:
    // The withdrawal and the exchange are sister forms: the balance line, the captions, the
    // amount field and the button keep the same margins, widths and type on both; a total wider
    // than its line is cut to it.
    void sisterFormsLookAlike()
    {
        // Eighty digits, far wider than the balance line, force the elided label to cut the total.
        const QString digits = QString("1234567890").repeated(8);
        // Sets the client's total directly, so both forms read this long value as their balance.
        QMLoignModel::shareQMLogin()->setAllEarnings(digits);
        struct Look
        {
            // All rects are in the form's own coordinates, which makes the two screens comparable.
            QRect balance, balanceCaption, amountCaption, field, button;
            QFont balanceFont, captionFont, buttonFont;
            QString shown;
        };
        auto look = [](QMViewController *screen, QLabel *balance, const QString &amountCaption, QWidget *field,
                       QPushButton *button) {
            // Maps the widget's origin into the screen, so a widget's nesting depth does not
            // change the result.
            auto place = [screen](QWidget *w) { return QRect(w->mapTo(screen, QPoint(0, 0)), w->size()); };
            // Finds the first visible label with exactly this text; hidden labels with the same
            // text are skipped.
            auto caption = [screen](const QString &text) -> QLabel * {
                for (QLabel *l : screen->findChildren<QLabel *>())
                    if (l->text() == text && l->isVisible())
                        return l;
                return nullptr;
            };
            Look out;
            QLabel *balanceCaption = caption("我的收益");
            QLabel *amount = caption(amountCaption);
            // If a caption is missing, the Look comes back empty; its null field rect then fails
            // the check after both forms have been measured.
            if (!balanceCaption || !amount)
                return out;
            out = {place(balance),   place(balanceCaption), place(amount),
                   place(field),     place(button),         balance->font(),
                   amount->font(),   button->font(),        qobject_cast<QMElidedLabel *>(balance)->shownText()};
            return out;
        };
        auto *withdraw = openFromEarnings<QMChannelEarningsWithdrawViewController>(0);
        QVERIFY(withdraw);
        QVERIFY(qmWaitUntilQuiet());
        const Look w = look(withdraw, withdraw->moneyLabel(), "提现金额", withdraw->moneyTextField(),
                            withdraw->withdrawButton());
        qmSaveScreenshot(host->nav, "earnings-withdraw-long-total");
        // Clears the stack down to its root, so the exchange form is measured on its own, pushed
        // directly rather than from the earnings page.
        host->nav->popToRootViewControllerAnimated(false);
        QVERIFY(qmWaitUntil([&] { return host->depth() == 1; }));
        auto *exchange = host->push(new QMChannelEarningsExchangeViewController);
        QVERIFY(qmWaitUntilQuiet());
        const Look e = look(exchange, exchange->balanceLabel(), "兑换金额", exchange->coinMoneyTFd(),
                            exchange->coinExchangeButton());
        // Catches an empty Look from either form.
        QVERIFY(!w.field.isNull() && !e.field.isNull());
        QCOMPARE(w.balance, e.balance);
        QCOMPARE(w.balanceCaption, e.balanceCaption);
        QCOMPARE(w.balanceFont, e.balanceFont);
        QCOMPARE(w.captionFont, e.captionFont);
        QCOMPARE(w.buttonFont, e.buttonFont);
        // Only the left edge of the amount caption is compared, since its text differs between the
        // forms.
        QCOMPARE(w.amountCaption.left(), e.amountCaption.left());
        // Fields and buttons must match in left edge, width and height; their vertical positions
        // are not compared.
        for (auto rects : {std::pair{w.field, e.field}, std::pair{w.button, e.button}}) {
            QCOMPARE(rects.first.left(), rects.second.left());
            QCOMPARE(rects.first.width(), rects.second.width());
            QCOMPARE(rects.first.height(), rects.second.height());
        }
        for (const QString &shown : {w.shown, e.shown}) {
            // Each shown text must end in an ellipsis, be a prefix of the digits followed by that
            // ellipsis, and keep more than ten characters, so the cut happens without emptying the
            // line.
            QVERIFY2(shown.endsWith(QChar(0x2026)) && digits.startsWith(shown.chopped(1)) && shown.size() > 10,
                     qPrintable(shown));
            // The cut text must fit the balance width in the balance font; the withdrawal form's
            // values serve as the measure for both texts.
            QVERIFY(QFontMetrics(w.balanceFont).horizontalAdvance(shown) <= w.balance.width());
        }
    }

    // The total of the moment under a clear bar without its hairline; leaving gives the bar back.
    void earningsPage()
    {
        QMChannelEarningsViewController *page = nullptr;
        auto *form = openFromEarnings<QMChannelEarningsWithdrawViewController>(0, &page);
        QVERIFY(form);
        QCOMPARE(page->title(), QString("我的收益"));
        QCOMPARE(page->headerView()->contentLabel()->text(), QString("320.00"));
        QCOMPARE(page->headerView()->titleLabel()->text(), QString("我的收益"));
        QCOMPARE(page->dataArray(), (QStringList{"收益提现", "收益兑换"}));
        // A y of 0 within the navigation controller means the page reaches up under the bar
        // instead of starting below it.
        QCOMPARE(page->mapTo(host->nav, QPoint(0, 0)).y(), 0);
        qmSaveScreenshot(host->nav, "earnings-withdraw-form");
        // Popping the form shows the page again; the bar is checked only with the page on top.
        host->nav->popViewControllerAnimated(false);
        QVERIFY(qmWaitUntil([&] { return host->top() == page; }));
        QMNavigationBar *bar = host->nav->navigationBar();
        // The bar is fully transparent and its shadow line is hidden.
        QCOMPARE(bar->barBackgroundColor().alpha(), 0);
        QVERIFY(bar->shadowImageHidden());
        // The back arrow, the title and "明细" read in white over the blue header.
        QString off;
        QVERIFY2(qmBarItemsReadIn(host->nav, Qt::white, &off), qPrintable(off));
        qmSaveScreenshot(host->nav, "earnings-page");
        // Going on to the exchange form and then back to the root checks that leaving the page
        // restores the bar: no background colour is set and the shadow shows again.
        qmTap(page->tableView()->cellForRowAtIndexPath(1));
        QVERIFY(host->waitForTop<QMChannelEarningsExchangeViewController>());
        host->nav->popToRootViewControllerAnimated(false);
        QVERIFY(qmWaitUntil([&] { return host->depth() == 1; }));
        QVERIFY(!bar->barBackgroundColor().isValid());
        QVERIFY(!bar->shadowImageHidden());
    }

    // An empty amount is refused in the client: a toast asks for an amount, nothing reaches the
    // profit endpoint and the form stays on top.
    void withdrawEmptySendsNothing()
    {
        auto *form = openFromEarnings<QMChannelEarningsWithdrawViewController>(0);
        QVERIFY(form);
        QCOMPARE(form->title(), QString("收益提现"));
        QCOMPARE(form->moneyLabel()->text(), QString("320.00"));
        QMToastRecorder toasts;
        qmTap(form->withdrawButton());
        QVERIFY(toasts.waitFor("请输入金额"));
        QVERIFY(qmWaitUntilQuiet());
        // The wait for quiet comes first, so a late request would still be counted.
        QCOMPARE((*server)->requestsFor("profit").size(), 0);
        QCOMPARE(host->top(), form);
    }

    // From the channel home's total: 50 goes out as typed, one refresh follows, the server's
    // message shows and the stack is back on the earnings page, which shows the new total, as
    // the channel home does.
    void withdrawFifty()
    {
        // The channel home is pushed first, so the stack reads root, home, earnings page, form.
        auto *home = host->push(new QMChannelViewController);
        // QTRY is used because the home fills its header from the server after it is pushed.
        QTRY_COMPARE(home->headerView()->integralBtn()->text(), QString("320.00"));
        qmTap(home->headerView()->integralBtn());
        auto *page = host->waitForTop<QMChannelEarningsViewController>();
        QVERIFY(page);
        qmTap(page->tableView()->cellForRowAtIndexPath(0));
        auto *form = host->waitForTop<QMChannelEarningsWithdrawViewController>();
        QVERIFY(form);
        QTest::keyClicks(form->moneyTextField(), "50");
        QMToastRecorder toasts;
        qmTap(form->withdrawButton());
        QVERIFY(toasts.waitFor("提现申请已提交"));
        // Depth 3 is root, home and page: the form has been popped after the success.
        QVERIFY(qmWaitUntil([&] { return host->top() == page && host->depth() == 3; }));
        // 320.00 - 50 = 270.00, read from the client's own model after its refresh.
        QVERIFY(qmWaitUntil([] { return QMLoignModel::shareQMLogin()->allEarnings() == "270.00"; }));
        QVERIFY(qmWaitUntilQuiet());
        const auto sent = (*server)->requestsFor("profit", "withdrawalsub");
        QCOMPARE(sent.size(), 1);
        // The amount goes out exactly as typed, with no decimals added.
        QCOMPARE(qmOwnForm(sent.first()).value("money").toString(), QString("50"));
        // Exactly one refresh follows the withdrawal.
        QCOMPARE((*server)->requestsFor("common", "recache").size(), 1);
        QCOMPARE(page->headerView()->contentLabel()->text(), QString("270.00"));
        QCOMPARE(member()->earnings, QString("270.00"));
        host->nav->popViewControllerAnimated(false);
        QVERIFY(qmWaitUntil([&] { return host->top() == home; }));
        // The home, shown again, reflects the refreshed total.
        QCOMPARE(home->headerView()->integralBtn()->text(), QString("270.00"));
    }

    // What the server refuses shows its message; the form stays and nothing is refreshed.
    void serverRefusals_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("toast");
        // Each row pairs an amount the server refuses with the message it answers; 320.01 is one
        // cent over the seeded 320.00.
        QTest::newRow("zero") << "0" << "金额不正确";
        QTest::newRow("three decimals") << "1.234" << "金额不正确";
        QTest::newRow("more than held") << "320.01" << "收益余额不足";
    }
    void serverRefusals()
    {
        QFETCH(QString, amount);
        QFETCH(QString, toast);
        auto *form = openFromEarnings<QMChannelEarningsWithdrawViewController>(0);
        QVERIFY(form);
        // setText places the value directly rather than typing it key by key, so what the server
        // answers decides each row.
        form->moneyTextField()->setText(amount);
        QMToastRecorder toasts;
        qmTap(form->withdrawButton());
        QVERIFY(toasts.waitFor(toast));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(host->top(), form);
        // A refusal brings no refresh, and the server's earnings stay at the seeded value.
        QCOMPARE((*server)->requestsFor("common", "recache").size(), 0);
        QCOMPARE(member()->earnings, QString("320.00"));
    }

    // The calls as the server checks them: signs, the member and the kinds of exchange.
    void serverChecks_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("appid");
        QTest::addColumn<QString>("signKey");
        QTest::addColumn<QString>("toast");
        // An empty signKey leaves the server's key as it is, and an empty appid sends no game.
        QTest::newRow("not a member") << "player1" << "withdrawalsub" << "1" << "" << "" << "您还不是渠道用户";
        QTest::newRow("wrong sign key") << "channel1" << "withdrawalsub" << "1" << "" << "000000" << "签名错误";
        QTest::newRow("negative") << "channel1" << "currency" << "-5" << "" << "" << "金额不正确";
        QTest::newRow("unknown game") << "channel1" << "coupon" << "5" << "999" << "" << "游戏不存在";
        QTest::newRow("vouchers cost more") << "channel1" << "coupon" << "401" << "101" << "" << "收益余额不足";
        // Coins for 20.5: earnings go from 320.00 to 299.50 and coins from 60 to 80.50, as checked
        // below.
        QTest::newRow("coins") << "channel1" << "currency" << "20.5" << "" << "" << "兑换成功";
        // Vouchers for 100 in game 102 take 50 of earnings, leaving 270.00, and add 100 to the 12
        // held, giving 112.00.
        QTest::newRow("vouchers") << "channel1" << "coupon" << "100" << "102" << "" << "兑换成功";
    }
    void serverChecks()
    {
        QFETCH(QString, account);
        QFETCH(QString, op);
        QFETCH(QString, amount);
        QFETCH(QString, appid);
        QFETCH(QString, signKey);
        QFETCH(QString, toast);
        if (account != kMember) {
            // Clears the client's session before logging in as the other account.
            qmResetClientState();
            QVERIFY(qmLogIn(account, "123456"));
        }
        // The old key is saved so it can be put back whatever the outcome.
        const QString oldKey = (*server)->signKey();
        if (!signKey.isEmpty())
            (*server)->setSignKey(signKey);
        QMToastRecorder toasts;
        bool accepted = false;
        // Calls the API layer directly, bypassing the forms; the feedback flags show both success
        // and refusal toasts, so every row can be judged by its toast.
        const QMCaller form(QMFeedback::BlockingSpinner | QMFeedback::SuccessToast | QMFeedback::RefusalToast);
        if (op == "withdrawalsub")
            QMChannelEarningsAPIManager::earningsWithdrawWithMoney(form, amount, [&] { accepted = true; }, nullptr);
        else
            QMChannelEarningsAPIManager::earningsExchangeWithExchangeType(
                form, op, amount, appid.isEmpty() ? QString() : appid, [&] { accepted = true; }, nullptr);
        const bool shown = toasts.waitFor(toast);
        (*server)->setSignKey(oldKey);
        QVERIFY(shown);
        // The success callback must run exactly for the rows the server accepts.
        QCOMPARE(accepted, toast == "兑换成功");
        if (op == "currency" && accepted) {
            QCOMPARE(member()->earnings, QString("299.50"));
            QCOMPARE(member()->money, QString("80.50"));
        } else if (op == "coupon" && accepted) {
            QCOMPARE(member()->earnings, QString("270.00")); // 100 at 0.5
            QCOMPARE(member()->quanmoney, QString("112.00"));
        } else {
            // Every refused row leaves earnings untouched.
            QCOMPARE(member()->earnings, QString("320.00"));
        }
    }

    // Coin mode before the voucher form was ever opened: "currency" without a game; the stack
    // returns to the earnings page after one refresh, which brings the new figures.
    void coinExchange()
    {
        QMChannelEarningsViewController *page = nullptr;
        auto *form = openFromEarnings<QMChannelEarningsExchangeViewController>(1, &page);
        QVERIFY(form);
        QCOMPARE(form->title(), QString("收益兑换"));
        QCOMPARE(form->balanceLabel()->text(), QString("320.00"));
        QCOMPARE(form->youbiButton()->text(), QString("平台币"));
        QCOMPARE(form->chitButton()->text(), QString("代金券"));
        QVERIFY(form->coinView()->isVisible());
        // The form opens in coin mode.
        QVERIFY(!form->isGameTicket());
        QTest::keyClicks(form->coinMoneyTFd(), "20");
        QMToastRecorder toasts;
        qmTap(form->coinExchangeButton());
        QVERIFY(toasts.waitFor("兑换成功"));
        QVERIFY(qmWaitUntil([&] { return host->top() == page; }));
        // Coins go from 60 + 20 to 80.00 and earnings from 320.00 - 20 to 300.00, as the client
        // reads them after its refresh.
        QVERIFY(qmWaitUntil([] { return QMLoignModel::shareQMLogin()->money() == "80.00"; }));
        QCOMPARE(QMLoignModel::shareQMLogin()->allEarnings(), QString("300.00"));
        QCOMPARE(page->headerView()->contentLabel()->text(), QString("300.00"));
        QVERIFY(qmWaitUntilQuiet());
        const auto sent = (*server)->requestsFor("profit", "exchange");
        QCOMPARE(sent.size(), 1);
        const QVariantMap form1 = qmOwnForm(sent.first());
        QCOMPARE(form1.value("changetype").toString(), QString("currency"));
        QCOMPARE(form1.value("money").toString(), QString("20"));
        // No appid is sent, because no game list has been loaded.
        QVERIFY(!form1.contains("appid"));
        QCOMPARE((*server)->requestsFor("common", "recache").size(), 1);
        // Coin mode never requests the game list.
        QCOMPARE((*server)->requestsFor("unionapp").size(), 0);
    }

    // Voucher mode: the game list once however often the form is opened; the picker's game is
    // sent; the exchange button lies wholly inside its form and takes the tap.
    void voucherExchange()
    {
        // Two games: 301 at rate 0.5 and 302 at rate 1.
        qmCan(**server, "unionapp", "", gameList({"0.5", "1"}));
        auto *form = openVoucherMode();
        QVERIFY(form);
        QVERIFY(form->isGameTicket());
        QVERIFY(!form->coinView()->isVisible());
        QCOMPARE(form->selectGameButton()->text(), QString("游戏301"));
        // Switching modes back and forth several times must not fetch the list again; only one
        // unionapp request is counted.
        qmTap(form->youbiButton());
        QVERIFY(form->coinView()->isVisible() && !form->gameTicketView()->isVisible());
        qmTap(form->chitButton());
        qmTap(form->youbiButton());
        qmTap(form->chitButton());
        QVERIFY(form->gameTicketView()->isVisible());
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE((*server)->requestsFor("unionapp").size(), 1);

        QTest::keyClicks(form->gameTickeyMoneyTFd(), "3");
        // 3 at rate 0.5 gives 1.50.
        QCOMPARE(form->payLabel()->text(), QString("1.50"));
        // Typing in the coin field changes no preview.
        form->coinMoneyTFd()->setText("99");
        QCOMPARE(form->payLabel()->text(), QString("1.50"));
        // The second game: the preview follows its rate.
        qmTap(form->selectGameButton());
        QVERIFY(form->pickView());
        // Selects the second row, game 302, and confirms; the picker is gone afterwards.
        form->pickView()->pickView()->setCurrentRow(1);
        qmTap(form->pickView()->enterButton());
        QVERIFY(qmWaitUntil([form] { return !form->pickView(); }));
        QCOMPARE(form->selectGameButton()->text(), QString("游戏302"));
        // 3 at rate 1 gives 3.00.
        QCOMPARE(form->payLabel()->text(), QString("3.00"));

        qmSaveScreenshot(host->nav, "earnings-voucher-form");
        QPushButton *button = form->ticketExchangeButton();
        QVERIFY(button->isVisible());
        // The button, the game button and the amount field must each lie inside the ticket view's
        // own rect.
        for (QWidget *part : {static_cast<QWidget *>(button), static_cast<QWidget *>(form->selectGameButton()),
                              static_cast<QWidget *>(form->gameTickeyMoneyTFd())})
            QVERIFY(form->gameTicketView()->rect().contains(part->geometry()));
        // The button must also lie inside the form itself.
        QVERIFY(form->rect().contains(QRect(button->mapTo(form, QPoint(0, 0)), button->size())));
        // A tap two pixels above the button's bottom edge must still reach it; the request that
        // follows proves it did.
        qmTap(button, QPoint(button->width() / 2, button->height() - 2));
        QVERIFY(qmWaitUntil([&] { return (*server)->requestsFor("profit", "exchange").size() == 1; }));
        const QVariantMap sent = qmOwnForm((*server)->requestsFor("profit", "exchange").first());
        QCOMPARE(sent.value("changetype").toString(), QString("coupon"));
        QCOMPARE(sent.value("money").toString(), QString("3"));
        // The game picked in the picker is sent, not the first game in the list.
        QCOMPARE(sent.value("appid").toString(), QString("302"));
    }

    // After the voucher form loaded its games, coin mode sends the game it shows.
    void coinModeAfterVoucherMode()
    {
        // One game, 301.
        qmCan(**server, "unionapp", "", gameList({"1"}));
        auto *form = openVoucherMode();
        QVERIFY(form);
        qmTap(form->youbiButton());
        QTest::keyClicks(form->coinMoneyTFd(), "1");
        qmTap(form->coinExchangeButton());
        QVERIFY(qmWaitUntil([&] { return (*server)->requestsFor("profit", "exchange").size() == 1; }));
        const QVariantMap sent = qmOwnForm((*server)->requestsFor("profit", "exchange").first());
        QCOMPARE(sent.value("changetype").toString(), QString("currency"));
        // Coin mode now sends the game shown, 301, whereas coinExchange sent no appid.
        QCOMPARE(sent.value("appid").toString(), QString("301"));
    }

    // The chosen target is the checked one of the two buttons, filled in blue, and stays so while
    // the amount field has the focus; the other one is white.
    void chosenTargetStaysChecked()
    {
        qmCan(**server, "unionapp", "", gameList({"1"}));
        auto *form = openFromEarnings<QMChannelEarningsExchangeViewController>(1);
        QVERIFY(form);
        // The fill beside the title, as the window shows it.
        const auto fillOf = [form](QPushButton *button) {
            // Samples a point 6 pixels in from the button's left edge, at half its height, in
            // window coordinates.
            const QPoint at = button->mapTo(form->window(), QPoint(6, button->height() / 2));
            // Grabs only that one-pixel area of the window and reads its colour.
            return form->window()->grab(QRect(at, QSize(1, 1))).toImage().pixelColor(0, 0);
        };
        const auto chosen = [&](QPushButton *on, QPushButton *off, const char *when) {
            QVERIFY2(on->isChecked() && !off->isChecked(), when);
            // The fill may differ from the theme blue, and from white, by up to the tolerance of
            // 10.
            QVERIFY2(qmNearColour(fillOf(on), QMTheme::blue(), 10), when);
            QVERIFY2(qmNearColour(fillOf(off), Qt::white, 10), when);
        };
        chosen(form->youbiButton(), form->chitButton(), "opened");
        // Focusing the amount field must neither uncheck nor recolour the chosen button.
        qmTap(form->coinMoneyTFd());
        QTRY_VERIFY(form->coinMoneyTFd()->hasFocus());
        chosen(form->youbiButton(), form->chitButton(), "coin amount focused");

        qmTap(form->chitButton());
        QTRY_VERIFY(form->gameTicketView() && form->gameTicketView()->isVisible());
        qmTap(form->gameTickeyMoneyTFd());
        QTRY_VERIFY(form->gameTickeyMoneyTFd()->hasFocus());
        chosen(form->chitButton(), form->youbiButton(), "voucher amount focused");
        qmSaveScreenshot(host->nav, "earnings-exchange-vouchers");

        // A second tap on the chosen one keeps it chosen.
        qmTap(form->chitButton());
        chosen(form->chitButton(), form->youbiButton(), "tapped again");
        qmTap(form->youbiButton());
        QTRY_VERIFY(form->coinView()->isVisible());
        chosen(form->youbiButton(), form->chitButton(), "back to coins");
        QVERIFY(!form->isGameTicket());
    }

    // An empty game list: no game, no picker, and "兑换" says so and sends nothing.
    void emptyGameList()
    {
        qmCan(**server, "unionapp", "", gameList({}));
        auto *form = openVoucherMode();
        QVERIFY(form);
        // No game model is set.
        QVERIFY(!form->model());
        QCOMPARE(form->selectGameButton()->text(), QString("暂无游戏"));
        qmTap(form->selectGameButton());
        // Tapping the game button opens no picker.
        QVERIFY(!form->pickView());
        QTest::keyClicks(form->gameTickeyMoneyTFd(), "5");
        // Without a rate, the preview stays 0.00 whatever is typed.
        QCOMPARE(form->payLabel()->text(), QString("0.00"));
        QMToastRecorder toasts;
        qmTap(form->ticketExchangeButton());
        QVERIFY(toasts.waitFor("暂无可兑换的游戏"));
        QVERIFY(qmWaitUntilQuiet());
        // Nothing is sent to the profit endpoint.
        QCOMPARE((*server)->requestsFor("profit").size(), 0);
        QCOMPARE(host->top(), form);
    }

    // A failed game list lays the no-network view; its retry asks again and places the form.
    void gameListRetry()
    {
        // The unionapp answer is canned as an HTTP 500 failure for the first request; the retry
        // then gets the server's own list.
        qmCan(**server, "unionapp", "", "http 500", 1);
        auto *form = openFromEarnings<QMChannelEarningsExchangeViewController>(1);
        QVERIFY(form);
        qmTap(form->chitButton());
        // The retry button appears while the ticket view stays hidden.
        QVERIFY(qmWaitUntil([form] { return form->againBtn() && form->againBtn()->isVisible(); }));
        QVERIFY(!form->gameTicketView()->isVisible());
        qmTap(form->againBtn());
        QVERIFY(qmWaitUntil([form] { return form->gameTicketView()->isVisible(); }));
        // Two list requests are counted: the failed one and the retry.
        QCOMPARE((*server)->requestsFor("unionapp").size(), 2);
        // The button shows the first game of the server's own list.
        QCOMPARE(form->selectGameButton()->text(), QString("星海纪元"));
    }

    // The cost preview: the rate times the amount in single precision, rounded up by 0.004.
    void costPreview_data()
    {
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("preview");
        // 0.5 x 3 = 1.50; 1 x 0.125 = 0.125, plus 0.004 is 0.129, shown as 0.13; 1.5 x 10 = 15.00;
        // 0.3 x 7 shows 2.10.
        QTest::newRow("0.5 x 3") << "0.5" << "3" << "1.50";
        QTest::newRow("1 x 0.125 rounds up") << "1" << "0.125" << "0.13";
        QTest::newRow("empty") << "1" << "" << "0.00";
        QTest::newRow("1.5 x 10") << "1.5" << "10" << "15.00";
        QTest::newRow("0.3 x 7") << "0.3" << "7" << "2.10";
        // An empty amount, a lone point and a missing rate all give 0.00.
        QTest::newRow("lone point") << "1" << "." << "0.00";
        QTest::newRow("no rate") << "" << "8" << "0.00";
    }
    void costPreview()
    {
        QFETCH(QString, percent);
        QFETCH(QString, amount);
        QFETCH(QString, preview);
        // Calls the static rule directly, without a form.
        QCOMPARE(QMChannelEarningsExchangeViewController::costPreview(amount, percent), preview);
    }

    // The same rule as the user types it into the voucher form.
    void costPreviewWhileTyping()
    {
        qmCan(**server, "unionapp", "", gameList({"1"}));
        auto *form = openVoucherMode();
        QVERIFY(form);
        // Typed key by key, so the preview follows each change of the field.
        QTest::keyClicks(form->gameTickeyMoneyTFd(), "0.125");
        QCOMPARE(form->payLabel()->text(), QString("0.13"));
        form->gameTickeyMoneyTFd()->selectAll();
        // Clearing the field brings the preview back to 0.00, as the empty row of costPreview
        // does.
        QTest::keyClick(form->gameTickeyMoneyTFd(), Qt::Key_Backspace);
        QCOMPARE(form->payLabel()->text(), QString("0.00"));
    }
};

QM_TEST(EarningsSpendingTest)
#include "tst_spending.moc"
