#include "QMNewsTestSupport.h"
#include "QMScreenTestSupport.h"

#include "Class/Home/C/QMInfoClassifyViewController.h"
#include "Class/Home/C/QMInfoDetailViewController.h"
#include "Class/Home/V/QMInfoSctionView.h"
#include "Class/Home/V/QMInfoTableViewCell.h"
#include "Class/Home/C/QMInfoViewController.h"

#include <QLabel>
#include <QPushButton>

namespace {
QJsonObject category(const QString &id, const QString &name, int ads, int articles)
{
    QJsonArray newsad;
    for (int i = 0; i < ads; ++i)
        newsad.append(QJsonObject{{"newid", QString::number(500 + i)}, {"title", QString("ad %1").arg(i)}, {"pic", ""}});
    QJsonArray newslist;
    for (int i = 0; i < articles; ++i)
        newslist.append(QJsonObject{{"newid", QString("%1%2").arg(id).arg(i)}, {"title", QString("%1-%2").arg(name).arg(i)},
                                    {"dateline", "0"}, {"viewnum", "1"}, {"description", "d"}});
    QJsonObject c{{"categoryname", name}, {"newsad", newsad}, {"newslist", newslist}};
    if (!id.isNull())
        c.insert("categoryid", id);
    return c;
}

QByteArray home(const QJsonArray &categories)
{
    return qmNewsJson(QJsonObject{{"status", 1}, {"totalpage", 1}, {"list", categories}});
}
} // namespace

class NewsPageTest : public QMServerTest
{
    Q_OBJECT
    std::unique_ptr<QMScreenHost> host;
    QPointer<QMInfoViewController> page;

    // The news page on the stack, its answer handled.
    void open(bool waitForTable = true)
    {
        page = host->push(new QMInfoViewController);
        if (waitForTable)
            QVERIFY(qmWaitUntil([this] { return page->tableView() != nullptr; }));
    }
    // The widget scrolled into sight, then tapped.
    void tap(QWidget *w, QPoint at = QPoint(-1, -1))
    {
        page->tableView()->ensureWidgetVisible(w, 0, 0);
        qmTap(w, at);
    }
    // A row of the list brought into sight: the header or the article row of a section.
    QWidget *header(int section)
    {
        page->tableView()->scrollToRowAtIndexPath(page->tableRowForHeader(section));
        return page->headerViewForSection(section);
    }
    QMInfoTableViewCell *article(int section, int row)
    {
        const int tableRow = page->tableRowForArticle(section, row);
        page->tableView()->scrollToRowAtIndexPath(tableRow);
        return qobject_cast<QMInfoTableViewCell *>(page->tableView()->cellForRowAtIndexPath(tableRow));
    }
    // Where a widget lies in the list's content.
    QRect inList(QWidget *w) { return QRect(w->mapTo(page->tableView()->contentView(), QPoint()), w->size()); }
    int listHeight()
    {
        QMTableView *t = page->tableView();
        return t->rectForRowAtIndexPath(t->numberOfRows() - 1).bottom() + 1;
    }

