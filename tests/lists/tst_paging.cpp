#include "QMScreenTestSupport.h"

#include "Config/QMConst.h"
#include "Class/Common/M/QMGameModel.h"
#include "Class/Common/V/QMGameTableViewCell.h"
#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "Config/FoundationClass/Network/QMRootAPIManager.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Platform/QMRefreshFooter.h"
#include "Platform/QMRefreshHeader.h"
#include "Config/FoundationClass/Refresh/QMRefreshTableViewController.h"
#include "Config/FoundationClass/QMRootModel.h"
#include "Platform/QMTableView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QScrollBar>

namespace {

// A list screen as every paged list is written: it states its request and its row, nothing more.
// It asks the sample server's paged list ("pagedlist") with `pages` pages, through the list call
// every list manager sends (a refusal is its failure).
class TestGameList : public QMPagedTableViewController<QMGameModel>
{
public:
    int pages = 5;

protected:
    void setupTableView() override
    {
        tableView()->setRowHeight(kQMGameCellHeight);
        tableView()->registerClass<QMGameTableViewCell>(kQMGameCellIdentifier);
    }
    QMRootTableViewCell *cellForRowAtIndexPath(int row) override
    {
        auto *cell = static_cast<QMGameTableViewCell *>(tableView()->dequeueReusableCellWithIdentifier(kQMGameCellIdentifier));
        cell->setCellModel(dataArray().at(row));
        return cell;
    }
    void fetchPage(int page, QMListSuccessBlock<QMGameModel> success, QMFailureBlock failure) override
    {
        QVariantMap form{{"ac", "pagedlist"}, {"pages", QString::number(pages)}};
        QMRootAPIManager::setFormPage(form, page);
        QMRootAPIManager::sendListPage<QMGameModel>(QMCaller(this), QMHTTPMethod::GET, QMAnswerOwner::Public, form, page,
                                                    std::move(success), std::move(failure));
    }
};

QStringList ids(const QList<QMGameModel> &records)
{
    QStringList out;
    for (const auto &r : records)
        out << r.ID;
    return out;
}

QStringList expectedIds(int pages)
{
    QStringList out;
    for (int p = 1; p <= pages; ++p)
        for (int i = 1; i <= 10; ++i)
            out << QString("%1-%2").arg(p).arg(i);
    return out;
}

// The server's own answer for one page, to hand back late.
QByteArray pageBody(int page, int pages)
{
    QJsonArray list;
    for (int i = 1; i <= 10; ++i)
        list.append(QJsonObject{{"id", QString("%1-%2").arg(page).arg(i)}, {"name", "late"}});
    return QJsonDocument(QJsonObject{{"status", 1}, {"totalpage", pages}, {"list", list}}).toJson(QJsonDocument::Compact);
}

} // namespace

class PagingTest : public QMServerTest
{
    Q_OBJECT
    std::unique_ptr<TestGameList> list;

    QList<QMRecordedRequest> asked() { return (*server)->requestsFor("pagedlist"); }
    QStringList pagesAsked() { return qmPagesAsked(asked()); }
    QMTableView *table() { return list->tableView(); }

    // A list on screen, its first page asked and answered.
    void open(int pages, bool waitForRows = true)
    {
        list = std::make_unique<TestGameList>();
        list->pages = pages;
        list->resize(kQMDefaultWindowWidth, 554);
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list.get()));
        if (waitForRows)
            QTRY_VERIFY(!list->refreshHeader()->isRefreshing());
    }

    void setUpClass() override { qmTestWindow(); }
    void tearDownCase() override { list.reset(); }

