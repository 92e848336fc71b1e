#include "QMScreenTestSupport.h"

#include "Platform/QMRefreshFooter.h"
#include "Platform/QMRefreshHeader.h"
#include "Platform/QMRootTableViewCell.h"
#include "Platform/QMTableView.h"
#include "Platform/QMTapRecognizer.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

namespace {

// A row with a text and a button of its own, as the game and gift rows have.
class TextCell : public QMRootTableViewCell
{
public:
    TextCell()
    {
        label = new QLabel(this);
        label->setGeometry(0, 0, 200, 40);
        button = new QPushButton("btn", this);
        button->setGeometry(300, 5, 60, 30);
    }
    QLabel *label;
    QPushButton *button;
};

} // namespace

// The list widget under the user's hands: drags and wheels past either end, taps on rows.
class TableViewTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<QMTableView> table;
    QStringList rows;
    int headerFired = 0;
    int footerFired = 0;
    QList<int> selected;
    int buttonTaps = 0;
    int cellsMade = 0;

    // A drag with the mouse: the pointer moves on the screen while the list under it may shift.
    void drag(QPoint from, QPoint to)
    {
        QWidget *v = table->viewport();
        const QPoint start = v->mapToGlobal(from);
        const QPoint end = v->mapToGlobal(to);
        QTest::mousePress(v, Qt::LeftButton, {}, from);
        const int steps = 5;
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(v, v->mapFromGlobal(start + (end - start) * i / steps));
        QTest::mouseRelease(v, Qt::LeftButton, {}, v->mapFromGlobal(end));
    }

