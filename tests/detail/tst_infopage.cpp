/*
 * Exercises the detail page's info tab: its layout and colours, the related games, the description
 * turned from HTML into plain text, the screenshot thumbnails made as they come into view, the
 * photo browser, the follow heart and the download button. Most cases first replace the appdetail
 * answer through qmDetailCanned with a record built in the case, then open a page through
 * QMDetailHost and read the info controller it made. follows filters the server's log for the
 * common endpoint by op, which lets the follow cases count their chkremind, remind and delremind
 * calls. Two cases call plainTextFromHTML directly, with no page, to pin down its output and its
 * running time.
 */
#include "QMDetailTestSupport.h"
#include "QMScreenTestSupport.h"

#include "Platform/QMImageLoader.h"
#include "Class/My/C/Account/QMLoginViewController.h"
#include "Expand/Category/QMOnePress.h"
#include "Platform/QMPhotoBrowser.h"
#include "Platform/QMReadableText.h"
#include "QMSampleCatalog.h"
#include "Expand/Category/QMStringExtension.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTcpServer>
#include <QUrl>
#include <climits>

class GameInfoPageTest : public QMServerTest
{
    Q_OBJECT
    std::unique_ptr<QMDetailHost> host;

    // Each call opens a fresh page and returns only its info controller. Calling twice for one id
    // therefore gives two pages, which followedStateFromTheServer relies on.
    QMGameDetailInfoViewController *openInfo(const QString &appID)
    {
        QMGameDetailViewController *page = host->openGame(**server, appID);
        return page->infoViewController();
    }
    // Returns the logged requests to the common endpoint whose op matches, in the order they were
    // sent.
    QList<QMRecordedRequest> follows(const QString &op) { return (*server)->requestsFor("common", op); }

    void setUpCase() override { host = std::make_unique<QMDetailHost>(); }
    void tearDownCase() override { host.reset(); }

private slots:
    void laysOutItsParts()
    {
        const QMSampleGame *game = QMSampleCatalog::of(**server).game("101");
        const int shots = int(game->screenshots.size());
        QVERIFY(shots >= 2);
        QVERIFY(game->related.size() >= 4);
        QMGameDetailInfoViewController *info = openInfo("101");
        // The screenshot row is 365 wide and 166 high, starting 10 from the top. Thumbnails are
        // 111 wide and spaced 121 apart from x = 10, so the second starts at 131.
        QCOMPARE(info->imageScrollV()->geometry(), QRect(0, 10, 365, 166));
        const QList<QLabel *> thumbs = info->magnifyImageArray();
        QCOMPARE(thumbs.size(), shots);
        QCOMPARE(thumbs.at(0)->geometry(), QRect(10, 0, 111, 166));
        QCOMPARE(thumbs.at(1)->geometry(), QRect(10 + 121, 0, 111, 166));
        QCOMPARE(info->imageScrollV()->widget()->width(), shots * 121 + 10);
        // The description area runs from y 186 (10 + 166 + 10) down to the 60-high download bar at
        // the bottom of the page.
        QCOMPARE(info->gameIntroduceScrollV()->geometry(), QRect(0, 186, 375, info->height() - 60 - 186));
        QCOMPARE(info->downGameView()->geometry(), QRect(0, info->height() - 60, 375, 60));
        // The heart sits 5 from the left and share 5 from the right, both 30 square. Download
        // fills the 295 between them with a margin of 40 on each side.
        QCOMPARE(info->collectBtn()->geometry(), QRect(5, 15, 30, 30));
        QCOMPARE(info->shareBtn()->geometry(), QRect(375 - 35, 15, 30, 30));
        QCOMPARE(info->downloadBtn()->geometry(), QRect(40, 10, 375 - 80, 40));
        QCOMPARE(info->downloadBtn()->text(), QString("下载"));
        // Related games under the description, their 110 points added to the scrollable height.
        QVERIFY(info->recommendView());
        const int described = info->gameIntroduceView()->height();
        QCOMPARE(info->recommendView()->geometry(), QRect(0, described + 5, 375, 110));
        QCOMPARE(info->gameIntroduceScrollV()->widget()->height(), described + 110);
        QCOMPARE(info->loveButtons().size(), 4);
        // Four 45-wide icons fit between margins of 20. 375 - 40 - 180 leaves 155 for three gaps,
        // so gap = 51 by integer division, and the second icon starts at 20 + 51 + 45 = 116.
        const int gap = (375 - 40 - 180) / 3;
        QCOMPARE(info->loveButtons().at(1)->geometry(), QRect(20 + gap + 45, 28, 45, 45));
        // Name labels are found by the object name loveAppName plus the column index.
        QCOMPARE(info->recommendView()->findChild<QLabel *>("loveAppName0")->text(),
                 QMSampleCatalog::of(**server).game(game->related.first())->name);
        // The screenshots are asked from under the endpoint's root.
        QCOMPARE(thumbs.at(0)->property("qmImageURL").toString(), imgNameIsDomainName(game->screenshots.first()));
        // The thumbnail stores the address it asked for in its qmImageURL property. That address
        // must be rooted under the test server.
        QVERIFY(thumbs.at(0)->property("qmImageURL").toString().startsWith((*server)->rootURL() + "/"));
    }

