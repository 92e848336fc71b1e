#include "QMScreenTestSupport.h"

#include "Class/My/C/Mine/QMAboutCompanyViewController.h"
#include "Class/My/C/Wallet/QMBechaviorGameTicketRechargeViewController.h"
#include "Class/My/C/Wallet/QMBehaviorDetailViewController.h"
#include "Class/My/C/Wallet/QMBehaviorGameTicketViewController.h"
#include "Class/My/V/Wallet/QMBehaviorHeaderView.h"
#include "Class/My/V/Wallet/QMBehaviorSectionView.h"
#include "Class/My/V/Wallet/QMBehaviorValueTableViewCell.h"
#include "Class/My/C/Wallet/QMBehaviorValueViewController.h"
#include "Class/Common/V/QMGameTableViewCell.h"
#include "Class/My/M/QMLoignModel.h"
#include "Class/My/V/Mine/QMMyHeaderView.h"
#include "Class/My/C/Mine/QMMyViewController.h"
#include "Platform/QMRefreshFooter.h"
#include "Platform/QMRefreshHeader.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMElidedLabel.h"
#include "Platform/QMTableView.h"
#include "Platform/QMTheme.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

namespace {
QString sectionTitleOf(QWidget *section)
{
    auto *label = section ? section->findChild<QLabel *>("sectionTitle") : nullptr;
    return label ? label->text() : QString();
}
} // namespace

// The points and experience records and the voucher page, opened from the My tab, against the
// sample server's records of each account.
class ValuePagesTest : public QMServerTest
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
    QMNavigationBar *bar() { return nav->navigationBar(); }
    bool barIsClear() { return bar()->barBackgroundColor().isValid() && bar()->barBackgroundColor().alpha() == 0 && bar()->shadowImageHidden(); }
    bool barIsUsual() { return !bar()->barBackgroundColor().isValid() && !bar()->shadowImageHidden(); }
    // The back arrow, the title and the right item read in white over the header under the
    // clear bar, in their own blue once the list has moved the bar to white, and in white again
    // back at the top.
    bool barItemsFollowTheFade(QMTableView *table)
    {
        QString off;
        const auto readIn = [&](const QColor &colour, const char *when) {
            if (qmBarItemsReadIn(nav, colour, &off))
                return true;
            qWarning("%s: %s", when, qPrintable(off));
            return false;
        };
        if (!readIn(Qt::white, "clear"))
            return false;
        table->verticalScrollBar()->setValue(50 + bar()->height() + 10);
        if (bar()->barBackgroundColor().alpha() != 255 || !readIn(QMTheme::blue(), "faded"))
            return false;
        table->verticalScrollBar()->setValue(0);
        return readIn(Qt::white, "back at the top");
    }
    void back()
    {
        nav->backClick();
        qmWaitUntil([this] { return !nav->isTransitioning(); });
    }

    // Logs in and shows the My tab in its stack.
    void open(const QString &name = QStringLiteral("player1"), const QString &password = QStringLiteral("123456"))
    {
        QVERIFY(qmLogIn(name, password));
        my = new QMMyViewController;
        nav = qmShowInNavigation(my);
    }

    void tearDownCase() override
    {
        delete nav.data();
        QVERIFY(qmWaitUntilQuiet());
    }

