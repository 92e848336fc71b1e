#pragma once

#include "Platform/QMWheelPull.h"

#include <QColor>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QScrollArea>
#include <functional>

class QMRefreshFooter;
class QMRefreshHeader;
class QMRefreshComponent;
class QMRootTableViewCell;
class QMScrollGesture;

// The list widget under the list screens: a vertical scroll area whose content widget holds a
// header view, rows of one fixed height and a footer view. Only the rows in sight have cells;
// cells that scroll away go back to a pool per reuse identifier, and the data source fills
// whichever cell it dequeues. Overlays of a list screen sit on the content widget, so they scroll
// with the list.
//
// The pull-down and load-more controls react to the user only: a drag or a wheel that goes past
// the list's top or end, never a change of the scroll position that a relayout makes. A wheel
// refreshes once a turn, and only a turn begun at the top, and loads more once per end: a turn
// that goes on through the page that came loads the next at the new end (QMWheelPull); a wheel
// over an overlay on the list (its empty view) pulls as a drag there does.
//
// A click that continues a chain of clicks reaches no row nor a row's button, nor does one made
// right after the rows were reloaded or added (QMDoubleClickFilter): it would act again, or on
// whatever row moved under the pointer. For the same reason a press under way when the rows are
// reloaded taps nothing when let go. A drag, a pull and a tap are the grid view's too
// (QMScrollGesture).
class QMTableView : public QScrollArea
{
    Q_OBJECT
public:
    using CellFactory = std::function<QMRootTableViewCell *()>;

    explicit QMTableView(QWidget *parent = nullptr);
    ~QMTableView() override;

    QWidget *contentView() const { return m_content; }

    // Rows.
    void setRowHeight(int height);
    int rowHeight() const { return m_rowHeight; }
    // Rows of their own heights: the provider gives a row's height at the list's width. Without one
    // every row is rowHeight() high.
    using RowHeightProvider = std::function<int(int row, int width)>;
    void setRowHeightProvider(RowHeightProvider provider);
    // Lines under the rows; an invalid colour draws none.
    void setSeparatorColor(const QColor &color);
    QColor separatorColor() const { return m_separatorColor; }

    void registerCell(const QString &identifier, CellFactory factory);
    template<typename Cell>
    void registerClass(const QString &identifier)
    {
        registerCell(identifier, [] { return new Cell; });
    }
    // A pooled cell of that identifier, or a new one; none for an identifier never registered.
    QMRootTableViewCell *dequeueReusableCellWithIdentifier(const QString &identifier);

    // The data source. The cell provider is asked again each time a row comes into sight, so a
    // screen that connects a row's button there uses Qt::UniqueConnection.
    void setNumberOfRowsProvider(std::function<int()> provider);
    void setCellProvider(std::function<QMRootTableViewCell *(int row)> provider);
    void reloadData();
    // Rows were added after the last one and the rows before are unchanged: their cells stay as
    // they are, only the new rows that come into sight are asked for. Fewer rows than before
    // reload everything.
    void appendRows();
    int numberOfRows() const { return m_rowCount; }

    // The cell showing `row` now, if it is in sight.
    QMRootTableViewCell *cellForRowAtIndexPath(int row) const;
    QList<QMRootTableViewCell *> visibleCells() const;
    QRect rectForRowAtIndexPath(int row) const;
    // The row at a point of the content widget, or -1.
    int indexPathForRowAtPoint(const QPoint &contentPoint) const;
    // Where the last press on the list landed (content coordinates): a row's button finds its
    // record from it. A row's button that is pressed by any means (mouse, Space, code) puts it on
    // itself, so its row is the button's own and never the row last clicked.
    QPoint lastTouchLocation() const { return m_lastTouch; }
    void scrollToRowAtIndexPath(int row);

    void setTableHeaderView(QWidget *view);
    QWidget *tableHeaderView() const { return m_headerView; }
    void setTableFooterView(QWidget *view);
    QWidget *tableFooterView() const { return m_footerView; }

    // A list that does not scroll (its rows fit by design): neither a wheel nor a drag moves it, and
    // what lies past its viewport is cut. On by default.
    void setScrollEnabled(bool enabled);
    bool isScrollEnabled() const { return m_scrollEnabled; }

    // The pull-down and load-more controls; the list owns them.
    void setRefreshHeader(QMRefreshHeader *header);
    QMRefreshHeader *refreshHeader() const;
    void setRefreshFooter(QMRefreshFooter *footer);
    QMRefreshFooter *refreshFooter() const;

signals:
    void didSelectRowAtIndexPath(int row);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // Places the header, footer and rows in sight; `repaintAll` repaints the whole content.
    void relayout(bool repaintAll = true);
    void layoutVisibleRows();
    void recycle(int row);
    int rowsTop() const;
    int rowsBottom() const;
    // Rows measured from the top of the first row.
    int rowOffset(int row) const;
    int rowAtOffset(int y) const;
    void rebuildRowOffsets();
    // Measures the rows past those already in m_rowOffsets.
    void extendRowOffsets();
    void updateHeaderPlacement();
    void overscroll(int pullDown, int pullUp);
    void releasePull();
    // The row whose cell in sight holds `widget`, or -1.
    int cellRowOf(const QWidget *widget) const;
    void rowControlPressed();

    QWidget *m_content;
    int m_rowHeight = 44;
    int m_rowCount = 0;
    RowHeightProvider m_heightForRow;
    QList<int> m_rowOffsets; // with a provider: the top of every row, then the end of the last
    int m_offsetsWidth = -1;
    QColor m_separatorColor = QColor(200, 199, 204);
    QHash<QString, CellFactory> m_factories;
    QHash<QString, QList<QMRootTableViewCell *>> m_pool;
    QMap<int, QMRootTableViewCell *> m_visible;
    std::function<int()> m_numberOfRows;
    std::function<QMRootTableViewCell *(int)> m_cellForRow;
    QPointer<QWidget> m_headerView;
    QPointer<QWidget> m_footerView;
    QPointer<QMRefreshHeader> m_refreshHeader;
    QPointer<QMRefreshFooter> m_refreshFooter;
    bool m_laying = false;
    bool m_scrollEnabled = true;

    // The user's gesture (QMScrollGesture) tells where it pressed last.
    QPoint m_lastTouch;
    QMWheelPull m_wheelPull;
    QMScrollGesture *m_gesture = nullptr;
};
