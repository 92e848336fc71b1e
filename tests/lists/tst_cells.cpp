/*
 * Tests for the game and gift list rows. Each test builds a QMGameModel, hands it to a cell
 * through setCellModel, and reads back the cell's labels, star pictures and button. The model is
 * handed over either wrapped in a QVariant or as it is. game() fills only the rating, download
 * count and size, and it puts markup in the name so that the name's plain-text display is checked
 * too. litStars counts the lit stars by comparing pixmap cache keys with the two star images. Data
 * rows cover rating rounding, counts in units of ten thousand and gift claim states, and a last
 * test only saves a screenshot.
 */
#include "QMTestSupport.h"

#include "Class/Common/M/QMGameModel.h"
#include "Class/Common/V/QMGameTableViewCell.h"
#include "Class/Common/V/QMGiftTableViewCell.h"
#include "Platform/QMImage.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>

namespace {

// Empty defaults stand for fields the server left out; the bold tags in the name let every row
// check that server text is never read as markup.
QMGameModel game(const QString &star, const QString &downloadcount = QString(), const QString &size = QString())
{
    QMGameModel m;
    m.name = QStringLiteral("<b>Game</b>");
    m.star = star;
    m.downloadcount = downloadcount;
    m.size = size;
    return m;
}

int litStars(QMGameTableViewCell &cell)
{
    // Both keys come from the same named images at the 13 × 13 size the cell is expected to use; a
    // star matches only if it shows that same cached pixmap.
    const qint64 lit = QMImage::named("icon_star_press", QSize(13, 13)).cacheKey();
    const qint64 unlit = QMImage::named("icon_star_unpress", QSize(13, 13)).cacheKey();
    int n = 0;
    // A star showing neither picture returns -1 at once, so a blank or unexpected image fails the
    // comparison instead of counting as unlit.
    for (QLabel *star : cell.starArray()) {
        const qint64 key = star->pixmap().cacheKey();
        if (key == lit)
            ++n;
        else if (key != unlit)
            return -1; // a star showing neither picture
    }
    return n;
}

} // namespace

class CellsTest : public QObject
{
    Q_OBJECT
private slots:
    // One star for each full 10 points, capped at 5: "35.9" gives 3, not 4, "60" and "999" give 5,
    // and negative, absent or non-numeric ratings give 0.
    void stars_data()
    {
        QTest::addColumn<QString>("star");
        QTest::addColumn<int>("lit");
        QTest::newRow("35") << "35" << 3;
        QTest::newRow("35.9") << "35.9" << 3;
        QTest::newRow("9") << "9" << 0;
        QTest::newRow("50") << "50" << 5;
        QTest::newRow("60") << "60" << 5;
        QTest::newRow("999") << "999" << 5;
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("negative") << "-20" << 0;
        QTest::newRow("absent") << QString() << 0;
        QTest::newRow("text") << "abc" << 0;
    }
    void stars()
    {
        QFETCH(QString, star);
        QFETCH(int, lit);
        QMGameTableViewCell cell;
        cell.setCellModel(QVariant::fromValue(game(star)));
        QCOMPARE(litStars(cell), lit);
    }

    // A cell given a second model must darken the stars the first one lit: 5 stars, then "20" must
    // leave exactly 2 lit.
    void reusedRowKeepsNoStars()
    {
        QMGameTableViewCell cell;
        cell.setCellModel(game("50"));
        QCOMPARE(litStars(cell), 5);
        cell.setCellModel(game("20"));
        QCOMPARE(litStars(cell), 2);
    }