private slots:
    // Points and experience: the op asked, the titles, the header of the session's value over
    // the records, and the rules page of each.
    void valueRecords_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("ruleTitle");
        QTest::addColumn<QString>("ruleOP");
        using V = QMBehaviorValueViewController;
        QTest::newRow("points") << V::kPointsType << "credit" << "积分" << "积分明细" << "积分规则" << "creditrule";
        QTest::newRow("experience") << V::kExperienceType << "experience" << "经验值" << "经验值明细" << "等级规则"
                                    << "graderule";
    }
    void valueRecords()
    {
        QFETCH(int, type);
        QFETCH(QString, op);
        QFETCH(QString, title);
        QFETCH(QString, section);
        QFETCH(QString, ruleTitle);
        QFETCH(QString, ruleOP);
        open();
        QMLoignModel *session = QMLoignModel::shareQMLogin();
        const bool points = type == QMBehaviorValueViewController::kPointsType;
        const QString value = points ? session->integral() : session->experience();
        QVERIFY(!value.isEmpty());
        qmTap(points ? my->headerView()->integralBtn() : my->headerView()->experienceBtn());
        auto *screen = waitForTop<QMBehaviorValueViewController>();
        QVERIFY(screen);
        QCOMPARE(bar()->titleLabel()->text(), title);
        QTRY_COMPARE(screen->dataArray().size(), 10);
        const auto asked = [&] { return (*server)->requestsFor("userdata", op); };
        QCOMPARE(asked().size(), 1);
        QVERIFY(!asked().first().has("page"));

        // The header of the value when the screen was made, the section, the clear bar.
        QVERIFY(screen->headerView());
        QCOMPARE(screen->headerView()->contentLabel()->text(), value);
        QCOMPARE(screen->headerView()->titleLabel()->text(), title);
        QCOMPARE(sectionTitleOf(screen->sectionView()), section);
        QTRY_VERIFY(barIsClear());
        QCOMPARE(screen->mapTo(nav, QPoint(0, 0)).y(), 0);
        QVERIFY(barItemsFollowTheFade(screen->tableView()));
        auto *cell = static_cast<QMBehaviorValueTableViewCell *>(screen->tableView()->cellForRowAtIndexPath(0));
        const QMBehaviorValueModel &first = screen->dataArray().first();
        QCOMPARE(cell->amountLabel()->text(), first.operation + " " + first.amount);
        QCOMPARE(cell->titleLabel()->text(), first.title);
        qmSaveScreenshot(nav, "wallet-" + op);

        // The records page on without a pull-down (the paging to the end is in the lists' table
        // of paged screens).
        QVERIFY(!screen->refreshHeader());

        // The rules button opens the text page; back again, the bar is clear and the header kept.
        QMBehaviorHeaderView *header = screen->headerView();
        screen->tableView()->verticalScrollBar()->setValue(0);
        qmTap(screen->ruleButton());
        auto *rules = waitForTop<QMAboutCompanyViewController>();
        QVERIFY(rules);
        QCOMPARE(rules->title(), ruleTitle);
        QCOMPARE(rules->OP(), ruleOP);
        QVERIFY(barIsUsual());
        back();
        QCOMPARE(nav->topViewController(), screen);
        QVERIFY(barIsClear());
        QCOMPARE(screen->headerView(), header);
        back();
        QVERIFY(qmWaitUntil([this] { return nav->topViewController() == my; }));
    }

    // No records: the empty view, the usual bar and no header at all.
    void valueWithoutRecords()
    {
        open("13800138000", "654321");
        qmTap(my->headerView()->integralBtn());
        auto *screen = waitForTop<QMBehaviorValueViewController>();
        QVERIFY(screen);
        QTRY_VERIFY(screen->noContentView() && screen->noContentView()->isVisible());
        QCOMPARE(screen->warmLab()->text(), QString("暂无数据,请到别处瞅瞅!"));
        // The empty view lies below the bar, in sight.
        QVERIFY(screen->noContentView()->mapTo(nav, QPoint(0, 0)).y() >= bar()->height());
        QVERIFY(!screen->headerView());
        QVERIFY(barIsUsual());
        QVERIFY(screen->tableView()->tableHeaderView() == nullptr);
    }

    // A game's voucher amount wider than its place is cut at the right: its sign and first digits
    // stay in the row instead of its last digits.
    void longVoucherAmountStaysInItsRow()
    {
        const QString digits = QString("1234567890").repeated(8);
        qmCan(**server, "userdata", "daibi",
              QString(R"({"status":1,"totalpage":1,"content":[{"id":"1","appid":"1","name":"游戏","daibi":"%1"}]})")
                  .arg(digits)
                  .toUtf8());
        QVERIFY(qmLogIn());
        QMScreenHost host;
        auto *page = host.push(new QMBehaviorGameTicketViewController);
        QTRY_COMPARE(page->dataArray().size(), 1);
        QVERIFY(qmWaitUntilQuiet());
        auto *cell = static_cast<QMGameTableViewCell *>(page->tableView()->cellForRowAtIndexPath(0));
        auto *amount = qobject_cast<QMElidedLabel *>(cell->monyeLab());
        QVERIFY(amount);
        QCOMPARE(amount->text(), "¥" + digits);
        const QString shown = amount->shownText();
        QVERIFY2(shown.startsWith("¥1234") && shown.endsWith(QChar(0x2026)), qPrintable(shown));
        QVERIFY(amount->fontMetrics().horizontalAdvance(shown) <= amount->width());
    }

    // The voucher page: the session's balance as it changes, the games with their vouchers a
    // page at a time, "充值" opening the voucher form and "明细" the voucher records.
    void voucherPage()
    {
        open();
        QMLoignModel::shareQMLogin()->setTicket("35.5");
        qmTap(my->headerView()->ticketBtn());
        auto *page = waitForTop<QMBehaviorGameTicketViewController>();
        QVERIFY(page);
        QCOMPARE(bar()->titleLabel()->text(), QString("我的代金券"));
        QCOMPARE(page->headerView()->contentLabel()->text(), QString("35.5张"));
        QCOMPARE(page->headerView()->titleLabel()->text(), QString("代金券"));
        QCOMPARE(sectionTitleOf(page->sectionView()), QString("代金券列表"));
        QVERIFY(barIsClear());
        QTRY_COMPARE(page->dataArray().size(), 10);
        QVERIFY(barItemsFollowTheFade(page->tableView()));
        const auto asked = [&] { return (*server)->requestsFor("userdata", "daibi"); };
        QCOMPARE(asked().size(), 1);
        const QMGameModel &game = page->dataArray().first();
        QCOMPARE(game.appid, QString("104"));
        QCOMPARE(game.daibi, QString("5.00"));
        auto *cell = static_cast<QMGameTableViewCell *>(page->tableView()->cellForRowAtIndexPath(0));
        QCOMPARE(cell->appNameLabel()->text(), game.name);
        QCOMPARE(cell->monyeLab()->text(), QString("¥5.00"));
        QCOMPARE(cell->monyeLab()->palette().color(QPalette::WindowText), QColor(0, 114, 193));
        QVERIFY(!cell->downButton()->isVisible());
        QCOMPARE(page->tableView()->rowHeight(), 80);
        QVERIFY(page->rechargeBtn()->isVisible());
        qmSaveScreenshot(nav, "wallet-vouchers");

        // A tap on a row does nothing.
        page->tableView()->scrollToRowAtIndexPath(0);
        QTRY_VERIFY(page->tableView()->cellForRowAtIndexPath(0));
        qmTap(page->tableView()->cellForRowAtIndexPath(0));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(nav->topViewController(), page);

        page->tableView()->verticalScrollBar()->setValue(0);
        qmTap(page->rechargeBtn());
        QVERIFY(waitForTop<QMBechaviorGameTicketRechargeViewController>());
        QVERIFY(barIsUsual());
        back();
        QCOMPARE(nav->topViewController(), page);
        QVERIFY(barIsClear());
        QMLoignModel::shareQMLogin()->setTicket("40");
        QCOMPARE(page->headerView()->contentLabel()->text(), QString("40张"));
        qmTap(page->detailButton());
        auto *records = waitForTop<QMBehaviorDetailViewController>();
        QVERIFY(records);
        QCOMPARE(records->AC(), QString("quanrecharge"));
        QVERIFY(qmWaitUntil([&] { return (*server)->requestsFor("quanrecharge", "list").size() == 1; }));
    }

    // Without vouchers the page keeps its header and shows the empty view below it; a failed
    // first page shows the retry, which asks again.
    void voucherPageEmptyAndFailed()
    {
        open("13800138000", "654321");
        qmCan(**server, "userdata", "daibi", "http 500", 1);
        qmTap(my->headerView()->ticketBtn());
        auto *page = waitForTop<QMBehaviorGameTicketViewController>();
        QVERIFY(page);
        QTRY_VERIFY(page->againBtn() && page->againBtn()->isVisible());
        qmTap(page->againBtn());
        QTRY_VERIFY(page->noContentView() && page->warmLab() && page->warmLab()->isVisible());
        QCOMPARE(page->warmLab()->text(), QString("暂无数据,请到别处瞅瞅!"));
        QCOMPARE((*server)->requestsFor("userdata", "daibi").size(), 2);
        QVERIFY(page->headerView()->isVisible());
        QVERIFY(page->sectionView()->isVisible());
        QVERIFY(page->noContentView()->mapTo(page, QPoint(0, 0)).y() >= page->sectionView()->mapTo(page, QPoint(0, 0)).y() +
                                                                             page->sectionView()->height());
        QVERIFY(page->dataArray().isEmpty());
    }
};

QM_TEST(ValuePagesTest)
#include "tst_valuepages.moc"
