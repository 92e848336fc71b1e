/*
 * Tests three platform widgets alone, each on a fresh top-level widget built in init and dropped
 * in cleanup. The photo browser is opened over a scroll area of thumbnails; its delegate gives
 * each index a pixmap 100 + index wide, so the shown index can be read from the width while keys,
 * swipes, wheel and taps drive it. The popup tests use a Page that counts viewDidLoad calls, and
 * check layout by style and bar, background taps, closing by popping the last page, and that keys
 * don't reach widgets beneath. The table tests give rows their own heights and check how rows
 * stack, which get cells, scrolling and a switch to one fixed height.
 */
#include "QMScreenTestSupport.h"

#include "Platform/QMPhotoBrowser.h"
#include "Platform/QMPopupController.h"
#include "Platform/QMRootTableViewCell.h"
#include "Platform/QMTableView.h"
#include "Platform/QMViewController.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace {
// Pictures of distinct sizes, one per index, so what is shown can be told apart.
class PictureSource : public QObject, public QMPhotoBrowserDelegate
{
public:
    QList<int> asked;
    // Records every index asked for, so a test can check only the shown picture was requested;
    // index 1 gives a 101 by 50 pixmap.
    QPixmap photoBrowserPlaceholderImageForIndex(QMPhotoBrowser *, int index) override
    {
        asked << index;
        QPixmap pm(100 + index, 50);
        pm.fill(Qt::red);
        return pm;
    }
};

class Page : public QMViewController
{
public:
    // Counts viewDidLoad calls so a test can tell when, and how often, the popup loads its page.
    int loads = 0;

protected:
    void viewDidLoad() override { ++loads; }
};

class Row : public QMRootTableViewCell
{
};
} // namespace

class PhotoBrowserTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<QWidget> window;
    std::unique_ptr<PictureSource> source;
    QScrollArea *container = nullptr;

    // Delegate, index and count are all set before present, and the scroll area is the view of
    // thumbnails the browser opens from.
    QMPhotoBrowser *open(int index, int count)
    {
        auto *browser = new QMPhotoBrowser;
        browser->setDelegate(source.get());
        browser->setCurrentImageIndex(index);
        browser->setImageCount(count);
        browser->setSourceImagesContainerView(container);
        browser->present();
        return browser;
    }
    void swipe(QWidget *w, int dx)
    {
        // Presses at the centre, moves in two 20 ms steps and releases dx away; a negative dx
        // swipes left.
        const QPoint from(w->width() / 2, w->height() / 2);
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        QTest::mouseMove(w, from + QPoint(dx / 2, 0), 20);
        QTest::mouseMove(w, from + QPoint(dx, 0), 20);
        QTest::mouseRelease(w, Qt::LeftButton, {}, from + QPoint(dx, 0));
    }

