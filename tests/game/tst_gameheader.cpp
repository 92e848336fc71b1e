/*
 * Builds game-detail header views from models held in memory and checks what they draw: how many
 * of the five stars are lit, the download line, the name shown as plain text, and the card layout
 * with its button. No server is involved. Each case constructs the view in a 375-wide frame and
 * reads its child widgets.
 */
#include "QMTestSupport.h"

#include "Class/Game/V/QMGameDetailHeaderView.h"

#include <QLabel>
#include <QPushButton>

class GameHeaderTest : public QObject
{
    Q_OBJECT
private slots:
    void drawsItsRecord_data()
    {
        QTest::addColumn<QString>("star");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("size");
        QTest::addColumn<int>("lit");
        QTest::addColumn<QString>("line");
        // The rows fix the mapping: star 35 lights 3, while 50 and 80 light 5. Counts of 10000 and
        // above show in units of ten thousand with a plus. The size follows a bar only when
        // present.
        QTest::newRow("35, small count") << "35" << "9999" << "56.3M" << 3 << "9999次下载 | 56.3M";
        QTest::newRow("50, ten thousand") << "50" << "10000" << "56.3M" << 5 << "1万+次下载 | 56.3M";
        QTest::newRow("80, no size") << "80" << "123456" << "" << 5 << "12万+次下载";
        QTest::newRow("nothing") << QString() << QString() << QString() << 0 << "0次下载";
        QTest::newRow("zero with size") << "0" << QString() << "1G" << 0 << "0次下载 | 1G";
    }
    void drawsItsRecord()
    {
        QFETCH(QString, star);
        QFETCH(QString, count);
        QFETCH(QString, size);
        QFETCH(int, lit);
        QFETCH(QString, line);
        QMGameDetaiModel m;
        // Markup in the name must show as literal text.
        m.name = "<b>Sky</b> Raiders";
        m.star = star;
        m.downloadcount = count;
        m.size = size;
        QMGameDetailHeaderView header(QRect(0, 0, 375, 100), m, false);
        int shownLit = 0;
        for (QLabel *s : header.stars())
            shownLit += s->objectName() == "icon_star_press";
        QCOMPARE(shownLit, lit);
        QCOMPARE(header.stars().size(), 5);
        QCOMPARE(header.downNumLab()->text(), line);
        QCOMPARE(header.nameLab()->text(), m.name);
        QCOMPARE(header.nameLab()->textFormat(), Qt::PlainText);
    }

    void buttonOnlyOutsideTheDetailPage()
    {
        QMGameDetaiModel m;
        m.name = "A";
        QMGameDetailHeaderView card(QRect(0, 0, 375, 100), m, false);
        QVERIFY(card.chectBtn());
        QCOMPARE(card.chectBtn()->text(), QString("查 看"));
        // The button is 60 wide and 10 from the right edge: x = 375 - 10 - 60 = 305, and y = 10 +
        // 25 = 35.
        QCOMPARE(card.chectBtn()->geometry(), QRect(375 - 10 - 60, 10 + 25, 60, 30));
        QCOMPARE(card.headerImgV()->geometry(), QRect(10, 10, 80, 80));
        QCOMPARE(card.nameLab()->geometry(), QRect(100, 10, 275, 20));
        QCOMPARE(card.downNumLab()->geometry(), QRect(100, 70, 275, 20));
        // Passing true builds the detail-page header, which has no button at all.
        QMGameDetailHeaderView top(QRect(0, 0, 375, 100), m, true);
        QVERIFY(!top.chectBtn());
        QVERIFY(top.findChildren<QPushButton *>().isEmpty());
    }
};

QM_TEST(GameHeaderTest)
#include "tst_gameheader.moc"
