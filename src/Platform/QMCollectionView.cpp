/*
 * A recycling grid: layoutItems asks the layout for frames only when the width or the count
 * changed, sizes the content to them plus the header's shown height, then showItemsInSight gives
 * cells to the items meeting the viewport and pools the rest. Every frame is shifted down by
 * headerShown, so a pulled or refreshing header pushes the items down. Presses, drags and taps
 * come through QMScrollGesture and wheel turns through QMSubtreeEvents and QMWheelPull; both end
 * in setPull, releasePull or the header's userDidPull. No cells appear until the layout, count
 * provider, factory and configurator are all set.
 */
#include "Platform/QMCollectionView.h"

#include "Platform/QMDoubleClickFilter.h"
#include "Platform/QMRefreshHeader.h"
#include "Platform/QMScrollGesture.h"
#include "Platform/QMSubtreeEvents.h"

#include <QScrollBar>
#include <QWheelEvent>
#include <QtMath>

namespace {
// Pixel deltas are used as they are; otherwise the angle delta is halved, so a 120 notch moves 60
// pixels.
int wheelPixels(const QWheelEvent *event, bool vertical)
{
    const QPoint pixel = event->pixelDelta();
    if (!pixel.isNull())
        return vertical ? pixel.y() : pixel.x();
    return (vertical ? event->angleDelta().y() : event->angleDelta().x()) / 2;
}
} // namespace

QMCollectionView::QMCollectionView(QWidget *parent) : QScrollArea(parent), m_content(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll bars stay hidden and the content is not stretched: layoutItems gives it its size.
    setWidgetResizable(false);
    m_content->setObjectName(QStringLiteral("collectionContent"));
    m_content->setAutoFillBackground(true);
    QPalette pal = m_content->palette();
    pal.setColor(QPalette::Window, Qt::white);
    m_content->setPalette(pal);
    setWidget(m_content);
    // Scrolling changes which items are in sight.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &QMCollectionView::showItemsInSight);

    QMScrollGesture::View hand;
    // A press outside the viewport's subtree is not the grid's; inside, it is the item whose cell
    // holds the target, or -1 on the header, the background or a view laid over the grid.
    hand.pressed = [this](QWidget *target, const QPoint &) -> std::optional<int> {
        if (target != viewport() && !viewport()->isAncestorOf(target))
            return std::nullopt;
        return cellItemOf(target);
    };
    // The global point becomes a content point; indexForItemAtPoint removes the header's height
    // itself.
    hand.itemAt = [this](const QPoint &global) { return indexForItemAtPoint(m_content->mapFromGlobal(global)); };
    // The grid has no end to pull.
    hand.overscroll = [this](int down, int) { setPull(down); };
    hand.released = [this] { releasePull(); };
    hand.tapped = [this](int index) { emit didSelectItemAtIndex(index); };
    m_gesture = new QMScrollGesture(this, std::move(hand));
    QMSubtreeEvents::watch(this, this, [this](QWidget *watched, QEvent *event) {
        return event->type() == QEvent::Wheel && wheel(watched, static_cast<QWheelEvent *>(event));
    });
}

QMCollectionView::~QMCollectionView() = default;

void QMCollectionView::setCollectionViewLayout(QMCollectionViewLayout *layout)
{
    m_layout = layout;
    // Forces prepareLayout on the next pass even at the same width and count.
    m_laidWidth = -1;
    layoutItems();
}

void QMCollectionView::setNumberOfItemsProvider(std::function<int()> provider)
{
    m_numberOfItems = std::move(provider);
}

void QMCollectionView::setCellFactory(std::function<QWidget *()> factory)
{
    m_cellFactory = std::move(factory);
}

void QMCollectionView::setCellConfigurator(std::function<void(QWidget *, int)> configure)
{
    m_configure = std::move(configure);
}

void QMCollectionView::setRefreshHeader(QMRefreshHeader *header)
{
    // Setting the same header again keeps it; only a different old one is deleted.
    if (m_header && m_header != header)
        m_header->deleteLater();
    m_header = header;
    if (header) {
        header->setParent(m_content);
        // A change of state (refreshing or not) changes headerShown, so the items move.
        connect(header, &QMRefreshComponent::stateChanged, this, &QMCollectionView::layoutItems);
    }
    layoutItems();
}

QMRefreshHeader *QMCollectionView::refreshHeader() const
{
    return m_header;
}

void QMCollectionView::reloadData()
{
    // Every cell in sight goes back to the pool, so each item in sight is configured afresh.
    for (int index : m_visible.keys())
        recycle(index);
    layoutItems();
    // Other items lie under the pointer now, whether or not their number changed: a press on
    // them taps nothing.
    QMDoubleClickFilter::noteChange(viewport());
    m_gesture->endTap();
}

void QMCollectionView::recycle(int index)
{
    QWidget *cell = m_visible.take(index);
    if (!cell)
        return;
    cell->hide();
    m_pool << cell;
}

int QMCollectionView::headerShown() const
{
    if (!m_header)
        return 0;
    // While refreshing the header is at least refreshHeight tall: refreshHeight 60 with a pull of
    // 20 shows 60, a pull of 90 shows 90.
    return m_header->isRefreshing() ? qMax(m_header->refreshHeight(), m_header->pullDistance()) : m_header->pullDistance();
}

