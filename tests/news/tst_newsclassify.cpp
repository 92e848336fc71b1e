#include "QMNewsTestSupport.h"
#include "QMScreenTestSupport.h"

#include "Class/Home/C/QMInfoClassifyViewController.h"
#include "Class/Home/C/QMInfoDetailViewController.h"
#include "Class/Home/V/QMInfoTableViewCell.h"
#include "Platform/QMRefreshFooter.h"
#include "Platform/QMRefreshHeader.h"

#include <QLabel>
#include <QPushButton>

// A news category's list against the sample server: category "1" holds 12 articles (two pages),
// category "2" 11.
class NewsClassifyTest : public QMServerTest
{
    Q_OBJECT
    std::unique_ptr<QMScreenHost> host;
    QPointer<QMInfoClassifyViewController> list;

    QList<QMRecordedRequest> asked() { return (*server)->requestsFor("news"); }
    QMTableView *table() { return list->tableView(); }
    void open(const QString &cid, const QString &title = QStringLiteral("新闻"), bool waitForRows = true)
    {
        list = host->push(new QMInfoClassifyViewController(cid, title));
        if (waitForRows)
            QVERIFY(qmWaitUntil([this] { return !list->refreshHeader()->isRefreshing(); }));
    }
    QStringList ids()
    {
        QStringList out;
        for (const auto &a : list->dataArray())
            out << a.newid;
        return out;
    }
    static QStringList expected(int from, int count)
    {
        QStringList out;
        for (int i = 0; i < count; ++i)
            out << QString::number(from + i);
        return out;
    }

    void setUpCase() override { host = std::make_unique<QMScreenHost>(); }
    void tearDownCase() override { host.reset(); }

private slots:
    // The first page of a category, its articles as rows (the paging to the end is in the lists'
    // table of paged screens).
    void categoryRows()
    {
        open("1");
        QCOMPARE(list->title(), QString("新闻"));
        QCOMPARE(qmPagesAsked(asked()), QStringList{"-"});
        QCOMPARE(asked().first().value("cid"), QString("1"));
        QCOMPARE(ids(), expected(301, 10));
        QCOMPARE(table()->numberOfRows(), 10);
        QCOMPARE(table()->rowHeight(), 80);
        auto *first = qobject_cast<QMInfoTableViewCell *>(table()->cellForRowAtIndexPath(0));
        QVERIFY(first);
        QCOMPARE(first->titleLabel()->text(), list->dataArray().first().title);
        QCOMPARE(first->descriptionLabel()->text(), "        " + list->dataArray().first().Description);
        qmSaveScreenshot(host->nav, "news-category");
    }

    // A category without articles shows the empty view under its title; a pull-up asks nothing.
    void emptyCategory()
    {
        open("77", "空的分类");
        QVERIFY(list->noContentView() && list->noContentView()->isVisible());
        QCOMPARE(list->warmLab()->text(), QString("暂无数据,请到别处瞅瞅!"));
        QCOMPARE(list->title(), QString("空的分类"));
        qmPullUp(table());
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(asked().size(), 1);
    }

    // A category without an id asks nothing and shows the empty view.
    void categoryWithoutIdAsksNothing()
    {
        open(QString(), "无");
        QVERIFY(list->noContentView() && list->noContentView()->isVisible());
        QVERIFY(asked().isEmpty());
    }

    // A further page that fails keeps every row behind a toast, and can be pulled again.
    void failedFurtherPage()
    {
        open("2", "攻略");
        QCOMPARE(list->dataArray().size(), 10);
        QMToastRecorder toasts;
        qmCan(**server, "news", QString(), "http 500", 1);
        qmPullUp(table());
        QVERIFY(toasts.waitFor("网络连接失败,请检查网络"));
        QVERIFY(qmWaitUntil([this] { return !list->refreshFooter()->isRefreshing(); }));
        QCOMPARE(list->dataArray().size(), 10);
        QVERIFY(!list->noContentView());

        qmPullUp(table());
        QVERIFY(qmWaitUntil([this] { return list->dataArray().size() == 11; }));
        QCOMPARE(qmPagesAsked(asked()), (QStringList{"-", "2", "2"}));
    }

    // A further page answered with no articles at all ends the list.
    void emptyFurtherPageEndsTheList()
    {
        open("1");
        qmCan(**server, "news", QString(), R"({"status":1,"totalpage":0})", 1);
        qmPullUp(table());
        QVERIFY(qmWaitUntil([this] { return asked().size() == 2 && !list->refreshFooter()->isRefreshing(); }));
        QCOMPARE(list->countPage(), 0);
        QCOMPARE(list->dataArray().size(), 10);
        qmPullUp(table());
        QCOMPARE(list->refreshFooter()->state(), QMRefreshComponent::State::NoMoreData);
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(asked().size(), 2);
    }

    // The first page fails: the retry pulls again and fills the list.
    void failedFirstPageRetries()
    {
        qmCan(**server, "news", QString(), "http 500", 1);
        open("1");
        QVERIFY(list->againBtn() && list->againBtn()->isVisible());
        QCOMPARE(list->againBtn()->text(), QString("点击重新获取数据"));
        qmTap(list->againBtn());
        QVERIFY(qmWaitUntil([this] { return list->dataArray().size() == 10; }));
        QVERIFY(!list->noContentView());
        QCOMPARE(qmPagesAsked(asked()), (QStringList{"-", "-"}));
    }

    void rowOpensItsArticle()
    {
        open("1");
        QMRootTableViewCell *cell = table()->cellForRowAtIndexPath(3);
        QVERIFY(cell);
        qmTap(cell);
        auto *article = host->waitForTop<QMInfoDetailViewController>();
        QVERIFY(article);
        QCOMPARE(article->infoID(), QString("304"));
    }
};

QM_TEST(NewsClassifyTest)
#include "tst_newsclassify.moc"