private slots:
    void init()
    {
        // A phone-sized 375 by 667 window. The scroll area at (0, 10) is 365 wide and holds three
        // 111-wide labels spaced 121 apart at x 10, 131 and 252; the content is 3 * 121 + 10 = 373
        // wide, so it scrolls sideways. The field takes focus last so tests can see focus move
        // away.
        window = std::make_unique<QWidget>();
        window->resize(375, 667);
        auto *field = new QLineEdit(window.get());
        field->setObjectName("field");
        container = new QScrollArea(window.get());
        container->setGeometry(0, 10, 365, 166);
        auto *content = new QWidget;
        for (int i = 0; i < 3; ++i)
            (new QLabel(content))->setGeometry(10 + i * 121, 0, 111, 166);
        content->resize(3 * 121 + 10, 166);
        container->setWidget(content);
        source = std::make_unique<PictureSource>();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        field->setFocus();
    }
    void cleanup()
    {
        // The window goes first, then the delegate.
        window.reset();
        source.reset();
    }

    void showsTheAskedPicture()
    {
        // Index 1 of 3: the delegate is asked only for 1, the pixmap is 101 wide and the label
        // counts from one, "2/3".
        QMPhotoBrowser *browser = open(1, 3);
        QCOMPARE(QMPhotoBrowser::visibleBrowsers(window.get()), QList<QMPhotoBrowser *>{browser});
        QCOMPARE(browser->geometry(), window->rect());
        QCOMPARE(source->asked, QList<int>{1});
        QCOMPARE(browser->imageView()->pixmap().width(), 101);
        QCOMPARE(browser->indexLabel()->text(), QString("2/3"));
        // Fitted to the window, centred, once it has grown out of its thumbnail.
        QTRY_COMPARE(browser->imageView()->geometry().width(), 375);
        // Centred on 667 / 2, which is 333 in integer division.
        QCOMPARE(browser->imageView()->geometry().center().y(), 667 / 2);
        // Modal: the keys go to the browser, not to the field under it.
        QCOMPARE(QApplication::focusWidget(), browser);
    }

    void turnsAndCloses_data()
    {
        // start is the opening index, index the one expected afterwards. Keys stop at the ends:
        // right at 2 stays 2, left at 0 stays 0. A wheel delta of -120 turns to the next picture;
        // tap and Escape close, and their index column is not checked.
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("closed");
        QTest::newRow("right key") << "right" << 0 << 1 << false;
        QTest::newRow("right key at the end") << "right" << 2 << 2 << false;
        QTest::newRow("left key at the start") << "left" << 0 << 0 << false;
        QTest::newRow("swipe left: next") << "swipe-left" << 0 << 1 << false;
        QTest::newRow("swipe right: previous") << "swipe-right" << 2 << 1 << false;
        QTest::newRow("wheel down: next") << "wheel" << 1 << 2 << false;
        QTest::newRow("tap closes") << "tap" << 1 << 1 << true;
        QTest::newRow("escape closes") << "escape" << 1 << 1 << true;
    }
    void turnsAndCloses()
    {
        QFETCH(QString, gesture);
        QFETCH(int, start);
        QFETCH(int, index);
        QFETCH(bool, closed);
        QPointer<QMPhotoBrowser> browser = open(start, 3);
        if (gesture == "right")
            QTest::keyClick(browser, Qt::Key_Right);
        else if (gesture == "left")
            QTest::keyClick(browser, Qt::Key_Left);
        else if (gesture == "escape")
            QTest::keyClick(browser, Qt::Key_Escape);
        else if (gesture == "swipe-left")
            swipe(browser, -120);
        else if (gesture == "swipe-right")
            swipe(browser, 120);
        else if (gesture == "tap")
            QTest::mouseClick(browser, Qt::LeftButton, {}, QPoint(50, 50));
        else if (gesture == "wheel")
            qmWheel(browser, -120);
        // Closing rows end once the browser has been deleted.
        if (closed) {
            QTRY_VERIFY(browser.isNull());
            return;
        }
        QCOMPARE(browser->currentImageIndex(), index);
        // The width 100 + index confirms the delegate's picture for the new index is shown.
        QCOMPARE(browser->imageView()->pixmap().width(), 100 + index);
        QCOMPARE(browser->indexLabel()->text(), QString("%1/3").arg(index + 1));
    }

    void ownerGoneShowsNothing()
    {
        QPointer<QMPhotoBrowser> browser = open(0, 3);
        // The delegate is deleted while the browser stays open; turning still moves the index, and
        // no picture is shown.
        source.reset();
        QTest::keyClick(browser, Qt::Key_Right);
        QCOMPARE(browser->currentImageIndex(), 1);
        QVERIFY(browser->imageView()->pixmap().isNull());
    }
};

class PopupTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<QWidget> window;

