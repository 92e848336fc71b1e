/*
 * A scrolling list that shows only the rows in sight: each row's cell comes from a cell provider
 * and goes back, once out of sight, to a pool kept per identifier for reuse. Row tops come from
 * one fixed height or, with a height provider, from a table of running offsets measured at the
 * viewport's width. The content widget stacks the table header, the rows, the footer and the
 * refresh footer; the refresh header sits on the scroll area itself and pushes the viewport down.
 * relayout sizes the content and then layoutVisibleRows places cells, while QMScrollGesture and
 * the wheel drive scrolling, taps and pulls.
 */
#include "Platform/QMTableView.h"

#include "Platform/QMDoubleClickFilter.h"
#include "Platform/QMRefreshFooter.h"
#include "Platform/QMRefreshHeader.h"
#include "Platform/QMRootTableViewCell.h"
#include "Platform/QMScrollGesture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

namespace {
// Separator lines start this many pixels from the left edge and run to the content's right edge.
constexpr int kSeparatorInset = 15;
// Cell property that names the pool a cell returns to; a cell without it is deleted when it leaves
// sight.
const char kReuseIdentifierProperty[] = "qmReuseIdentifier";

// The content widget draws the separator lines under the rows; cells leave their last line free.
class QMTableContent : public QWidget
{
public:
    explicit QMTableContent(QMTableView *table) : m_table(table) {}

protected:
    // Draws only the rows that cross the dirty rect, each line on the row's last pixel line, which
    // layoutVisibleRows leaves free by making each cell one pixel shorter.
    void paintEvent(QPaintEvent *event) override
    {
        const QColor color = m_table->separatorColor();
        if (!color.isValid() || m_table->numberOfRows() == 0)
            return;
        QPainter p(this);
        p.setPen(color);
        const QRect dirty = event->rect();
        const int top = m_table->rectForRowAtIndexPath(0).top();
        // A dirty area that lies in the header starts at the first row; one that lies past the
        // last row gives -1, and nothing is drawn.
        const int first = m_table->indexPathForRowAtPoint(QPoint(0, qMax(dirty.top(), top)));
        if (first < 0)
            return;
        for (int row = first; row < m_table->numberOfRows(); ++row) {
            const QRect r = m_table->rectForRowAtIndexPath(row);
            if (r.top() > dirty.bottom())
                break;
            if (r.bottom() >= dirty.top())
                p.drawLine(kSeparatorInset, r.bottom(), width(), r.bottom());
        }
    }

private:
    QMTableView *m_table;
};

// Uses the device's pixel delta when it gives one, else the angle delta, in the axis asked for;
// positive values scroll towards the top (wheelEvent subtracts them).
int wheelPixels(const QPoint &pixel, const QPoint &angle, bool vertical)
{
    if (!pixel.isNull())
        return vertical ? pixel.y() : pixel.x();
    // One notch (120) scrolls three lines of 20 points, as a plain scroll area does.
    return (vertical ? angle.y() : angle.x()) / 2;
}
} // namespace

// The scroll bars are hidden, yet the vertical bar's value still holds the scroll position. The
// content is sized by relayout, not by the scroll area.
QMTableView::QMTableView(QWidget *parent) : QScrollArea(parent), m_content(new QMTableContent(this))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    m_content->setObjectName(QStringLiteral("tableContent"));
    // A content widget that grows (a further page) repaints only what it gained, not the rows in
    // sight; every other change of the rows repaints it whole (relayout).
    m_content->setAttribute(Qt::WA_StaticContents);
    setWidget(m_content);
    // Gives the content a size before the first relayout.
    m_content->resize(viewport()->size());
    // Each scroll step puts cells on the rows that came into sight and recycles the rest.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &QMTableView::layoutVisibleRows);
    // Presses on any widget inside the list start a drag or a row tap.
    QMScrollGesture::View hand;
    // Presses outside the viewport give no answer, so the gesture ignores them; the others record
    // the touch in content coordinates and give the row of the cell pressed, or -1.
    hand.pressed = [this](QWidget *target, const QPoint &global) -> std::optional<int> {
        if (target != viewport() && !viewport()->isAncestorOf(target))
            return std::nullopt;
        m_lastTouch = m_content->mapFromGlobal(global);
        // Only a press on a row's own cell can select it: overlays, header and footer share the
        // content widget and lie over or between the rows.
        return cellRowOf(target);
    };
    // The row under a global point, or -1 off the rows.
    hand.itemAt = [this](const QPoint &global) { return indexPathForRowAtPoint(m_content->mapFromGlobal(global)); };
    hand.overscroll = [this](int down, int up) { overscroll(down, up); };
    hand.released = [this] { releasePull(); };
    hand.tapped = [this](int row) { emit didSelectRowAtIndexPath(row); };
    m_gesture = new QMScrollGesture(this, std::move(hand));
}

