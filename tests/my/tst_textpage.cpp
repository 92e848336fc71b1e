#include "QMScreenTestSupport.h"

#include "Class/My/C/Mine/QMAboutCompanyViewController.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

// The text pages: asked by page id each time they open, shown as plain text under the logo.
class TextPageTest : public QMServerTest
{
    Q_OBJECT
    std::unique_ptr<QMScreenHost> host;
    QPointer<QMAboutCompanyViewController> page;

    QList<QMRecordedRequest> asked() { return (*server)->requestsFor("contact"); }
    void open(const QString &title, const QString &op)
    {
        host = std::make_unique<QMScreenHost>();
        page = host->push(new QMAboutCompanyViewController(title, op));
        QVERIFY(qmWaitUntil([this] { return asked().size() == 1; }));
    }

    void tearDownCase() override { host.reset(); }

private slots:
    void pages_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("about") << "关于我们" << "copyright" << "Zento 游戏商店是一个手机游戏平台,提供游戏下载、资讯、开服信息和礼包。";
        QTest::newRow("agreement") << "用户协议" << "agreement" << "用户协议";
        QTest::newRow("point rules") << "积分规则" << "creditrule" << "1. 每日签到可获得 10 积分和 5 点经验值。";
        QTest::newRow("level rules") << "等级规则" << "graderule" << "等级由经验值决定:";
    }
    void pages()
    {
        QFETCH(QString, title);
        QFETCH(QString, op);
        QFETCH(QString, firstLine);
        open(title, op);
        QCOMPARE(host->nav->navigationBar()->titleLabel()->text(), title);
        QCOMPARE(qmOwnForm(asked().first()), QVariantMap({{"ac", "contact"}, {"op", op}}));
        QTRY_VERIFY(!page->contentLab()->text().isEmpty());
        QCOMPARE(page->contentLab()->text().split('\n').first(), firstLine);
        QVERIFY(!page->contentLab()->text().contains('<'));
        // The text sits a margin below the logo, which sits a margin below the bar.
        QCOMPARE(page->iconView()->geometry().top(), 10);
        QCOMPARE(page->contentScrollV()->geometry().top(), 80);
        QCOMPARE(page->contentScrollV()->width(), 375 - 20);
        qmSaveScreenshot(host->nav, "text-page-" + op);
    }

    // Paragraphs become lines, entities are decoded, markup, scripts and pictures are dropped and
    // nothing in the page is followed; a long page scrolls.
    void htmlBecomesPlainText()
    {
        QString html = QStringLiteral("<p>A &amp; B</p><p>C<br>D</p><script>alert(1)</script>"
                                      "<img src='file:///etc/passwd'><a href='http://example.com'>E</a>");
        for (int i = 0; i < 80; ++i)
            html += QStringLiteral("<p>line</p>");
        const QByteArray body = QJsonDocument(QJsonObject{{"status", 1}, {"content", html}}).toJson();
        qmCan(**server, "contact", "", body, 1);
        open("关于我们", "copyright");
        QTRY_VERIFY(!page->contentLab()->text().isEmpty());
        const QStringList lines = page->contentLab()->text().split('\n');
        QCOMPARE(lines.mid(0, 4), QStringList({"A & B", "C", "D", "E"}));
        QVERIFY(!page->contentLab()->text().contains("alert"));
        QCOMPARE(page->contentLab()->textFormat(), Qt::PlainText);
        QTRY_VERIFY(page->contentScrollV()->verticalScrollBar()->maximum() > 0);
    }

    // A page shown and scrolled to its end: the lines of page text laid out meanwhile.
    qint64 showAndScroll(const QString &html)
    {
        const QByteArray body = QJsonDocument(QJsonObject{{"status", 1}, {"content", html}}).toJson();
        (*server)->clearRequests();
        qmCan(**server, "contact", "", body, 1);
        const qint64 before = QMAboutCompanyViewController::laidOutLineCount();
        open("关于我们", "copyright");
        if (!qmWaitUntil([this] { return page->contentLab()->height() > 0; }))
            return -1;
        QScrollBar *bar = page->contentScrollV()->verticalScrollBar();
        bar->setValue(bar->maximum());
        page->contentScrollV()->viewport()->repaint();
        return QMAboutCompanyViewController::laidOutLineCount() - before;
    }

    // Whether the viewport shows text (dark pixels on the white page).
    bool showsText()
    {
        const QImage shot = page->contentScrollV()->viewport()->grab().toImage();
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (qGray(shot.pixel(x, y)) < 200)
                    return true;
        return false;
    }

    // One paragraph of a million and a half characters (a page under the answer cap) is laid out
    // once, each line once: resizing the window does not lay it out again, and it scrolls to its
    // end.
    void hugePageShowsAtOnce()
    {
        const QString paragraph = QString("关于我们的服务条款与说明文字,").repeated(100000);
        QCOMPARE(paragraph.size(), 1500000);
        const qint64 work = showAndScroll("<p>" + paragraph + "</p>");
        QCOMPARE(page->contentLab()->text().size(), paragraph.size());
        QScrollBar *bar = page->contentScrollV()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        const qint64 before = QMAboutCompanyViewController::laidOutLineCount();
        for (int height : {600, 700, kQMDefaultWindowHeight}) {
            host->nav->resize(kQMDefaultWindowWidth, height);
            QVERIFY(qmWaitUntilQuiet());
        }
        QCOMPARE(QMAboutCompanyViewController::laidOutLineCount(), before);
        QCOMPARE(bar->maximum(), page->contentLab()->height() - page->contentScrollV()->viewport()->height());
        bar->setValue(bar->maximum());
        page->contentScrollV()->viewport()->repaint();
        QVERIFY(showsText());
        // Thousands of lines, about a line for every 22 characters of the width, each laid out once.
        const int lines = page->contentLab()->height() / page->contentLab()->fontMetrics().height();
        QVERIFY(lines > 1500000 / 30);
        QVERIFY2(work <= lines + lines / 10, qPrintable(QString("%1 lines laid out for %2").arg(work).arg(lines)));
        QCOMPARE(QMAboutCompanyViewController::laidOutLineCount(), before);
    }

    // A page of 750,000 short lines costs no more layout than one long run of a tenth of its
    // length: a line that surely fits is counted, not laid out, until it comes into sight. It is
    // as tall as its lines and shows text at its end.
    void manyShortLinesCostLikeOneLongRun()
    {
        const qint64 longRun = showAndScroll("<p>" + QString("服务条款与说明文字,").repeated(15000) + "</p>");
        QVERIFY(longRun > 1000);
        const qint64 shortLines = showAndScroll("<pre>" + QString("x\n").repeated(750000) + "</pre>");
        QVERIFY(page->contentLab()->text().count('\n') >= 749999);
        QVERIFY2(shortLines > 0 && shortLines < longRun,
                 qPrintable(QString("%1 lines laid out, one long run %2").arg(shortLines).arg(longRun)));
        // As tall as its lines, up to the tallest a widget can be.
        QVERIFY(page->contentLab()->height() >= qMin(750000 * (page->contentLab()->fontMetrics().height() - 1), QWIDGETSIZE_MAX));
        QVERIFY(showsText());
    }

    // A page that cannot be had stays empty under the logo and is not asked again.
    void failedPage_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("toast");
        QTest::newRow("refused") << QByteArray(R"({"status":0,"info":"页面不存在"})") << "页面不存在";
        QTest::newRow("failure") << QByteArray("http 500") << kQMTimeoutMsg;
        QTest::newRow("content not text") << QByteArray(R"({"status":1,"content":{"a":1}})") << "";
    }
    void failedPage()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, toast);
        qmCan(**server, "contact", "", answer, 1);
        QMToastRecorder toasts;
        open("关于我们", "copyright");
        if (!toast.isEmpty())
            QVERIFY(toasts.waitFor(toast));
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(page->contentLab()->text().isEmpty());
        QCOMPARE(asked().size(), 1);
    }
};

QM_TEST(TextPageTest)
#include "tst_textpage.moc"
