#include "QMScreenTestSupport.h"

#include "Class/My/C/Wallet/QMBechaviorGameTicketRechargeViewController.h"
#include "Class/My/C/Wallet/QMBehaviorChoicePayTypeViewController.h"
#include "Class/My/C/Wallet/QMBehaviorCoinExchangeTicketViewController.h"
#include "Class/My/V/Wallet/QMBehaviorGamePickerView.h"
#include "Expand/Category/QMTextFieldExtension.h"
#include "Class/My/M/QMLoignModel.h"
#include "Class/My/Support/QMMoneyOutcomeWatch.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMAlertController.h"
#include "Platform/QMElidedLabel.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

namespace {
// The exchange-game list with games of the given rates and held vouchers.
QByteArray gameList(const QList<QPair<QString, QString>> &percentAndHeld)
{
    QStringList items;
    int id = 201;
    for (const auto &g : percentAndHeld)
        items << QString(R"({"id":"%1","name":"游戏%1","percent":"%2","daibi":"%3"})").arg(id++).arg(g.first, g.second);
    return QString(R"({"status":1,"content":{"list":[%1]}})").arg(items.join(',')).toUtf8();
}
} // namespace

// The voucher recharge form and the coin-to-voucher exchange: what they show and what they send.
class WalletFormsTest : public QMServerTest
{
    Q_OBJECT
    std::unique_ptr<QMScreenHost> host;

    QMBechaviorGameTicketRechargeViewController *openVoucherForm()
    {
        auto *form = host->push(new QMBechaviorGameTicketRechargeViewController);
        qmWaitUntil([form] { return form->model().has_value(); });
        return form;
    }

    // A form with the game picker, with two games: the coin exchange or the voucher recharge.
    struct PickerForm
    {
        QMViewController *screen = nullptr;
        QPushButton *gameButton = nullptr;
        QLineEdit *amount = nullptr;
        std::function<QMBehaviorGamePickerView *()> picker;
    };
    PickerForm openPickerForm(bool exchange)
    {
        qmCan(**server, "unionapp", "", gameList({{"1", "0"}, {"2", "0"}}));
        PickerForm f;
        if (exchange) {
            auto *form = host->push(new QMBehaviorCoinExchangeTicketViewController);
            if (!qmWaitUntil([form] { return form->exchangeMoneyTFd() != nullptr; }))
                return f;
            f = {form, form->choiceGameBtn(), form->exchangeMoneyTFd(), [form] { return form->pickView(); }};
        } else {
            auto *form = openVoucherForm();
            if (!form->model())
                return f;
            f = {form, form->selectGameButton(), form->rechargeMoneyTextField(), [form] { return form->pickView(); }};
        }
        qmWaitUntilQuiet();
        return f;
    }

    void setUpCase() override
    {
        QVERIFY(qmLogIn());
        host = std::make_unique<QMScreenHost>();
    }
    void tearDownCase() override { host.reset(); }

private slots:
    void voucherDecisions_data()
    {
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<bool>("deduct");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("settled"); // settled at once, or paid with the discount flag
        QTest::newRow("held covers it") << "30" << "20" << "0.5" << true << "0.00" << true;
        QTest::newRow("held covers part") << "30" << "50" << "0.8" << true << "16.00" << false;
        QTest::newRow("switch off ignores held") << "30" << "50" << "0.8" << false << "40.00" << false;
        QTest::newRow("rounds 9.504 down") << "0" << "10" << "0.95" << false << "9.50" << false;
        QTest::newRow("rounds 0.999 up") << "0" << "1" << "0.995" << false << "1.00" << false;
        QTest::newRow("free game") << "0" << "5" << "0" << false << "0.00" << true;
        QTest::newRow("leading number") << "0" << "12." << "1" << false << "12.00" << false;
    }
    void voucherDecisions()
    {
        QFETCH(QString, held);
        QFETCH(QString, amount);
        QFETCH(QString, rate);
        QFETCH(bool, deduct);
        QFETCH(QString, label);
        QFETCH(bool, settled);
        qmCan(**server, "unionapp", "", gameList({{rate, held}}));
        auto *form = openVoucherForm();
        QVERIFY(form->model());
        QCOMPARE(form->balanceLabel()->text(), held);
        QTest::keyClicks(form->rechargeNameTextField(), "player1");
        QTest::keyClicks(form->okNameTextField(), "player1");
        QTest::keyClicks(form->rechargeMoneyTextField(), amount);
        if (deduct)
            qmTap(form->isDeductionButton());
        QCOMPARE(form->isDeductionButton()->isChecked(), deduct);
        QCOMPARE(form->rechaegeMoneyLabel()->text(), label);

        QMURLRecorder browser;
        (*server)->clearRequests();
        qmTap(form->rechargeButton());
        if (!settled) {
            auto *payType = host->waitForTop<QMBehaviorChoicePayTypeViewController>();
            QVERIFY(payType);
            qmTap(payType->payButton());
        }
        QVERIFY(qmWaitUntil([&] { return (*server)->requestsFor("channel", "daibicharge").size() == 1; }));
        const QVariantMap sent = qmOwnForm((*server)->requestsFor("channel", "daibicharge").first());
        QCOMPARE(sent.value("amount").toString(), amount);
        QCOMPARE(sent.value("appid").toString(), QString("201"));
        QCOMPARE(sent.value("toUserName").toString(), QString("player1"));
        QCOMPARE(sent.value("paytype").toString(), settled ? QString("wx") : QString("alipay-kj"));
        QCOMPARE(sent.value("money").toString(), settled || deduct ? QString("1") : QString("0"));
    }