private slots:
    void init()
    {
        headerFired = footerFired = buttonTaps = cellsMade = 0;
        selected.clear();
        rows.clear();
        for (int i = 0; i < 30; ++i)
            rows << QString("row %1").arg(i);
        table = std::make_unique<QMTableView>();
        table->resize(375, 400);
        table->setRowHeight(40);
        table->registerCell("text", [this] {
            ++cellsMade;
            auto *cell = new TextCell;
            connect(cell->button, &QPushButton::clicked, this, [this] { ++buttonTaps; });
            return cell;
        });
        table->setNumberOfRowsProvider([this] { return int(rows.size()); });
        table->setCellProvider([this](int row) {
            auto *cell = static_cast<TextCell *>(table->dequeueReusableCellWithIdentifier("text"));
            cell->label->setText(rows.at(row));
            return cell;
        });
        table->setRefreshHeader(new QMRefreshHeader([this] { ++headerFired; }));
        table->setRefreshFooter(new QMRefreshFooter([this] { ++footerFired; }));
        connect(table.get(), &QMTableView::didSelectRowAtIndexPath, this, [this](int row) { selected << row; });
        table->reloadData();
        table->show();
        QVERIFY(QTest::qWaitForWindowExposed(table.get()));
    }
    void cleanup()
    {
        table.reset();
    }

    void dragsPastTheEdges_data()
    {
        QTest::addColumn<bool>("atEnd");
        QTest::addColumn<int>("distance");
        QTest::addColumn<int>("headerCount");
        QTest::addColumn<int>("footerCount");
        QTest::newRow("pull down far enough") << false << 120 << 1 << 0;
        QTest::newRow("pull down too little") << false << 40 << 0 << 0;
        QTest::newRow("pull up far enough") << true << -120 << 0 << 1;
        QTest::newRow("pull up too little") << true << -30 << 0 << 0;
        QTest::newRow("scroll inside the list") << true << 100 << 0 << 0;
    }
    void dragsPastTheEdges()
    {
        QFETCH(bool, atEnd);
        QFETCH(int, distance);
        QFETCH(int, headerCount);
        QFETCH(int, footerCount);
        QScrollBar *bar = table->verticalScrollBar();
        bar->setValue(atEnd ? bar->maximum() : 0);
        const QPoint from(100, 200);
        drag(from, from + QPoint(0, distance));
        QCOMPARE(headerFired, headerCount);
        QCOMPARE(footerFired, footerCount);
        QCOMPARE(table->refreshHeader()->isRefreshing(), headerCount > 0);
        QCOMPARE(table->refreshFooter()->isRefreshing(), footerCount > 0);
        QVERIFY(selected.isEmpty()); // a drag is no tap
        if (!headerCount && !footerCount && !atEnd)
            QCOMPARE(bar->value(), 0);
    }

    void headerShowsWhileRefreshing()
    {
        QCOMPARE(table->refreshHeader()->isVisible(), false);
        table->refreshHeader()->beginRefreshing();
        QCOMPARE(headerFired, 1);
        QVERIFY(table->refreshHeader()->isVisible());
        QCOMPARE(table->refreshHeader()->height(), QMRefreshHeader::kHeight);
        QCOMPARE(table->viewport()->y(), QMRefreshHeader::kHeight);
        QCOMPARE(table->refreshHeader()->stateTitle(), QString("正在刷新数据中..."));
        qmSaveScreenshot(table.get(), "list-refreshing");
        // Begun again from code while it turns: nothing more.
        table->refreshHeader()->beginRefreshing();
        QCOMPARE(headerFired, 1);
        // Nor a pull, by hand or wheel, while the refresh is under way.
        drag(QPoint(100, 100), QPoint(100, 250));
        qmWheel(table->viewport(), 120);
        QCOMPARE(headerFired, 1);
        QVERIFY(table->refreshHeader()->isRefreshing());
        table->refreshHeader()->endRefreshing();
        QVERIFY(!table->refreshHeader()->isVisible());
        QCOMPARE(table->viewport()->y(), 0);
    }

    void wheelPastTheEdges()
    {
        QScrollBar *bar = table->verticalScrollBar();
        qmWheel(table->viewport(), -120);
        QVERIFY(bar->value() > 0);
        QCOMPARE(footerFired, 0);
        bar->setValue(bar->maximum());
        QCOMPARE(footerFired, 0); // reaching the end by itself loads nothing
        qmWheel(table->viewport(), -120);
        QCOMPARE(footerFired, 1);
        qmWheel(table->viewport(), -120);
        QCOMPARE(footerFired, 1); // one load at a time
        table->refreshFooter()->endRefreshingWithNoMoreData();
        qmWheel(table->viewport(), -120);
        QCOMPARE(footerFired, 1);
        table->refreshFooter()->resetNoMoreData();
        qmWheel(table->viewport(), -120);
        QCOMPARE(footerFired, 2);

        bar->setValue(0);
        qmWheel(table->viewport(), 120);
        QCOMPARE(headerFired, 1);
    }

    // A wheel at the top refreshes once for one deliberate turn: a turn begun at the top that goes
    // past the threshold, never again within that turn (each refresh threw away the pages loaded
    // below), and never a turn that scrolled the list up to its top. At the end a turn loads more
    // once too while the end stays where it is (a page refused at once was asked again at every
    // notch), a turn that scrolled down to the end included. The control's work ends at once, as
    // a quick answer would, so only the turn holds the next notches back.
    void wheelPastAnEdgePullsOncePerTurn_data()
    {
        QTest::addColumn<bool>("atEnd");
        QTest::addColumn<int>("startRow");
        QTest::addColumn<QList<int>>("turns"); // notches of each turn, 120 ms apart
        QTest::addColumn<int>("pulls");
        QTest::newRow("one notch at the top") << false << 0 << QList<int>{1} << 1;
        QTest::newRow("40 notches at the top") << false << 0 << QList<int>{40} << 1;
        QTest::newRow("two turns at the top") << false << 0 << QList<int>{3, 3} << 2;
        QTest::newRow("a turn up to the top and on") << false << 4 << QList<int>{40} << 0;
        QTest::newRow("up to the top, then a turn there") << false << 4 << QList<int>{40, 1} << 1;
        QTest::newRow("a turn too small at the top") << false << 0 << QList<int>{0} << 0;
        QTest::newRow("one notch at the end") << true << 25 << QList<int>{1} << 1;
        QTest::newRow("40 notches at the end") << true << 25 << QList<int>{40} << 1;
        QTest::newRow("two turns at the end") << true << 25 << QList<int>{3, 3} << 2;
        QTest::newRow("a turn down to the end and on") << true << 14 << QList<int>{40} << 1;
        QTest::newRow("a turn too small at the end") << true << 25 << QList<int>{0} << 0;
    }
    void wheelPastAnEdgePullsOncePerTurn()
    {
        QFETCH(bool, atEnd);
        QFETCH(int, startRow);
        QFETCH(QList<int>, turns);
        QFETCH(int, pulls);
        QScrollBar *bar = table->verticalScrollBar();
        bar->setValue(startRow * 40);
        const int toward = atEnd ? -1 : 1;
        QMRefreshComponent *control = atEnd ? static_cast<QMRefreshComponent *>(table->refreshFooter())
                                            : table->refreshHeader();
        for (int notches : turns) {
            if (notches == 0)
                qmWheel(table->viewport(), toward * 40); // a touch of the wheel: 20 points past the edge
            for (int n = 0; n < notches; ++n) {
                qmWheel(table->viewport(), toward * 120, n == 0 ? kQMWheelPauseMs : kQMWheelNotchMs);
                control->endRefreshing(); // answered before the next notch
            }
        }
        QCOMPARE(atEnd ? footerFired : headerFired, pulls);
        QCOMPARE(atEnd ? headerFired : footerFired, 0);
        QCOMPARE(bar->value(), atEnd ? bar->maximum() : 0);
    }

    void sidewaysDragIsLeftAlone()
    {
        QScrollBar *bar = table->verticalScrollBar();
        bar->setValue(0);
        drag(QPoint(50, 200), QPoint(250, 230));
        QCOMPARE(bar->value(), 0);
        QCOMPARE(headerFired, 0);
        QVERIFY(selected.isEmpty());
    }

    // A view in a row that takes its own presses (a tap recogniser, set up before it shows, as the
    // news headers' are) still lets a drag that starts on it scroll the list, and its taps stay
    // its own.
    void dragStartsOnAViewThatTakesItsPresses()
    {
        QMRootTableViewCell *cell = table->cellForRowAtIndexPath(2);
        auto *badge = new QLabel(QStringLiteral("badge"), cell);
        badge->setGeometry(200, 0, 80, 40);
        int tapped = 0;
        new QMTapRecognizer(badge, [&](QWidget *) { ++tapped; });
        badge->show();
        QScrollBar *bar = table->verticalScrollBar();
        bar->setValue(0);
        // The pressed view keeps the mouse while the list moves under the pointer.
        const QPoint start = badge->mapToGlobal(badge->rect().center());
        QTest::mousePress(badge, Qt::LeftButton, {}, badge->rect().center());
        for (int dy = 20; dy <= 100; dy += 20)
            QTest::mouseMove(badge, badge->mapFromGlobal(start - QPoint(0, dy)));
        QTest::mouseRelease(badge, Qt::LeftButton, {}, badge->mapFromGlobal(start - QPoint(0, 100)));
        QCOMPARE(bar->value(), 100);
        QCOMPARE(tapped, 0);
        QTest::mouseClick(badge, Qt::LeftButton);
        QCOMPARE(tapped, 1);
    }

    void tapsOnRowsAndTheirButtons()
    {
        QScrollBar *bar = table->verticalScrollBar();
        bar->setValue(40 * 10 + 5);
        auto *cell = static_cast<TextCell *>(table->cellForRowAtIndexPath(12));
        QVERIFY(cell);
        QCOMPARE(cell->label->text(), QString("row 12"));
        QTest::mouseClick(cell->label, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(selected, QList<int>({12}));

        // A row's button runs its own action; the screen finds its row from where the press was.
        QTest::mouseClick(cell->button, Qt::LeftButton);
        QCOMPARE(buttonTaps, 1);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(table->indexPathForRowAtPoint(table->lastTouchLocation()), 12);
    }

    // However a row's button is pressed, the row found is the button's own, not the row the
    // mouse pressed last.
    void rowButtonFindsItsOwnRow_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("space") << "space";
        QTest::newRow("code") << "code";
        QTest::newRow("mouse") << "mouse";
    }
    void rowButtonFindsItsOwnRow()
    {
        QFETCH(QString, how);
        int rowOfTap = -2;
        for (QMRootTableViewCell *c : table->visibleCells()) {
            connect(static_cast<TextCell *>(c)->button, &QPushButton::clicked, this,
                    [&] { rowOfTap = table->indexPathForRowAtPoint(table->lastTouchLocation()); });
        }
        auto *pressed = static_cast<TextCell *>(table->cellForRowAtIndexPath(6));
        auto *other = static_cast<TextCell *>(table->cellForRowAtIndexPath(2));
        qmTap(pressed->label, QPoint(20, 20));
        QCOMPARE(selected, QList<int>({6}));
        if (how == "space") {
            table->activateWindow();
            other->button->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(other->button->hasFocus());
            QTest::keyClick(other->button, Qt::Key_Space);
        } else if (how == "code") {
            other->button->click();
        } else {
            qmTap(other->button);
        }
        QCOMPARE(buttonTaps, 1);
        QCOMPARE(rowOfTap, 2);
        QCOMPARE(selected, QList<int>({6}));
    }

    void cellsAreReused()
    {
        const int inSight = 400 / 40 + 1;
        QCOMPARE(table->visibleCells().size(), inSight);
        const int madeBefore = cellsMade;
        QScrollBar *bar = table->verticalScrollBar();
        for (int v = 0; v <= bar->maximum(); v += 37)
            bar->setValue(v);
        bar->setValue(bar->maximum());
        // Scrolling through all thirty rows makes no new cells, bar one for a row cut in two.
        QVERIFY2(cellsMade <= qMax(madeBefore, inSight + 1), qPrintable(QString::number(cellsMade)));
        auto *last = static_cast<TextCell *>(table->cellForRowAtIndexPath(29));
        QVERIFY(last);
        QCOMPARE(last->label->text(), QString("row 29"));
        QVERIFY(!table->cellForRowAtIndexPath(0));

        rows = {"a", "b"};
        table->reloadData();
        QCOMPARE(table->visibleCells().size(), 2);
        QCOMPARE(static_cast<TextCell *>(table->cellForRowAtIndexPath(1))->label->text(), QString("b"));
        QVERIFY(table->contentView()->height() >= table->viewport()->height());
    }

    // Appended rows leave the cells in sight alone (no cell asked again), are reachable by
    // scrolling, and fewer rows than before fall back to a full reload.
    void appendedRowsKeepTheCellsInSight()
    {
        QScrollBar *bar = table->verticalScrollBar();
        bar->setValue(200);
        const QList<QMRootTableViewCell *> before = table->visibleCells();
        int asked = 0;
        table->setCellProvider([this, &asked](int row) {
            ++asked;
            auto *cell = static_cast<TextCell *>(table->dequeueReusableCellWithIdentifier("text"));
            cell->label->setText(rows.at(row));
            return cell;
        });
        for (int i = 30; i < 40; ++i)
            rows << QString("row %1").arg(i);
        table->appendRows();
        QCOMPARE(table->numberOfRows(), 40);
        QCOMPARE(asked, 0);
        for (QMRootTableViewCell *cell : before)
            QVERIFY(table->visibleCells().contains(cell));
        bar->setValue(bar->maximum());
        QCOMPARE(static_cast<TextCell *>(table->cellForRowAtIndexPath(39))->label->text(), QString("row 39"));
        QVERIFY(asked > 0);

        rows = {"only"};
        table->appendRows();
        QCOMPARE(table->numberOfRows(), 1);
        QCOMPARE(table->visibleCells().size(), 1);
        QCOMPARE(static_cast<TextCell *>(table->cellForRowAtIndexPath(0))->label->text(), QString("only"));
    }

    // A further page at the end of the list paints the row that comes into sight, not again the
    // rows already shown; rows of their own heights are measured only when new.
    void appendedRowsPaintAndMeasureOnlyWhatIsNew_data()
    {
        QTest::addColumn<bool>("ownHeights");
        QTest::newRow("fixed height") << false;
        QTest::newRow("own heights") << true;
    }
    void appendedRowsPaintAndMeasureOnlyWhatIsNew()
    {
        QFETCH(bool, ownHeights);
        QList<int> measured;
        if (ownHeights) {
            table->setRowHeightProvider([&measured](int row, int) {
                measured << row;
                return 30 + row % 3 * 10;
            });
        }
        QScrollBar *bar = table->verticalScrollBar();
        bar->setValue(bar->maximum());
        const QList<QMRootTableViewCell *> before = table->visibleCells();
        QVERIFY(!before.isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return before.first()->isVisible(); }));
        QCoreApplication::processEvents();

        // Paint events, counted per widget inside the cells.
        struct PaintCounter : QObject
        {
            QHash<QObject *, int> painted;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                if (event->type() == QEvent::Paint)
                    ++painted[watched];
                return false;
            }
        } counter;
        const auto watchCell = [&counter](QMRootTableViewCell *cell) {
            cell->installEventFilter(&counter);
            for (QWidget *child : cell->findChildren<QWidget *>())
                child->installEventFilter(&counter);
        };
        for (QMRootTableViewCell *cell : before)
            watchCell(cell);
        measured.clear();
        for (int i = 30; i < 40; ++i)
            rows << QString("row %1").arg(i);
        table->appendRows();

        if (ownHeights)
            QCOMPARE(measured, QList<int>({30, 31, 32, 33, 34, 35, 36, 37, 38, 39}));
        QMRootTableViewCell *fresh = table->cellForRowAtIndexPath(30);
        QVERIFY(fresh);
        QVERIFY(!before.contains(fresh));
        watchCell(fresh);
        QVERIFY(QTest::qWaitFor([&] { return counter.painted.value(fresh) > 0; }));
        for (QMRootTableViewCell *cell : before) {
            QCOMPARE(counter.painted.value(cell), 0);
            for (QWidget *child : cell->findChildren<QWidget *>())
                QCOMPARE(counter.painted.value(child), 0);
        }
    }
};
QM_TEST(TableViewTest)
#include "tst_tableview.moc"
