/*
 * Drives the wallet record screens through a QMScreenHost against the sample server: the two-list
 * pager opened from the coin page, its voucher variant, the coin charges list and a record's
 * detail screen. Tests check both the widgets and the requests the server recorded, chiefly the
 * datatype of each recharge/list call, to prove a list loads when first shown and not again.
 * openCoinRecords is the shared entry: it pushes the coin page, taps its detail button and waits
 * until the expense list has finished its first load and the scroll view has stopped. qmCan queues
 * canned answers so refusals, failures and empty pages can be forced; each test logs in itself,
 * and tearDownCase drops the host.
 */
#include "QMScreenTestSupport.h"

#include "Class/My/C/Wallet/QMBehaviorCoinViewController.h"
#include "Class/My/C/Wallet/QMBehaviorDetailClickViewController.h"
#include "Class/My/C/Wallet/QMBehaviorDetailTableViewController.h"
#include "Class/My/C/Wallet/QMBehaviorDetailViewController.h"
#include "Class/My/V/Wallet/QMBehaviorValueTableViewCell.h"
#include "Platform/QMRefreshFooter.h"
#include "Platform/QMRefreshHeader.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMScreen.h"
#include "Expand/Tool/QMSegmentPager.h"
#include "Expand/Tool/QMSegmentedControl.h"
#include "Platform/QMTableView.h"

#include <QLabel>
#include <QPushButton>

namespace {
// The text the empty view's label must show for emptyViewShown to be true.
const QString kEmptyText = QStringLiteral("暂无数据,请到别处瞅瞅!");

// Keeps the datatype of each recorded request in order, so a test can assert both which lists were
// asked for and how many times.
QStringList dataTypesAsked(const QList<QMRecordedRequest> &requests)
{
    QStringList out;
    for (const QMRecordedRequest &r : requests)
        out << r.value("datatype");
    return out;
}
} // namespace

// The income and expense pager over its two record lists, the coin charges, and a record's
// detail, against the sample server's records of each account.
class RecordsPagerTest : public QMServerTest
{
    Q_OBJECT
    std::unique_ptr<QMScreenHost> host;
    // QPointer turns null rather than dangling if the screen is destroyed along with the host.
    QPointer<QMBehaviorDetailViewController> pager;

    // Coin income and expense lists both go to recharge/list; they are told apart by datatype.
    QList<QMRecordedRequest> listsAsked() { return (*server)->requestsFor("recharge", "list"); }
    // Index 0 is the list under segment 0, index 1 the list under segment 1.
    QMBehaviorDetailTableViewController *list(int index) { return pager->detailLists().at(index); }
    QMBehaviorValueTableViewCell *rowCell(QMBehaviorDetailTableViewController *l, int row)
    {
        // The cast assumes every row of these tables is a QMBehaviorValueTableViewCell; callers
        // wait with QTRY_VERIFY until a row's cell exists before using it.
        return static_cast<QMBehaviorValueTableViewCell *>(l->tableView()->cellForRowAtIndexPath(row));
    }
    bool emptyViewShown(QMBehaviorDetailTableViewController *l)
    {
        // All parts must hold: the view and its label exist, both are visible, and the label
        // carries kEmptyText; a missing view counts as not shown instead of being dereferenced.
        return l->noContentView() && l->noContentView()->isVisible() && l->warmLab() && l->warmLab()->isVisible() &&
               l->warmLab()->text() == kEmptyText;
    }

    // The coin page's "明细": the pager, its expense list loaded.
    void openCoinRecords()
    {
        // A fresh host for each call, replacing any host left from earlier.
        host = std::make_unique<QMScreenHost>();
        host->push(new QMBehaviorCoinViewController);
        auto *detail = host->nav->navigationBar()->findChild<QPushButton *>("detailButton");
        QVERIFY(detail && detail->isVisible());
        qmTap(detail);
        pager = host->waitForTop<QMBehaviorDetailViewController>();
        QVERIFY(pager);
        QCOMPARE(pager->detailLists().size(), 2);
        // Exactly one list request must arrive, since the pager loads only the expense list when
        // it opens.
        QVERIFY(qmWaitUntil([this] { return listsAsked().size() == 1; }));
        // Waits for the refresh header and the scroll animation to settle so later taps and swipes
        // start from rest.
        QTRY_VERIFY(!list(1)->refreshHeader()->isRefreshing());
        QTRY_VERIFY(!pager->coinScrollView()->isAnimating());
    }