    // The deduction switch shows its state as a tick box at its left, not by the colour of its
    // text alone: empty while off, filled blue while on.
    void deductionShowsItsState()
    {
        auto *form = openVoucherForm();
        QVERIFY(form->model());
        QPushButton *toggle = form->isDeductionButton();
        // Bluish pixels in the box at the switch's left.
        auto boxBlue = [toggle] {
            const QImage image = toggle->grab().toImage();
            int blue = 0;
            for (int x = 0; x < qMin(24, image.width()); ++x)
                for (int y = 0; y < image.height(); ++y)
                    blue += qmNearColour(image.pixelColor(x, y), QColor(0, 122, 255), 60) ? 1 : 0;
            return blue;
        };
        QVERIFY(!toggle->isChecked());
        QCOMPARE(boxBlue(), 0);
        qmTap(toggle);
        QTRY_VERIFY(toggle->isChecked());
        QVERIFY2(boxBlue() > 100, qPrintable(QString::number(boxBlue())));
        qmSaveScreenshot(host->nav, "wallet-voucher-deduction-on");
        qmTap(toggle);
        QTRY_VERIFY(!toggle->isChecked());
        QCOMPARE(boxBlue(), 0);
    }

    // A held balance wider than its line is cut to it at the right, keeping its first digits.
    void longHeldBalanceStaysOnItsLine()
    {
        const QString digits = QString("1234567890").repeated(8);
        qmCan(**server, "unionapp", "", gameList({{"1", digits}}));
        auto *form = openVoucherForm();
        QVERIFY(form->model());
        auto *balance = qobject_cast<QMElidedLabel *>(form->balanceLabel());
        QVERIFY(balance);
        QCOMPARE(balance->text(), digits);
        QVERIFY(qmWaitUntilQuiet());
        const QString shown = balance->shownText();
        QVERIFY2(shown.endsWith(QChar(0x2026)) && digits.startsWith(shown.chopped(1)) && shown.size() > 10,
                 qPrintable(shown));
        QVERIFY(balance->mapTo(form, QPoint(balance->width(), 0)).x() <= form->width());
    }

    // The payable follows the game list when it arrives after the amount was typed.
    void payableFollowsLateGameList()
    {
        QMCannedAnswer late = qmCanned(gameList({{"0.5", "0"}}));
        late.held = true;
        (*server)->setCannedAnswer("unionapp", "", late);
        auto *form = host->push(new QMBechaviorGameTicketRechargeViewController);
        QTest::keyClicks(form->rechargeMoneyTextField(), "10");
        QCOMPARE(form->rechaegeMoneyLabel()->text(), QString("0.00"));
        QVERIFY(qmReleaseHeld(**server));
        QTRY_COMPARE(form->rechaegeMoneyLabel()->text(), QString("5.00"));
    }

