#pragma once

#include "Class/Game/M/QMClassifyModel.h"
#include "Platform/QMRefreshHeader.h"
#include "Config/FoundationClass/Base/QMRootCollectionViewController.h"
#include "Expand/Tool/ZPWaterflowLayout.h"

#include <QList>
#include <QPointer>
#include <memory>

class QMClassifyCollectionViewCell;
class QMRefreshHeader;

// The screen "分类": every game category in a two-column grid of 80-point cells, loaded in one
// request, with a pull-down refresh and no load-more. A tap opens the category's games.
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

    // The grid as shown (QMCollectionView): the cell of an item in sight (null out of sight), the
    // item's frame in the grid's content, and every cell made so far.
    QMClassifyCollectionViewCell *cellForItemAtIndex(int index) const;
    QRect frameForItemAtIndex(int index) const;
    int numberOfItems() const { return int(m_dataArray.size()); }
    int numberOfCellsMade() const;

    // The pull-down's action: the whole list again.
    void headerRefresh();
    void didSelectItemAtIndex(int index);

    qreal waterflowLayoutHeightForItemAtIndex(ZPWaterflowLayout *layout, int index, qreal itemWidth) override;

protected:
    void viewDidLoad() override;

private:
    std::unique_ptr<ZPWaterflowLayout> m_layout;
    QList<QMClassifyModel> m_dataArray;
    QPointer<QMRefreshHeader> m_header;
};
