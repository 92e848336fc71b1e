#include "QMScreenTestSupport.h"

#include "Platform/QMAlertController.h"
#include "Platform/QMCollectionView.h"
#include "Platform/QMCycleScrollView.h"
#include "Platform/QMDoubleClickFilter.h"
#include "Platform/QMRootTableViewCell.h"
#include "Platform/QMScreen.h"
#include "Platform/QMTableView.h"
#include "Config/FoundationClass/Base/QMRootTableViewController.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Config/FoundationClass/Navigation/QMRootTabBarController.h"
#include "Expand/Tool/QMSegmentPager.h"
#include "Expand/Tool/QMSegmentedControl.h"
#include "Expand/Tool/ZPWaterflowLayout.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyleHints>
#include <QThread>
#include <QToolButton>

namespace {
int doubleClickMs()
{
    return QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

QPushButton *countingButton(QWidget *parent, int *acted, const QRect &geometry = QRect(50, 100, 200, 60))
{
    auto *b = new QPushButton(QStringLiteral("go"), parent);
    b->setGeometry(geometry);
    QObject::connect(b, &QPushButton::clicked, [acted] { ++*acted; });
    return b;
}

// `rows` rows of 60 points that count their taps.
void serveRows(QMTableView *table, const std::shared_ptr<int> &rows, int *acted)
{
    table->setRowHeight(60);
    table->registerClass<QMRootTableViewCell>("row");
    table->setNumberOfRowsProvider([rows] { return *rows; });
    table->setCellProvider([table](int) { return table->dequeueReusableCellWithIdentifier("row"); });
    QObject::connect(table, &QMTableView::didSelectRowAtIndexPath, [acted] { ++*acted; });
}

// A tab shell of two tabs, each root with a counting button at the same place.
QMRootTabBarController *showTabs(int *acted)
{
    QList<QMRootTabBarController::Tab> tabs;
    for (const QString &title : {QStringLiteral("one"), QStringLiteral("two")}) {
        tabs.append({[acted] {
                         auto *root = new QMViewController;
                         countingButton(root, acted);
                         return root;
                     },
                     title, QStringLiteral("tab_home"), QStringLiteral("tab_home_press"), false});
    }
    auto *shell = new QMRootTabBarController(tabs, {});
    shell->resize(kQMDefaultWindowWidth, kQMDefaultWindowHeight);
    shell->loadViewIfNeeded();
    shell->show();
    shell->beginAppearance(false);
    shell->endAppearance(false);
    if (!QTest::qWaitForWindowExposed(shell))
        qWarning("tab shell not exposed");
    return shell;
}

QPushButton *rootButton(QMRootTabBarController *shell, int tab)
{
    return shell->viewControllers().at(tab)->topViewController()->findChild<QPushButton *>();
}

class FixedHeights : public ZPWaterflowLayoutDelegate
{
public:
    qreal waterflowLayoutHeightForItemAtIndex(ZPWaterflowLayout *, int, qreal) override { return 80; }
};

// Waits until nothing anywhere in `window` changed within the double-click time.
bool waitUntilAllStill(QWidget *window)
{
    return qmWaitUntil([window] {
        for (int x = 1; x < 8; ++x) {
            for (int y = 1; y < 8; ++y) {
                if (!QMDoubleClickFilter::settled(window->mapToGlobal(QPoint(window->width() * x / 8, window->height() * y / 8))))
                    return false;
            }
        }
        return true;
    });
}
// The moment a window (a top-level widget or its window) first repaints from the making of this
// on, as the hand's clock stamps it (qmMouseStampNow): a click made then comes as a change shows,
// whatever the window's pace after. Asked before the click rule's own filter, which marks the
// change shown at that repaint.
class FirstRepaint : public QObject
{
public:
    FirstRepaint() { qApp->installEventFilter(this); }
    bool came() const { return m_came; }
    ulong stamp() const { return m_stamp; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool window =
            watched->isWindowType() || (watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow());
        if (!m_came && window && (event->type() == QEvent::UpdateRequest || event->type() == QEvent::Expose)) {
            m_came = true;
            m_stamp = qmMouseStampNow();
        }
        return false;
    }

private:
    bool m_came = false;
    ulong m_stamp = 0;
};
// Counts the presses that reach a widget.
class PressCount : public QObject
{
public:
    explicit PressCount(QWidget *widget) : QObject(widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++count;
        return false;
    }
};

// A row that names its record, with a button of its own; a press on it lands on its name.
class NamedRow : public QMRootTableViewCell
{
public:
    explicit NamedRow(QStringList *opened)
        : name(new QLabel(this)), button(new QPushButton(QStringLiteral("下载"), this))
    {
        name->setGeometry(15, 0, 200, 60);
        button->setGeometry(260, 10, 80, 40);
        // Reached by Tab, not focused by a click (a button that has the focus is let go when its
        // row goes out of sight).
        button->setFocusPolicy(Qt::TabFocus);
        QObject::connect(button, &QPushButton::clicked,
                         [this, opened] { opened->append(QStringLiteral("下载 ") + name->text()); });
    }
    QLabel *name;
    QPushButton *button;
};
} // namespace

// One intent, one action, beyond the double click: a click on what has just changed under the
// pointer, and a key pressed again or held, act once; Qt's own widgets keep their double clicks.
class OneIntentTest : public QObject
{
    Q_OBJECT