QMTableView::~QMTableView() = default;

// Walks up to the content's direct child and returns its row when it is a shown cell. Header,
// footer, overlays, pooled cells and widgets outside the content give -1.
int QMTableView::cellRowOf(const QWidget *widget) const
{
    for (const QWidget *w = widget; w && w != m_content; w = w->parentWidget()) {
        if (w->parentWidget() != m_content)
            continue;
        for (auto it = m_visible.cbegin(); it != m_visible.cend(); ++it) {
            if (it.value() == w)
                return it.key();
        }
        return -1;
    }
    return -1;
}

// Gives a button pressed by keyboard or code a touch point too: its centre in content coordinates.
// Buttons whose cell is no longer shown are ignored.
void QMTableView::rowControlPressed()
{
    auto *control = qobject_cast<QWidget *>(sender());
    if (!control || cellRowOf(control) < 0)
        return;
    m_lastTouch = control->mapTo(m_content, control->rect().center());
}

void QMTableView::setRowHeight(int height)
{
    // At least 1, so rowAtOffset never divides by zero; used only without a height provider.
    m_rowHeight = qMax(1, height);
    reloadData();
}

void QMTableView::setRowHeightProvider(RowHeightProvider provider)
{
    m_heightForRow = std::move(provider);
    reloadData();
}

// m_rowOffsets holds each row's top relative to the rows' top, plus one last entry for the total
// height, so rowCount + 1 entries. The width is kept so relayout remeasures when it changes;
// without a provider the table stays empty, with width -1.
void QMTableView::rebuildRowOffsets()
{
    m_rowOffsets.clear();
    m_offsetsWidth = -1;
    if (!m_heightForRow)
        return;
    m_offsetsWidth = viewport()->width();
    m_rowOffsets.reserve(m_rowCount + 1);
    m_rowOffsets.append(0);
    extendRowOffsets();
}

// Continues from the last entry. Each height is at least 1, so offsets rise strictly, as the
// binary search in rowAtOffset needs: heights 30, 0, 50 give 0, 30, 31, 81.
void QMTableView::extendRowOffsets()
{
    int y = m_rowOffsets.constLast();
    for (int row = int(m_rowOffsets.size()) - 1; row < m_rowCount; ++row) {
        y += qMax(1, m_heightForRow(row, m_offsetsWidth));
        m_rowOffsets.append(y);
    }
}

int QMTableView::rowOffset(int row) const
{
    if (!m_heightForRow)
        return row * m_rowHeight;
    if (m_rowOffsets.isEmpty())
        return 0;
    // Rows past the end clamp to the total: with offsets 0, 30, 31, 81, row 5 gives 81.
    return m_rowOffsets.value(qBound(0, row, int(m_rowOffsets.size()) - 1));
}

// The row whose span holds `y`; m_rowCount past the last row.
int QMTableView::rowAtOffset(int y) const
{
    // Fixed heights: y 45 with rows of 20 gives row 2.
    if (!m_heightForRow)
        return y / m_rowHeight;
    // With fewer than two entries no row is measured, so every y lies past the end.
    if (m_rowOffsets.size() < 2)
        return m_rowCount;
    // The first offset above y ends the row holding y. With offsets 0, 30, 31, 81: y 30 gives row
    // 1; y 81 gives index 3, which is m_rowCount (3), past the last row.
    const auto it = std::upper_bound(m_rowOffsets.cbegin(), m_rowOffsets.cend(), y);
    return qMin(m_rowCount, int(it - m_rowOffsets.cbegin()) - 1);
}

void QMTableView::setSeparatorColor(const QColor &color)
{
    m_separatorColor = color;
    m_content->update();
}

void QMTableView::registerCell(const QString &identifier, CellFactory factory)
{
    // A later registration under the same identifier replaces the earlier one.
    m_factories.insert(identifier, std::move(factory));
}

// Hands back the cell pooled last; else the factory makes a new one, tagged, parented to the
// content and hidden until laid out. An unknown identifier gives null.
QMRootTableViewCell *QMTableView::dequeueReusableCellWithIdentifier(const QString &identifier)
{
    QList<QMRootTableViewCell *> &pool = m_pool[identifier];
    if (!pool.isEmpty())
        return pool.takeLast();
    const auto factory = m_factories.constFind(identifier);
    if (factory == m_factories.constEnd())
        return nullptr;
    QMRootTableViewCell *cell = (*factory)();
    cell->setProperty(kReuseIdentifierProperty, identifier);
    cell->setParent(m_content);
    cell->hide();
    return cell;
}