    void voucherChecks_data()
    {
        QTest::addColumn<QByteArray>("games");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("again");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("toast");
        QTest::newRow("no games") << gameList({}) << "a" << "a" << "1" << "暂无可充值的游戏";
        QTest::newRow("no account") << gameList({{"1", "0"}}) << "" << "a" << "1" << "账号不能为空";
        QTest::newRow("accounts differ") << gameList({{"1", "0"}}) << "u1" << "U1" << "1" << "两次输入的账号不一致,请重试";
        QTest::newRow("no amount") << gameList({{"1", "0"}}) << "u1" << "u1" << "" << "请输入金额";
    }
    void voucherChecks()
    {
        QFETCH(QByteArray, games);
        QFETCH(QString, name);
        QFETCH(QString, again);
        QFETCH(QString, amount);
        QFETCH(QString, toast);
        qmCan(**server, "unionapp", "", games);
        auto *form = host->push(new QMBechaviorGameTicketRechargeViewController);
        QVERIFY(qmWaitUntil([&] { return (*server)->requestsFor("unionapp").size() == 1; }));
        QVERIFY(qmWaitUntilQuiet());
        QTest::keyClicks(form->rechargeNameTextField(), name);
        QTest::keyClicks(form->okNameTextField(), again);
        QTest::keyClicks(form->rechargeMoneyTextField(), amount);
        QMToastRecorder toasts;
        qmTap(form->rechargeButton());
        QVERIFY(toasts.waitFor(toast));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(host->top(), form);
        QCOMPARE((*server)->requestsFor("channel").size(), 0);
    }

    void exchangePreview_data()
    {
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("preview");
        QTest::newRow("1.5 x 10") << "1.5" << "10" << "15.00";
        QTest::newRow("0.3 x 7") << "0.3" << "7" << "2.10";
        QTest::newRow("1 x 2.005") << "1" << "2.005" << "2.01";
        QTest::newRow("lone point") << "1" << "." << "0.00";
        QTest::newRow("second point refused") << "2" << "1.5.5" << "3.10";
    }
    void exchangePreview()
    {
        QFETCH(QString, percent);
        QFETCH(QString, amount);
        QFETCH(QString, preview);
        qmCan(**server, "unionapp", "", gameList({{"0.5", "0"}, {percent, "0"}}));
        auto *screen = host->push(new QMBehaviorCoinExchangeTicketViewController);
        QVERIFY(qmWaitUntil([screen] { return screen->exchangeMoneyTFd() != nullptr; }));
        QTest::keyClicks(screen->exchangeMoneyTFd(), amount);
        // The second game, through the picker.
        qmTap(screen->choiceGameBtn());
        QVERIFY(screen->pickView());
        screen->pickView()->pickView()->setCurrentRow(1);
        qmTap(screen->pickView()->enterButton());
        QVERIFY(qmWaitUntil([screen] { return !screen->pickView(); }));
        QCOMPARE(screen->choiceGameBtn()->text(), QString("游戏202"));
        QCOMPARE(screen->exchangeMonyeLab()->text(), preview);

        (*server)->clearRequests();
        qmTap(screen->confirmButton());
        QVERIFY(qmWaitUntil([&] { return (*server)->requestsFor("recharge", "exchange").size() == 1; }));
        const QVariantMap sent = qmOwnForm((*server)->requestsFor("recharge", "exchange").first());
        QCOMPARE(sent.value("money").toString(), screen->exchangeMoneyTFd()->text());
        QCOMPARE(sent.value("appid").toString(), QString("202"));
    }

    // The sample's own list: an exchange takes coins at the game's rate, refreshes the balance
    // and returns to the root; one the coins do not cover is refused and the screen stays.
    void exchangeAgainstServer()
    {
        QMSampleAccount *a = (*server)->accountByName("player1");
        a->money = "100";
        auto *screen = host->push(new QMBehaviorCoinExchangeTicketViewController);
        QVERIFY(qmWaitUntil([screen] { return screen->exchangeMoneyTFd() != nullptr; }));
        QTest::keyClicks(screen->exchangeMoneyTFd(), "500");
        QMToastRecorder toasts;
        qmTap(screen->confirmButton());
        QVERIFY(toasts.waitFor("平台币余额不足"));
        QCOMPARE(host->top(), screen);
        screen->exchangeMoneyTFd()->clear();
        QTest::keyClicks(screen->exchangeMoneyTFd(), "10");
        (*server)->clearRequests();
        qmTap(screen->confirmButton());
        QVERIFY(toasts.waitFor("兑换成功!"));
        QVERIFY(qmWaitUntil([&] { return host->depth() == 1; }));
        QVERIFY(qmWaitUntil([&] { return QMLoignModel::shareQMLogin()->money() == "92.00"; }));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE((*server)->requestsFor("common", "recache").size(), 1);
    }

