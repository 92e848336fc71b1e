#pragma once

#include "Class/Game/M/QMClassifyModel.h"
#include "Platform/QMRefreshHeader.h"
#include "Config/FoundationClass/Base/QMRootCollectionViewController.h"
#include "Platform/QMWheelPull.h"
#include "Expand/Tool/ZPWaterflowLayout.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <memory>

class QMClassifyCollectionViewCell;
class QMRefreshHeader;

// The screen "分类": every game category in a two-column grid of 80-point cells, loaded in one
// request, with a pull-down refresh and no load-more. A tap opens the category's games. Only the
// items in sight have cells; a cell that scrolls away is kept for the next item that comes in.
class QMClassifyViewController : public QMRootCollectionViewController, public ZPWaterflowLayoutDelegate
{
    Q_OBJECT
public:
    explicit QMClassifyViewController(QWidget *parent = nullptr);
    ~QMClassifyViewController() override;

    static constexpr unsigned kItemHeight = 80;
    static inline const QString cellIdentifier = QStringLiteral("QMClassifyCollectionViewCell");

    // The grid's layout (this hides QWidget::layout, which the screen leaves to its base).
    ZPWaterflowLayout *layout();
    const QList<QMClassifyModel> &dataArray() const { return m_dataArray; }
    QMRefreshHeader *refreshHeader() const { return m_header; }

    // The grid as shown: the cell of an item in sight (null out of sight), the item's frame in the
    // grid's content, and every cell made so far.
    QMClassifyCollectionViewCell *cellForItemAtIndex(int index) const;
    QRect frameForItemAtIndex(int index) const;
    int numberOfItems() const { return int(m_dataArray.size()); }
    int numberOfCellsMade() const { return int(m_visible.size() + m_pool.size()); }

    // The pull-down's action: the whole list again.
    void headerRefresh();
    void didSelectItemAtIndex(int index);

    qreal waterflowLayoutHeightForItemAtIndex(ZPWaterflowLayout *layout, int index, qreal itemWidth) override;

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reloadData();
    void layoutItems();
    // Gives the items in sight their cells and takes them from those gone out of sight.
    void showItemsInSight();
    void recycle(int index);
    int headerShown() const;
    int itemAtContentPoint(const QPoint &point) const;
    bool touchIsOnGrid(QWidget *target) const;
    void setPull(int distance);
    void releasePull();

    std::unique_ptr<ZPWaterflowLayout> m_layout;
    QList<QMClassifyModel> m_dataArray;
    QWidget *m_content = nullptr;
    QMap<int, QMClassifyCollectionViewCell *> m_visible;
    QList<QMClassifyCollectionViewCell *> m_pool;
    // What the layout last placed: the width and the number of items.
    int m_laidWidth = -1;
    int m_laidCount = -1;
    QPointer<QMRefreshHeader> m_header;

    // The user's gesture on the grid.
    enum class Drag { Idle, Candidate, Dragging };
    Drag m_drag = Drag::Idle;
    QPoint m_pressGlobal;
    int m_pressValue = 0;
    int m_pressItem = -1;
    QMWheelPull m_wheelPull;
};