    void tearDownCase() override { host.reset(); }

private slots:
    // The pager opens on "支出" and asks only for it; the first visit to "收入" asks once, by a
    // tap or by a swipe, and going back and forth asks nothing more.
    void opensOnExpenseAndLoadsIncomeOnce_data()
    {
        QTest::addColumn<bool>("bySwipe");
        QTest::newRow("tap") << false;
        QTest::newRow("swipe") << true;
    }
    void opensOnExpenseAndLoadsIncomeOnce()
    {
        QFETCH(bool, bySwipe);
        QVERIFY(qmLogIn());
        openCoinRecords();
        QMSegmentedControl *segmented = pager->segmented();
        // The segmented control lives in the navigation bar, not in the pager's body.
        QVERIFY(host->nav->navigationBar()->isAncestorOf(segmented));
        QCOMPARE(segmented->titleForSegmentAtIndex(0), QString("收入"));
        QCOMPARE(segmented->titleForSegmentAtIndex(1), QString("支出"));
        QCOMPARE(segmented->selectedSegmentIndex(), 1);
        // Selected index 1 matches a scroll offset of one window width, so the expense page is the
        // visible one.
        QCOMPARE(pager->coinScrollView()->contentOffsetX(), kQMDefaultWindowWidth);
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(dataTypesAsked(listsAsked()), QStringList({"consume"}));
        const QVariantMap sent = qmOwnForm(listsAsked().first());
        QCOMPARE(sent.value("op").toString(), QString("list"));
        QVERIFY(!sent.contains("page"));
        // The income list's view stays unloaded until its page is shown, which is why no pay
        // request was made yet.
        QVERIFY(!list(0)->isViewLoaded());
        QCOMPARE(list(1)->dataArray().size(), 10); // 12 coin expenses: a first page of 10
        QCOMPARE(list(1)->dataArray().first().title, QString("兑换代金券"));

        // A swipe of 240 moves the scroll view back to page 0; -240 later moves it forward again.
        if (bySwipe)
            qmSwipe(pager->coinScrollView(), 240);
        else
            qmTap(segmented->segmentButton(0));
        QTRY_COMPARE(segmented->selectedSegmentIndex(), 0);
        QTRY_COMPARE(list(0)->dataArray().size(), 10);
        QTRY_COMPARE(pager->coinScrollView()->contentOffsetX(), 0);
        // Exactly one new request, for pay, shows the first visit loads income.
        QCOMPARE(dataTypesAsked(listsAsked()), QStringList({"consume", "pay"}));

        if (bySwipe)
            qmSwipe(pager->coinScrollView(), -240);
        else
            qmTap(segmented->segmentButton(1));
        QTRY_COMPARE(segmented->selectedSegmentIndex(), 1);
        QTRY_COMPARE(pager->coinScrollView()->contentOffsetX(), kQMDefaultWindowWidth);
        // A third visit, back to income, must not ask again: the request list stays at two
        // entries.
        qmTap(segmented->segmentButton(0));
        QTRY_COMPARE(pager->coinScrollView()->contentOffsetX(), 0);
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(dataTypesAsked(listsAsked()), QStringList({"consume", "pay"}));
        QCOMPARE(list(1)->dataArray().size(), 10);
    }

    // The voucher page's "明细" asks the voucher records the same way.
    void voucherRecordsUseTheirAc()
    {
        QVERIFY(qmLogIn());
        host = std::make_unique<QMScreenHost>();
        // Constructed directly with the quanrecharge ac rather than through the coin page.
        pager = host->push(new QMBehaviorDetailViewController(QStringLiteral("quanrecharge")));
        QVERIFY(qmWaitUntil([this] { return (*server)->requestsFor("quanrecharge", "list").size() == 1; }));
        QTRY_COMPARE(list(1)->dataArray().size(), 3);
        QCOMPARE(dataTypesAsked((*server)->requestsFor("quanrecharge", "list")), QStringList({"consume"}));
        QCOMPARE(list(1)->AC(), QString("quanrecharge"));
        QCOMPARE(list(0)->type(), QString("pay"));
        // The voucher pager never asks the coin lists' recharge ac.
        QVERIFY(listsAsked().isEmpty());
    }

    // A coin income row shows the amount alone (the paging to the end is in the lists' table of
    // paged screens).
    void incomeRowShowsTheAmountAlone()
    {
        QVERIFY(qmLogIn());
        openCoinRecords();
        qmTap(pager->segmented()->segmentButton(0));
        QMBehaviorDetailTableViewController *income = list(0);
        QTRY_COMPARE(income->dataArray().size(), 10);
        QTRY_VERIFY(!income->refreshHeader()->isRefreshing());
        // Scrolls row 0 into view so its cell exists to be read.
        income->tableView()->scrollToRowAtIndexPath(0);
        QTRY_VERIFY(rowCell(income, 0));
        QMBehaviorValueTableViewCell *cell = rowCell(income, 0);
        const QMBehaviorValueModel &first = income->dataArray().first();
        // The model carries an operation sign, yet the amount label must show the amount without
        // it.
        QVERIFY(!first.operation.isEmpty());
        QCOMPARE(cell->titleLabel()->text(), first.title);
        QCOMPARE(cell->detelineLabel()->text(), first.dateline);
        QCOMPARE(cell->amountLabel()->text(), first.amount);
        QCOMPARE(income->tableView()->rowHeight(), 60);
        qmSaveScreenshot(host->nav, "wallet-records");
    }

