/*
 * Exercises the channel member's earnings records against the test server while logged in as
 * "channel1". The usual path is `openRecords`, which opens the earnings page and taps its
 * "detailButton" to reach the records pager. From there the slots check when each of the two lists
 * asks the server, how a refused or failed load is shown and retried, and what a record's detail
 * lays out. Other slots skip the screens and call QMChannelEarningsAPIManager directly to check
 * the sign text, the page sent, and how a list answer reaches the success or failure callback.
 */
#include "QMScreenTestSupport.h"

#include "Class/My/C/Wallet/QMBehaviorDetailTableViewController.h"
#include "Class/My/V/Wallet/QMBehaviorValueTableViewCell.h"
#include "Class/My/APIManager/Channel/QMChannelEarningsAPIManager.h"
#include "Class/My/C/Earnings/QMChannelEarningsDetailViewController.h"
#include "Class/My/C/Earnings/QMChannelEarningsViewController.h"
#include "Class/My/M/QMLoignModel.h"
#include "Platform/QMRefreshHeader.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Expand/Tool/QMSegmentedControl.h"
#include "Expand/Category/QMStringExtension.h"
#include "Platform/QMTableView.h"

#include <QLabel>
#include <QPushButton>

#include <optional>

// The earnings records against the sample server as the channel member: the pager's lists, each
// asked when first shown, paging, a record's detail, and the signs of the calls.
class EarningsRecordsTest : public QMServerTest
{
    Q_OBJECT
    std::unique_ptr<QMScreenHost> host;

    // Returns whatever `waitForTop` yields for the pager, or null when the bar has no detail
    // button. Every caller therefore verifies the result first.
    QMChannelEarningsDetailViewController *openRecords()
    {
        host->push(new QMChannelEarningsViewController);
        // The button is found by its object name in the bar's right container. Renaming it makes
        // every caller fail at its null check.
        QPushButton *detail = host->nav->navigationBar()->rightContainer()->findChild<QPushButton *>("detailButton");
        if (!detail)
            return nullptr;
        qmTap(detail);
        return host->waitForTop<QMChannelEarningsDetailViewController>();
    }

    void setUpCase() override
    {
        // A failed login returns from `setUpCase` before the host is made.
        QVERIFY(qmLogIn("channel1", "888888"));
        host = std::make_unique<QMScreenHost>();
    }
    void tearDownCase() override { host.reset(); }

private slots:
    // "明细" opens on "支出" and asks only the expense list; "收入" is asked once, on its first
    // visit, and switching back and forth asks nothing more.
    void listsAskedWhenFirstShown()
    {
        auto *pager = openRecords();
        QVERIFY(pager);
        // The pager opens on index 1, "支出", the expense list, whose op is "spending". "收入" uses
        // the op "list".
        QCOMPARE(pager->segmented()->selectedSegmentIndex(), 1);
        QCOMPARE(pager->segmented()->titleForSegmentAtIndex(0), QString("收入"));
        QCOMPARE(pager->segmented()->titleForSegmentAtIndex(1), QString("支出"));
        QVERIFY(qmWaitUntil([&] { return (*server)->requestsFor("profit", "spending").size() == 1; }));
        QVERIFY(qmWaitUntilQuiet());
        // The income list has sent nothing before its tab is shown.
        QCOMPARE((*server)->requestsFor("profit", "list").size(), 0);
        // The member has spent nothing yet: the expense list is empty.
        QVERIFY(pager->detailLists().value(1)->noContentView() &&
                pager->detailLists().value(1)->noContentView()->isVisible());

        qmTap(pager->segmented()->segmentButton(0));
        // The first visit to "收入" sends exactly one "list" request, and that request fills ten
        // rows.
        QVERIFY(qmWaitUntil([&] { return (*server)->requestsFor("profit", "list").size() == 1; }));
        QMBehaviorDetailTableViewController *income = pager->detailLists().value(0);
        QVERIFY(qmWaitUntil([&] { return income->dataArray().size() == 10; }));
        qmTap(pager->segmented()->segmentButton(1));
        qmTap(pager->segmented()->segmentButton(0));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE((*server)->requestsFor("profit", "list").size(), 1);
        QCOMPARE((*server)->requestsFor("profit", "spending").size(), 1);
        // The screen's first request omits "page". In contrast, the direct fetch in `signs` sends
        // page "1".
        QVERIFY(!qmOwnForm((*server)->requestsFor("profit", "list").first()).contains("page"));

        // A row shows the amount alone.
        auto *cell = static_cast<QMBehaviorValueTableViewCell *>(income->tableView()->cellForRowAtIndexPath(0));
        QVERIFY(cell);
        // The amount is shown exactly as the record holds it, with no added text.
        QCOMPARE(cell->amountLabel()->text(), income->dataArray().first().amount);

    }