    // A window where what lies under the pointer is about to change, and what the clicks there
    // reach (acted).
    struct Scene
    {
        std::unique_ptr<QMScreenHost> host;
        std::unique_ptr<QWidget> window;
        std::function<void()> change;
        // Where a click made at once after the change lands (the target's centre unless set),
        // and what a later tap aims at (null until it is there).
        std::function<QPoint()> spot;
        std::function<QWidget *()> target;
        int acted = 0;
        int selected = -1;

        QWidget *top() const { return host ? static_cast<QWidget *>(host->nav.data()) : window.get(); }
    };

    // Builds the scene of `change`, shown and still.
    void build(Scene &s, const QString &change)
    {
        int *acted = &s.acted;
        if (change == "push") {
            s.host = std::make_unique<QMScreenHost>();
            auto *screen = new QMViewController;
            QPushButton *b = countingButton(screen, acted);
            s.change = [&s, screen] { s.host->push(screen, false); };
            s.target = [b] { return b; };
        } else if (change == "pop") {
            s.host = std::make_unique<QMScreenHost>();
            QPushButton *b = countingButton(s.host->root, acted);
            b->show();
            s.host->push(new QMViewController, false);
            s.change = [&s] { s.host->nav->popViewControllerAnimated(false); };
            s.target = [b] { return b; };
        } else if (change == "push from a tab root") {
            s.window.reset(showTabs(acted));
            auto *shell = static_cast<QMRootTabBarController *>(s.window.get());
            auto *screen = new QMViewController;
            // Where the tab bar stands under the root: the pushed screen grows into its place.
            QPushButton *b = countingButton(screen, acted);
            const QRect strip = shell->tabBar()->geometry();
            s.change = [shell, screen, b, strip] {
                shell->selectedViewController()->pushViewController(screen, false);
                b->setGeometry(QRect(screen->mapFrom(shell, strip.topLeft()), strip.size()));
            };
            s.target = [b] { return b; };
        } else if (change == "rows removed" || change == "rows reloaded, as many") {
            s.host = std::make_unique<QMScreenHost>();
            auto *table = new QMTableView(s.host->root);
            table->setGeometry(s.host->root->rect());
            auto rows = std::make_shared<int>(5);
            serveRows(table, rows, acted);
            table->show();
            table->reloadData();
            // The first row leaves, or a new one comes at the top: every row moves.
            const bool fewer = change == "rows removed";
            s.change = [table, rows, fewer] {
                *rows = fewer ? 4 : 5;
                table->reloadData();
            };
            s.target = [table] { return table->cellForRowAtIndexPath(0); };
        } else if (change == "alert") {
            s.host = std::make_unique<QMScreenHost>();
            s.change = [&s, acted] {
                auto *a = new QMAlertController(QStringLiteral("提示"), QString());
                a->addAction(QStringLiteral("确定"), QMAlertController::Default, [acted] { ++*acted; });
                a->present(s.host->nav->window());
                s.target = [a = QPointer<QMAlertController>(a)] { return a ? a->actionButton(QStringLiteral("确定")) : nullptr; };
            };
        } else if (change == "dialog") {
            s.host = std::make_unique<QMScreenHost>();
            s.change = [&s, acted] {
                auto *dialog = new QDialog(s.host->nav);
                dialog->setAttribute(Qt::WA_DeleteOnClose);
                dialog->resize(300, 300);
                QPushButton *b = countingButton(dialog, acted);
                dialog->open();
                QVERIFY(QTest::qWaitForWindowExposed(dialog));
                s.target = [b = QPointer<QPushButton>(b)] { return b.data(); };
            };
        } else if (change == "banner turning") {
            s.window = std::make_unique<QWidget>();
            s.window->resize(kQMDefaultWindowWidth, 300);
            auto *banner = new QMCycleScrollView(QStringLiteral("adapps_placeholderImage"), s.window.get());
            banner->setGeometry(10, 50, kQMDefaultWindowWidth - 20, 150);
            banner->setAutoScrollTimeInterval(3600 * 1000);
            banner->setImageURLStringsGroup({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
            QObject::connect(banner, &QMCycleScrollView::didSelectItemAtIndex, [&s](int index) {
                ++s.acted;
                s.selected = index;
            });
            s.window->show();
            // What the timer does every two seconds: the next page slides in.
            s.change = [banner] { banner->scrollToIndex(1); };
            s.target = [banner] { return banner; };
        } else if (change == "tab switched by a screen" || change == "tab switched on the bar") {
            s.window.reset(showTabs(acted));
            auto *shell = static_cast<QMRootTabBarController *>(s.window.get());
            if (change == "tab switched by a screen")
                s.change = [shell] { shell->setSelectedIndex(1); };
            else
                s.change = [shell] { qmTap(shell->tabBar()->button(1)); };
            s.target = [shell] { return rootButton(shell, 1); };
        } else if (change == "segment page") {
            s.host = std::make_unique<QMScreenHost>();
            auto *pager = new QMSegmentPager({QStringLiteral("a"), QStringLiteral("b")}, s.host->root);
            pager->setGeometry(s.host->root->rect());
            QList<QPushButton *> buttons;
            for (int i = 0; i < 2; ++i) {
                auto *page = new QMViewController;
                buttons << countingButton(page, acted);
                pager->addChildViewController(page);
            }
            pager->show();
            pager->addChildVcViewIntoScrollView(0);
            QPushButton *second = buttons.at(1);
            // Both pages' buttons stand at one place: the click lands on the first page's, the
            // second sliding in.
            const QPoint at = buttons.at(0)->mapTo(s.host->nav, buttons.at(0)->rect().center());
            s.change = [pager] {
                pager->segmented()->setSelectedSegmentIndex(1);
                pager->segmentedClick();
            };
            s.spot = [at] { return at; };
            s.target = [second] { return second->isVisible() ? second : nullptr; };
        } else if (change == "no-network view appearing" || change == "empty view going") {
            auto *list = new QMRootTableViewController;
            s.host = std::make_unique<QMScreenHost>(list);
            auto rows = std::make_shared<int>(5);
            serveRows(list->tableView(), rows, acted);
            list->tableView()->reloadData();
            if (change == "empty view going") {
                list->noContentWarmView();
                s.change = [list] { list->removeNoContentView(); };
                s.target = [list] { return list->tableView()->cellForRowAtIndexPath(1); };
            } else {
                list->setAgainBtnClickBlock([acted] { ++*acted; });
                s.change = [list] { list->noNetworkWarnView(); };
                s.target = [list] { return list->againBtn(); };
            }
        } else if (change == "grid items") {
            s.host = std::make_unique<QMScreenHost>();
            auto *grid = new QMCollectionView(s.host->root);
            auto heights = std::make_shared<FixedHeights>();
            auto layout = std::make_shared<ZPWaterflowLayout>();
            layout->setDelegate(heights.get());
            m_keep = {heights, layout};
            grid->setGeometry(s.host->root->rect());
            grid->setNumberOfItemsProvider([] { return 6; });
            grid->setCellFactory([] { return new QLabel; });
            grid->setCellConfigurator([](QWidget *cell, int index) { static_cast<QLabel *>(cell)->setNum(index); });
            grid->setCollectionViewLayout(layout.get());
            QObject::connect(grid, &QMCollectionView::didSelectItemAtIndex, [acted] { ++*acted; });
            grid->show();
            grid->reloadData();
            // The categories come again, as many and in another order.
            s.change = [grid] { grid->reloadData(); };
            s.target = [grid] { return grid->cellForItemAtIndex(0); };
        }
        if (!s.spot) {
            s.spot = [&s] {
                QWidget *t = s.target();
                return t ? t->mapTo(s.top()->window(), t->rect().center()) : QPoint();
            };
        }
        QVERIFY(QTest::qWaitForWindowExposed(s.top()));
        QVERIFY(waitUntilAllStill(s.top()));
    }

    std::pair<std::shared_ptr<FixedHeights>, std::shared_ptr<ZPWaterflowLayout>> m_keep;

private slots:
    void cleanup() { m_keep = {}; }

    void clickOnWhatChanged_data()
    {
        QTest::addColumn<QString>("change");
        for (const char *row : {"push", "pop", "push from a tab root", "rows removed", "rows reloaded, as many", "alert",
                                "dialog", "banner turning", "tab switched by a screen", "tab switched on the bar",
                                "segment page", "no-network view appearing", "empty view going", "grid items"})
            QTest::newRow(row) << QString(row);
    }
    // A click made right after what lies under the pointer changed reaches nothing, long after
    // the last click though it comes; once that has shown and stood still for the double-click
    // time, a click acts.
    void clickOnWhatChanged()
    {
        QFETCH(QString, change);
        Scene s;
        build(s, change);
        if (QTest::currentTestFailed())
            return;
        const int before = s.acted;
        // The hand rests over the window, then the change comes.
        QWidget *window = s.top()->window();
        qmStampNextMouseEvent(window, window->rect().center());
        QTest::mouseMove(window->windowHandle(), window->rect().center());
        FirstRepaint shown;
        s.change();
        const QPoint spot = s.spot();
        QVERIFY(!spot.isNull());
        if (change == "push from a tab root")
            QVERIFY(window->rect().bottom() - spot.y() < QMScreen::tabBarHeight());
        // The click is made as the change shows, and handed over whenever the window takes it.
        QVERIFY(qmWaitUntil([&] { return shown.came(); }));
        qmClickMadeAt(window, spot, shown.stamp());
        QCOMPARE(s.acted, before);
        QTRY_VERIFY(s.target());
        qmTap(s.target());
        QCOMPARE(s.acted, before + 1);
        if (change == "banner turning")
            QCOMPARE(s.selected, 1);
    }

    // A click that reaches nothing on a text field just shown still gives it the focus, which acts
    // on nothing: what is typed next goes into that field, not into the one that had the focus (a
    // password typed in clear into the user name; an amount typed over the account that the form
    // opens with selected).
    void clickOnAFieldJustShownTakesTheFocus()
    {
        QMScreenHost host;
        auto *screen = new QMViewController;
        auto *account = new QLineEdit(QStringLiteral("channel1"), screen);
        account->setGeometry(20, 100, 300, 40);
        auto *amount = new QLineEdit(screen);
        amount->setGeometry(20, 200, 300, 40);
        auto *pressed = new PressCount(amount);
        QWidget *window = host.nav->window();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QVERIFY(waitUntilAllStill(window));
        qmStampNextMouseEvent(window, window->rect().center());
        QTest::mouseMove(window->windowHandle(), window->rect().center());
        FirstRepaint shown;
        host.nav->pushViewController(screen, false);
        account->setFocus();
        account->selectAll();
        const QPoint spot = amount->mapTo(window, amount->rect().center());
        QVERIFY(qmWaitUntil([&] { return shown.came(); }));
        qmClickMadeAt(window, spot, shown.stamp());
        QCOMPARE(pressed->count, 0);
        QVERIFY(amount->hasFocus());
        for (const char c : QByteArray("654321"))
            QTest::keyClick(window->windowHandle(), c);
        QCOMPARE(amount->text(), QString("654321"));
        QCOMPARE(account->text(), QString("channel1"));
    }

    // The banner holds still while the pointer is over it: clicks on it at moments spread over
    // its cycle each open the page shown (one in the double-click time after a turn began reached
    // nothing: 4 of 24). Once the pointer has left, it turns again.
    void bannerClicksOpenWhatIsShown()
    {
        constexpr int kCycleMs = 1000;
        QWidget window;
        window.resize(kQMDefaultWindowWidth, 300);
        auto *banner = new QMCycleScrollView(QStringLiteral("adapps_placeholderImage"), &window);
        banner->setGeometry(10, 50, kQMDefaultWindowWidth - 20, 150);
        banner->setAutoScrollTimeInterval(kCycleMs);
        banner->setImageURLStringsGroup({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        QList<int> opened;
        QObject::connect(banner, &QMCycleScrollView::didSelectItemAtIndex, [&](int index) { opened << index; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QPoint outside(5, 5);
        qmStampNextMouseEvent(&window, outside);
        QTest::mouseMove(window.windowHandle(), outside);
        QTRY_VERIFY(banner->currentIndex() != 0);
        const QPoint at = banner->geometry().center();
        qmStampNextMouseEvent(&window, at);
        QTest::mouseMove(window.windowHandle(), at);
        for (int i = 0; i < 6; ++i) {
            // A user's pace: no click continues the last one, and they fall over the whole cycle.
            QTest::qWait(doubleClickMs() + kCycleMs / 5);
            const int shownPage = banner->currentIndex();
            qmTapNow(&window, at);
            QCOMPARE(opened.size(), i + 1);
            QCOMPARE(opened.last(), shownPage);
        }
        const int last = banner->currentIndex();
        qmStampNextMouseEvent(&window, outside);
        QTest::mouseMove(window.windowHandle(), outside);
        QTRY_VERIFY(banner->currentIndex() != last);
    }

    void pressReloadRelease_data()
    {
        QTest::addColumn<QString>("on");
        QTest::newRow("a row") << "row";
        QTest::newRow("a row's button") << "button";
        QTest::newRow("a grid item") << "grid";
    }
    // The rows reloaded between a press and its release (a pull-down's answer, say): what the press
    // was on may lie elsewhere now, so its release opens nothing (the row holding the pressed index
    // was opened: pressed "B", the rows became Z, A, B, C, and "A" opened, or the download of "A"
    // started). A tap of its own then opens what lies there.
    void pressReloadRelease()
    {
        QFETCH(QString, on);
        QMScreenHost host;
        auto names =
            std::make_shared<QStringList>(QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        QStringList opened;
        std::function<void()> reload;
        // What lies where the second record is shown.
        std::function<QWidget *()> second;
        if (on == "grid") {
            auto *grid = new QMCollectionView(host.root);
            auto heights = std::make_shared<FixedHeights>();
            auto layout = std::make_shared<ZPWaterflowLayout>();
            layout->setDelegate(heights.get());
            m_keep = {heights, layout};
            grid->setGeometry(host.root->rect());
            grid->setNumberOfItemsProvider([names] { return int(names->size()); });
            // An item as the grids draw theirs: a press lands on its name.
            grid->setCellFactory([] {
                auto *cell = new QWidget;
                (new QLabel(cell))->setGeometry(0, 0, 150, 80);
                return cell;
            });
            grid->setCellConfigurator(
                [names](QWidget *cell, int index) { cell->findChild<QLabel *>()->setText(names->at(index)); });
            grid->setCollectionViewLayout(layout.get());
            QObject::connect(grid, &QMCollectionView::didSelectItemAtIndex,
                             [&, names](int index) { opened << names->at(index); });
            grid->show();
            grid->reloadData();
            reload = [grid] { grid->reloadData(); };
            second = [grid]() -> QWidget * {
                QWidget *cell = grid->cellForItemAtIndex(1);
                return cell ? cell->findChild<QLabel *>() : nullptr;
            };
        } else {
            auto *table = new QMTableView(host.root);
            table->setGeometry(host.root->rect());
            table->setRowHeight(60);
            table->registerCell(QStringLiteral("named"), [&opened] { return new NamedRow(&opened); });
            table->setNumberOfRowsProvider([names] { return int(names->size()); });
            table->setCellProvider([table, names](int row) {
                auto *cell =
                    static_cast<NamedRow *>(table->dequeueReusableCellWithIdentifier(QStringLiteral("named")));
                cell->name->setText(names->at(row));
                return cell;
            });
            QObject::connect(table, &QMTableView::didSelectRowAtIndexPath,
                             [&, names](int row) { opened << names->at(row); });
            table->show();
            table->reloadData();
            reload = [table] { table->reloadData(); };
            second = [table, on]() -> QWidget * {
                auto *cell = static_cast<NamedRow *>(table->cellForRowAtIndexPath(1));
                if (!cell)
                    return nullptr;
                return on == "button" ? static_cast<QWidget *>(cell->button) : cell->name;
            };
        }
        QWidget *window = host.nav->window();
        QVERIFY(second());
        QVERIFY(waitUntilAllStill(window));
        const QPoint spot = second()->mapTo(window, second()->rect().center());
        qmStampNextMouseEvent(window, spot);
        QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, spot);
        names->prepend(QStringLiteral("Z"));
        reload();
        QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, spot);
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(opened, QStringList());
        QVERIFY(second());
        // Off the press's spot, so that the tap is no second click of it however soon it comes.
        qmTap(second(), QPoint(8, 8));
        QCOMPARE(opened, QStringList{on == "button" ? QStringLiteral("下载 A") : QStringLiteral("A")});
    }

    void clickMadeBeforeItShowedAndStoodStill_data()
    {
        QTest::addColumn<bool>("shown"); // the new screen painted before the window's thread stalled
        QTest::addColumn<bool>("madeAtOnce"); // or after the double-click time
        QTest::newRow("made at once, the screen shown") << true << true;
        QTest::newRow("made after the double-click time, the screen not shown yet") << false << false;
    }
    // A window whose thread is busy for a while after a push hands over late a click made before
    // the new screen had shown and stood still for the double-click time: that click was aimed at
    // the screen before, and reaches nothing.
    void clickMadeBeforeItShowedAndStoodStill()
    {
        QFETCH(bool, shown);
        QFETCH(bool, madeAtOnce);
        QMScreenHost host;
        int acted = 0;
        auto *screen = new QMViewController;
        QPushButton *b = countingButton(screen, &acted);
        QWidget *window = host.nav->window();
        // The hand moves over the window, then the screen comes.
        QVERIFY(waitUntilAllStill(window));
        qmStampNextMouseEvent(window, window->rect().center());
        QTest::mouseMove(window->windowHandle(), window->rect().center());
        host.nav->pushViewController(screen, false);
        if (shown)
            window->repaint();
        const QPoint spot = b->mapTo(window, b->rect().center());
        ulong made = qmTapStamp(window, spot);
        // The window's thread is busy: no event is handled, nothing more is painted.
        QThread::msleep(ulong(doubleClickMs() + 100));
        if (!madeAtOnce)
            made = qmTapStamp(window, spot);
        qmClickMadeAt(window, spot, made);
        QCOMPARE(acted, 0);
        qmTap(b);
        QCOMPARE(acted, 1);
    }

    void keyPressedAgain_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("apartMs"); // -1: held, its repeats coming
        QTest::addColumn<int>("activations");
        QTest::newRow("Space twice on a button, 60 ms apart") << "button" << int(Qt::Key_Space) << 60 << 1;
        QTest::newRow("Space twice on a button, 250 ms apart") << "button" << int(Qt::Key_Space) << 250 << 1;
        QTest::newRow("Return twice in a field, 60 ms apart") << "field" << int(Qt::Key_Return) << 60 << 1;
        QTest::newRow("Return held in a field") << "field" << int(Qt::Key_Return) << -1 << 1;
        QTest::newRow("Space held on a button") << "button" << int(Qt::Key_Space) << -1 << 1;
        // A field types its spaces.
        QTest::newRow("Space twice in a field") << "field" << int(Qt::Key_Space) << 60 << 2;
    }
    // A key pressed again on the same control within the double-click time, or held, activates
    // it once; pressed again later, it acts again.
    void keyPressedAgain()
    {
        QFETCH(QString, target);
        QFETCH(int, key);
        QFETCH(int, apartMs);
        QFETCH(int, activations);
        QWidget window;
        window.resize(300, 200);
        auto *button = new QPushButton(QStringLiteral("go"), &window);
        button->setGeometry(20, 20, 100, 40);
        auto *field = new QLineEdit(&window);
        field->setGeometry(20, 100, 200, 40);
        int clicked = 0;
        int returned = 0;
        QObject::connect(button, &QPushButton::clicked, [&] { ++clicked; });
        QObject::connect(field, &QLineEdit::returnPressed, [&] { ++returned; });
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QWidget *focus = target == "button" ? static_cast<QWidget *>(button) : field;
        focus->setFocus();
        const auto acted = [&] {
            if (target == "button")
                return clicked;
            return key == Qt::Key_Return ? returned : int(field->text().count(QLatin1Char(' ')));
        };
        const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
        QWindow *handle = window.windowHandle();
        if (apartMs < 0) {
            // As the window system repeats a held key: a release and a press, both marked so.
            qt_handleKeyEvent(handle, QEvent::KeyPress, key, Qt::NoModifier, text);
            for (int i = 0; i < 3; ++i) {
                QTest::qWait(30);
                qt_handleKeyEvent(handle, QEvent::KeyRelease, key, Qt::NoModifier, text, true);
                qt_handleKeyEvent(handle, QEvent::KeyPress, key, Qt::NoModifier, text, true);
            }
            qt_handleKeyEvent(handle, QEvent::KeyRelease, key, Qt::NoModifier, text);
            QCOMPARE(acted(), activations);
            // A press that comes after the double-click time is the user's next.
            QTest::qWait(doubleClickMs() + 50);
            QTest::keyClick(handle, Qt::Key(key));
        } else {
            // The presses carry the times the hand made them at, however the window's pace went.
            const ulong first = qmMouseStampNow();
            qmKeyClickMadeAt(&window, Qt::Key(key), first);
            qmKeyClickMadeAt(&window, Qt::Key(key), first + ulong(apartMs));
            QCOMPARE(acted(), activations);
            // A press made after the double-click time is the user's next.
            qmKeyClickMadeAt(&window, Qt::Key(key), first + ulong(apartMs + doubleClickMs() + 100));
        }
        QCOMPARE(acted(), activations + 1);
    }

    void keysMadeApartHandledTogether_data()
    {
        QTest::addColumn<int>("apartMs");
        QTest::addColumn<int>("activations");
        QTest::newRow("600 ms apart") << 600 << 2;
        QTest::newRow("60 ms apart") << 60 << 1;
    }
    // Space pressed twice on a button, handed over together by a window that was busy: the
    // presses' own times tell whether the second was a repeat.
    void keysMadeApartHandledTogether()
    {
        QFETCH(int, apartMs);
        QFETCH(int, activations);
        QWidget window;
        window.resize(300, 200);
        auto *button = new QPushButton(QStringLiteral("go"), &window);
        button->setGeometry(20, 20, 100, 40);
        int clicked = 0;
        QObject::connect(button, &QPushButton::clicked, [&] { ++clicked; });
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        button->setFocus();
        const ulong first = qmMouseStampNow();
        qmKeyClickMadeAt(&window, Qt::Key_Space, first);
        qmKeyClickMadeAt(&window, Qt::Key_Space, first + ulong(apartMs));
        QCOMPARE(clicked, activations);
    }

    void qtWidgetsKeepTheirDoubleClicks_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::newRow("line edit") << "line edit";
        QTest::newRow("item view") << "item view";
    }
    // A double click in text selects a word, and one on an item view's item opens it.
    void qtWidgetsKeepTheirDoubleClicks()
    {
        QFETCH(QString, widget);
        QWidget window;
        window.resize(300, 300);
        auto *field = new QLineEdit(QStringLiteral("hello"), &window);
        field->setGeometry(20, 20, 200, 40);
        auto *list = new QListWidget(&window);
        list->setGeometry(20, 100, 200, 150);
        list->addItems({QStringLiteral("one"), QStringLiteral("two")});
        int opened = 0;
        QObject::connect(list, &QListWidget::itemDoubleClicked, [&] { ++opened; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (widget == "line edit") {
            qmDoubleTap(field);
            QCOMPARE(field->selectedText(), QString("hello"));
            return;
        }
        QListWidgetItem *item = list->item(1);
        const QRect rect = list->visualItemRect(item);
        QWidget *at = list->viewport();
        qmStampNextMouseEvent(&window, at->mapTo(&window, rect.center()));
        QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, at->mapTo(&window, rect.center()));
        QCOMPARE(opened, 1);
        QCOMPARE(list->currentItem(), item);
    }
};
QM_TEST(OneIntentTest)
#include "tst_oneintent.moc"
