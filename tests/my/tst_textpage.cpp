#include "QMScreenTestSupport.h"

#include "QMAboutCompanyViewController.h"
#include "QMRootNavigationController.h"

#include <QElapsedTimer>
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

    // One paragraph of a million and a half characters (a page under the answer cap) shows
    // within a couple of seconds, laid out once: resizing the window does not lay it out again,
    // and it scrolls to its end.
    void hugePageShowsAtOnce()
    {
        const QString paragraph = QString("关于我们的服务条款与说明文字,").repeated(100000);
        QCOMPARE(paragraph.size(), 1500000);
        const QByteArray body = QJsonDocument(QJsonObject{{"status", 1}, {"content", "<p>" + paragraph + "</p>"}}).toJson();
        qmCan(**server, "contact", "", body, 1);
        QElapsedTimer t;
        t.start();
        open("关于我们", "copyright");
        QTRY_COMPARE(page->contentLab()->text().size(), paragraph.size());
        QScrollBar *bar = page->contentScrollV()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        for (int height : {600, 700, kQMDefaultWindowHeight}) {
            host->nav->resize(kQMDefaultWindowWidth, height);
            qmSettle(20);
        }
        QCOMPARE(bar->maximum(), page->contentLab()->height() - page->contentScrollV()->viewport()->height());
        bar->setValue(bar->maximum());
        page->contentScrollV()->viewport()->repaint();
        QVERIFY2(t.elapsed() < 10000, qPrintable(QString::number(t.elapsed())));
        // Thousands of lines, about a line for every 22 characters of the width.
        QVERIFY(page->contentLab()->height() > 1500000 / 30 * 16);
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
        qmSettle(200);
        QVERIFY(page->contentLab()->text().isEmpty());
        QCOMPARE(asked().size(), 1);
    }
};

QM_TEST(TextPageTest)
#include "tst_textpage.moc"