void QMTableView::setNumberOfRowsProvider(std::function<int()> provider)
{
    m_numberOfRows = std::move(provider);
}

void QMTableView::setCellProvider(std::function<QMRootTableViewCell *(int row)> provider)
{
    m_cellForRow = std::move(provider);
}

void QMTableView::reloadData()
{
    // keys() is a copy, so recycle may take entries from m_visible during the loop.
    for (int row : m_visible.keys())
        recycle(row);
    // A negative count counts as 0; without a provider the list is empty.
    m_rowCount = m_numberOfRows ? qMax(0, m_numberOfRows()) : 0;
    rebuildRowOffsets();
    relayout();
    // Other rows lie under the pointer, or the same rows moved, whether or not their number
    // changed: a press on them taps nothing.
    QMDoubleClickFilter::noteChange(viewport());
    m_gesture->endTap();
}

// For data that only grew: the cells in sight stay and only the area below the old bottom
// repaints. A smaller count falls back to reloadData.
void QMTableView::appendRows()
{
    const int count = m_numberOfRows ? qMax(0, m_numberOfRows()) : 0;
    if (count < m_rowCount)
        return reloadData();
    const int oldBottom = rowsBottom();
    const int oldCount = m_rowCount;
    m_rowCount = count;
    // The rows before keep their heights: only the new ones are measured.
    if (m_heightForRow && m_offsetsWidth == viewport()->width() && m_rowOffsets.size() == oldCount + 1)
        extendRowOffsets();
    else
        rebuildRowOffsets();
    relayout(false);
    // Only what lies below the rows that were there changes: their cells are not painted again.
    m_content->update(0, oldBottom, m_content->width(), qMax(0, m_content->height() - oldBottom));
    if (count > oldCount) {
        // The new area's top in viewport coordinates, clamped to 0 when the old bottom has
        // scrolled above sight. For example, an old bottom at 900 with the content scrolled by 600
        // gives 300.
        const int top = qMax(0, m_content->mapTo(viewport(), QPoint(0, oldBottom)).y());
        if (top < viewport()->height())
            QMDoubleClickFilter::noteChange(viewport(), QRect(0, top, viewport()->width(), viewport()->height() - top));
    }
}

// Rows not in sight are left alone.
void QMTableView::recycle(int row)
{
    QMRootTableViewCell *cell = m_visible.take(row);
    if (!cell)
        return;
    // Hiding the focused widget would pass the focus on, and the scroll area would scroll back
    // to show the next one.
    QWidget *focus = QApplication::focusWidget();
    if (focus && cell->isAncestorOf(focus))
        focus->clearFocus();
    cell->hide();
    const QString identifier = cell->property(kReuseIdentifierProperty).toString();
    // Cells not made through dequeueReusableCellWithIdentifier carry no identifier and are
    // deleted.
    if (identifier.isEmpty())
        cell->deleteLater();
    else
        m_pool[identifier].append(cell);
}

QMRootTableViewCell *QMTableView::cellForRowAtIndexPath(int row) const
{
    // Null for a row not in sight.
    return m_visible.value(row);
}

QList<QMRootTableViewCell *> QMTableView::visibleCells() const
{
    return m_visible.values();
}

int QMTableView::rowsTop() const
{
    return m_headerView ? m_headerView->height() : 0;
}

int QMTableView::rowsBottom() const
{
    return rowsTop() + rowOffset(m_rowCount);
}

// In content coordinates, below the table header. The height includes the separator pixel. Rows
// out of range give an empty rect.
QRect QMTableView::rectForRowAtIndexPath(int row) const
{
    if (row < 0 || row >= m_rowCount)
        return QRect();
    const int top = rowOffset(row);
    return QRect(0, rowsTop() + top, m_content->width(), rowOffset(row + 1) - top);
}

// -1 above the rows, beside the content or past the last row (the footer).
int QMTableView::indexPathForRowAtPoint(const QPoint &contentPoint) const
{
    const int y = contentPoint.y() - rowsTop();
    if (y < 0 || contentPoint.x() < 0 || contentPoint.x() >= m_content->width())
        return -1;
    const int row = rowAtOffset(y);
    return row < m_rowCount ? row : -1;
}

