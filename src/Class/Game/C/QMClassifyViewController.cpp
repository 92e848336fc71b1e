/*
 * Shows every game category in a grid. viewDidLoad connects the collection view's item count, cell
 * factory and cell configurator to m_dataArray, gives it the waterflow layout, and starts the
 * refresh header. The header's action, headerRefresh, fetches the whole list in one request. A
 * data answer replaces m_dataArray and reloads the grid, an empty answer shows the empty view, and
 * a failure shows the no-network view with a retry button. Selecting an item pushes that
 * category's game list.
 */
#include "Class/Game/C/QMClassifyViewController.h"

#include "Class/Game/APIManager/QMClassifyAPIManager.h"
#include "Class/Game/V/QMClassifyCollectionViewCell.h"
#include "Class/Game/C/QMClassifyGameViewController.h"
#include "Platform/QMCollectionView.h"
#include "Platform/QMRefreshHeader.h"
#include "Config/FoundationClass/Refresh/QMRefreshTableViewController.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"

QMClassifyViewController::QMClassifyViewController(QWidget *parent) : QMRootCollectionViewController(parent)
{
    // Calling layout() here creates the layout and sets this as its delegate before viewDidLoad
    // hands it to the grid.
    layout();
}

QMClassifyViewController::~QMClassifyViewController() = default;

ZPWaterflowLayout *QMClassifyViewController::layout()
{
    // Made once on first use; later calls return the same object, which m_layout owns for the
    // controller's lifetime.
    if (!m_layout) {
        m_layout = std::make_unique<ZPWaterflowLayout>();
        m_layout->setDelegate(this);
    }
    return m_layout.get();
}

qreal QMClassifyViewController::waterflowLayoutHeightForItemAtIndex(ZPWaterflowLayout *, int, qreal)
{
    // Every item has the same height, 80, whatever its index or width.
    return qreal(kItemHeight);
}

void QMClassifyViewController::viewDidLoad()
{
    setTitle(QStringLiteral("分类"));
    QMCollectionView *grid = collectionView();
    // The lambda reads m_dataArray each time it is called, so reloadData after the array is
    // replaced sees the new count.
    grid->setNumberOfItemsProvider([this] { return int(m_dataArray.size()); });
    grid->setCellFactory([] {
        auto *cell = new QMClassifyCollectionViewCell;
        cell->setObjectName(cellIdentifier);
        return cell;
    });
    grid->setCellConfigurator([this](QWidget *cell, int index) {
        static_cast<QMClassifyCollectionViewCell *>(cell)->setCellModel(m_dataArray.at(index));
    });
    grid->setCollectionViewLayout(layout());
    connect(grid, &QMCollectionView::didSelectItemAtIndex, this, &QMClassifyViewController::didSelectItemAtIndex);
    m_header = QMRefreshHeader::headerWithRefreshingTarget(this, &QMClassifyViewController::headerRefresh);
    grid->setRefreshHeader(m_header);
    // Starting the header runs headerRefresh, which is the screen's first load.
    m_header->beginRefreshing();
}

void QMClassifyViewController::headerRefresh()
{
    QMClassifyAPIManager::fetchClassifyInfoCompletionHandlerSuccess(
        this,
        [this](int state, const QList<QMClassifyModel> &records) {
            // The spinner is stopped on both the data and the no-data answers.
            m_header->endRefreshing();
            if (state == kQMListStateData) {
                removeNoContentView();
                // The new list replaces the old one whole; nothing is merged.
                m_dataArray = records;
                collectionView()->reloadData();
            } else {
                // The categories shown so far stay under the empty view.
                noContentWarmView();
            }
        },
        [this](const QMError &error) {
            // When qmEndRefusedRefresh returns true, the failure is dealt with there and no
            // warning view is shown.
            if (qmEndRefusedRefresh(m_header, error))
                return;
            m_header->endRefreshing();
            noNetworkWarnView();
            // The retry restarts the pull-down refresh. m_header is a QPointer, so if the header
            // is gone the retry does nothing.
            setAgainBtnClickBlock([this] {
                if (m_header)
                    m_header->beginRefreshing();
            });
        });
}

void QMClassifyViewController::didSelectItemAtIndex(int index)
{
    if (index < 0 || index >= m_dataArray.size() || !navigationController())
        return;
    const QMClassifyModel &category = m_dataArray.at(index);
    // The category's engname becomes the game list's key and its tagname the list's title.
    navigationController()->pushViewController(new QMClassifyGameViewController(category.engname, category.tagname), true);
}

QMClassifyCollectionViewCell *QMClassifyViewController::cellForItemAtIndex(int index) const
{
    // Pure pass-through: the cast assumes every grid cell comes from the factory set in
    // viewDidLoad.
    return static_cast<QMClassifyCollectionViewCell *>(collectionView()->cellForItemAtIndex(index));
}

QRect QMClassifyViewController::frameForItemAtIndex(int index) const
{
    return collectionView()->frameForItemAtIndex(index);
}

int QMClassifyViewController::numberOfCellsMade() const
{
    return collectionView()->numberOfCellsMade();
}
