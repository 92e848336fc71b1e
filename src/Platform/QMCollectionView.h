#pragma once

#include "Platform/QMWheelPull.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QRectF>
#include <QScrollArea>
#include <functional>

class QMRefreshHeader;
class QMScrollGesture;

// What places a grid's items: their frames for a width and a count, computed once for both.
class QMCollectionViewLayout
{
public:
    virtual ~QMCollectionViewLayout() = default;
    virtual void prepareLayout(qreal viewWidth, int itemCount) = 0;
    virtual QSizeF collectionViewContentSize() = 0;
    virtual QRectF layoutAttributesForItemAtIndex(int index) const = 0;
    // The items whose frames meet `rect`, in order.
    virtual QList<int> indexesOfItemsInRect(const QRectF &rect) const = 0;
};

// The grid view beside the list view (QMTableView): a vertical scroll area whose content holds a
// pull-down control at the top and the items under it, where the layout places them. Only the
// items in sight have cells; a cell that scrolls away is kept for the next item that comes in.
// A drag, a pull past the top and a tap on an item are the list's own (QMScrollGesture; a press
// under way when the items are reloaded taps nothing); a wheel turned on at the top pulls once a
// turn (QMWheelPull). A view laid over the grid (the empty view) is a child of the viewport: a
// drag or a wheel on it pulls the grid too.
class QMCollectionView : public QScrollArea
{
    Q_OBJECT
public:
    explicit QMCollectionView(QWidget *parent = nullptr);
    ~QMCollectionView() override;

    // The layout is the caller's, and outlives the view.
    void setCollectionViewLayout(QMCollectionViewLayout *layout);
    QMCollectionViewLayout *collectionViewLayout() const { return m_layout; }
    QWidget *contentView() const { return m_content; }

    // The data source: how many items, a new cell, and filling a cell (new or reused) for an item.
    void setNumberOfItemsProvider(std::function<int()> provider);
    void setCellFactory(std::function<QWidget *()> factory);
    void setCellConfigurator(std::function<void(QWidget *cell, int index)> configure);
    // Every item in sight is filled again.
    void reloadData();

    int numberOfItems() const { return m_laidCount; }
    // The cell of an item in sight (null out of sight), the item's frame in the content, the
    // item at a point of the content (-1: none), and every cell made so far.
    QWidget *cellForItemAtIndex(int index) const { return m_visible.value(index); }
    QRect frameForItemAtIndex(int index) const;
    int indexForItemAtPoint(const QPoint &contentPoint) const;
    int numberOfCellsMade() const { return int(m_visible.size() + m_pool.size()); }

    // The pull-down control; the view owns it.
    void setRefreshHeader(QMRefreshHeader *header);
    QMRefreshHeader *refreshHeader() const;

signals:
    void didSelectItemAtIndex(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutItems();
    // Gives the items in sight their cells and takes them from those gone out of sight.
    void showItemsInSight();
    void recycle(int index);
    int headerShown() const;
    // The item whose cell holds `widget`, or -1.
    int cellItemOf(const QWidget *widget) const;
    void setPull(int distance);
    void releasePull();
    bool wheel(QWidget *watched, QWheelEvent *event);

    QMCollectionViewLayout *m_layout = nullptr;
    QWidget *m_content;
    std::function<int()> m_numberOfItems;
    std::function<QWidget *()> m_cellFactory;
    std::function<void(QWidget *, int)> m_configure;
    QMap<int, QWidget *> m_visible;
    QList<QWidget *> m_pool;
    // What the layout last placed: the width and the number of items.
    int m_laidWidth = -1;
    int m_laidCount = 0;
    QPointer<QMRefreshHeader> m_header;
    QMWheelPull m_wheelPull;
    QMScrollGesture *m_gesture = nullptr;
};