    void setUpCase() override { host = std::make_unique<QMScreenHost>(); }
    void tearDownCase() override { host.reset(); }

private slots:
    // The sample news home: four categories, three with two ads, each with its first articles.
    void showsTheNewsHome()
    {
        open();
        QCOMPARE(page->title(), QString("资讯"));
        QCOMPARE(host->nav->navigationBar()->titleLabel()->text(), QString("资讯"));
        const auto sent = (*server)->requestsFor("news");
        QCOMPARE(sent.size(), 1);
        QVERIFY(!sent.first().has("cid"));
        QVERIFY(!sent.first().has("page"));

        QCOMPARE(page->numberOfSections(), 4);
        QCOMPARE(page->tableView()->geometry(), page->rect());
        QCOMPARE(page->rect().size(), QSize(375, 667 - 64));
        const QStringList names{"新闻", "攻略", "评测"};
        int y = 0;
        for (int s = 0; s < 4; ++s) {
            QWidget *header = this->header(s);
            QVERIFY(header);
            const bool ads = s < 3;
            QCOMPARE(header->height(), ads ? 135 : 40);
            QCOMPARE(inList(header).y(), y);
            QCOMPARE(qobject_cast<QMInfoSctionView *>(header) != nullptr, ads);
            if (s < 3) {
                QCOMPARE(header->findChild<QLabel *>("sectionTitleLabel")->text(), names.at(s));
                QCOMPARE(static_cast<QMInfoSctionView *>(header)->adButtons().size(), 2);
            }
            y += header->height();
            QCOMPARE(page->listArr().at(s).size(), s < 3 ? 4 : 3);
            for (int r = 0; r < page->listArr().at(s).size(); ++r) {
                QMInfoTableViewCell *row = article(s, r);
                QVERIFY(row);
                QCOMPARE(inList(row).y(), y);
                QCOMPARE(row->titleLabel()->text(), page->listArr().at(s).at(r).title);
                y += 80;
            }
            y += 10; // the section's footer
        }
        QCOMPARE(listHeight(), y);
        // The ad header made last is the one that came into sight last.
        QCOMPARE(page->infoSectionView(), header(2));
        page->tableView()->verticalScrollBar()->setValue(0);
        qmSaveScreenshot(host->nav, "news-page");
    }

