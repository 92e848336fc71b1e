/*
 * Drives the game-openings screen against the test server. Each slot that needs the screen calls
 * `open`, which builds a fresh host, pushes the screen on one game type and waits until that
 * type's list holds its first ten records and the pager has stopped moving. The slots then check
 * which list asks the server and when, where the pager and segmented control sit, and what each
 * row shows and does when tapped. `asked` counts the recorded requests for an `ac` value, and
 * `checkRowsInSight` compares every laid-out cell with the record at its row. `bottomText` and
 * `serverTextIsPlain` test the cell alone, without a host.
 */
#include "QMScreenTestSupport.h"

#include "Class/Game/C/QMGameDetailViewController.h"
#include "Class/Home/V/QMOpenTableViewCell.h"
#include "Class/Home/C/QMOpenTableViewController.h"
#include "Class/Home/C/QMOpenViewController.h"
#include "Platform/QMRefreshFooter.h"
#include "Platform/QMRefreshHeader.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Expand/Tool/QMSegmentPager.h"
#include "Expand/Tool/QMSegmentedControl.h"
#include "Platform/QMTableView.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

namespace {
// The exact toast for a row that is not offered. It is matched both while waiting and in the full
// toast list, so the screen's wording and this text must stay equal.
const QString kNotOffered = QStringLiteral("抱歉，该游戏不支持iOS系统");

// Maps a game type to the request's `ac` value: 0 gives "service" and any other value gives
// "test". The slots only pass 0 or 1, so `1 - type` names the other list.
QString acOf(int type)
{
    return type == 0 ? QStringLiteral("service") : QStringLiteral("test");
}
} // namespace

class OpeningsTest : public QMServerTest
{
    Q_OBJECT
    std::unique_ptr<QMScreenHost> host;
    // A QPointer nulls itself when the screen is deleted, for example when `host` is reset or
    // replaced.
    QPointer<QMOpenViewController> screen;

    // Counts every matching request recorded so far, so the comparisons are cumulative: a count
    // still at 1 after switching tabs means no second fetch happened.
    int asked(const QString &ac) { return int((*server)->requestsFor(ac).size()); }
    // The index into `openLists` equals the game type: 0 is the list under the "游戏开服" segment and
    // 1 the list under "新游开测".
    QMOpenTableViewController *list(int type) { return screen->openLists().at(type); }
    QMOpenTableViewCell *rowCell(int type, int row)
    {
        // Returns null for rows that are not laid out. `checkRowsInSight` skips those rows, and
        // the tap tests pick rows that lie in the first screenful.
        return static_cast<QMOpenTableViewCell *>(list(type)->tableView()->cellForRowAtIndexPath(row));
    }

    // The openings pushed with a game type; waits until that list has its rows.
    void open(int type, int height = kQMDefaultWindowHeight)
    {
        // Replacing `host` destroys the previous host's screens. `height` lets `pagerUnderTheBar`
        // build 667- and 812-point windows.
        host = std::make_unique<QMScreenHost>(height);
        screen = host->push(new QMOpenViewController(QMOpeningKind(type)));
        QCOMPARE(screen->openLists().size(), 2);
        // Ten is the first page the server gives for either type. The check waits for it because
        // the load is asynchronous.
        QTRY_COMPARE(list(type)->dataArray().size(), 10);
        // Offsets and cell positions are read after this, so the pager must be at rest before
        // anything taps or measures.
        QTRY_VERIFY(!screen->gameScrollView()->isAnimating());
    }

