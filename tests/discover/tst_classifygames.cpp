/*
 * Drives the category games screen on a navigation stack against the sample server: its first page
 * of rows, the empty view, failed first and further pages, and the row and download taps. Each
 * slot goes through open, which builds a new host and waits for exactly one cateinfo request, so
 * an answer meant for the first page must be canned before open is called.
 */
#include "QMScreenTestSupport.h"

#include "Class/Game/C/QMClassifyGameViewController.h"
#include "Class/Game/C/QMGameDetailViewController.h"
#include "Class/Common/V/QMGameTableViewCell.h"
#include "Platform/QMRefreshFooter.h"
#include "Platform/QMRefreshHeader.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMTableView.h"

#include <QLabel>
#include <QPushButton>

class ClassifyGamesTest : public QMServerTest
{
    Q_OBJECT
    std::unique_ptr<QMScreenHost> host;
    // A QPointer, so it reads as null instead of dangling once the screen is destroyed.
    QPointer<QMClassifyGameViewController> list;

    QList<QMRecordedRequest> asked() { return (*server)->requestsFor("cate", "cateinfo"); }

    // Waits for the first cateinfo request; with waitForAnswer it also waits until the pull-down
    // header stops, which marks the first answer as handled.
    void open(const QString &key, const QString &title, bool waitForAnswer = true)
    {
        host = std::make_unique<QMScreenHost>();
        list = host->push(new QMClassifyGameViewController(key, title));
        QVERIFY(qmWaitUntil([this] { return asked().size() == 1; }));
        if (waitForAnswer)
            QTRY_VERIFY(!list->refreshHeader()->isRefreshing());
    }
    QMGameTableViewCell *rowCell(int row)
    {
        return static_cast<QMGameTableViewCell *>(list->tableView()->cellForRowAtIndexPath(row));
    }

    void tearDownCase() override { host.reset(); }

private slots:
    // A category's games are game rows under its name (the paging to the end is in the lists'
    // table of paged screens).
    void categoryRows()
    {
        open("casual", "休闲");
        QCOMPARE(host->nav->navigationBar()->titleLabel()->text(), QString("休闲"));
        // Casual pages: its first page holds 10 of the 23 games the sample server lists for it.
        QCOMPARE(list->dataArray().size(), 10);
        QCOMPARE(list->tableView()->rowHeight(), 80);
        QCOMPARE(rowCell(0)->appNameLabel()->text(), QString("星河远征"));
        qmSaveScreenshot(host->nav, "classify-games");
    }

    // A category without games shows the empty view; a pull-up says at once there is no more.
    void emptyCategory()
    {
        open("nosuchcategory", "空分类");
        QVERIFY(list->noContentView() && list->noContentView()->isVisible());
        QCOMPARE(list->dataArray().size(), 0);
        QCOMPARE(list->refreshFooter()->state(), QMRefreshComponent::State::Idle);
        qmPullUp(list->tableView());
        // With no rows and no pages the pull ends at NoMoreData without asking again, as the
        // single recorded request shows.
        QCOMPARE(list->refreshFooter()->state(), QMRefreshComponent::State::NoMoreData);
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(asked().size(), 1);
    }

    // A failed further page keeps every row and shows only the message; the next pull asks again.
    void failedFurtherPage()
    {
        open("casual", "休闲");
        QMToastRecorder toasts;
        // Canned after open, so the first page has already come and only the next request fails.
        qmCan(**server, "cate", "cateinfo", "http 500", 1);
        qmPullUp(list->tableView());
        QVERIFY(toasts.waitFor(QStringLiteral("网络连接失败,请检查网络")));
        QTRY_VERIFY(!list->refreshFooter()->isRefreshing());
        QCOMPARE(list->dataArray().size(), 10);
        QVERIFY(!list->noContentView());
        qmPullUp(list->tableView());
        QTRY_COMPARE(list->dataArray().size(), 20);
        // The failed pull and its retry both ask for page 2, so a failure does not move the page
        // on.
        QCOMPARE(qmPagesAsked(asked()), QStringList({"-", "2", "2"}));
    }

    void failedFirstPageRetries()
    {
        // Canned before open, so the very first request fails and the again button shows instead
        // of rows.
        qmCan(**server, "cate", "cateinfo", "http 500", 1);
        open("rpg", "角色扮演");
        QVERIFY(list->againBtn() && list->againBtn()->isVisible());
        qmTap(list->againBtn());
        QTRY_COMPARE(list->dataArray().size(), 5);
        QCOMPARE(asked().size(), 2);
        QVERIFY(!list->noContentView());
    }

    void rowOpensTheGame()
    {
        open("rpg", "角色扮演");
        qmTap(rowCell(1)->appNameLabel());
        QTRY_COMPARE(host->depth(), 3);
        auto *detail = qobject_cast<QMGameDetailViewController *>(host->top());
        QVERIFY(detail);
        QCOMPARE(detail->appID(), list->dataArray().at(1).ID);
    }

    // The download button opens the row's own link, found from where the touch landed; a link
    // that is missing or not valid opens nothing. Neither opens the game's page.
    void downloadButton_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("opened");
        QTest::newRow("sample games") << QByteArray() << 2 << "http://download.example.com/zento/game-114.apk";
        // Row 0 has no downurl, row 1 has one that does not parse as a URL, and row 2 has a
        // well-formed one.
        const QByteArray odd = R"({"status":1,"totalpage":1,"list":[{"id":"1","name":"a"},{"id":"2","name":"b","downurl":"http://[bad"},{"id":"3","name":"c","downurl":"https://example.com/c.apk"}]})";
        QTest::newRow("no link") << odd << 0 << QString();
        QTest::newRow("not a valid link") << odd << 1 << QString();
        QTest::newRow("the last row's link") << odd << 2 << "https://example.com/c.apk";
    }
    void downloadButton()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, row);
        QFETCH(QString, opened);
        qmCan(**server, "cate", "cateinfo", body);
        QMURLRecorder urls;
        open("rpg", "角色扮演");
        qmTap(rowCell(row)->downButton());
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(urls.opened(), opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
        // Depth 2 means the button pushed no detail screen.
        QCOMPARE(host->depth(), 2);
    }
};

QM_TEST(ClassifyGamesTest)
#include "tst_classifygames.moc"
