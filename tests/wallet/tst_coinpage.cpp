#include "QMChannelTestSupport.h"
#include "QMScreenTestSupport.h"

#include "Class/My/C/Earnings/QMChannelEarningsViewController.h"
#include "Class/My/C/Wallet/QMBehaviorChoicePayTypeViewController.h"
#include "Class/My/C/Wallet/QMBehaviorCoinExchangeTicketViewController.h"
#include "Class/My/C/Wallet/QMBehaviorCoinRechargeViewController.h"
#include "Class/My/C/Wallet/QMBehaviorCoinViewController.h"
#include "Class/My/V/Wallet/QMBehaviorHeaderView.h"
#include "Class/My/M/QMLoignModel.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMScreen.h"
#include "Platform/QMTableView.h"
#include "Platform/QMTheme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

// The coin page under its clear bar, the bar's fade, and the pay-type screen as it opens.
class CoinPageTest : public QMServerTest
{
    Q_OBJECT

private slots:
    // The coin page and the earnings page stand still: their header and few rows fit, so neither
    // a wheel turn nor a drag moves them (a turn scrolled three rows that fit), and their rows
    // still take taps.
    void entryPagesStandStill_data()
    {
        QTest::addColumn<bool>("earnings");
        QTest::newRow("coin page") << false;
        QTest::newRow("earnings page") << true;
    }
    void entryPagesStandStill()
    {
        QFETCH(bool, earnings);
        QVERIFY(earnings ? qmLogIn(kQMChannelMember, kQMChannelMemberPassword) : qmLogIn());
        QMScreenHost host;
        QMTableView *table = earnings ? host.push(new QMChannelEarningsViewController)->tableView()
                                      : host.push(new QMBehaviorCoinViewController)->tableView();
        QWidget *row = table->cellForRowAtIndexPath(0);
        QVERIFY(row);
        const QPoint place = row->mapTo(host.nav, QPoint(0, 0));
        const QPoint header = table->tableHeaderView()->mapTo(host.nav, QPoint(0, 0));
        for (int notch = 0; notch < 3; ++notch)
            qmWheel(row, -120, kQMWheelNotchMs);
        QWidget *viewport = table->viewport();
        const QPoint from = row->mapTo(viewport, row->rect().center());
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 5; ++step)
            QTest::mouseMove(viewport, from - QPoint(0, 40 * step));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, from - QPoint(0, 200));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(table->verticalScrollBar()->value(), 0);
        QCOMPARE(row->mapTo(host.nav, QPoint(0, 0)), place);
        QCOMPARE(table->tableHeaderView()->mapTo(host.nav, QPoint(0, 0)), header);
        const int depth = host.depth();
        qmTap(row);
        QVERIFY(qmWaitUntil([&] { return host.depth() == depth + 1; }));
    }

    void fadeAlpha_data()
    {
        QTest::addColumn<int>("screenHeight");
        QTest::addColumn<int>("offset");
        QTest::addColumn<qreal>("alpha");
        QTest::newRow("568: at 50") << 568 << 50 << 0.0;
        QTest::newRow("568: at 82") << 568 << 82 << 0.5;
        QTest::newRow("568: at 114") << 568 << 114 << 1.0;
        QTest::newRow("568: beyond") << 568 << 400 << 1.0;
        QTest::newRow("812: at 94") << 812 << 94 << 0.5;
        QTest::newRow("812: at 138") << 812 << 138 << 1.0;
        QTest::newRow("pulled down") << 667 << -30 << 0.0;
    }
    void fadeAlpha()
    {
        QFETCH(int, screenHeight);
        QFETCH(int, offset);
        QFETCH(qreal, alpha);
        const int bar = QMScreen::navigationBarHeightFor(screenHeight);
        QCOMPARE(QMNavigationBar::fadeAlphaForOffset(offset, bar), alpha);
    }

    // The page lies under a clear bar without its hairline; leaving it gives the bar back.
    void clearBarWhileShown()
    {
        QVERIFY(qmLogIn());
        QMLoignModel::shareQMLogin()->setMoney("88");
        QMScreenHost host;
        auto *page = host.push(new QMBehaviorCoinViewController);
        QCOMPARE(page->title(), QString("我的平台币"));
        QCOMPARE(page->headerView()->contentLabel()->text(), QString("88"));
        QCOMPARE(page->headerView()->titleLabel()->text(), QString("平台币"));
        QCOMPARE(page->mapTo(host.nav, QPoint(0, 0)).y(), 0);
        QMNavigationBar *bar = host.nav->navigationBar();
        QCOMPARE(bar->barBackgroundColor().alpha(), 0);
        QVERIFY(bar->shadowImageHidden());
        // Over the blue header the back arrow, the title and "明细" read in white; on a bar faded
        // to white they take their own blue again.
        QString off;
        QVERIFY2(qmBarItemsReadIn(host.nav, Qt::white, &off), qPrintable(off));
        qmSaveScreenshot(host.nav, "wallet-coin-page");
        bar->fadeToWhiteForOffset(400);
        QVERIFY2(qmBarItemsReadIn(host.nav, QMTheme::blue(), &off), qPrintable(off));
        bar->fadeToWhiteForOffset(0);
        QVERIFY2(qmBarItemsReadIn(host.nav, Qt::white, &off), qPrintable(off));
        // The header follows the session's balance.
        QMLoignModel::shareQMLogin()->setMoney("99");
        QCOMPARE(page->headerView()->contentLabel()->text(), QString("99"));

        // Row 1 opens the exchange, which keeps the bar clear; back on the root it is reset.
        qmTap(page->tableView()->cellForRowAtIndexPath(1));
        QVERIFY(host.waitForTop<QMBehaviorCoinExchangeTicketViewController>());
        QCOMPARE(bar->barBackgroundColor().alpha(), 0);
        QVERIFY2(qmBarItemsReadIn(host.nav, Qt::white, &off), qPrintable(off));
        host.nav->popToRootViewControllerAnimated(false);
        QVERIFY(qmWaitUntil([&] { return host.depth() == 1; }));
        QVERIFY(!bar->barBackgroundColor().isValid());
        QVERIFY(!bar->shadowImageHidden());
        QCOMPARE(bar->itemWhiteness(), 0.0);
    }

    // A figure too wide for the header keeps its sign and its leading digits (centred, it lost
    // both ends): smaller type, then cut at the right. One that fits keeps the big type.
    void wideFigureKeepsItsSign_data()
    {
        QTest::addColumn<QString>("money");
        QTest::newRow("fits") << "-88";
        QTest::newRow("negative, long") << "-12345678901234.56";
        QTest::newRow("negative, far too long") << "-" + QString(300, '9');
    }
    void wideFigureKeepsItsSign()
    {
        QFETCH(QString, money);
        QVERIFY(qmLogIn());
        QMLoignModel::shareQMLogin()->setMoney(money);
        QMScreenHost host;
        auto *page = host.push(new QMBehaviorCoinViewController);
        QLabel *figure = page->headerView()->contentLabel();
        const QString shown = figure->text();
        QVERIFY2(figure->fontMetrics().horizontalAdvance(shown) <= figure->contentsRect().width(), qPrintable(shown));
        QVERIFY2(shown.startsWith(money.left(3)), qPrintable(shown));
        if (money.size() < 5) {
            QCOMPARE(shown, money);
            QCOMPARE(figure->font().pixelSize(), int(QMBehaviorHeaderView::kContentFontSize));
        }
        QVERIFY(figure->font().pixelSize() >= 24);
    }

    // The coin form's checks, and the pay-type screen it opens with one checked Alipay row.
    void rechargeFormToPayType()
    {
        QVERIFY(qmLogIn());
        QMScreenHost host;
        auto *form = host.push(new QMBehaviorCoinRechargeViewController);
        QCOMPARE(form->rechaegeMoneyLabel()->text(), QString("0.00"));
        form->okNameTextField()->clear();
        QMToastRecorder toasts;
        qmTap(form->rechargeButton());
        QVERIFY(toasts.waitFor("账号不能为空"));
        QTest::keyClicks(form->okNameTextField(), "PLAYER1");
        qmTap(form->rechargeButton());
        QVERIFY(toasts.waitFor("两次输入的账号不一致,请重试"));
        form->okNameTextField()->setText("player1");
        qmTap(form->rechargeButton());
        QVERIFY(toasts.waitFor("请输入金额"));
        QTest::keyClicks(form->rechargeMoneyTextField(), "0");
        qmTap(form->rechargeButton());
        auto *payType = host.waitForTop<QMBehaviorChoicePayTypeViewController>();
        QVERIFY(payType);
        QCOMPARE(payType->title(), QString("选择支付方式"));
        QCOMPARE(payType->dataArray(), QStringList{"支付宝支付"});
        QCOMPARE(payType->checkImageOfRow(0), QString("check_open"));
        QCOMPARE(payType->payType(), 0);
        QCOMPARE(payType->monye(), QString("0"));
        QCOMPARE(payType->paySource(), 0);
        QVERIFY(payType->appid().isEmpty() && !payType->appid().isNull());
        // The server refuses the order; the screen stays and a second press orders again.
        (*server)->clearRequests();
        qmTap(payType->payButton());
        QVERIFY(toasts.waitFor("充值金额不正确"));
        qmTap(payType->payButton());
        QVERIFY(qmWaitUntil([&] { return (*server)->requestsFor("order", "pay").size() == 2; }));
        QCOMPARE(host.top(), payType);
    }
};

QM_TEST(CoinPageTest)
#include "tst_coinpage.moc"