    // A refused page ends the pull that asked for it and shows the server's word; the rows stay,
    // and the next pull asks again.
    void refusedPageEndsItsPull_data()
    {
        QTest::addColumn<bool>("furtherPage");
        QTest::newRow("pull-down") << false;
        QTest::newRow("pull-up") << true;
    }
    void refusedPageEndsItsPull()
    {
        QFETCH(bool, furtherPage);
        QVERIFY(qmLogIn());
        openCoinRecords();
        QMBehaviorDetailTableViewController *expense = list(1);
        QCOMPARE(expense->dataArray().size(), 10);
        // Both controls are held through their common QMRefreshComponent base so one check covers
        // either kind of pull.
        QMRefreshComponent *control = furtherPage ? static_cast<QMRefreshComponent *>(expense->refreshFooter())
                                                  : expense->refreshHeader();
        const auto pull = [&] {
            if (furtherPage)
                qmPullUp(expense->tableView());
            else
                qmPullDown(expense->tableView());
        };
        // The trailing 1 limits the refusal to one request, as the second pull shows by getting
        // real records.
        qmCan(**server, "recharge", "list", R"({"status":0,"msg":"明细暂不可查"})", 1);
        QMToastRecorder toasts;
        pull();
        QVERIFY(toasts.waitFor("明细暂不可查"));
        QTRY_VERIFY(!control->isRefreshing());
        // The refused page leaves the 10 rows in place and raises no empty view.
        QCOMPARE(expense->dataArray().size(), 10);
        QVERIFY(!expense->noContentView());
        // Exactly one toast appears for the one refusal.
        QCOMPARE(toasts.messages(), QStringList({"明细暂不可查"}));

        pull();
        // Three requests: the opening load, the refused pull and this one.
        QTRY_COMPARE(listsAsked().size(), 3);
        QTRY_VERIFY(!control->isRefreshing());
        // A pull-up appends page 2 for 12 expenses in all; a pull-down reloads page 1, so 10.
        QTRY_COMPARE(expense->dataArray().size(), furtherPage ? 12 : 10);
    }

    // A record opens its detail with the server's fields of that order.
    void recordOpensItsDetail()
    {
        QVERIFY(qmLogIn());
        openCoinRecords();
        // Row 1 rather than row 0, so the detail must carry the tapped record's orderid.
        const QMBehaviorValueModel record = list(1)->dataArray().at(1);
        QVERIFY(!record.orderid.isEmpty());
        qmTap(rowCell(list(1), 1));
        auto *detail = host->waitForTop<QMBehaviorDetailClickViewController>();
        QVERIFY(detail);
        QCOMPARE(host->nav->navigationBar()->titleLabel()->text(), QString("明细"));
        QVERIFY(qmWaitUntil([&] { return (*server)->requestsFor("userdata", "orderdetail").size() == 1; }));
        QCOMPARE((*server)->requestsFor("userdata", "orderdetail").first().value("orderid"), record.orderid);
        QTRY_COMPARE(detail->orderLabel()->text(), record.orderid);
        QCOMPARE(detail->nameLabel()->text(), record.title);
        QCOMPARE(detail->acountLabel()->text(), record.amount);
        QCOMPARE(detail->timeLabel()->text(), record.dateline);
        QCOMPARE(detail->typeLabel()->text(), QString("平台币"));
        QCOMPARE(detail->payNameLabel()->text(), QString("player1"));
        // The name label's top constraint sits 20 below the navigation bar's height.
        QCOMPARE(detail->nameLabCons(), QMScreen::navigationBarHeight() + 20);
        qmSaveScreenshot(host->nav, "wallet-record-detail");
    }