    // Counts from 10000 up show in units of ten thousand, truncated: 123456 becomes 12 with the
    // plus sign. A size is appended after " | " only when it is non-empty, and an absent count
    // shows 0.
    void downloadLine_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("text");
        QTest::newRow("9999") << "9999" << QString() << "9999次下载";
        QTest::newRow("10000") << "10000" << QString() << "1万+次下载";
        QTest::newRow("123456") << "123456" << QString() << "12万+次下载";
        QTest::newRow("absent count") << QString() << QString() << "0次下载";
        QTest::newRow("with size") << "500" << "35.2M" << "500次下载 | 35.2M";
        QTest::newRow("tens of thousands with size") << "250000" << "1.2G" << "25万+次下载 | 1.2G";
        QTest::newRow("empty size") << "500" << "" << "500次下载";
    }
    void downloadLine()
    {
        QFETCH(QString, count);
        QFETCH(QString, size);
        QFETCH(QString, text);
        QMGameTableViewCell cell;
        cell.setCellModel(game("0", count, size));
        QCOMPARE(cell.downNumLabel()->text(), text);
        // Server text shows as it stands, never as markup.
        QCOMPARE(cell.appNameLabel()->text(), QString("<b>Game</b>"));
        QCOMPARE(cell.appNameLabel()->textFormat(), Qt::PlainText);
        // The row leaves its button to the screen.
        QCOMPARE(cell.downButton()->text(), QString("下载"));
    }

    // Only isget "1" gives the viewing title; "0" and absent give the claiming title. The bottom
    // line joins the deadline from endtime and the remaining count. An absent nums drops the
    // remaining part, while an empty one keeps the label with nothing after it.
    void giftRow_data()
    {
        QTest::addColumn<QString>("isget");
        QTest::addColumn<QString>("nums");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("bottom");
        // The expected date is formatted in local time the same way, so it matches whatever time
        // zone the tests run in.
        const QString date = QDateTime::fromSecsSinceEpoch(1500000000).toString("yyyy-MM-dd");
        QTest::newRow("not claimed") << "0" << "12" << "领 取" << QString("截止:%1 剩余:12").arg(date);
        QTest::newRow("claimed") << "1" << "12" << "查 看" << QString("截止:%1 剩余:12").arg(date);
        QTest::newRow("isget absent") << QString() << "3" << "领 取" << QString("截止:%1 剩余:3").arg(date);
        QTest::newRow("none left") << "0" << "0" << "领 取" << QString("截止:%1 剩余:0").arg(date);
        QTest::newRow("nums empty") << "0" << "" << "领 取" << QString("截止:%1 剩余:").arg(date);
        QTest::newRow("nums absent") << "1" << QString() << "查 看" << QString("截止:%1").arg(date);
    }
    void giftRow()
    {
        QFETCH(QString, isget);
        QFETCH(QString, nums);
        QFETCH(QString, button);
        QFETCH(QString, bottom);
        QMGameModel pack;
        pack.packname = "新手礼包";
        pack.addressnum = "全区全服";
        pack.endtime = "1500000000";
        pack.isget = isget;
        pack.nums = nums;
        QMGiftTableViewCell cell;
        cell.setCellModel(QVariant::fromValue(pack));
        QCOMPARE(cell.giftButton()->text(), button);
        QCOMPARE(cell.bottomLabel()->text(), bottom);
        QCOMPARE(cell.packNameLabel()->text(), QString("新手礼包"));
        QCOMPARE(cell.adressLabel()->text(), QString("全区全服"));
    }

    // Lays both rows out 80 px tall in a 375-wide parent and waits for exposure so they have
    // painted; it checks nothing and only saves the image for inspection.
    void screenshot()
    {
        QWidget w;
        w.resize(375, 160);
        auto *g = new QMGameTableViewCell(&w);
        g->setGeometry(0, 0, 375, 80);
        g->setCellModel(game("35", "123456", "35.2M"));
        auto *p = new QMGiftTableViewCell(&w);
        p->setGeometry(0, 80, 375, 80);
        QMGameModel pack;
        pack.packname = "新手礼包";
        pack.addressnum = "全区全服";
        pack.endtime = "1500000000";
        pack.nums = "12";
        p->setCellModel(pack);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        qmSaveScreenshot(&w, "rows");
    }
};
QM_TEST(CellsTest)
#include "tst_cells.moc"