QRect QMCollectionView::frameForItemAtIndex(int index) const
{
    // An index the layout has not placed yet has no frame.
    if (!m_layout || index < 0 || index >= m_laidCount)
        return QRect();
    return m_layout->layoutAttributesForItemAtIndex(index).translated(0, headerShown()).toRect();
}

int QMCollectionView::indexForItemAtPoint(const QPoint &contentPoint) const
{
    if (!m_layout)
        return -1;
    const QPointF inGrid(contentPoint.x(), contentPoint.y() - headerShown());
    // A 1×1 rect asks the layout for candidates; each frame is then checked exactly and the first
    // that contains the point wins.
    for (int index : m_layout->indexesOfItemsInRect(QRectF(inGrid, QSizeF(1, 1)))) {
        if (index < m_laidCount && m_layout->layoutAttributesForItemAtIndex(index).toRect().contains(inGrid.toPoint()))
            return index;
    }
    return -1;
}

int QMCollectionView::cellItemOf(const QWidget *widget) const
{
    // Climbs to the direct child of the content; the header is such a child too but is not in
    // m_visible, so it gives -1.
    for (const QWidget *w = widget; w && w != m_content; w = w->parentWidget()) {
        if (w->parentWidget() == m_content)
            return m_visible.key(const_cast<QWidget *>(w), -1);
    }
    return -1;
}

void QMCollectionView::layoutItems()
{
    const int width = viewport()->width();
    // No provider or a negative count both count as zero items.
    const int count = m_numberOfItems ? qMax(0, m_numberOfItems()) : 0;
    // The frames only change with the width and the number of items.
    if (m_layout && (width != m_laidWidth || count != m_laidCount)) {
        m_layout->prepareLayout(width, count);
        m_laidWidth = width;
        m_laidCount = count;
    }
    const int top = headerShown();
    if (m_header) {
        m_header->setGeometry(0, 0, width, top);
        m_header->setVisible(top > 0);
    }
    const int contentHeight = m_layout && m_laidCount > 0 ? qCeil(m_layout->collectionViewContentSize().height()) : 0;
    // The content is at least the viewport's height: frames 300 tall with a 60 header in an 800
    // viewport give 800.
    m_content->resize(width, qMax(contentHeight + top, viewport()->height()));
    showItemsInSight();
}

void QMCollectionView::showItemsInSight()
{
    // A count that no longer matches the laid one means stale frames; cells wait for layoutItems.
    if (!m_layout || !m_cellFactory || !m_configure || !m_numberOfItems || m_numberOfItems() != m_laidCount)
        return;
    const int top = headerShown();
    // The sight rect is in layout coordinates: at scroll 0 with a 60 header and a 600 viewport it
    // spans -60 to 540.
    const QRectF sight(0, verticalScrollBar()->value() - top, viewport()->width(), viewport()->height());
    const QList<int> shown = m_layout->indexesOfItemsInRect(sight);
    // Cells out of sight go back to the pool first, so the loop below can reuse them.
    for (int index : m_visible.keys()) {
        if (!shown.contains(index))
            recycle(index);
    }
    for (int index : shown) {
        QWidget *cell = m_visible.value(index);
        if (!cell) {
            // Only a newly assigned cell is configured; one already showing this item keeps its
            // content and just gets its frame again.
            cell = m_pool.isEmpty() ? m_cellFactory() : m_pool.takeLast();
            cell->setParent(m_content);
            m_configure(cell, index);
            m_visible.insert(index, cell);
        }
        cell->setGeometry(m_layout->layoutAttributesForItemAtIndex(index).translated(0, top).toRect());
        cell->show();
    }
}

void QMCollectionView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    layoutItems();
}

void QMCollectionView::setPull(int distance)
{
    if (!m_header)
        return;
    m_header->setPullDistance(distance);
    // The header's new height moves every item.
    layoutItems();
}

void QMCollectionView::releasePull()
{
    if (!m_header)
        return;
    // Read before setPull(0) clears it: with refreshHeight 60, letting go at 75 starts a refresh,
    // at 40 it does not.
    const int pulled = m_header->pullDistance();
    setPull(0);
    if (pulled >= m_header->refreshHeight())
        m_header->userDidPull();
}

bool QMCollectionView::wheel(QWidget *watched, QWheelEvent *event)
{
    // One delivery a step: the viewport's, or that of a view laid over the grid, which keeps its
    // wheel from the viewport.
    const bool overGrid = watched == viewport() || (watched->parentWidget() == viewport() && watched != m_content);
    if (!m_header || !isVisible() || !overGrid)
        return false;
    const int dy = wheelPixels(event, true);
    // A turn more sideways than vertical is left alone.
    if (qAbs(wheelPixels(event, false)) > qAbs(dy))
        return false;
    QScrollBar *bar = verticalScrollBar();
    const bool atTop = bar->value() <= bar->minimum();
    // Wheeling on at the top pulls the grid down, once a turn.
    if (m_wheelPull.step(event, dy, atTop, false, m_header->refreshHeight(), 0) == QMWheelPull::Pull::Down)
        m_header->userDidPull();
    // True only for an upward turn at the top, where the bar cannot move anyway; every other turn
    // is left to the scroll area.
    return dy > 0 && atTop;
}