    // The screenshots and the description stand on the page's white, the description's body in
    // light grey (a scroll area paints its content in the style's grey unless told).
    void partsStandOnThePageWhite()
    {
        QMGameDetailInfoViewController *info = openInfo("101");
        // Waits until the summary is visible, so the sampled pixels have been painted.
        QTRY_VERIFY(info->summaryLabel()->isVisible());
        QCOMPARE(qmColourAt(info->gameIntroduceView(), QPoint(3, 30)), QColor(Qt::white));
        QCOMPARE(qmColourAt(info->imageScrollV(), QPoint(5, 50)), QColor(Qt::white));
        // The summary's ink is compared with grey 170 through qmNearColour, with a tolerance of
        // 10.
        QVERIFY(qmNearColour(qmInkColour(info->summaryLabel()), QColor(170, 170, 170), 10));
    }

    // count is how many related entries the answer holds, and shown is how many buttons should
    // appear. Six entries still show four buttons, while loveArr keeps all six.
    void relatedGames_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("shown");
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("two") << 2 << 2;
        QTest::newRow("six show four") << 6 << 4;
    }
    void relatedGames()
    {
        QFETCH(int, count);
        QFETCH(int, shown);
        QJsonArray love;
        for (int i = 0; i < count; ++i)
            love.append(QJsonObject{{"id", QString::number(110 + i)}, {"name", QString("G%1").arg(i)}});
        const QJsonObject game{{"id", "101"}, {"name", "A"}, {"summary", "<p>line one</p><p>line two</p>"}};
        qmDetailCanned(**server, "appdetail", "", QJsonObject{{"status", 1}, {"list", game}, {"lovelist", love}});
        QMGameDetailInfoViewController *info = openInfo("101");
        QCOMPARE(info->loveButtons().size(), shown);
        QCOMPARE(info->loveArr().size(), count);
        const int described = info->gameIntroduceView()->height();
        // The description view is always 25 taller than the summary label.
        QCOMPARE(described, 25 + info->summaryLabel()->height());
        // With no related games there is neither a recommend view nor its title anywhere in the
        // content, and the content is exactly as high as the description. Any related game adds a
        // fixed 110.
        if (count == 0) {
            QVERIFY(!info->recommendView());
            QVERIFY(!info->gameIntroduceScrollV()->widget()->findChild<QLabel *>("recommendTitle"));
            QCOMPARE(info->gameIntroduceScrollV()->widget()->height(), described);
        } else {
            QCOMPARE(info->recommendView()->findChild<QLabel *>("recommendTitle")->text(), QString("猜你喜欢"));
            QCOMPARE(info->gameIntroduceScrollV()->widget()->height(), described + 110);
        }
    }

    // Long names under the related games stay in their columns and inside the window, cut
    // with an ellipsis; a short one shows whole.
    void relatedNamesStayInTheWindow()
    {
        QJsonArray love;
        // One short name and three long ones. Two of the long ones repeat a single CJK character
        // 30 times, so cutting is checked for both scripts.
        const QStringList names{"短名", QString(30, QChar(0x6E38)), "Another Very Long Game Name", QString(30, QChar(0x620F))};
        for (int i = 0; i < names.size(); ++i)
            love.append(QJsonObject{{"id", QString::number(110 + i)}, {"name", names.at(i)}});
        const QJsonObject game{{"id", "101"}, {"name", "A"}, {"summary", "<p>text</p>"}};
        qmDetailCanned(**server, "appdetail", "", QJsonObject{{"status", 1}, {"list", game}, {"lovelist", love}});
        QMGameDetailInfoViewController *info = openInfo("101");
        QWidget *window = info->window();
        const QList<QPushButton *> icons = info->loveButtons();
        QCOMPARE(icons.size(), 4);
        for (int i = 0; i < names.size(); ++i) {
            auto *name = info->recommendView()->findChild<QLabel *>(QString("loveAppName%1").arg(i));
            QVERIFY(name);
            // The label's rectangle in window coordinates must end more than 5 short of the
            // window's right edge, and its text must fit within its own width.
            const QRect shown(name->mapTo(window, QPoint(0, 0)), name->size());
            QVERIFY2(shown.right() < window->width() - 5, qPrintable(QString::number(shown.right())));
            QVERIFY(name->fontMetrics().horizontalAdvance(name->text()) <= name->width());
            // Each name must end left of the next icon, so it never runs into the next column. The
            // last name has no next icon to check against.
            if (i + 1 < icons.size())
                QVERIFY(name->geometry().right() < icons.at(i + 1)->x());
            if (i == 0) {
                QCOMPARE(name->text(), names.at(0));
            } else {
                QVERIFY(name->text().endsWith(QChar(0x2026)));
                QCOMPARE(name->toolTip(), names.at(i));
            }
        }
        qmSaveScreenshot(window, "detail-related-long-names");
    }

    void longDescriptionScrolls()
    {
        QString html;
        // Forty paragraphs make the content taller than the viewport.
        for (int i = 0; i < 40; ++i)
            html += QString("<p>第%1段:很长的游戏介绍文字。</p>").arg(i);
        const QJsonObject game{{"id", "101"}, {"name", "A"}, {"summary", html}};
        qmDetailCanned(**server, "appdetail", "", QJsonObject{{"status", 1}, {"list", game}, {"lovelist", QJsonArray()}});
        QMGameDetailInfoViewController *info = openInfo("101");
        QScrollArea *area = info->gameIntroduceScrollV();
        QVERIFY(area->widget()->height() > area->viewport()->height());
        // The scroll range equals exactly how far the content overflows the viewport.
        QCOMPARE(area->verticalScrollBar()->maximum(), area->widget()->height() - area->viewport()->height());
        // A drag up scrolls the description.
        QWidget *vp = area->viewport();
        // Drags up 150 in five 30-pixel steps, starting 20 above the viewport's bottom. The scroll
        // value must follow the finger exactly.
        const QPoint from(vp->width() / 2, vp->height() - 20);
        QTest::mousePress(vp, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 5; ++i)
            QTest::mouseMove(vp, from - QPoint(0, 30 * i), 20);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, from - QPoint(0, 150));
        QCOMPARE(area->verticalScrollBar()->value(), 150);
        // Forty paragraphs become forty lines joined by 39 line breaks, with no blank line between
        // paragraphs.
        QCOMPARE(info->summaryLabel()->text().count('\n'), 39);
    }

    void summaryBecomesPlainText_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        // Paragraphs and list items become lines, and list items get a bullet. Known entities are
        // decoded while an unknown one stays as typed. Runs of whitespace collapse to one space
        // and are trimmed, except inside pre. Scripts, styles, comments, head and images yield no
        // text, and a lone < or > stays as text.
        QTest::newRow("catalogue description")
            << "<p>《A》是一款动作类手机游戏。</p><p><b>游戏特色</b></p><ul><li>精美画面</li><li>每周更新</li></ul>"
            << "《A》是一款动作类手机游戏。\n游戏特色\n• 精美画面\n• 每周更新";
        QTest::newRow("entities") << "a &amp; b &lt;c&gt; &quot;q&quot; &#39;s&#39; &#x4E2D;&nbsp;x &unknown; y"
                                  << "a & b <c> \"q\" 's' 中 x &unknown; y";
        QTest::newRow("line breaks") << "one<br>two<br/><br>three" << "one\ntwo\n\nthree";
        QTest::newRow("spaces collapse") << "  a \n\t b  <span> c </span>" << "a b c";
        QTest::newRow("scripts and styles dropped")
            << "<style>p{color:red}</style><p>hi</p><script>alert('<p>x</p>')</script><!-- <p>no</p> -->"
            << "hi";
        QTest::newRow("head dropped") << "<html><head><title>T</title></head><body><div>body</div></body></html>"
                                      << "body";
        QTest::newRow("a lone angle bracket is text") << "1 < 2 and 3 > 2" << "1 < 2 and 3 > 2";
        QTest::newRow("pictures are not text") << "<p><img src=\"http://127.0.0.1:1/x.png\">after</p>" << "after";
        QTest::newRow("preformatted") << "<pre>a  b\nc</pre>" << "a  b\nc";
        QTest::newRow("empty") << "" << "";
        // A null string and an empty one both give empty text.
        QTest::newRow("missing") << QString() << "";
    }
    void summaryBecomesPlainText()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QCOMPARE(plainTextFromHTML(html), text);
    }

    // The reading is linear: eight times the description of unfinished tags or bare ampersands
    // costs about eight times as much, not the 64 times a search to the end for every "<" or "&"
    // costs.
    void hugeSummaryReadsInLinearTime_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::newRow("unfinished tags") << "<a";
        QTest::newRow("ampersands") << "&";
    }
    void hugeSummaryReadsInLinearTime()
    {
        QFETCH(QString, unit);
        // The large input is eight times the small one: 600000 units against 75000.
        const QString small = unit.repeated(75000);
        const QString large = unit.repeated(600000);
        QString text;
        const qint64 smallNs = qmThreadCpuNs([&] { text = plainTextFromHTML(small); });
        const qint64 largeNs = qmThreadCpuNs([&] { text = plainTextFromHTML(large); });
        // Checks that the conversion produced something, so the timed call did real work.
        QVERIFY(!text.isEmpty());
        // The bound is 24 times the small run: three times the linear ratio of 8, and far below
        // the 64 a quadratic reading would take. qMax keeps a small run measured at zero from
        // turning the bound into zero.
        QVERIFY2(largeNs < 24 * qMax<qint64>(smallNs, 1), qPrintable(QString("%1 ns, %2 ns").arg(smallNs).arg(largeNs)));
    }

    // A description of megabytes shows its first kQMScrollingTextLength characters, cut with an
    // ellipsis, and the page is as high as that text: no one reads it whole, and laying it all out
    // held the window's thread for seconds as the page opened (4 MB: about 3 s).
    void hugeSummaryIsCutToAReadableLength()
    {
        // 1.2 million characters with no finished tag. The expected output starts with <a<a, so
        // the reader keeps them as text.
        const QString html = QString("<a").repeated(600000);
        const QJsonObject game{{"id", "101"}, {"name", "A"}, {"summary", html}};
        qmDetailCanned(**server, "appdetail", "", QJsonObject{{"status", 1}, {"list", game}, {"lovelist", QJsonArray()}});
        QMGameDetailInfoViewController *info = openInfo("101");
        const QString shown = info->summaryLabel()->text();
        // The label holds exactly kQMScrollingTextLength characters, the last of which is the
        // ellipsis.
        QCOMPARE(shown.size(), kQMScrollingTextLength);
        QVERIFY(shown.startsWith("<a<a"));
        QVERIFY(shown.endsWith(QChar(0x2026)));
        // The expected height is what the label's font needs to wrap the cut text at a width of
        // 355 (375 - 20) with unbounded height. The description view is that height plus the same
        // 25 as before.
        const QRect needed = QFontMetrics(info->summaryLabel()->font())
                                 .boundingRect(QRect(0, 0, 375 - 20, INT_MAX), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, shown);
        QCOMPARE(info->summaryLabel()->height(), needed.height());
        QCOMPARE(info->gameIntroduceView()->height(), 25 + needed.height());
    }

    // Screenshots are made and load as they come into sight: a game may list thousands of them,
    // and what is not in sight costs nothing (20,000 froze the page for seconds as it opened):
    // the thumbnails made count, whatever the list's length.
    void screenshotsLoadAsTheyComeIntoSight_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("300") << 300;
        QTest::newRow("20,000") << 20000;
    }
    void screenshotsLoadAsTheyComeIntoSight()
    {
        QFETCH(int, count);
        QStringList shots;
        for (int i = 0; i < count; ++i)
            shots << QString("/images/many-%1.png").arg(i);
        // All screenshots arrive in a single imgurl string joined by @@@, the form the page
        // splits.
        const QJsonObject game{{"id", "101"}, {"name", "A"}, {"imgurl", shots.join("@@@")}};
        qmDetailCanned(**server, "appdetail", "", QJsonObject{{"status", 1}, {"list", game}, {"lovelist", QJsonArray()}});
        QMGameDetailInfoViewController *info = openInfo("101");
        // magnifyImageArray has one slot per screenshot, with null for thumbnails not made yet.
        // made keeps only the thumbnails that exist.
        const auto made = [&] {
            QList<QLabel *> out;
            for (QLabel *l : info->magnifyImageArray())
                if (l)
                    out << l;
            return out;
        };
        QCOMPARE(info->magnifyImageArray().size(), count);
        // The slot count and the content width still cover every screenshot: 300 give 300 * 121 +
        // 10 = 36310.
        QCOMPARE(info->imageScrollV()->widget()->width(), count * 121 + 10);
        // Counts the made thumbnails that have set an address, meaning they asked for their
        // picture.
        const auto asked = [&] {
            int n = 0;
            for (QLabel *l : made())
                n += l->property("qmImageURL").toString().isEmpty() ? 0 : 1;
            return n;
        };
        // At the start, the 365-wide row holds three whole thumbnails (at 10, 131 and 252). The
        // upper bound of 6 leaves a little slack around that.
        QVERIFY(asked() >= 3);
        QVERIFY2(asked() <= 6, qPrintable(QString::number(asked())));
        QVERIFY(made().size() <= 6);
        // At most 6 labels are children of the content at all, so the thumbnails not yet made are
        // absent rather than hidden.
        QVERIFY(info->imageScrollV()->widget()->findChildren<QLabel *>().size() <= 6);
        QVERIFY(!info->magnifyImageArray().last());

        QScrollBar *bar = info->imageScrollV()->horizontalScrollBar();
        // Jumping to the end makes the last thumbnail at x = 10 + (count - 1) * 121 and asks for
        // its picture. Only 12 or fewer are made in all: the first ones plus the ones now in view,
        // none in between.
        bar->setValue(bar->maximum());
        QLabel *last = info->magnifyImageArray().last();
        QVERIFY(last);
        QCOMPARE(last->property("qmImageURL").toString(), imgNameIsDomainName(shots.last()));
        QCOMPARE(last->geometry(), QRect(10 + (count - 1) * 121, 0, 111, 166));
        QVERIFY(last->isVisible());
        QVERIFY(asked() <= 12);
        QVERIFY(made().size() <= 12);

        // A tap on it opens the browser at its index.
        qmTap(last);
        QList<QMPhotoBrowser *> shown = QMPhotoBrowser::visibleBrowsers(host->nav);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first()->currentImageIndex(), count - 1);
        QCOMPARE(shown.first()->imageCount(), count);
    }

    // The description is read without fetching anything it names: a listener on loopback that
    // its picture and style sheet point at is never called.
    void summaryLoadsNothing()
    {
        // Port 0 lets the system choose a free loopback port, which the summary's addresses then
        // point at.
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
        const QString where = QString("http://127.0.0.1:%1").arg(listener.serverPort());
        const QJsonObject game{{"id", "101"}, {"name", "A"},
                               {"summary", QString("<link rel=\"stylesheet\" href=\"%1/s.css\">"
                                                   "<p style=\"background:url(%1/bg.png)\"><img src=\"%1/x.png\">图</p>")
                                               .arg(where)}};
        qmDetailCanned(**server, "appdetail", "", QJsonObject{{"status", 1}, {"list", game}, {"lovelist", QJsonArray()}});
        QMGameDetailInfoViewController *info = openInfo("101");
        // Only the text next to the image remains. The label is set to plain text, so nothing it
        // holds is taken as markup.
        QCOMPARE(info->summaryLabel()->text(), QString("图"));
        QCOMPARE(info->summaryLabel()->textFormat(), Qt::PlainText);
        QVERIFY(qmWaitUntilQuiet());
        // After quiet, no connection is waiting on the listener, so the style sheet, the
        // background and the image were never requested.
        QVERIFY(!listener.hasPendingConnections());
    }

    void screenshotOpensThePhotoBrowser()
    {
        const int shots = int(QMSampleCatalog::of(**server).game("102")->screenshots.size());
        QVERIFY(shots >= 3);
        QMGameDetailInfoViewController *info = openInfo("102");
        QLabel *second = info->magnifyImageArray().at(1);
        // The thumbnail has its picture before the tap (a picture still on its way replaces the
        // placeholder the browser was given).
        const QString url = second->property("qmImageURL").toString();
        // Waits until the loader's memory cache holds the second thumbnail's picture under its
        // address. That guarantees the browser gets the real picture, which the cacheKey
        // comparison below needs.
        QTRY_VERIFY(!QMImageLoader::shared()->imageFromMemoryCacheForKey(url).isNull());
        qmTap(second);
        QList<QMPhotoBrowser *> shown = QMPhotoBrowser::visibleBrowsers(host->nav);
        QCOMPARE(shown.size(), 1);
        QMPhotoBrowser *browser = shown.first();
        QCOMPARE(browser->currentImageIndex(), 1);
        QCOMPARE(browser->imageCount(), shots);
        // The browser takes the row as its source and covers the whole host. Its label counts from
        // one, so index 1 shows 2/N.
        QCOMPARE(browser->sourceImagesContainerView(), static_cast<QWidget *>(info->imageScrollV()));
        QCOMPARE(browser->geometry(), host->nav->rect());
        QCOMPARE(browser->indexLabel()->text(), QString("2/%1").arg(shots));
        // It shows the thumbnail's own picture.
        QCOMPARE(browser->imageView()->pixmap().cacheKey(), second->pixmap().cacheKey());
        qmSaveScreenshot(host->nav, "detail-photobrowser");
        // The right arrow moves to the next index. A tap inside the browser then closes it, which
        // the QPointer sees as null once it is destroyed.
        QTest::keyClick(browser, Qt::Key_Right);
        QCOMPARE(browser->currentImageIndex(), 2);
        QCOMPARE(browser->indexLabel()->text(), QString("3/%1").arg(shots));
        QPointer<QMPhotoBrowser> guard(browser);
        qmTap(browser, QPoint(100, 100));
        QTRY_VERIFY(guard.isNull());
    }

    void followAndUnfollow()
    {
        QVERIFY(qmLogIn());
        const QString uid = QMLoignModel::shareQMLogin()->uid();
        QMGameDetailInfoViewController *info = openInfo("105");
        // Opening the page checks the follow state exactly once.
        QTRY_COMPARE(follows("chkremind").size(), 1);
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(!info->isCollect());
        QVERIFY(!info->isCollectButtonSelected());
        // The sign is the MD5 of kQMSignKey, the uid and the app id joined. It does not depend on
        // op, so the same sign goes with chkremind, remind and delremind.
        const QString sign = QMSampleServer::md5(kQMSignKey() + uid + "105");
        QCOMPARE(qmOwnForm(follows("chkremind").first()),
                 QVariantMap({{"ac", "common"}, {"op", "chkremind"}, {"uid", uid}, {"appid", "105"}, {"sign", sign}}));

        // Captures the texts of toasts shown from this point on.
        QMToastRecorder toasts;
        qmTap(info->collectBtn());
        QVERIFY(toasts.waitFor("关注成功!"));
        QVERIFY(info->isCollect());
        QVERIFY(info->isCollectButtonSelected());
        QCOMPARE(qmOwnForm(follows("remind").first()),
                 QVariantMap({{"ac", "common"}, {"op", "remind"}, {"uid", uid}, {"appid", "105"}, {"sign", sign}}));
        qmSaveScreenshot(host->nav, "detail-followed");

        // A second tap further apart than a double click: it unfollows.
        qmTap(info->collectBtn());
        QVERIFY(toasts.waitFor("已取消关注!"));
        QVERIFY(!info->isCollect());
        QVERIFY(!info->isCollectButtonSelected());
        QCOMPARE(qmOwnForm(follows("delremind").first()),
                 QVariantMap({{"ac", "common"}, {"op", "delremind"}, {"uid", uid}, {"appid", "105"}, {"sign", sign}}));
        // Exactly two toasts appear, in this order.
        QCOMPARE(toasts.messages(), QStringList({"关注成功!", "已取消关注!"}));
    }

    void doubleClickFollowsOnce_data()
    {
        // The row decides whether the follow answer arrives before the second click or only after
        // both clicks.
        QTest::addColumn<bool>("answerBetween");
        QTest::newRow("both clicks before the answer") << false;
        QTest::newRow("answered between the clicks") << true;
    }
    // A double click on the heart follows once: its second click, even on a heart free again,
    // does not unfollow.
    void doubleClickFollowsOnce()
    {
        QFETCH(bool, answerBetween);
        QVERIFY(qmLogIn());
        // A game of its own per row: the server keeps the follows of the class.
        QMGameDetailInfoViewController *info = openInfo(answerBetween ? "108" : "107");
        QTRY_COMPARE(follows("chkremind").size(), 1);
        QVERIFY(qmWaitUntilQuiet());
        QMToastRecorder toasts;
        if (answerBetween)
            QVERIFY(qmDoubleTapAnswered(info->collectBtn(), [&] { return info->isCollect() && !qmIsHeld(info->collectBtn()); }));
        else
            qmDoubleTap(info->collectBtn());
        QVERIFY(toasts.waitFor("关注成功!"));
        QVERIFY(qmWaitUntilQuiet());
        // There is one remind and no delremind: the second click counted as part of the double
        // click, not as an unfollow.
        QCOMPARE(follows("remind").size(), 1);
        QVERIFY(follows("delremind").isEmpty());
        QVERIFY(info->isCollect());
        QVERIFY(info->isCollectButtonSelected());
        QCOMPARE(toasts.messages(), QStringList({"关注成功!"}));
    }

    // A page opened on a followed game shows it so.
    void followedStateFromTheServer()
    {
        QVERIFY(qmLogIn());
        QMGameDetailInfoViewController *first = openInfo("106");
        QMToastRecorder toasts;
        qmTap(first->collectBtn());
        QVERIFY(toasts.waitFor("关注成功!"));
        // A second page on the same game learns the state from the server's check and shows the
        // heart selected without any tap.
        QMGameDetailInfoViewController *again = openInfo("106");
        QTRY_VERIFY(again->isCollectButtonSelected());
        QVERIFY(again->isCollect());
    }

    void refusedFollowKeepsTheState()
    {
        QVERIFY(qmLogIn());
        QMGameDetailInfoViewController *info = openInfo("105");
        QTRY_COMPARE(follows("chkremind").size(), 1);
        // The failing remind answer is installed only after the page's own check has gone out. The
        // page then shows the server's msg as the toast and keeps the heart off.
        qmDetailCanned(**server, "common", "remind", QJsonObject{{"status", 0}, {"msg", "关注失败"}});
        QMToastRecorder toasts;
        qmTap(info->collectBtn());
        QVERIFY(toasts.waitFor("关注失败"));
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(!info->isCollect());
        QVERIFY(!info->isCollectButtonSelected());
    }

    void loggedOutFollowPushesTheLogin()
    {
        QMGameDetailInfoViewController *info = openInfo("105");
        QTRY_COMPARE(follows("chkremind").size(), 1); // asked also without a user
        // The logged-out check carries no uid field.
        QVERIFY(!follows("chkremind").first().has("uid"));
        // With no user, a tap pushes the login page instead of sending remind or delremind.
        qmTap(info->collectBtn());
        QTRY_COMPARE(host->nav->viewControllers().size(), 3);
        QVERIFY(qobject_cast<QMLoginViewController *>(host->top()));
        QVERIFY(follows("remind").isEmpty());
        QVERIFY(follows("delremind").isEmpty());
    }

    void downloadOpensOnlyWebLinks_data()
    {
        // Only http and https addresses open. Other schemes, relative paths, malformed, empty or
        // missing values open nothing.
        QTest::addColumn<QJsonValue>("downurl");
        QTest::addColumn<bool>("opened");
        QTest::newRow("http") << QJsonValue("http://download.example.com/zento/game.apk") << true;
        QTest::newRow("https") << QJsonValue("https://download.example.com/zento/game.apk") << true;
        QTest::newRow("file") << QJsonValue("file:///etc/passwd") << false;
        QTest::newRow("script") << QJsonValue("javascript:alert(1)") << false;
        QTest::newRow("other scheme") << QJsonValue("itms-services://?action=download") << false;
        QTest::newRow("relative") << QJsonValue("/download/game.apk") << false;
        QTest::newRow("malformed") << QJsonValue("http://exa mple.com/%zz") << false;
        QTest::newRow("empty") << QJsonValue("") << false;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false;
    }
    void downloadOpensOnlyWebLinks()
    {
        QFETCH(QJsonValue, downurl);
        QFETCH(bool, opened);
        QJsonObject game{{"id", "101"}, {"name", "A"}};
        if (!downurl.isUndefined())
            game.insert("downurl", downurl);
        qmDetailCanned(**server, "appdetail", "", QJsonObject{{"status", 1}, {"list", game}, {"lovelist", QJsonArray()}});
        // Records the URLs the page asks to open, so the test can read them back.
        QMURLRecorder urls;
        QMGameDetailInfoViewController *info = openInfo("101");
        qmTap(info->downloadBtn());
        QVERIFY(qmWaitUntilQuiet());
        if (opened)
            QCOMPARE(urls.opened(), QList<QUrl>{QUrl(downurl.toString())});
        else
            QVERIFY(urls.opened().isEmpty());
    }
};

QM_TEST(GameInfoPageTest)
#include "tst_infopage.moc"