    // Every row in sight shows its own record, whatever cell it was given.
    void checkRowsInSight(int type)
    {
        QMOpenTableViewController *l = list(type);
        int seen = 0;
        // Walks the records rather than the cells, so each cell found is checked against its own
        // row even after reuse has given it another row's data before.
        for (int row = 0; row < l->dataArray().size(); ++row) {
            QMOpenTableViewCell *cell = rowCell(type, row);
            if (!cell)
                continue;
            ++seen;
            const QMOpenModel &o = l->dataArray().at(row);
            QCOMPARE(cell->packNameLabel()->text(), o.gamename);
            QCOMPARE(cell->adressLabel()->text(), o.addressnum);
            // The expected date is formatted the same way the cell is expected to format it, so
            // the check holds in any local time zone.
            const QString date = QDateTime::fromSecsSinceEpoch(o.starttime.toLongLong()).toString("yyyy-MM-dd");
            // A date D with test type "公测" must read "D | 公测". An empty test type leaves just D.
            QCOMPARE(cell->bottomLabel()->text(), o.testtype.isEmpty() ? date : date + " | " + o.testtype);
            // Only the exact string "1" counts as offered. With "0", empty or missing, both the
            // label and the image must be hidden.
            const bool offered = o.isshow == "1";
            QCOMPARE(!cell->lookLabel()->isHidden(), offered);
            QCOMPARE(!cell->lookImageView()->isHidden(), offered);
            if (offered)
                QCOMPARE(cell->lookLabel()->text(), QString("查看"));
        }
        // At least five rows must be in sight, so a table that lays out too few rows cannot pass
        // by checking nothing.
        QVERIFY(seen >= 5);
    }

