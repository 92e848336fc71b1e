#include "QMTestSupport.h"

#include "Platform/QMFont.h"
#include "Class/Game/V/QMGameDetailHeaderView.h"
#include "Class/Common/V/QMGameTableViewCell.h"
#include "Class/Common/V/QMGiftTableViewCell.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace {
// The size a widget draws with once its style sheet has been applied.
int shownPixelSize(QWidget *w)
{
    w->ensurePolished();
    return w->font().pixelSize();
}
} // namespace

class FontsTest : public QObject
{
    Q_OBJECT
private slots:
    void systemSizesArePixels_data()
    {
        QTest::addColumn<qreal>("points");
        QTest::addColumn<int>("pixels");
        QTest::newRow("10") << qreal(10) << 10;
        QTest::newRow("13") << qreal(13) << 13;
        QTest::newRow("17.4 rounds") << qreal(17.4) << 17;
        QTest::newRow("60") << qreal(60) << 60;
    }
    void systemSizesArePixels()
    {
        QFETCH(qreal, points);
        QFETCH(int, pixels);
        QCOMPARE(QMFont::systemFontOfSize(points).pixelSize(), pixels);
        QVERIFY(!QMFont::systemFontOfSize(points).bold());
        QCOMPARE(QMFont::boldSystemFontOfSize(points).pixelSize(), pixels);
        QVERIFY(QMFont::boldSystemFontOfSize(points).bold());
    }

    // Labels left to the default font draw in the phone label's 17, not Qt's small default.
    void theDefaultIsTheLabelsSeventeen()
    {
        QCOMPARE(QApplication::font().pixelSize(), 17);
        QLabel label(QStringLiteral("猜你喜欢"));
        QCOMPARE(shownPixelSize(&label), 17);
        QPushButton button(QStringLiteral("注册"));
        QCOMPARE(shownPixelSize(&button), 17);
    }

    void aGamesNameIsNotSmallerThanItsDownloadLine()
    {
        QMGameDetaiModel m;
        m.name = QStringLiteral("Sky Raiders");
        m.downloadcount = QStringLiteral("12");
        QMGameDetailHeaderView header(QRect(0, 0, 375, 100), m, false);
        QCOMPARE(shownPixelSize(header.nameLab()), 17);
        QCOMPARE(shownPixelSize(header.downNumLab()), 13);
    }

    // Row buttons style their look in a sheet; the sheet must not shrink their titles.
    void rowButtonTitlesKeepTheirSize()
    {
        QMGameTableViewCell game;
        QCOMPARE(shownPixelSize(game.downButton()), 15);
        QVERIFY(shownPixelSize(game.appNameLabel()) > shownPixelSize(game.downNumLabel()));
        QMGiftTableViewCell gift;
        QCOMPARE(shownPixelSize(gift.giftButton()), 15);
        // The title still fits its button.
        QVERIFY(gift.giftButton()->fontMetrics().horizontalAdvance(QStringLiteral("领 取")) < gift.giftButton()->width());
    }
};

QM_TEST(FontsTest)
#include "tst_fonts.moc"