    // A refused first load stops the pull-down and shows the server's word; a pull asks again.
    void refusedListEndsItsPull()
    {
        // The refusal is canned for "spending" before the pager exists, so the very first expense
        // load receives it.
        qmCan(**server, "profit", "spending", R"({"status":0,"msg":"收益明细维护中"})", 1);
        QMToastRecorder toasts;
        auto *pager = openRecords();
        QVERIFY(pager);
        QVERIFY(toasts.waitFor("收益明细维护中"));
        QMBehaviorDetailTableViewController *expense = pager->detailLists().value(1);
        QVERIFY(expense);
        QTRY_VERIFY(!expense->refreshHeader()->isRefreshing());
        // A refusal does not count as an empty list, so no empty view is made.
        QVERIFY(!expense->noContentView());
        qmPullDown(expense->tableView());
        // A pull-down sends a second request. The empty view then appears because the member has
        // no expenses.
        QTRY_COMPARE((*server)->requestsFor("profit", "spending").size(), 2);
        QTRY_VERIFY(expense->noContentView() && expense->noContentView()->isVisible());
        QVERIFY(!expense->refreshHeader()->isRefreshing());
    }

    // A record of the income tab opens its detail, asked with its kind and order id.
    void recordDetail()
    {
        auto *pager = openRecords();
        QVERIFY(pager);
        qmTap(pager->segmented()->segmentButton(0));
        QMBehaviorDetailTableViewController *income = nullptr;
        QVERIFY(qmWaitUntil([&] {
            income = pager->detailLists().value(0);
            // QList::value gives null for an index not yet filled. The wait therefore also covers
            // the list being created, loaded and having row 0 laid out.
            return income && income->dataArray().size() == 10 && income->tableView()->cellForRowAtIndexPath(0);
        }));
        // The record is copied before the tap so it can be compared after the detail is pushed.
        const QMBehaviorValueModel record = income->dataArray().first();
        qmTap(income->tableView()->cellForRowAtIndexPath(0));
        auto *detail = host->waitForTop<QMChannelEarningsDetailClickViewController>();
        QVERIFY(detail);
        QCOMPARE(detail->title(), QString("明细"));
        QCOMPARE(detail->dataType(), QString("income"));
        // The detail fills its labels only after its own request answers, so the check waits on
        // the order label.
        QVERIFY(qmWaitUntil([&] { return detail->orderLabel()->text() == record.orderid; }));
        QCOMPARE(detail->nameLabel()->text(), record.title);
        // Both the name line and the type line show the record's title.
        QCOMPARE(detail->typeLabel()->text(), record.title);
        QCOMPARE(detail->acountLabel()->text(), record.amount);
        QCOMPARE(detail->timeLabel()->text(), record.dateline);
        QVERIFY(!detail->payNameLabel()->isVisible());
        // Each caption shown has its value on its line; the account row is gone whole.
        QStringList captions;
        // Any visible label ending in ':' counts as a caption. It needs another visible, non-empty
        // label at the same y, and a failure names the caption.
        for (QLabel *caption : detail->findChildren<QLabel *>()) {
            if (!caption->text().endsWith(':') || !caption->isVisible())
                continue;
            captions << caption->text();
            const auto values = detail->findChildren<QLabel *>();
            QVERIFY2(std::any_of(values.begin(), values.end(),
                                 [caption](QLabel *v) {
                                     return v != caption && v->isVisible() && v->y() == caption->y() && !v->text().isEmpty();
                                 }),
                     qPrintable(caption->text()));
        }
        // Exactly these five captions may be visible. Because the account row is hidden whole, its
        // caption does not appear either.
        QCOMPARE(captions, QStringList({"名称:", "金额:", "类型:", "时间:", "订单号:"}));
        const auto sent = (*server)->requestsFor("profit", "detail");
        QCOMPARE(sent.size(), 1);
        const QVariantMap form = qmOwnForm(sent.first());
        QCOMPARE(form.value("dtype").toString(), QString("income"));
        // The detail request carries the tab's kind as `dtype` and the record's order id.
        QCOMPARE(form.value("orderid").toString(), record.orderid);
    }