private slots:
    void init()
    {
        window = std::make_unique<QWidget>();
        window->resize(375, 667);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup() { window.reset(); }

    void placesItsPage_data()
    {
        // The page asks for 375 by 362. As a bottom sheet the container sits at y 305; showing the
        // bar adds 44 on top, making it 406 high and moving the page down to y 44. FormSheet
        // centres it at (667 - 362) / 2 = 152.
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("barHidden");
        QTest::addColumn<QRect>("container");
        QTest::addColumn<QRect>("page");
        QTest::newRow("bottom sheet") << int(QMPopupController::BottomSheet) << true << QRect(0, 667 - 362, 375, 362)
                                      << QRect(0, 0, 375, 362);
        QTest::newRow("bottom sheet with its bar") << int(QMPopupController::BottomSheet) << false
                                                   << QRect(0, 667 - 406, 375, 406) << QRect(0, 44, 375, 362);
        QTest::newRow("centred") << int(QMPopupController::FormSheet) << true << QRect(0, (667 - 362) / 2, 375, 362)
                                 << QRect(0, 0, 375, 362);
    }
    void placesItsPage()
    {
        QFETCH(int, style);
        QFETCH(bool, barHidden);
        QFETCH(QRect, container);
        QFETCH(QRect, page);
        auto *content = new Page;
        content->setTitle("标题");
        QMPopupController::setContentSizeInPopup(content, QSize(375, 362));
        auto *popup = new QMPopupController(content);
        popup->setStyle(QMPopupController::Style(style));
        popup->setNavigationBarHidden(barHidden);
        // The page is not loaded until presented, then loaded exactly once.
        QCOMPARE(content->loads, 0);
        popup->presentInViewController(window.get(), true);
        QCOMPARE(content->loads, 1);
        QVERIFY(popup->isPresented());
        QCOMPARE(popup->geometry(), window->rect());
        // popupControllerOf maps the page back to the popup holding it.
        QCOMPARE(QMPopupController::popupControllerOf(content), popup);
        // QTRY because the animated slide moves the container over time.
        QTRY_COMPARE(popup->containerView()->geometry(), container);
        QCOMPARE(content->geometry(), page);
        QCOMPARE(popup->backgroundView()->geometry(), window->rect());
        // The bar shows the page's title and is visible only when not hidden.
        auto *bar = popup->findChild<QLabel *>("popupNavigationBar");
        QCOMPARE(bar->isVisible(), !barHidden);
        QCOMPARE(bar->text(), QString("标题"));
    }

    // A tap on the dim is reported and closes nothing; removing the only page closes the popup.
    void backgroundTapAndClosing()
    {
        // Presented without animation; QPointers let the test see both objects get deleted.
        QPointer<Page> content = new Page;
        QMPopupController::setContentSizeInPopup(content, QSize(375, 300));
        QPointer<QMPopupController> popup = new QMPopupController(content);
        popup->setStyle(QMPopupController::BottomSheet);
        popup->presentInViewController(window.get(), false);
        QSignalSpy tapped(popup->backgroundView(), &QMPopupBackgroundView::tapped);
        QSignalSpy dismissed(popup.data(), &QMPopupController::dismissed);
        // A tap on the dim emits tapped once and closes nothing.
        QTest::mouseClick(popup->backgroundView(), Qt::LeftButton, {}, QPoint(100, 100));
        QCOMPARE(tapped.size(), 1);
        // A tap on the page is not one on the dim.
        QTest::mouseClick(content, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(tapped.size(), 1);
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(popup && popup->isVisible());
        // Removing the only page takes the popup down: popup and page are deleted and dismissed
        // fires once.
        popup->popViewControllerAnimated(true);
        QTRY_VERIFY(popup.isNull());
        QVERIFY(content.isNull());
        QCOMPARE(dismissed.size(), 1);
    }

    void keysStopAtThePopup()
    {
        // The field holds focus before the popup opens; after, keys typed into the focused widget
        // must not reach it.
        auto *field = new QLineEdit(window.get());
        field->show();
        field->setFocus();
        auto *popup = new QMPopupController(new Page);
        popup->presentInViewController(window.get(), false);
        QTest::keyClicks(QApplication::focusWidget(), "abc");
        QCOMPARE(field->text(), QString());
    }
};

// Lists whose rows have heights of their own.
class RowHeightsTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<QMTableView> table;
    QList<int> heights;

private slots:
    void init()
    {
        // Heights are looked up by row and the width is ignored; every row uses the "row" cell
        // class.
        table = std::make_unique<QMTableView>();
        table->resize(375, 300);
        table->registerClass<Row>("row");
        heights = {40, 120, 60, 200, 30, 90, 45, 300};
        table->setNumberOfRowsProvider([this] { return int(heights.size()); });
        table->setCellProvider([this](int) { return table->dequeueReusableCellWithIdentifier("row"); });
        table->setRowHeightProvider([this](int row, int width) {
            Q_UNUSED(width)
            return heights.at(row);
        });
        table->show();
        QVERIFY(QTest::qWaitForWindowExposed(table.get()));
    }
    void cleanup() { table.reset(); }

    void rowsStackByTheirHeights()
    {
        // Each row's top is the sum of the heights above it, e.g. row 3 at 40 + 120 + 60 = 220.
        // The first and last pixel of a row both map to it, and the point just past the last row
        // maps to -1. The content is 885 high in all.
        int top = 0;
        for (int row = 0; row < heights.size(); ++row) {
            QCOMPARE(table->rectForRowAtIndexPath(row), QRect(0, top, 375, heights.at(row)));
            QCOMPARE(table->indexPathForRowAtPoint(QPoint(5, top)), row);
            QCOMPARE(table->indexPathForRowAtPoint(QPoint(5, top + heights.at(row) - 1)), row);
            top += heights.at(row);
        }
        QCOMPARE(table->indexPathForRowAtPoint(QPoint(5, top)), -1);
        QCOMPARE(table->contentView()->height(), top);
        // Only the rows in sight have cells: 40 + 120 + 60 + 200 passes 300.
        QList<int> shown;
        for (int row = 0; row < heights.size(); ++row) {
            if (table->cellForRowAtIndexPath(row))
                shown << row;
        }
        QCOMPARE(shown, QList<int>({0, 1, 2, 3}));
        // The cell is one pixel shorter than its 120-high row.
        QCOMPARE(table->cellForRowAtIndexPath(1)->geometry(), QRect(0, 40, 375, 119));
    }

    void scrollingBringsTheLastRows()
    {
        // The largest scroll is 885 - 300 = 585, where row 7 begins, so row 7 has a cell and row 0
        // does not.
        table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
        QVERIFY(table->cellForRowAtIndexPath(7));
        QVERIFY(!table->cellForRowAtIndexPath(0));
        // Scrolling to row 3 puts its top, 220, at the top of the view.
        table->scrollToRowAtIndexPath(3);
        QCOMPARE(table->verticalScrollBar()->value(), 220);
    }

    // The heights follow the list's width and a reload.
    void widthAndReload()
    {
        // With width / 5, a 375-wide list gives 75-high rows, so row 1 starts at 75; at 300 wide
        // they become 60.
        table->setRowHeightProvider([](int, int width) { return width / 5; });
        QCOMPARE(table->rectForRowAtIndexPath(1), QRect(0, 75, 375, 75));
        table->resize(300, 300);
        QCOMPARE(table->rectForRowAtIndexPath(1), QRect(0, 60, 300, 60));
        // Seven rows remain at a fixed 44: row 6 spans 264 to 307, and 308 is past the end, so it
        // gives -1.
        heights.removeLast();
        table->setRowHeightProvider(nullptr);
        table->setRowHeight(44);
        QCOMPARE(table->rectForRowAtIndexPath(6), QRect(0, 6 * 44, 300, 44));
        QCOMPARE(table->indexPathForRowAtPoint(QPoint(5, 6 * 44 + 43)), 6);
        QCOMPARE(table->indexPathForRowAtPoint(QPoint(5, 7 * 44)), -1);
    }
};

QM_TEST(PhotoBrowserTest)
QM_TEST(PopupTest)
QM_TEST(RowHeightsTest)
#include "tst_widgets.moc"
