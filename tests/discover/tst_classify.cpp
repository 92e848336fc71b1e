#include "QMScreenTestSupport.h"

#include "Class/Game/V/QMClassifyCollectionViewCell.h"
#include "Class/Game/C/QMClassifyGameViewController.h"
#include "Class/Game/C/QMClassifyViewController.h"
#include "Platform/QMRefreshHeader.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"

#include <QLabel>
#include <QPushButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollArea>
#include <QScrollBar>

class ClassifyTest : public QMServerTest
{
    Q_OBJECT
    std::unique_ptr<QMScreenHost> host;
    QPointer<QMClassifyViewController> grid;

    int listRequests() { return int((*server)->requestsFor("cate", "catelist").size()); }

    // The grid pushed onto a stack; waits for its first answer when there is one to wait for.
    void open(bool waitForItems = true)
    {
        host = std::make_unique<QMScreenHost>();
        grid = host->push(new QMClassifyViewController);
        QVERIFY(qmWaitUntil([this] { return listRequests() == 1; }));
        if (waitForItems)
            QTRY_COMPARE(grid->numberOfItems(), 6);
    }
    QWidget *viewport() { return grid->collectionView()->viewport(); }
    // A wheel turn past the top of the grid, or of the view that stands in for it.
    void pullDown(QWidget *on) { qmWheel(on, 120); }
    // A finger's drag down the grid from the middle of item `index`.
    void dragDown(int index, int dy)
    {
        QWidget *cell = grid->cellForItemAtIndex(index);
        const QPoint start = cell->mapToGlobal(cell->rect().center());
        QTest::mousePress(cell, Qt::LeftButton, {}, cell->rect().center());
        for (int y = 10; y <= dy; y += 10)
            QTest::mouseMove(cell, cell->mapFromGlobal(start + QPoint(0, y)));
        QTest::mouseRelease(cell, Qt::LeftButton, {}, cell->mapFromGlobal(start + QPoint(0, dy)));
    }

    void tearDownCase() override { host.reset(); }

private slots:
    void twoColumnsOfCategories()
    {
        open();
        QVERIFY(!grid->refreshHeader()->isRefreshing());
        QCOMPARE(host->nav->navigationBar()->titleLabel()->text(), QString("分类"));
        QCOMPARE(qmOwnForm((*server)->requestsFor("cate", "catelist").first()),
                 QVariantMap({{"ac", "cate"}, {"op", "catelist"}}));
        // 375 points wide: two columns of (375 - 30) / 2, rows of 80 with gaps of 10.
        for (int i = 0; i < 6; ++i) {
            const QRectF expected(i % 2 == 0 ? 10 : 192.5, 10 + (i / 2) * 90, 172.5, 80);
            QCOMPARE(grid->layout()->layoutAttributesForItemAtIndex(i), expected);
            QCOMPARE(grid->frameForItemAtIndex(i), expected.toRect());
            QVERIFY(grid->cellForItemAtIndex(i)->isVisible());
        }
        const QStringList names = {"动作", "角色扮演", "策略", "休闲", "赛车", "益智"};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(grid->cellForItemAtIndex(i)->nameLabel()->text(), names.at(i));
        QCOMPARE(grid->cellForItemAtIndex(1)->bottomLabel()->text(), QString("共有 5 款"));
        QCOMPARE(grid->cellForItemAtIndex(3)->bottomLabel()->text(), QString("共有 23 款"));
        QTRY_VERIFY(!grid->cellForItemAtIndex(0)->headerImageView()->pixmap().isNull());
        qmSaveScreenshot(host->nav, "classify-grid");
    }

