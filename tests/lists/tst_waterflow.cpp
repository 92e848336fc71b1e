/*
 * Checks the frames a waterflow layout computes for a 320-point-wide view. A delegate supplies
 * each item's height and, optionally, a column count, and prepareLayout places the items. The test
 * then reads the frames back both as one list and item by item, and checks the content height.
 * Each item is expected in the column whose bottom is highest, with ties going to the leftmost
 * column. A second prepareLayout must replace the first one's frames rather than add to them.
 */
#include "QMTestSupport.h"

#include "Expand/Tool/ZPWaterflowLayout.h"

namespace {

// A grid that answers the item heights from a list, and optionally a column count.
class Grid : public ZPWaterflowLayoutDelegate
{
public:
    QList<qreal> heights;
    QVariant columns; // invalid: the layout's default
    // QList::value returns 0 for an index past the end, so an item without a listed height is 0
    // high.
    qreal waterflowLayoutHeightForItemAtIndex(ZPWaterflowLayout *, int index, qreal) override { return heights.value(index); }
    qreal columnCountInWaterflowLayout(ZPWaterflowLayout *layout) override
    {
        // An invalid variant defers to the base delegate's count; any valid one, even 0, -3 or
        // 2.9, reaches the layout as a real.
        return columns.isValid() ? columns.toReal() : ZPWaterflowLayoutDelegate::columnCountInWaterflowLayout(layout);
    }
};

} // namespace

class WaterflowTest : public QObject
{
    Q_OBJECT
private slots:
    void frames_data()
    {
        QTest::addColumn<QVariant>("columns");
        QTest::addColumn<QList<qreal>>("heights");
        QTest::addColumn<QList<QRectF>>("frames");
        QTest::addColumn<qreal>("contentHeight");
        // A 320-point-wide grid with the defaults: two columns of 145 at x 10 and 165.
        QTest::newRow("defaults, 80-point items")
            << QVariant() << QList<qreal>{80, 80, 80, 80, 80}
            << QList<QRectF>{{10, 10, 145, 80}, {165, 10, 145, 80}, {10, 100, 145, 80}, {165, 100, 145, 80}, {10, 190, 145, 80}}
            << 270.0;
        // After item 0 (100 high), column 0 ends at 110 and column 1 at 50, so items 2 and 3 both
        // land in column 1, at y 60 and 110; the content ends at 150.
        QTest::newRow("into the shortest column")
            << QVariant() << QList<qreal>{100, 40, 40, 40}
            << QList<QRectF>{{10, 10, 145, 100}, {165, 10, 145, 40}, {165, 60, 145, 40}, {165, 110, 145, 40}} << 150.0;
        QTest::newRow("equal heights go left")
            << QVariant() << QList<qreal>{50, 50, 30}
            << QList<QRectF>{{10, 10, 145, 50}, {165, 10, 145, 50}, {10, 70, 145, 30}} << 100.0;
        QTest::newRow("a 0-high item leaves its column at the top")
            << QVariant() << QList<qreal>{0, 50, 30}
            << QList<QRectF>{{10, 10, 145, 0}, {10, 10, 145, 50}, {165, 10, 145, 30}} << 60.0;
        // The count is truncated, not rounded: 2.9 gives the same two 145-point columns as the
        // default.
        QTest::newRow("2.9 columns are 2")
            << QVariant(2.9) << QList<qreal>{80, 80}
            << QList<QRectF>{{10, 10, 145, 80}, {165, 10, 145, 80}} << 90.0;
        // Three columns share 320 minus two 10-point insets and two 10-point gaps, which is 280
        // points or 93 1/3 each, so x steps by 103 1/3 from 10.
        QTest::newRow("three columns")
            << QVariant(3.0) << QList<qreal>{20, 20, 20, 20}
            << QList<QRectF>{{10, 10, 93 + 1.0 / 3, 20}, {113 + 1.0 / 3, 10, 93 + 1.0 / 3, 20},
                             {216 + 2.0 / 3, 10, 93 + 1.0 / 3, 20}, {10, 40, 93 + 1.0 / 3, 20}}
            << 60.0;
        QTest::newRow("no column count is one column")
            << QVariant(0.0) << QList<qreal>{20, 20}
            << QList<QRectF>{{10, 10, 300, 20}, {10, 40, 300, 20}} << 60.0;
        QTest::newRow("a negative column count is one column")
            << QVariant(-3.0) << QList<qreal>{20}
            << QList<QRectF>{{10, 10, 300, 20}} << 30.0;
        QTest::newRow("no items") << QVariant() << QList<qreal>{} << QList<QRectF>{} << 0.0;
    }
    void frames()
    {
        QFETCH(QVariant, columns);
        QFETCH(QList<qreal>, heights);
        QFETCH(QList<QRectF>, frames);
        QFETCH(qreal, contentHeight);
        Grid grid;
        grid.heights = heights;
        grid.columns = columns;
        ZPWaterflowLayout layout;
        layout.setDelegate(&grid);
        layout.prepareLayout(320, int(heights.size()));
        // A 1x1 rect still yields every item's frame, so the whole expected list is compared
        // against it.
        const QList<QRectF> got = layout.layoutAttributesForElementsInRect(QRectF(0, 0, 1, 1));
        QCOMPARE(got.size(), frames.size());
        for (int i = 0; i < got.size(); ++i) {
            // A tolerance is used because the three-column widths and offsets are thirds.
            QVERIFY2(qAbs(got.at(i).x() - frames.at(i).x()) < 1e-6 && qAbs(got.at(i).y() - frames.at(i).y()) < 1e-6
                         && qAbs(got.at(i).width() - frames.at(i).width()) < 1e-6
                         && qAbs(got.at(i).height() - frames.at(i).height()) < 1e-6,
                     qPrintable(QString("item %1").arg(i)));
            QCOMPARE(layout.layoutAttributesForItemAtIndex(i), got.at(i));
        }
        // The content is as high as the lowest item plus the bottom inset (10).
        QCOMPARE(layout.collectionViewContentSize(), QSizeF(0, contentHeight + 10));
    }

    void recomputesFromScratch()
    {
        Grid grid;
        grid.heights = {80, 80, 80};
        ZPWaterflowLayout layout;
        layout.setDelegate(&grid);
        layout.prepareLayout(320, 3);
        layout.prepareLayout(320, 1);
        QCOMPARE(layout.layoutAttributesForElementsInRect({}).size(), 1);
        // Only the second prepareLayout's single 80-high item counts: 10 + 80 + a 10-point bottom
        // inset gives 100.
        QCOMPARE(layout.collectionViewContentSize(), QSizeF(0, 100));
    }
};
QM_TEST(WaterflowTest)
#include "tst_waterflow.moc"