private slots:
    void fivePagesAskedInOrder()
    {
        open(5);
        QCOMPARE(pagesAsked(), QStringList({"-"}));
        QCOMPARE(list->dataArray().size(), 10);
        QCOMPARE(table()->numberOfRows(), 10);

        // Reaching the end, and the relayout of a resize, ask nothing: only a pull does.
        table()->verticalScrollBar()->setValue(table()->verticalScrollBar()->maximum());
        list->resize(kQMDefaultWindowWidth, 500);
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(asked().size(), 1);

        for (int page = 2; page <= 5; ++page) {
            qmPullUp(table());
            QTRY_COMPARE(list->dataArray().size(), page * 10);
            QTRY_VERIFY(!list->refreshFooter()->isRefreshing());
        }
        QCOMPARE(pagesAsked(), QStringList({"-", "2", "3", "4", "5"}));
        QCOMPARE(ids(list->dataArray()), expectedIds(5));
        QCOMPARE(list->prePage(), 5);
        QCOMPARE(list->countPage(), 5);

        qmPullUp(table());
        QCOMPARE(list->refreshFooter()->state(), QMRefreshComponent::State::NoMoreData);
        QCOMPARE(list->refreshFooter()->stateTitle(), QString("已经全部加载完毕"));
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(asked().size(), 5);
        // No more data lasts: the footer does not fire again.
        qmPullUp(table());
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(asked().size(), 5);
    }

    void onePageNeverAsksASecond()
    {
        open(1);
        QCOMPARE(list->countPage(), 1);
        qmPullUp(table());
        QCOMPARE(list->refreshFooter()->state(), QMRefreshComponent::State::NoMoreData);
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(pagesAsked(), QStringList({"-"}));
    }

    // Once the last page is in, the footer under the last row says so, without a further pull;
    // a pull-down offers more again until its answer is in.
    void lastPageInSaysAllLoaded_data()
    {
        QTest::addColumn<int>("pages");
        QTest::newRow("one page") << 1;
        QTest::newRow("two pages, the second pulled") << 2;
    }
    void lastPageInSaysAllLoaded()
    {
        QFETCH(int, pages);
        open(pages);
        QMRefreshFooter *footer = list->refreshFooter();
        for (int page = 2; page <= pages; ++page) {
            QCOMPARE(footer->stateTitle(), QString("上拉可以加载更多"));
            qmPullUp(table());
            QTRY_COMPARE(list->dataArray().size(), page * 10);
        }
        QTRY_COMPARE(footer->stateTitle(), QString("已经全部加载完毕"));
        QVERIFY(footer->isVisible());
        qmPullDown(table());
        QCOMPARE(footer->state(), QMRefreshComponent::State::Idle);
        QTRY_VERIFY(!list->refreshHeader()->isRefreshing());
        QCOMPARE(footer->stateTitle(), QString(pages == 1 ? "已经全部加载完毕" : "上拉可以加载更多"));
    }

    void emptyFirstPageShowsEmptyViewAndKeepsRows()
    {
        open(3);
        QCOMPARE(list->dataArray().size(), 10);
        QVERIFY(!list->noContentView());

        list->pages = 0;
        qmPullDown(table());
        QTRY_VERIFY(list->noContentView() && list->noContentView()->isVisible());
        QCOMPARE(list->warmLab()->text(), QString("暂无数据,请到别处瞅瞅!"));
        QCOMPARE(list->noContentView()->parentWidget(), table()->contentView());
        QCOMPARE(list->noContentView()->geometry(), QRect(0, 0, 375, 554));
        QVERIFY(!list->refreshHeader()->isRefreshing());
        // The rows and the paging state stay under the overlay.
        QCOMPARE(list->dataArray().size(), 10);
        QCOMPARE(list->countPage(), 3);
        QCOMPARE(list->prePage(), 1);

        list->pages = 3;
        qmPullDown(table());
        QTRY_VERIFY(!list->noContentView());
        QTRY_VERIFY(!list->refreshHeader()->isRefreshing());
        QCOMPARE(list->dataArray().size(), 10);
    }

    void failedFirstPageOffersRetry()
    {
        QMCannedAnswer html;
        html.contentType = "text/html";
        html.body = "<html>busy</html>";
        (*server)->setCannedAnswer("pagedlist", "", html, 1);
        open(2, false);
        QTRY_VERIFY(list->againBtn() && list->againBtn()->isVisible());
        QVERIFY(!list->refreshHeader()->isRefreshing());
        QCOMPARE(list->againBtn()->text(), QString("点击重新获取数据"));
        QCOMPARE(list->dataArray().size(), 0);

        qmTap(list->againBtn());
        QVERIFY(!list->noContentView()); // removed before the retry runs
        QVERIFY(list->refreshHeader()->isRefreshing());
        QTRY_COMPARE(list->dataArray().size(), 10);
        QCOMPARE(pagesAsked(), QStringList({"-", "-"}));
        QVERIFY(!list->noContentView());
    }

    // The overlays lie over the kept rows and take every tap: none reaches a row, and the
    // retry button retries.
    void overlaysTakeTheTaps()
    {
        open(3);
        QSignalSpy selected(table(), &QMTableView::didSelectRowAtIndexPath);
        QMCannedAnswer html;
        html.contentType = "text/html";
        html.body = "<html>busy</html>";
        (*server)->setCannedAnswer("pagedlist", "", html, 1);
        qmPullDown(table());
        QTRY_VERIFY(list->againBtn() && list->againBtn()->isVisible());
        QTRY_VERIFY(!list->refreshHeader()->isRefreshing());
        QCOMPARE(list->dataArray().size(), 10);
        (*server)->clearRequests();

        QWidget *overlay = list->noContentView();
        for (const QPoint at : {QPoint(20, 40), QPoint(187, 120), overlay->rect().center(), QPoint(30, 500)})
            qmTap(overlay, at);
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(selected.count(), 0);
        QVERIFY(asked().isEmpty());

        qmTap(list->againBtn());
        QTRY_COMPARE(asked().size(), 1);
        QTRY_VERIFY(!list->noContentView());
        QCOMPARE(selected.count(), 0);
        // The rows take taps again.
        QTRY_VERIFY(!list->refreshHeader()->isRefreshing());
        qmTap(table()->contentView(), table()->rectForRowAtIndexPath(1).center() - QPoint(100, 0));
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.first().first().toInt(), 1);
    }

    void failedFurtherPageToastsAndAsksSamePageAgain()
    {
        open(3);
        QMToastRecorder toasts;
        QMCannedAnswer broken;
        broken.httpStatus = 500;
        broken.body = "oops";
        (*server)->setCannedAnswer("pagedlist", "", broken, 1);
        qmPullUp(table());
        QVERIFY(toasts.waitFor("网络连接失败,请检查网络"));
        QVERIFY(!list->refreshFooter()->isRefreshing());
        QCOMPARE(list->prePage(), 1);
        QCOMPARE(list->dataArray().size(), 10);
        QVERIFY(!list->noContentView());

        qmPullUp(table());
        QTRY_COMPARE(list->dataArray().size(), 20);
        QCOMPARE(pagesAsked(), QStringList({"-", "2", "2"}));
        QCOMPARE(ids(list->dataArray()), expectedIds(2));
    }

    void pullDownResetsNoMoreData()
    {
        open(2);
        qmPullUp(table());
        QTRY_COMPARE(list->dataArray().size(), 20);
        QTRY_VERIFY(!list->refreshFooter()->isRefreshing());
        qmPullUp(table());
        QCOMPARE(list->refreshFooter()->state(), QMRefreshComponent::State::NoMoreData);

        qmPullDown(table());
        QVERIFY(list->refreshHeader()->isRefreshing());
        QCOMPARE(list->refreshFooter()->state(), QMRefreshComponent::State::Idle);
        QTRY_VERIFY(!list->refreshHeader()->isRefreshing());
        QCOMPARE(list->dataArray().size(), 10);

        qmPullUp(table());
        QTRY_COMPARE(list->dataArray().size(), 20);
        QCOMPARE(pagesAsked(), QStringList({"-", "2", "-", "2"}));
    }

    // A pull-up, by wheel or by hand, while the first page is on its way (a slow network) finds no
    // page to ask; once the first page is in, the footer follows its counts: a list of 3 pages
    // offers the next one (it once said "已经全部加载完毕" after page 1 until a pull-down), a list of
    // one page says all is loaded.
    void pullUpWhileFirstPageLoads_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("pages");
        QTest::newRow("a wheel turn, 3 pages") << "wheel" << 3;
        QTest::newRow("a drag, 3 pages") << "drag" << 3;
        QTest::newRow("a wheel turn, 1 page") << "wheel" << 1;
    }
    void pullUpWhileFirstPageLoads()
    {
        QFETCH(QString, how);
        QFETCH(int, pages);
        QMCannedAnswer held;
        held.held = true;
        held.body = pageBody(1, pages);
        (*server)->setCannedAnswer("pagedlist", "", held, 1);
        open(pages, false);
        QVERIFY(list->refreshHeader()->isRefreshing());
        if (how == "wheel") {
            qmPullUp(table());
            for (int n = 0; n < 5; ++n)
                qmWheel(table()->viewport(), -120, kQMWheelNotchMs);
        } else {
            QWidget *v = table()->viewport();
            QTest::mousePress(v, Qt::LeftButton, {}, QPoint(100, 300));
            for (int y = 280; y >= 100; y -= 20)
                QTest::mouseMove(v, QPoint(100, y));
            QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(100, 100));
        }
        QCOMPARE(list->refreshFooter()->state(), QMRefreshComponent::State::NoMoreData);
        QVERIFY(qmReleaseHeld(**server));
        QTRY_VERIFY(!list->refreshHeader()->isRefreshing());
        QCOMPARE(list->dataArray().size(), 10);
        QCOMPARE(list->refreshFooter()->stateTitle(), QString(pages > 1 ? "上拉可以加载更多" : "已经全部加载完毕"));
        QCOMPARE(pagesAsked(), QStringList({"-"}));

        qmPullUp(table());
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(list->dataArray().size(), pages > 1 ? 20 : 10);
        QCOMPARE(pagesAsked(), pages > 1 ? QStringList({"-", "2"}) : QStringList({"-"}));
    }

    // A further page answered after a newer pull-down has started is dropped: the rows stay the
    // first page, in order.
    void staleLoadMoreIsDropped()
    {
        open(5);
        QSignalSpy answered(QMHTTPSessionManager::sharedClient(), &QNetworkAccessManager::finished);
        // The late page comes after the pull-down's first page, however loaded the machine.
        QMCannedAnswer latePage;
        latePage.held = true;
        latePage.body = pageBody(2, 5);
        (*server)->setCannedAnswer("pagedlist", "", latePage, 1);
        qmPullUp(table());
        QTRY_COMPARE(asked().size(), 2);
        qmPullDown(table());
        QTRY_COMPARE(asked().size(), 3);
        QTRY_VERIFY(!list->refreshHeader()->isRefreshing());
        QCOMPARE(answered.count(), 1);
        QVERIFY(qmReleaseHeld(**server));
        // Past the late page's arrival.
        QTRY_COMPARE(answered.count(), 2);
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(!list->refreshFooter()->isRefreshing());
        QCOMPARE(ids(list->dataArray()), expectedIds(1));
        QCOMPARE(list->prePage(), 1);

        qmPullUp(table());
        QTRY_COMPARE(list->dataArray().size(), 20);
        QCOMPARE(ids(list->dataArray()), expectedIds(2));
    }

    // While a pull-down's first page is on its way, a pull-up asks nothing: a page for the rows
    // the first page replaces would be cut off again or, arriving first, say all was loaded of
    // rows that are not (the list stayed at its first page for good, "已经全部加载完毕"). Once the
    // first page is in, the footer offers the next page.
    void pullUpDuringAPullDown_data()
    {
        QTest::addColumn<int>("pagesShown"); // before the pull-down
        QTest::newRow("first page shown") << 1;
        QTest::newRow("every page shown") << 2;
    }
    void pullUpDuringAPullDown()
    {
        QFETCH(int, pagesShown);
        open(2);
        for (int page = 2; page <= pagesShown; ++page) {
            qmPullUp(table());
            QTRY_COMPARE(list->dataArray().size(), page * 10);
        }
        QTRY_VERIFY(!list->refreshFooter()->isRefreshing());
        (*server)->clearRequests();
        // A slow first page: a further page asked now would come before it.
        QMCannedAnswer slowFirst;
        slowFirst.delayMs = 500;
        slowFirst.body = pageBody(1, 2);
        (*server)->setCannedAnswer("pagedlist", "", slowFirst, 1);
        qmPullDown(table());
        QVERIFY(list->refreshHeader()->isRefreshing());
        qmPullUp(table());
        QCOMPARE(list->refreshFooter()->state(), QMRefreshComponent::State::Idle);
        qmPullUp(table());
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(!list->refreshHeader()->isRefreshing());
        QCOMPARE(pagesAsked(), QStringList({"-"}));
        QCOMPARE(ids(list->dataArray()), expectedIds(1));
        QCOMPARE(list->refreshFooter()->stateTitle(), QString("上拉可以加载更多"));

        qmPullUp(table());
        QTRY_COMPARE(list->dataArray().size(), 20);
        QCOMPARE(ids(list->dataArray()), expectedIds(2));
        QTRY_COMPARE(list->refreshFooter()->stateTitle(), QString("已经全部加载完毕"));
        QCOMPARE(pagesAsked(), QStringList({"-", "2"}));
    }

    // A further page without records still counts toward the total it reports: the list goes on
    // to the last page at the user's next pull (it once ended at page 2 of 3 for good), while the
    // empty page asks nothing by itself, nor do the notches of the wheel turn that asked it. A
    // total of 0 ends the list.
    void emptyFurtherPage_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ends");
        QTest::newRow("no records of 3 pages") << QByteArray(R"({"status":1,"totalpage":3,"list":[]})") << false;
        QTest::newRow("no list of 3 pages") << QByteArray(R"({"status":1,"totalpage":3})") << false;
        QTest::newRow("totalpage 0") << QByteArray(R"({"status":1,"totalpage":0,"list":[]})") << true;
    }
    void emptyFurtherPage()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ends);
        open(3);
        qmCan(**server, "pagedlist", QString(), body, 1);
        qmPullUp(table());
        QVERIFY(qmWaitUntilQuiet());
        for (int n = 0; n < 10; ++n)
            qmWheel(table()->viewport(), -120, kQMWheelNotchMs);
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(pagesAsked(), QStringList({"-", "2"}));
        QCOMPARE(list->dataArray().size(), 10);
        QCOMPARE(list->prePage(), 2);
        QCOMPARE(list->countPage(), ends ? 0 : 3);
        QCOMPARE(list->refreshFooter()->stateTitle(), QString(ends ? "已经全部加载完毕" : "上拉可以加载更多"));

        qmPullUp(table());
        QVERIFY(qmWaitUntilQuiet());
        if (ends) {
            QCOMPARE(pagesAsked(), QStringList({"-", "2"}));
            return;
        }
        QCOMPARE(pagesAsked(), QStringList({"-", "2", "3"}));
        QCOMPARE(list->dataArray().size(), 20);
        QCOMPARE(list->dataArray().last().ID, QString("3-10"));
        QCOMPARE(list->refreshFooter()->stateTitle(), QString("已经全部加载完毕"));
    }

    // A wheel turned on through a long list loads the next page each time the turn reaches the
    // end, within the same turn, and scrolls on through the rows that came (once a turn, the list
    // stopped at each page's end until the wheel rested); each page is asked once.
    void wheelTurnLoadsEachEnd()
    {
        open(5);
        QScrollBar *bar = table()->verticalScrollBar();
        // Enough notches of 60 points for the five pages, and some more at the last end.
        const int notches = 5 * 10 * kQMGameCellHeight / 60 + 20;
        for (int n = 0; n < notches; ++n) {
            qmWheel(table()->viewport(), -120, n == 0 ? kQMWheelPauseMs : kQMWheelNotchMs);
            QVERIFY(qmWaitUntilQuiet()); // a quick server: each page comes before the next notch
        }
        QCOMPARE(pagesAsked(), QStringList({"-", "2", "3", "4", "5"}));
        QCOMPARE(ids(list->dataArray()), expectedIds(5));
        QCOMPARE(list->refreshFooter()->state(), QMRefreshComponent::State::NoMoreData);
        QCOMPARE(bar->value(), bar->maximum());
    }

    // A further page refused or failed is asked once a wheel turn at the end, however many notches
    // the turn has and however quickly each answer comes (it was asked at every notch, each with
    // its toast); the next turn asks it again.
    void failedFurtherPageAskedOnceATurn_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("toast");
        QTest::newRow("refused") << QByteArray(R"({"status":0,"msg":"服务器忙"})") << "服务器忙";
        QTest::newRow("http 500") << QByteArray("http 500") << "网络连接失败,请检查网络";
    }
    void failedFurtherPageAskedOnceATurn()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, toast);
        open(3);
        QMToastRecorder toasts;
        qmCan(**server, "pagedlist", QString(), answer);
        qmPullUp(table());
        for (int n = 0; n < 20; ++n) {
            QVERIFY(qmWaitUntilQuiet()); // answered before the next notch
            qmWheel(table()->viewport(), -120, kQMWheelNotchMs);
        }
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(pagesAsked(), QStringList({"-", "2"}));
        QCOMPARE(toasts.messages(), QStringList({toast}));
        QVERIFY(!list->refreshFooter()->isRefreshing());

        qmPullUp(table());
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(pagesAsked(), QStringList({"-", "2", "2"}));
    }

    // A wheel over the list's empty or no-network view pulls it down as a drag over it does.
    void wheelOverAnOverlayPulls_data()
    {
        QTest::addColumn<QByteArray>("firstAnswer");
        QTest::newRow("empty view") << QByteArray(R"({"status":1,"totalpage":0,"list":[]})");
        QTest::newRow("no-network view") << QByteArray("html");
    }
    void wheelOverAnOverlayPulls()
    {
        QFETCH(QByteArray, firstAnswer);
        qmCan(**server, "pagedlist", QString(), firstAnswer, 1);
        open(3, false);
        QTRY_VERIFY(list->noContentView() && list->noContentView()->isVisible());
        QTRY_VERIFY(!list->refreshHeader()->isRefreshing());
        QWidget *overlay = list->noContentView();
        QWidget *under = overlay->childAt(overlay->rect().center()); // its picture
        QVERIFY(under);
        qmWheel(under, 120);
        QVERIFY(list->refreshHeader()->isRefreshing());
        QTRY_VERIFY(!list->noContentView());
        QTRY_COMPARE(list->dataArray().size(), 10);
        QCOMPARE(pagesAsked(), QStringList({"-", "-"}));
    }

    void rowsShowTheirRecords()
    {
        open(1);
        auto *cell = qobject_cast<QMGameTableViewCell *>(table()->cellForRowAtIndexPath(0));
        QVERIFY(cell);
        QCOMPARE(cell->appNameLabel()->text(), QString("游戏 1-1"));
        // Only the rows in sight have cells.
        QVERIFY(table()->visibleCells().size() < 10);
        QCOMPARE(table()->visibleCells().size(), 554 / kQMGameCellHeight + 1);
        qmSaveScreenshot(list.get(), "paged-list");
    }
};
QM_TEST(PagingTest)
#include "tst_paging.moc"
