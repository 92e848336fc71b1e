/*
 * Computes waterfall frames in computeFrames, a pure function of the parameters, the view width,
 * the item count and a height callback, and keeps the result in m_last. prepareLayout gathers the
 * parameters from the delegate, or the defaults when there is none. It must run before the frame,
 * content-size and search queries, because they only read m_last. indexesOfItemsInRect uses the
 * recorded tallest item and the order of the tops to narrow its scan over the frames.
 */
#include "Expand/Tool/ZPWaterflowLayout.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kDefaultColumnCount = 2;
constexpr qreal kDefaultMargin = 10;
} // namespace

qreal ZPWaterflowLayoutDelegate::columnCountInWaterflowLayout(ZPWaterflowLayout *)
{
    return kDefaultColumnCount;
}

qreal ZPWaterflowLayoutDelegate::columnMarginInWaterflowLayout(ZPWaterflowLayout *)
{
    return kDefaultMargin;
}

qreal ZPWaterflowLayoutDelegate::rowMarginInWaterflowLayout(ZPWaterflowLayout *)
{
    return kDefaultMargin;
}

QMarginsF ZPWaterflowLayoutDelegate::edgeInsetsInWaterflowLayout(ZPWaterflowLayout *)
{
    return LZPDefaulEdgeInsets;
}

ZPWaterflowLayout::Result ZPWaterflowLayout::computeFrames(const Parameters &p, qreal viewWidth, int count,
                                                           const HeightForItem &heightFor)
{
    const int columns = qMax(1, p.columnCount);
    Result out;
    out.columnHeights = QList<qreal>(columns, p.edgeInsets.top());
    // The columns share what is left after the insets and gaps. For example, viewWidth 320 with
    // insets of 10, 2 columns and a margin of 10 gives (320 - 10 - 10 - 10) / 2 = 145.
    const qreal width = (viewWidth - p.edgeInsets.left() - p.edgeInsets.right() - (columns - 1) * p.columnMargin) / columns;
    for (int i = 0; i < count; ++i) {
        const qreal height = heightFor ? heightFor(i, width) : 0;
        // The strict "<" below keeps the leftmost of equally short columns.
        int column = 0;
        qreal lowest = out.columnHeights.at(0);
        for (int c = 1; c < columns; ++c) {
            if (out.columnHeights.at(c) < lowest) {
                lowest = out.columnHeights.at(c);
                column = c;
            }
        }
        const qreal x = p.edgeInsets.left() + column * (width + p.columnMargin);
        qreal y = lowest;
        // The first item of a column sits right at the top inset.
        if (y != p.edgeInsets.top())
            y += p.rowMargin;
        const QRectF frame(x, y, width, height);
        // Records whether any item starts above the one before it, which only a negative height
        // can cause; the narrowed search depends on this.
        if (!out.frames.isEmpty() && y < out.frames.constLast().y())
            out.topsInOrder = false;
        out.tallestItem = qMax(out.tallestItem, height);
        out.frames.append(frame);
        out.columnHeights[column] = frame.y() + frame.height();
        out.contentHeight = qMax(out.contentHeight, out.columnHeights.at(column));
    }
    return out;
}

int ZPWaterflowLayout::columnCount()
{
    const qreal asked = m_delegate ? m_delegate->columnCountInWaterflowLayout(this) : kDefaultColumnCount;
    // A count below 1 would leave no column to place items in.
    return qMax(1, int(std::trunc(asked)));
}

qreal ZPWaterflowLayout::columnMargin()
{
    return m_delegate ? m_delegate->columnMarginInWaterflowLayout(this) : kDefaultMargin;
}

qreal ZPWaterflowLayout::rowMargin()
{
    return m_delegate ? m_delegate->rowMarginInWaterflowLayout(this) : kDefaultMargin;
}

QMarginsF ZPWaterflowLayout::edgeInsets()
{
    return m_delegate ? m_delegate->edgeInsetsInWaterflowLayout(this) : LZPDefaulEdgeInsets;
}

ZPWaterflowLayout::Parameters ZPWaterflowLayout::parameters()
{
    return Parameters{columnCount(), columnMargin(), rowMargin(), edgeInsets()};
}

void ZPWaterflowLayout::prepareLayout(qreal viewWidth, int itemCount)
{
    m_last = computeFrames(parameters(), viewWidth, itemCount, [this](int index, qreal itemWidth) {
        return m_delegate ? m_delegate->waterflowLayoutHeightForItemAtIndex(this, index, itemWidth) : 0;
    });
}

QList<QRectF> ZPWaterflowLayout::layoutAttributesForElementsInRect(const QRectF &) const
{
    return m_last.frames;
}

QRectF ZPWaterflowLayout::layoutAttributesForItemAtIndex(int index) const
{
    return m_last.frames.value(index);
}

QSizeF ZPWaterflowLayout::collectionViewContentSize()
{
    return QSizeF(0, m_last.contentHeight + edgeInsets().bottom());
}

QList<int> ZPWaterflowLayout::indexesOfItemsInRect(const QRectF &rect) const
{
    QList<int> out;
    const QList<QRectF> &frames = m_last.frames;
    int first = 0;
    int end = int(frames.size());
    if (m_last.topsInOrder) {
        // An item that reaches into the rectangle starts at most the tallest item's height above it.
        const qreal from = rect.top() - m_last.tallestItem;
        first = int(std::lower_bound(frames.cbegin(), frames.cend(), from,
                                     [](const QRectF &f, qreal y) { return f.y() < y; })
                    - frames.cbegin());
        end = int(std::upper_bound(frames.cbegin(), frames.cend(), rect.bottom(),
                                   [](qreal y, const QRectF &f) { return y < f.y(); })
                  - frames.cbegin());
    }
    for (int i = first; i < end; ++i) {
        if (frames.at(i).intersects(rect))
            out << i;
    }
    return out;
}
