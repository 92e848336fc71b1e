#pragma once

#include "Platform/QMCollectionView.h"

#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <functional>

class ZPWaterflowLayout;

// What the grid tells its layout. The item height is required; the other answers have defaults
// (two columns, spacing 10 both ways, insets 10 all round) that a delegate may override.
class ZPWaterflowLayoutDelegate
{
public:
    virtual ~ZPWaterflowLayoutDelegate() = default;
    virtual qreal waterflowLayoutHeightForItemAtIndex(ZPWaterflowLayout *layout, int index, qreal itemWidth) = 0;
    // Truncated to a whole number; below 1 counts as 1.
    virtual qreal columnCountInWaterflowLayout(ZPWaterflowLayout *layout);
    virtual qreal columnMarginInWaterflowLayout(ZPWaterflowLayout *layout);
    virtual qreal rowMarginInWaterflowLayout(ZPWaterflowLayout *layout);
    virtual QMarginsF edgeInsetsInWaterflowLayout(ZPWaterflowLayout *layout);
};

inline const QMarginsF LZPDefaulEdgeInsets(10, 10, 10, 10);

// Places items in equal-width columns, each into the column that is shortest so far (the leftmost
// of equal ones). The frames come from one pure function; the layout keeps the last pass.
class ZPWaterflowLayout : public QMCollectionViewLayout
{
public:
    struct Parameters
    {
        int columnCount = 2;
        qreal columnMargin = 10;
        qreal rowMargin = 10;
        QMarginsF edgeInsets = LZPDefaulEdgeInsets;
    };
    struct Result
    {
        QList<QRectF> frames;
        qreal contentHeight = 0; // the lowest item's bottom edge
        QList<qreal> columnHeights;
        qreal tallestItem = 0;
        bool topsInOrder = true; // no item above the one before it (no negative height)
    };
    using HeightForItem = std::function<qreal(int index, qreal itemWidth)>;

    // The frames of `count` items in a view `viewWidth` wide.
    static Result computeFrames(const Parameters &parameters, qreal viewWidth, int count, const HeightForItem &heightFor);

    // The delegate owns the layout and outlives it.
    void setDelegate(ZPWaterflowLayoutDelegate *delegate) { m_delegate = delegate; }
    ZPWaterflowLayoutDelegate *delegate() const { return m_delegate; }

    int columnCount();
    qreal columnMargin();
    qreal rowMargin();
    QMarginsF edgeInsets();

    // Recomputes every item from scratch.
    void prepareLayout(qreal viewWidth, int itemCount) override;
    // Every item, whatever the rectangle.
    QList<QRectF> layoutAttributesForElementsInRect(const QRectF &rect) const;
    QRectF layoutAttributesForItemAtIndex(int index) const override;
    // Width 0; height the lowest item's bottom plus the bottom inset.
    QSizeF collectionViewContentSize() override;
    // The items whose frames meet `rect`, in order: what a grid shows of a long list. Each item
    // goes to the shortest column, so the tops only grow with the index; that bounds the search.
    QList<int> indexesOfItemsInRect(const QRectF &rect) const override;

private:
    Parameters parameters();

    ZPWaterflowLayoutDelegate *m_delegate = nullptr;
    Result m_last;
};