    // A failed detail lays the no-network view; its button asks again.
    void detailRetry()
    {
        qmCan(**server, "profit", "detail", "http 500", 1);
        // The detail is pushed directly with kind "spending" and order id "P1", without going
        // through the pager.
        auto *detail = host->push(new QMChannelEarningsDetailClickViewController("spending", "P1"));
        // The retry button exists only once the failure view is laid, so the wait checks for null
        // before checking visibility.
        QVERIFY(qmWaitUntil([detail] { return detail->againBtn() && detail->againBtn()->isVisible(); }));
        qmTap(detail->againBtn());
        QVERIFY(qmWaitUntil([&] { return (*server)->requestsFor("profit", "detail").size() == 2; }));
        // The retried request keeps the same `dtype`.
        QCOMPARE(qmOwnForm((*server)->requestsFor("profit", "detail").last()).value("dtype").toString(),
                 QString("spending"));
    }

    // What each call's sign hashes: the MD5 of the uid, the key, the op, and the detail's order id.
    void signs_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("orderID");
        QTest::newRow("income list") << "list" << "";
        QTest::newRow("expense list") << "spending" << "";
        QTest::newRow("withdrawal") << "withdrawalsub" << "";
        QTest::newRow("exchange") << "exchange" << "";
        QTest::newRow("detail") << "detail" << "P200003";
    }
    void signs()
    {
        QFETCH(QString, op);
        QFETCH(QString, orderID);
        const QString uid = QMLoignModel::shareQMLogin()->uid();
        QCOMPARE(uid, QString("1002"));
        // The sign text is the MD5 of the uid, then the key, the op and the order id. For the list
        // ops the order id is empty, so the text ends with the op. For "detail" it ends
        // "detailP200003".
        const QString expected = stringToMD5(uid) + (*server)->signKey() + op + orderID;
        QCOMPARE(QMChannelEarningsAPIManager::signText(op, orderID), expected);
        if (op == "list" || op == "spending") {
            // Because the op is part of the text, the income and expense lists sign differently.
            QVERIFY(QMChannelEarningsAPIManager::signText(op) != QMChannelEarningsAPIManager::signText(
                                                                      op == "list" ? "spending" : "list"));
            bool answered = false;
            QMChannelEarningsAPIManager::fetchMoreDetailDataWithOP(
                QMCaller(), op, 1, [&](int, const QList<QMBehaviorValueModel> &, int, int) { answered = true; }, nullptr);
            QVERIFY(qmWaitUntil([&] { return answered; }));
            QCOMPARE(qmOwnForm((*server)->requestsFor("profit", op).last()).value("page").toString(), QString("1"));
        }
        if (op == "detail")
            QVERIFY(QMChannelEarningsAPIManager::signText(op, "P200004") != expected);
    }

    // A list with nothing in it reports the empty state; a refused one reaches the failure
    // callback as a refusal with the server's message.
    void listAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("nextPage");
        // With `totalpage` 0 the callback gives state 1 and next page 0. With 3 pages, asked for
        // page 1, it gives state 2 and next page 2.
        QTest::newRow("no pages") << QByteArray(R"({"status":1,"totalpage":0,"content":[{"amount":"1"}]})") << 1 << 0;
        QTest::newRow("three pages") << QByteArray(R"({"status":1,"totalpage":3,"content":[{"amount":"1"}]})") << 2 << 2;
        // A refusal reaches only the failure callback, so both values stay at their −1 start.
        QTest::newRow("refused") << QByteArray(R"({"status":0,"msg":"no"})") << -1 << -1;
    }
    void listAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, state);
        QFETCH(int, nextPage);
        qmCan(**server, "profit", "list", answer);
        // The −1 starts mark that the success callback has not run, and the wait below ends on
        // either callback.
        int gotState = -1;
        int gotNext = -1;
        std::optional<QMError> failed;
        QMChannelEarningsAPIManager::fetchMoreDetailDataWithOP(
            QMCaller(), "list", 1,
            [&](int s, const QList<QMBehaviorValueModel> &, int, int next) {
                gotState = s;
                gotNext = next;
            },
            [&](const QMError &error) { failed = error; });
        QVERIFY(qmWaitUntil([&] { return gotState >= 0 || failed; }));
        QCOMPARE(gotState, state);
        QCOMPARE(gotNext, nextPage);
        // The failure callback runs exactly when the expected state is negative.
        QCOMPARE(failed.has_value(), state < 0);
        if (failed) {
            // The refusal is flagged as such, and the server's `msg` becomes the error's message.
            QVERIFY(failed->refused);
            QCOMPARE(failed->message, QString("no"));
        }
    }
};

// Because the test class declares Q_OBJECT in a .cpp file, moc's output is included right after
// this macro.
QM_TEST(EarningsRecordsTest)
#include "tst_records.moc"