void QMTableView::scrollToRowAtIndexPath(int row)
{
    const QRect r = rectForRowAtIndexPath(row);
    // Rows out of range do nothing; the scroll bar clamps the value to its range.
    if (r.isValid())
        verticalScrollBar()->setValue(r.top());
}

// The old header is deleted later unless it is set again; reloading is needed because its height
// moves every row.
void QMTableView::setTableHeaderView(QWidget *view)
{
    if (m_headerView && m_headerView != view)
        m_headerView->deleteLater();
    m_headerView = view;
    if (view) {
        view->setParent(m_content);
        view->show();
    }
    reloadData();
}

void QMTableView::setTableFooterView(QWidget *view)
{
    if (m_footerView && m_footerView != view)
        m_footerView->deleteLater();
    m_footerView = view;
    if (view) {
        view->setParent(m_content);
        view->show();
    }
    // The footer lies below the rows, so their cells need no reload.
    relayout();
}

QMRefreshHeader *QMTableView::refreshHeader() const
{
    return m_refreshHeader;
}

QMRefreshFooter *QMTableView::refreshFooter() const
{
    return m_refreshFooter;
}

void QMTableView::setRefreshHeader(QMRefreshHeader *header)
{
    if (m_refreshHeader && m_refreshHeader != header)
        m_refreshHeader->deleteLater();
    m_refreshHeader = header;
    if (header) {
        // Parented to the scroll area, not the content, so it stays over the viewport and does not
        // scroll with the rows.
        header->setParent(this);
        connect(header, &QMRefreshComponent::stateChanged, this, &QMTableView::updateHeaderPlacement);
    }
    updateHeaderPlacement();
}

void QMTableView::setRefreshFooter(QMRefreshFooter *footer)
{
    if (m_refreshFooter && m_refreshFooter != footer)
        m_refreshFooter->deleteLater();
    m_refreshFooter = footer;
    // Unlike the refresh header, it lies in the content and scrolls with the rows.
    if (footer)
        footer->setParent(m_content);
    relayout();
}

void QMTableView::relayout(bool repaintAll)
{
    // Resizing the content can move the scroll bar, whose valueChanged calls layoutVisibleRows;
    // under m_laying that call returns at once, and the rows are placed once, after the sizes are
    // final.
    if (m_laying)
        return;
    m_laying = true;
    const int w = viewport()->width();
    // Heights depend on the width, so a new width remeasures every row.
    if (m_heightForRow && w != m_offsetsWidth)
        rebuildRowOffsets();
    if (m_headerView)
        m_headerView->setGeometry(0, 0, w, m_headerView->height());
    int bottom = rowsBottom();
    if (m_footerView) {
        m_footerView->setGeometry(0, bottom, w, m_footerView->height());
        bottom += m_footerView->height();
    }
    if (m_refreshFooter) {
        // Under the last row; an empty list has nothing to load more of, so it shows none.
        m_refreshFooter->setGeometry(0, bottom, w, QMRefreshFooter::kHeight);
        m_refreshFooter->setVisible(m_rowCount > 0);
        if (m_rowCount > 0)
            bottom += QMRefreshFooter::kHeight;
    }
    // A list that does not scroll is as tall as its viewport, so there is nothing to scroll to.
    m_content->resize(w, m_scrollEnabled ? qMax(bottom, viewport()->height()) : viewport()->height());
    m_laying = false;
    layoutVisibleRows();
    if (repaintAll)
        m_content->update();
}

// The window in sight runs from the scroll value down one viewport height, taken relative to the
// rows' top. For example, 20-pixel rows, a 40-pixel header, a value of 100 and a viewport 200 high
// give rows 3 to 13 (clamped to the last row); rows outside them are recycled and the missing ones
// are asked of the provider.
void QMTableView::layoutVisibleRows()
{
    if (m_laying)
        return;
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    const int first = qMax(0, rowAtOffset(qMax(0, top - rowsTop())));
    // A viewport that ends inside the header, or an empty list, gives -1, so no row is placed.
    const int last = qMin(m_rowCount - 1, bottom < rowsTop() ? -1 : rowAtOffset(bottom - rowsTop()));
    for (int row : m_visible.keys()) {
        if (row < first || row > last)
            recycle(row);
    }
    if (!m_cellForRow)
        return;
    // One pixel is left free at each cell's bottom for the line the content draws.
    const int separator = m_separatorColor.isValid() ? 1 : 0;
    for (int row = first; row <= last; ++row) {
        if (QMRootTableViewCell *shown = m_visible.value(row)) {
            // A row in sight keeps up with the list's width and the rows' heights.
            const QRect r = rectForRowAtIndexPath(row);
            const QRect wanted(r.x(), r.y(), r.width(), r.height() - separator);
            if (shown->geometry() != wanted)
                shown->setGeometry(wanted);
            continue;
        }
        QMRootTableViewCell *cell = m_cellForRow(row);
        if (!cell)
            continue;
        // Cells not made by dequeue are moved into the content.
        if (cell->parentWidget() != m_content)
            cell->setParent(m_content);
        const QRect r = rectForRowAtIndexPath(row);
        cell->setGeometry(r.x(), r.y(), r.width(), r.height() - separator);
        // Rows stay under the overlays and the footer that share the content widget.
        cell->lower();
        cell->show();
        m_visible.insert(row, cell);
        // A row's button, however pressed (mouse, keyboard, code), tells the list its row.
        const auto buttons = cell->findChildren<QAbstractButton *>();
        for (QAbstractButton *b : buttons)
            connect(b, &QAbstractButton::pressed, this, &QMTableView::rowControlPressed, Qt::UniqueConnection);
    }
}