    // A record without an order number asks with no `orderid`; the server's refusal leaves the
    // detail as it was. A failed detail shows the retry, which asks again.
    void detailWithoutOrderAndRetry()
    {
        QVERIFY(qmLogIn());
        host = std::make_unique<QMScreenHost>();
        // An empty order id, so the request goes without the field.
        auto *bare = host->push(new QMBehaviorDetailClickViewController(QString()));
        QVERIFY(qmWaitUntil([&] { return (*server)->requestsFor("userdata", "orderdetail").size() == 1; }));
        // has tests that the key is absent, not merely empty.
        QVERIFY(!(*server)->requestsFor("userdata", "orderdetail").first().has("orderid"));
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(bare->orderLabel()->text().isEmpty());
        // The refused answer sets no model, so the labels stay blank.
        QVERIFY(!bare->model());

        // One HTTP 500 makes the next detail request fail so the retry button shows.
        qmCan(**server, "userdata", "orderdetail", "http 500", 1);
        auto *failed = host->push(new QMBehaviorDetailClickViewController(QStringLiteral("R200001")));
        QTRY_VERIFY(failed->againBtn() && failed->againBtn()->isVisible());
        qmTap(failed->againBtn());
        QTRY_COMPARE(failed->orderLabel()->text(), QString("R200001"));
        // Three detail requests: the bare one, the failed one and the retry.
        QCOMPARE((*server)->requestsFor("userdata", "orderdetail").size(), 3);
    }

    // "充值明细" on the coin page: its own call (ac userdata, op youbi, type charge) and its own
    // answer shape (records under `content`); only the charges are listed.
    void coinChargesOwnCall()
    {
        QVERIFY(qmLogIn());
        host = std::make_unique<QMScreenHost>();
        auto *coin = host->push(new QMBehaviorCoinViewController);
        // Row 2 of the coin page opens the charges list.
        qmTap(coin->tableView()->cellForRowAtIndexPath(2));
        auto *charges = host->waitForTop<QMBehaviorDetailTableViewController>();
        QVERIFY(charges);
        QCOMPARE(host->nav->navigationBar()->titleLabel()->text(), QString("订单明细"));
        QTRY_COMPARE(charges->dataArray().size(), 10);
        const auto asked = (*server)->requestsFor("userdata", "youbi");
        QCOMPARE(asked.size(), 1);
        const QVariantMap sent = qmOwnForm(asked.first());
        QCOMPARE(sent.value("type").toString(), QString("charge"));
        // This call names its kind in type; datatype, used by the pager's lists, must be absent.
        QVERIFY(!sent.contains("datatype"));
        QVERIFY(listsAsked().isEmpty());
        for (const QMBehaviorValueModel &r : charges->dataArray())
            QCOMPARE(r.title, QString("平台币充值"));
        qmPullUp(charges->tableView());
        // A pull-up adds page 2, bringing all 12 charges.
        QTRY_COMPARE(charges->dataArray().size(), 12);

        // The same records under `list` are not this call's: an empty first page.
        qmCan(**server, "userdata", "youbi",
              R"({"status":1,"totalpage":1,"list":[{"title":"x","amount":"1","orderid":"1"}]})", 1);
        qmPullDown(charges->tableView());
        QTRY_VERIFY(emptyViewShown(charges));
        // The empty answer does not clear the 12 rows held from before.
        QCOMPARE(charges->dataArray().size(), 12);
    }

    // An account without records sees the empty view; a later pull-down that brings records
    // removes it. A failed first page shows the retry, which loads the list.
    void emptyThenRecords()
    {
        // This account has no records on the sample server, so the expense list comes back empty.
        QVERIFY(qmLogIn("13800138000", "654321"));
        openCoinRecords();
        QMBehaviorDetailTableViewController *expense = list(1);
        QTRY_VERIFY(emptyViewShown(expense));
        QVERIFY(expense->dataArray().isEmpty());
        qmCan(**server, "recharge", "list",
              R"({"status":1,"totalpage":1,"list":[{"title":"兑换代金券","amount":"8","operation":"-","orderid":"R9","dateline":"2026-12-01 10:00"}]})",
              1);
        qmPullDown(expense->tableView());
        QTRY_COMPARE(expense->dataArray().size(), 1);
        // The empty view may be removed or just hidden; either passes.
        QVERIFY(!expense->noContentView() || !expense->noContentView()->isVisible());
        QTRY_VERIFY(rowCell(expense, 0));
        QCOMPARE(rowCell(expense, 0)->amountLabel()->text(), QString("8"));

        // The next list request, the income list's first, gets an HTTP 500.
        qmCan(**server, "recharge", "list", "http 500", 1);
        qmTap(pager->segmented()->segmentButton(0));
        QMBehaviorDetailTableViewController *income = list(0);
        QTRY_VERIFY(income->againBtn() && income->againBtn()->isVisible());
        qmTap(income->againBtn());
        QTRY_VERIFY(emptyViewShown(income));
        // consume twice for the opening load and the pull-down, pay twice for the failed income
        // load and its retry.
        QCOMPARE(dataTypesAsked(listsAsked()), QStringList({"consume", "consume", "pay", "pay"}));
    }
};

QM_TEST(RecordsPagerTest)
#include "tst_recordspager.moc"