    // Headers follow the ads a category brings, whatever the others bring.
    void sectionsFollowTheirCategories_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QList<int>>("headerHeights");
        QTest::addColumn<QList<int>>("adButtons");
        QTest::addColumn<QList<int>>("rows");
        QTest::newRow("second with two ads") << home({category("1", "a", 0, 2), category("2", "b", 2, 1), category("3", "c", 0, 1)})
                                             << QList<int>{40, 135, 40} << QList<int>{-1, 2, -1} << QList<int>{2, 1, 1};
        QTest::newRow("one ad, three ads") << home({category("1", "a", 1, 1), category("2", "b", 3, 1)})
                                           << QList<int>{135, 135} << QList<int>{1, 2} << QList<int>{1, 1};
        QTest::newRow("no articles") << home({category("1", "a", 0, 0), category("2", "b", 2, 0)}) << QList<int>{40, 135}
                                     << QList<int>{-1, 2} << QList<int>{0, 0};
    }
    void sectionsFollowTheirCategories()
    {
        QFETCH(QByteArray, body);
        QFETCH(QList<int>, headerHeights);
        QFETCH(QList<int>, adButtons);
        QFETCH(QList<int>, rows);
        qmCan(**server, "news", QString(), body);
        open();
        QCOMPARE(page->numberOfSections(), headerHeights.size());
        int y = 0;
        for (int s = 0; s < headerHeights.size(); ++s) {
            QWidget *header = page->headerViewForSection(s);
            QVERIFY(header);
            QCOMPARE(inList(header), QRect(0, y, 375, headerHeights.at(s)));
            auto *withAds = qobject_cast<QMInfoSctionView *>(header);
            QCOMPARE(withAds ? int(withAds->adButtons().size()) : -1, adButtons.at(s));
            QCOMPARE(page->cellsForSection(s).size(), rows.at(s));
            y += headerHeights.at(s) + rows.at(s) * 80 + 10;
        }
        QCOMPARE(listHeight(), y);
    }

    // A tap on a section's title bar, of either kind, opens that category's list.
    void titleBarOpensTheCategory_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("cid");
        QTest::addColumn<QString>("title");
        QTest::newRow("header with ads") << 0 << "1" << "新闻";
        QTest::newRow("third section") << 2 << "3" << "评测";
        QTest::newRow("plain header") << 3 << "4" << "活动";
    }
    void titleBarOpensTheCategory()
    {
        QFETCH(int, section);
        QFETCH(QString, cid);
        QFETCH(QString, title);
        open();
        QWidget *header = this->header(section);
        auto *withAds = qobject_cast<QMInfoSctionView *>(header);
        QWidget *bar = withAds ? withAds->infoSectionTitleView() : header;
        QCOMPARE(bar->property("qmTag").toInt(), 10086 + section);
        // On the title's text, which lies inside the bar.
        tap(bar, QPoint(30, 20));
        auto *list = host->waitForTop<QMInfoClassifyViewController>();
        QVERIFY(list);
        QCOMPARE(list->infoID(), cid);
        QCOMPARE(list->title(), title);
        QVERIFY(qmWaitUntil([this] { return !(*server)->requestsFor("news").isEmpty() && (*server)->requestsFor("news").last().has("cid"); }));
        QCOMPARE((*server)->requestsFor("news").last().value("cid"), cid);
    }

    void rowAndAdOpenTheArticle()
    {
        open();
        QMInfoTableViewCell *row = article(1, 2);
        const QString rowId = page->listArr().at(1).at(2).newid;
        tap(row);
        auto *article = host->waitForTop<QMInfoDetailViewController>();
        QVERIFY(article);
        QCOMPARE(article->infoID(), rowId);
        QCOMPARE(host->depth(), 3);
        host->nav->popViewControllerAnimated(false);
        QVERIFY(qmWaitUntilQuiet());

        auto *ads = static_cast<QMInfoSctionView *>(header(0));
        const QString adId = page->adArr().at(0).at(1).newid;
        tap(ads->adButtons().at(1));
        article = host->waitForTop<QMInfoDetailViewController>();
        QVERIFY(article);
        QCOMPARE(article->infoID(), adId);
        QCOMPARE(host->depth(), 3);
    }

    // A drag over the rows scrolls the page and opens nothing.
    void dragScrollsWithoutOpening()
    {
        open();
        QMInfoTableViewCell *row = page->cellsForSection(0).at(0);
        QWidget *window = host->nav;
        const QPoint start = row->mapTo(window, row->rect().center()) + QPoint(0, 200);
        QVERIFY(qmDragUp(window, start, 150));
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(page->tableView()->verticalScrollBar()->value() > 0);
        QCOMPARE(host->depth(), 2);
    }

    // A news home of any length makes widgets only for the rows in sight, wherever the list
    // stands: 20,000 articles once took 40 s and 1.7 GB, a widget per row.
    void longNewsHomeMakesOnlyTheRowsInSight_data()
    {
        QTest::addColumn<int>("categories");
        QTest::addColumn<int>("articles");
        QTest::newRow("20,000 articles in one category") << 1 << 20000;
        QTest::newRow("20,000 categories of one article") << 20000 << 1;
    }
    void longNewsHomeMakesOnlyTheRowsInSight()
    {
        QFETCH(int, categories);
        QFETCH(int, articles);
        QJsonArray list;
        for (int c = 0; c < categories; ++c)
            list.append(category(QString::number(c + 1), QString("c%1").arg(c), c % 2 == 0 ? 2 : 0, articles));
        qmCan(**server, "news", QString(), home(list));
        open();
        QMTableView *t = page->tableView();
        QCOMPARE(page->numberOfSections(), categories);
        // As many rows as fit in the window, the shortest (a section's gap) counted for each.
        const int fit = t->viewport()->height() / 10 + 2;
        const auto made = [this] {
            qmWaitUntilQuiet(); // headers gone out of use are deleted in the event loop
            return page->findChildren<QMInfoTableViewCell *>().size()
                   + page->findChildren<QWidget *>(QStringLiteral("infoSectionTitleView")).size();
        };
        QVERIFY2(made() <= fit, qPrintable(QString::number(made())));
        // Down to the last article and back up: the cells are reused, the rows show their own.
        const int last = categories - 1;
        QMInfoTableViewCell *row = article(last, articles - 1);
        QVERIFY(row);
        QCOMPARE(row->titleLabel()->text(), page->listArr().at(last).at(articles - 1).title);
        QVERIFY(header(last));
        QCOMPARE(header(last)->findChild<QLabel *>("sectionTitleLabel")->text(), QString("c%1").arg(last));
        QVERIFY2(made() <= fit, qPrintable(QString::number(made())));
        QCOMPARE(article(0, 0)->titleLabel()->text(), page->listArr().at(0).at(0).title);
        QVERIFY2(made() <= fit, qPrintable(QString::number(made())));
        // A row far down opens its own article.
        tap(article(last, articles - 1));
        auto *opened = host->waitForTop<QMInfoDetailViewController>();
        QVERIFY(opened);
        QCOMPARE(opened->infoID(), page->listArr().at(last).at(articles - 1).newid);
    }

    // A header scrolled out of sight and back is the one that left, as it was; the page keeps
    // only a few, however long the news home.
    void headerScrolledBackIsKept()
    {
        open();
        QPointer<QWidget> first = header(0);
        QVERIFY(first);
        QVERIFY(qobject_cast<QMInfoSctionView *>(first.data()));
        article(page->numberOfSections() - 1, 0);
        QVERIFY(!page->headerViewForSection(0));
        QCOMPARE(header(0), first.data());
        QVERIFY(first->isVisible());
        // Its ad still opens its article.
        tap(static_cast<QMInfoSctionView *>(first.data())->adButtons().at(0));
        QVERIFY(host->waitForTop<QMInfoDetailViewController>());
    }

    void noDataShowsTheEmptyView_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("refused") << QByteArray(R"({"status":0,"msg":"x"})");
        QTest::newRow("totalpage 0") << home({category("1", "a", 1, 1)}).replace("\"totalpage\":1", "\"totalpage\":0");
    }
    // Nothing to show, or a refusal: the empty view, and under its text the retry, which loads
    // again (once the page waited for a restart).
    void noDataShowsTheEmptyView()
    {
        QFETCH(QByteArray, body);
        qmCan(**server, "news", QString(), body, 1);
        open(false);
        QVERIFY(qmWaitUntil([this] { return page->noContentView() && page->noContentView()->isVisible(); }));
        QCOMPARE(page->warmLab()->text(), QString("暂无数据,请到别处瞅瞅!"));
        QVERIFY(!page->tableView());
        QVERIFY(page->againBtn() && page->againBtn()->isVisible());
        QCOMPARE(page->againBtn()->text(), QString("点击重新获取数据"));
        QVERIFY(page->againBtn()->geometry().top() > page->warmLab()->geometry().bottom());
        qmSaveScreenshot(host->nav, "news-page-empty");
        qmTap(page->againBtn());
        QVERIFY(qmWaitUntil([this] { return page->tableView() != nullptr; }));
        QVERIFY(!page->noContentView());
        QCOMPARE(page->numberOfSections(), 4);
        QCOMPARE((*server)->requestsFor("news").size(), 2);
    }

    // A failed load offers the retry, which loads again and shows the page.
    void failureOffersTheRetry()
    {
        qmCan(**server, "news", QString(), "http 500", 1);
        open(false);
        QVERIFY(qmWaitUntil([this] { return page->againBtn() && page->againBtn()->isVisible(); }));
        QCOMPARE(page->againBtn()->text(), QString("点击重新获取数据"));
        QVERIFY(!page->tableView());
        qmSaveScreenshot(host->nav, "news-page-failed");
        qmTap(page->againBtn());
        QVERIFY(qmWaitUntil([this] { return page->tableView() != nullptr; }));
        QVERIFY(!page->noContentView());
        QCOMPARE(page->numberOfSections(), 4);
        QCOMPARE((*server)->requestsFor("news").size(), 2);
    }

    // An answer that lands after the page was closed changes nothing.
    void closedPageIgnoresALateAnswer()
    {
        QMCannedAnswer slow;
        slow.body = home({category("1", "a", 0, 1)});
        slow.delayMs = 300;
        (*server)->setCannedAnswer("news", QString(), slow);
        open(false);
        host->nav->popViewControllerAnimated(false);
        QTRY_VERIFY(page.isNull());
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(host->depth(), 1);
    }
};

QM_TEST(NewsPageTest)
#include "tst_newspage.moc"