void QMTableView::setScrollEnabled(bool enabled)
{
    m_scrollEnabled = enabled;
    relayout();
}

void QMTableView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    relayout();
    updateHeaderPlacement();
}

// The refresh header is as tall as the pull, or while refreshing at least kHeight: a pull of 30
// shows 30, a refresh with no pull shows kHeight. The viewport margin moves the rows down by the
// same amount.
void QMTableView::updateHeaderPlacement()
{
    int shown = 0;
    if (m_refreshHeader) {
        shown = m_refreshHeader->isRefreshing() ? qMax<int>(QMRefreshHeader::kHeight, m_refreshHeader->pullDistance())
                                                : m_refreshHeader->pullDistance();
        m_refreshHeader->setGeometry(0, 0, width(), shown);
        m_refreshHeader->setVisible(shown > 0);
        m_refreshHeader->raise();
    }
    // Margins are set only when they change.
    if (viewportMargins().top() != shown)
        setViewportMargins(0, shown, 0, 0);
}

void QMTableView::overscroll(int pullDown, int pullUp)
{
    if (m_refreshHeader)
        m_refreshHeader->setPullDistance(pullDown);
    if (m_refreshFooter)
        m_refreshFooter->setPullDistance(pullUp);
    updateHeaderPlacement();
}

void QMTableView::releasePull()
{
    // The distances are read before overscroll zeroes them; a pull of at least the refresh height
    // then starts that refresh.
    const int down = m_refreshHeader ? m_refreshHeader->pullDistance() : 0;
    const int up = m_refreshFooter ? m_refreshFooter->pullDistance() : 0;
    overscroll(0, 0);
    if (m_refreshHeader && down >= m_refreshHeader->refreshHeight())
        m_refreshHeader->userDidPull();
    if (m_refreshFooter && up >= m_refreshFooter->refreshHeight())
        m_refreshFooter->userDidPull();
}

void QMTableView::wheelEvent(QWheelEvent *event)
{
    const int dy = wheelPixels(event->pixelDelta(), event->angleDelta(), true);
    const int dx = wheelPixels(event->pixelDelta(), event->angleDelta(), false);
    // The wheel is left to the parent when it turns more sideways than up or down.
    if (qAbs(dx) > qAbs(dy)) {
        event->ignore(); // sideways: a pager around the list takes it
        return;
    }
    event->accept();
    QScrollBar *bar = verticalScrollBar();
    const bool atTop = bar->value() <= bar->minimum();
    const bool atEnd = bar->value() >= bar->maximum();
    // Every vertical step is fed to m_wheelPull with the edges reached, the refresh heights (0
    // without a refresh view) and the rows' bottom; its answer counts only when the wheel pushes
    // past an edge.
    const QMWheelPull::Pull pull =
        m_wheelPull.step(event, dy, atTop, atEnd, m_refreshHeader ? m_refreshHeader->refreshHeight() : 0,
                         m_refreshFooter ? m_refreshFooter->refreshHeight() : 0, rowsBottom());
    if ((dy > 0 && !atTop) || (dy < 0 && !atEnd)) {
        // A positive dy lowers the value, towards the top.
        bar->setValue(bar->value() - dy);
        return;
    }
    // Wheeling on past the top pulls the list down, past the end up.
    if (pull == QMWheelPull::Pull::Down && m_refreshHeader)
        m_refreshHeader->userDidPull();
    else if (pull == QMWheelPull::Pull::Up && m_refreshFooter)
        m_refreshFooter->userDidPull();
}