    // Dropping the host removes its navigation stack, so the next case starts without pushed
    // screens.
    void tearDownCase() override { host.reset(); }

private slots:
    // Only the list of the type the screen was opened with asks first; the other asks when it is
    // first shown, and neither asks again when the user switches back and forth.
    void opensOnItsList_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("server openings") << 0;
        QTest::newRow("test launches") << 1;
    }
    void opensOnItsList()
    {
        QFETCH(int, type);
        // Swaps 0 and 1 to name the list that was not opened.
        const int other = 1 - type;
        open(type);
        QMSegmentedControl *segmented = screen->segmented();
        QCOMPARE(segmented->selectedSegmentIndex(), type);
        QCOMPARE(segmented->titleForSegmentAtIndex(0), QString("游戏开服"));
        QCOMPARE(segmented->titleForSegmentAtIndex(1), QString("新游开测"));
        // The control is the window width less 128 points wide and 26 points tall.
        QCOMPARE(segmented->size(), QSize(kQMDefaultWindowWidth - 128, 26));
        // The control is placed in the navigation bar, not in the screen's own content.
        QVERIFY(host->nav->navigationBar()->isAncestorOf(segmented));
        QVERIFY(segmented->isVisible());
        // Page `type` begins at type × window width: 0 for type 0 and one full width for type 1.
        QCOMPARE(screen->gameScrollView()->contentOffsetX(), type * kQMDefaultWindowWidth);
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(asked(acOf(type)), 1);
        // The first request carries only its `ac` field and no paging or other fields.
        QCOMPARE(qmOwnForm((*server)->requestsFor(acOf(type)).first()), QVariantMap({{"ac", acOf(type)}}));
        QCOMPARE(asked(acOf(other)), 0);
        // The other list has not even loaded its view, which shows that it is built lazily and not
        // merely left unasked.
        QVERIFY(!list(other)->isViewLoaded());
        qmSaveScreenshot(host->nav, QStringLiteral("openings-%1").arg(type));

        qmTap(segmented->segmentButton(other));
        // The first visit to the other segment loads that list, with exactly one request.
        QTRY_COMPARE(list(other)->dataArray().size(), 10);
        QCOMPARE(asked(acOf(other)), 1);
        QTRY_COMPARE(screen->gameScrollView()->contentOffsetX(), other * kQMDefaultWindowWidth);
        qmTap(segmented->segmentButton(type));
        QTRY_COMPARE(screen->gameScrollView()->contentOffsetX(), type * kQMDefaultWindowWidth);
        // This waits for quiet before counting, so a late second fetch would still be seen.
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(asked(acOf(type)), 1);
        QCOMPARE(asked(acOf(other)), 1);
        QCOMPARE(list(type)->dataArray().size(), 10);
    }

    // A swipe that comes to rest on the other page selects its segment and loads its list.
    void swipeShowsTheOtherList()
    {
        open(1);
        QWidget *pager = screen->gameScrollView();
        // The press starts a quarter of the way across and halfway down. Six 30 ms moves then drag
        // 200 points to the right with a 2-point drift, which moves from page 1 toward page 0.
        const QPoint from(pager->width() / 4, pager->height() / 2);
        const QPoint start = pager->mapToGlobal(from);
        // QTest delivers mouse events to the widget it is given, so the events go to the child
        // under the point and each position is mapped into that child's frame.
        QWidget *target = pager->childAt(from);
        QVERIFY(target);
        QTest::mousePress(target, Qt::LeftButton, {}, target->mapFrom(pager, from));
        for (int i = 1; i <= 6; ++i)
            QTest::mouseMove(target, target->mapFromGlobal(start + QPoint(200 * i / 6, 2)), 30);
        QTest::mouseRelease(target, Qt::LeftButton, {}, target->mapFromGlobal(start + QPoint(200, 2)));
        QTRY_COMPARE(screen->segmented()->selectedSegmentIndex(), 0);
        QTRY_COMPARE(list(0)->dataArray().size(), 10);
        QCOMPARE(asked("service"), 1);
        // The depth stays at 2, so the press and release did not open a row as a tap would.
        QCOMPARE(host->depth(), 2);
    }

    // The pager starts under the navigation bar, whose height follows the screen's.
    void pagerUnderTheBar_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("top");
        // A 667-point window has a 64-point bar and an 812-point window an 88-point bar. The pager
        // gets the rest, for example 667 − 64 = 603.
        QTest::newRow("667 points tall") << 667 << 64;
        QTest::newRow("812 points tall") << 812 << 88;
    }
    void pagerUnderTheBar()
    {
        QFETCH(int, height);
        QFETCH(int, top);
        open(0, height);
        QWidget *pager = screen->gameScrollView();
        // The offset is measured from the navigation controller's widget, so it includes the bar
        // above the pager.
        QCOMPARE(pager->mapTo(host->nav, QPoint(0, 0)), QPoint(0, top));
        QCOMPARE(pager->size(), QSize(kQMDefaultWindowWidth, height - top));
        // The first list fills the pager's first page from its origin.
        QCOMPARE(list(0)->geometry(), QRect(0, 0, kQMDefaultWindowWidth, height - top));
    }

    // Rows of offered games show "查看" and others do not, also once scrolling has handed the
    // cells round in another order; the date line carries the test type when there is one.
    void rowsShowTheirOwnRecord_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("server openings") << 0;
        QTest::newRow("test launches") << 1;
    }
    void rowsShowTheirOwnRecord()
    {
        QFETCH(int, type);
        open(type);
        checkRowsInSight(type);
        QMTableView *table = list(type)->tableView();
        qmPullUp(table);
        // Pulling up appends the second page. Type 0 reaches 20 records and type 1 reaches 13,
        // because the second test-launch page has only 3 records.
        QTRY_COMPARE(list(type)->dataArray().size(), 20 - type * 7);
        // Waits for the footer to finish, so the scrolling below is not disturbed by a load still
        // in flight.
        QTRY_VERIFY(!list(type)->refreshFooter()->isRefreshing());
        // Scrolling to the bottom, the middle and back to the top makes the table hand its cells
        // to different rows, and each position is checked again.
        table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
        checkRowsInSight(type);
        table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum() / 2);
        checkRowsInSight(type);
        table->verticalScrollBar()->setValue(0);
        checkRowsInSight(type);
    }

    // A row whose game is not offered says so and opens nothing: `isshow` "0", missing or empty.
    void notOfferedRowOnlySaysSo_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("isshow");
        // These rows are where the server data has "0", a missing field (a null string) or an
        // empty string.
        QTest::newRow("server opening, isshow 0") << 0 << 1 << "0";
        QTest::newRow("server opening, no isshow") << 0 << 4 << QString();
        QTest::newRow("test launch, isshow 0") << 1 << 0 << "0";
        QTest::newRow("test launch, empty isshow") << 1 << 6 << "";
    }
    void notOfferedRowOnlySaysSo()
    {
        QFETCH(int, type);
        QFETCH(int, row);
        QFETCH(QString, isshow);
        open(type);
        const QMOpenModel record = list(type)->dataArray().at(row);
        QCOMPARE(record.isshow, isshow);
        // QCOMPARE treats null and empty QStrings as equal, so this line separately tells a
        // missing `isshow` from an empty one.
        QCOMPARE(record.isshow.isNull(), isshow.isNull());
        QMToastRecorder toasts;
        // The tap lands on the name label, so it must pass through the label to the row.
        qmTap(rowCell(type, row)->packNameLabel());
        QVERIFY(toasts.waitFor(kNotOffered));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(host->depth(), 2);
        // The toast appears exactly once and nothing is pushed.
        QCOMPARE(toasts.messages(), QStringList({kNotOffered}));
        qmSaveScreenshot(host->nav, QStringLiteral("openings-not-offered-%1").arg(type));
    }

    void offeredRowOpensTheGame_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("row");
        QTest::newRow("server opening") << 0 << 0;
        QTest::newRow("test launch") << 1 << 1;
    }
    void offeredRowOpensTheGame()
    {
        QFETCH(int, type);
        QFETCH(int, row);
        open(type);
        const QMOpenModel record = list(type)->dataArray().at(row);
        // Precondition: the chosen row must be offered, or the tap would only show the toast.
        QCOMPARE(record.isshow, QString("1"));
        QMToastRecorder toasts;
        qmTap(rowCell(type, row)->packNameLabel());
        // Depth 3 means a screen was pushed over the openings screen.
        QTRY_COMPARE(host->depth(), 3);
        auto *detail = qobject_cast<QMGameDetailViewController *>(host->top());
        QVERIFY(detail);
        QCOMPARE(detail->appID(), record.appid);
        QVERIFY(toasts.messages().isEmpty());
    }

    // Cell fills on their own: the date line and a record without a start time.
    void bottomText_data()
    {
        QTest::addColumn<QString>("starttime");
        QTest::addColumn<QString>("testtype");
        QTest::addColumn<QString>("expected");
        // The same local formatting is used here, so the expected strings match in any time zone.
        const QString date = QDateTime::fromSecsSinceEpoch(1735693200).toString("yyyy-MM-dd");
        QTest::newRow("date only") << "1735693200" << "" << date;
        // A null test type behaves like an empty one: the date alone, without a separator.
        QTest::newRow("missing test type") << "1735693200" << QString() << date;
        QTest::newRow("date and test type") << "1735693200" << "删档内测" << date + " | 删档内测";
        // Without a start time there is no date and no " | ", only the test type. With neither
        // value the text is empty.
        QTest::newRow("no start time, test type") << QString() << "公测" << "公测";
        QTest::newRow("no start time at all") << QString() << QString() << "";
    }
    void bottomText()
    {
        QFETCH(QString, starttime);
        QFETCH(QString, testtype);
        QFETCH(QString, expected);
        // `bottomText` is static, so it is tested without building a cell.
        QCOMPARE(QMOpenTableViewCell::bottomText(starttime, testtype), expected);
    }

    // Server text is shown as it is, never as markup.
    void serverTextIsPlain()
    {
        QMOpenTableViewCell cell;
        QMOpenModel o;
        o.gamename = "<b>粗体</b>";
        o.addressnum = "<i>1服</i>";
        o.isshow = "1";
        // The model carries HTML-like tags. With plain-text format the labels must show them
        // literally and not render bold or italic.
        cell.setCellModel(o);
        QCOMPARE(cell.packNameLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(cell.adressLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(cell.packNameLabel()->text(), QString("<b>粗体</b>"));
    }
};

// Because the test class declares Q_OBJECT in a .cpp file, moc's output is included right after
// this macro.
QM_TEST(OpeningsTest)
#include "tst_openings.moc"