    // The item height is 80 for every item, whatever the width; the layout's defaults do the rest.
    void cellSizeFollowsWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<qreal>("cellWidth");
        QTest::newRow("320 points") << 320 << qreal(145);
        QTest::newRow("375 points") << 375 << qreal(172.5);
    }
    void cellSizeFollowsWidth()
    {
        QFETCH(int, width);
        QFETCH(qreal, cellWidth);
        QMClassifyViewController screen;
        ZPWaterflowLayout *layout = screen.layout();
        layout->prepareLayout(width, 5);
        // Equal heights: each item goes to the lower column, the left one on a tie.
        const QList<qreal> xs = {10, 20 + cellWidth, 10, 20 + cellWidth, 10};
        for (int i = 0; i < 5; ++i) {
            const QRectF f = layout->layoutAttributesForItemAtIndex(i);
            QCOMPARE(f.size(), QSizeF(cellWidth, 80));
            QCOMPARE(f.x(), xs.at(i));
            QCOMPARE(f.y(), qreal(10 + (i / 2) * 90));
        }
    }

    void tapOpensTheCategorysGames()
    {
        open();
        QMClassifyCollectionViewCell *rpg = grid->cellForItemAtIndex(1);
        qmTap(rpg->nameLabel());
        QTRY_COMPARE(host->depth(), 3);
        auto *games = qobject_cast<QMClassifyGameViewController *>(host->top());
        QVERIFY(games);
        QCOMPARE(games->title(), QString("角色扮演"));
        QCOMPARE(games->gameID(), QString("rpg"));
        QVERIFY(qmWaitUntil([&] { return !(*server)->requestsFor("cate", "cateinfo").isEmpty(); }));
        QCOMPARE(qmOwnForm((*server)->requestsFor("cate", "cateinfo").first()),
                 QVariantMap({{"ac", "cate"}, {"op", "cateinfo"}, {"cname", "rpg"}}));
        QTRY_COMPARE(games->dataArray().size(), 5);
    }

    // A drag down from the top reloads; it opens nothing, even when it starts on a cell.
    void dragDownReloads()
    {
        open();
        dragDown(0, 40);
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(listRequests(), 1); // not far enough
        dragDown(0, 150);
        QTRY_COMPARE(listRequests(), 2);
        QTRY_VERIFY(!grid->refreshHeader()->isRefreshing());
        QCOMPARE(grid->numberOfItems(), 6);
        QCOMPARE(host->depth(), 2);
    }

    // An empty answer shows the empty view over the categories it leaves in place; a pull on that
    // view asks again, and categories take the view away.
    void emptyAnswerKeepsCategoriesUntilTheNext()
    {
        open();
        qmCan(**server, "cate", "catelist", R"({"status":1,"totalpage":0,"list":[{"id":"9","tagname":"x"}]})", 1);
        pullDown(viewport());
        QTRY_COMPARE(listRequests(), 2);
        QTRY_VERIFY(grid->noContentView() && grid->noContentView()->isVisible());
        QCOMPARE(grid->numberOfItems(), 6);
        QCOMPARE(grid->cellForItemAtIndex(0)->nameLabel()->text(), QString("动作"));
        QVERIFY(!grid->refreshHeader()->isRefreshing());
        qmSaveScreenshot(host->nav, "classify-empty");
        pullDown(grid->noContentView());
        QTRY_COMPARE(listRequests(), 3);
        QTRY_VERIFY(!grid->noContentView());
        QCOMPARE(grid->numberOfItems(), 6);
    }

    // A wheel turn on at the top reloads once, however many notches it has, and not again while
    // the reload is under way; the next turn reloads again.
    void wheelTurnReloadsOnce()
    {
        open();
        for (int turn = 0; turn < 2; ++turn) {
            for (int n = 0; n < 20; ++n) {
                qmWheel(viewport(), 120, n == 0 ? kQMWheelPauseMs : kQMWheelNotchMs);
                if (n == 0)
                    QVERIFY(qmWaitUntilQuiet()); // the reload is answered within the turn
            }
            QVERIFY(qmWaitUntilQuiet());
            QCOMPARE(listRequests(), 2 + turn);
        }
        QVERIFY(!grid->refreshHeader()->isRefreshing());
        QCOMPARE(grid->numberOfItems(), 6);
    }

    void failedLoadRetriesThroughThePull()
    {
        qmCan(**server, "cate", "catelist", "http 500", 1);
        open(false);
        QTRY_VERIFY(grid->noContentView() && grid->noContentView()->isVisible());
        QVERIFY(!grid->refreshHeader()->isRefreshing());
        QCOMPARE(grid->numberOfItems(), 0);
        auto *retry = grid->noContentView()->findChild<QPushButton *>();
        QVERIFY(retry);
        QCOMPARE(retry->text(), QString("点击重新获取数据"));
        qmSaveScreenshot(host->nav, "classify-no-network");
        qmTap(retry);
        QTRY_COMPARE(listRequests(), 2);
        QTRY_COMPARE(grid->numberOfItems(), 6);
        QVERIFY(!grid->noContentView());
        QCOMPARE(host->depth(), 2);
    }

    // An answer that is neither data nor empty is a refusal: the pull-down ends with its word.
    void unknownStatusEndsThePullWithItsMessage()
    {
        qmCan(**server, "cate", "catelist", R"({"status":2,"msg":"维护中","totalpage":1,"list":[{"id":"1"}]})");
        QMToastRecorder toasts;
        open(false);
        QVERIFY(toasts.waitFor("维护中"));
        QTRY_VERIFY(!grid->refreshHeader()->isRefreshing());
        QVERIFY(!grid->noContentView());
        QCOMPARE(grid->numberOfItems(), 0);
    }

    // 36,000 categories (about 100 s and 2 GB with a cell per item) give cells only to the items
    // in sight, at the top, at the end and back; a tap far down opens its own category.
    void manyCategoriesMakeOnlyTheCellsInSight()
    {
        const int count = 36000;
        QJsonArray list;
        for (int i = 0; i < count; ++i)
            list.append(QJsonObject{{"id", QString::number(i)}, {"tagname", QString("分类%1").arg(i)},
                                    {"engname", QString("c%1").arg(i)}, {"nums", "1"}, {"logo", ""}});
        qmCan(**server, "cate", "catelist",
              QJsonDocument(QJsonObject{{"status", 1}, {"totalpage", 1}, {"list", list}}).toJson(QJsonDocument::Compact));
        host = std::make_unique<QMScreenHost>();
        grid = host->push(new QMClassifyViewController);
        QTRY_COMPARE(grid->numberOfItems(), count);
        QTRY_VERIFY(!grid->refreshHeader()->isRefreshing());
        // Two columns of rows 90 apart: what fits in the window, a row more at each edge.
        const int fit = (viewport()->height() / 90 + 2) * 2;
        QVERIFY2(grid->numberOfCellsMade() <= fit, qPrintable(QString::number(grid->numberOfCellsMade())));
        QCOMPARE(grid->cellForItemAtIndex(0)->nameLabel()->text(), QString("分类0"));
        QVERIFY(!grid->cellForItemAtIndex(count - 1));

        QScrollBar *bar = grid->collectionView()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QMClassifyCollectionViewCell *last = grid->cellForItemAtIndex(count - 1);
        QVERIFY(last && last->isVisible());
        QCOMPARE(last->nameLabel()->text(), QString("分类%1").arg(count - 1));
        QCOMPARE(last->geometry(), grid->frameForItemAtIndex(count - 1));
        QVERIFY(!grid->cellForItemAtIndex(0));
        bar->setValue(0);
        QCOMPARE(grid->cellForItemAtIndex(1)->nameLabel()->text(), QString("分类1"));
        QVERIFY2(grid->numberOfCellsMade() <= fit, qPrintable(QString::number(grid->numberOfCellsMade())));

        bar->setValue(bar->maximum());
        qmTap(grid->cellForItemAtIndex(count - 2)->nameLabel());
        QTRY_COMPARE(host->depth(), 3);
        auto *games = qobject_cast<QMClassifyGameViewController *>(host->top());
        QVERIFY(games);
        QCOMPARE(games->gameID(), QString("c%1").arg(count - 2));
    }

    // A screen closed before its answer came is left alone by it.
    void lateAnswerAfterClose()
    {
        QMCannedAnswer late;
        late.held = true;
        late.body = R"({"status":1,"totalpage":1,"list":[{"id":"1","tagname":"动作","engname":"action"}]})";
        (*server)->setCannedAnswer("cate", "catelist", late);
        open(false);
        host->nav->popViewControllerAnimated(false);
        QTRY_VERIFY(!grid);
        // The answer comes after the close, and what it set off is over.
        QVERIFY(qmReleaseHeld(**server));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(listRequests(), 1);
        QCOMPARE(host->depth(), 1);
    }
};

QM_TEST(ClassifyTest)
#include "tst_classify.moc"