    // A failed game list lays the no-network view; its retry asks again and builds the form.
    void gameListRetry()
    {
        qmCan(**server, "unionapp", "", "http 500", 1);
        auto *screen = host->push(new QMBehaviorCoinExchangeTicketViewController);
        QVERIFY(qmWaitUntil([screen] { return screen->againBtn() && screen->againBtn()->isVisible(); }));
        QVERIFY(!screen->exchangeMoneyTFd());
        qmTap(screen->againBtn());
        QVERIFY(qmWaitUntil([screen] { return screen->exchangeMoneyTFd() != nullptr; }));
        QCOMPARE((*server)->requestsFor("unionapp").size(), 2);
        QVERIFY(screen->model());
    }

    // An answer that comes after its screen has gone leaves it alone.
    void answerAfterScreenGone()
    {
        QMCannedAnswer late = qmCanned(gameList({{"1", "0"}}));
        late.delayMs = 800;
        (*server)->setCannedAnswer("unionapp", "", late);
        host->push(new QMBechaviorGameTicketRechargeViewController);
        host->nav->popViewControllerAnimated(false);
        QVERIFY(qmWaitUntil([&] { return host->depth() == 1; }));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(host->depth(), 1);
    }

    // Escape with the game picker open closes the picker only, as its "取消" does, wherever the
    // focus is: the screen stays with the game it had; the next Escape goes back.
    void escapeClosesThePickerOnly_data()
    {
        QTest::addColumn<bool>("exchange");
        QTest::addColumn<QString>("focus");
        for (const bool exchange : {true, false}) {
            const QString form = exchange ? "兑换代金券" : "充值代金券";
            for (const char *focus : {"game button", "picker list", "amount field", "nothing"})
                QTest::newRow(qPrintable(form + ", focus on " + focus)) << exchange << QString(focus);
        }
    }
    void escapeClosesThePickerOnly()
    {
        QFETCH(bool, exchange);
        QFETCH(QString, focus);
        const PickerForm f = openPickerForm(exchange);
        QVERIFY(f.screen);
        QMViewController *screen = f.screen;
        QPushButton *gameButton = f.gameButton;
        QLineEdit *amount = f.amount;
        const auto picker = f.picker;
        const QString game = gameButton->text();
        QCOMPARE(game, QString("游戏201"));
        qmTap(gameButton);
        QVERIFY(picker() && picker()->isVisible());
        // A game chosen on the wheel but not confirmed.
        picker()->pickView()->setCurrentRow(1);
        QWidget *focused = focus == "game button"    ? static_cast<QWidget *>(gameButton)
                           : focus == "picker list"  ? static_cast<QWidget *>(picker()->pickView())
                           : focus == "amount field" ? static_cast<QWidget *>(amount)
                                                     : nullptr;
        if (focused) {
            focused->setFocus();
            QTRY_VERIFY(focused->hasFocus());
        } else if (QApplication::focusWidget()) {
            QApplication::focusWidget()->clearFocus();
        }
        QTest::keyClick(host->nav->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(!picker());
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(host->top(), screen);
        QCOMPARE(gameButton->text(), game);
        QTest::keyClick(host->nav->windowHandle(), Qt::Key_Escape);
        QTRY_COMPARE(host->depth(), 1);
    }

    // The picker takes the keyboard while it shows: the typed amount's "完成" bar goes (it would
    // lie over the panel), the arrow keys move the wheel, Tab reaches "确定"; once it closes, the
    // amount field has the focus and its bar again.
    void pickerTakesTheKeyboard_data()
    {
        QTest::addColumn<bool>("exchange");
        QTest::newRow("兑换代金券") << true;
        QTest::newRow("充值代金券") << false;
    }
    void pickerTakesTheKeyboard()
    {
        QFETCH(bool, exchange);
        const PickerForm f = openPickerForm(exchange);
        QVERIFY(f.screen);
        qmTap(f.amount);
        QTRY_VERIFY(f.amount->hasFocus());
        QTest::keyClicks(f.amount, "10");
        QWidget *bar = inputAccessoryView(f.amount);
        QTRY_VERIFY(bar->isVisible());
        // Opened while the amount keeps the focus, as a tap on a button that takes none leaves it.
        f.gameButton->click();
        QVERIFY(f.picker() && f.picker()->isVisible());
        QTRY_VERIFY(f.picker()->pickView()->hasFocus());
        QVERIFY(!bar->isVisible());

        QWidget *window = f.screen->window();
        QTest::keyClick(window->windowHandle(), Qt::Key_Down);
        QCOMPARE(f.picker()->pickView()->currentRow(), 1);
        QCOMPARE(f.amount->text(), QString("10"));
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
        QVERIFY(f.picker()->enterButton()->hasFocus());
        QTest::keyClick(window->windowHandle(), Qt::Key_Space);
        QTRY_VERIFY(!f.picker());
        QCOMPARE(f.gameButton->text(), QString("游戏202"));
        QTRY_VERIFY(f.amount->hasFocus());
        QVERIFY(bar->isVisible());
    }

    // An outcome alert comes while the user types the two accounts. The Return typed for the form
    // does not close it, nor the keys that go on; once the keyboard was quiet, Return reads it, and
    // the typing goes on in 确认账号, after what it held: 充值账号 keeps "channel1".
    void outcomeAlertWhileTyping()
    {
        auto *form = openVoucherForm();
        QVERIFY(form->model());
        QWidget *window = form->window();
        window->activateWindow();
        QTRY_VERIFY(window->isActiveWindow());
        form->rechargeNameTextField()->setFocus();
        QTRY_VERIFY(form->rechargeNameTextField()->hasFocus());
        ulong stamp = 100000;
        qmTypeAt(window, "channel1\rchan", stamp);
        QVERIFY(form->okNameTextField()->hasFocus());
        // The watch's word arrives now.
        QMMoneyNotice::tell("vouchers", "上一笔代金券抵扣充值(20.00)已完成");
        QPointer<QMAlertController> alert = QMMoneyNotice::shown();
        QVERIFY(alert && alert->isVisible());
        qmTypeAt(window, "nel1\r20\r", stamp);
        QVERIFY(alert && alert->isVisible());
        QVERIFY(qmWaitUntil([&] { return alert->keysArmed(); }));
        qmTypeAt(window, "\r", stamp, 1500);
        QTRY_VERIFY(!alert || !alert->isVisible());
        QVERIFY(form->okNameTextField()->hasFocus());
        QCOMPARE(form->rechargeNameTextField()->text(), QString("channel1"));
        QCOMPARE(form->okNameTextField()->text(), QString("chan"));
        qmTypeAt(window, "nel1\r20", stamp);
        QCOMPARE(form->okNameTextField()->text(), QString("channel1"));
        QCOMPARE(form->rechargeMoneyTextField()->text(), QString("20"));
        QCOMPARE(form->rechargeNameTextField()->text(), QString("channel1"));
    }

    // With no games the picker never opens and confirming says so.
    void exchangeWithoutGames()
    {
        qmCan(**server, "unionapp", "", gameList({}));
        auto *screen = host->push(new QMBehaviorCoinExchangeTicketViewController);
        QVERIFY(qmWaitUntil([screen] { return screen->choiceGameBtn() != nullptr; }));
        QCOMPARE(screen->choiceGameBtn()->text(), QString("暂无游戏"));
        qmTap(screen->choiceGameBtn());
        QVERIFY(!screen->pickView());
        QMToastRecorder toasts;
        qmTap(screen->confirmButton());
        QVERIFY(toasts.waitFor("暂无可兑换的游戏"));
        // A picker made on an empty list holds no game, and its "确定" says nothing.
        QMBehaviorGamePickerView empty(QRect(0, 0, 375, 667), {});
        QVERIFY(!empty.model());
        struct Host : QMBehaviorGamePickerViewDelegate
        {
            int entered = 0;
            void PickerEnterActionWithModel(const QMBehaviorExchangeGameTicketModel &) override { ++entered; }
        } delegate;
        empty.setDelegate(&delegate);
        empty.enterAction();
        QCOMPARE(delegate.entered, 0);
    }
};

QM_TEST(WalletFormsTest)
#include "tst_forms.moc"
