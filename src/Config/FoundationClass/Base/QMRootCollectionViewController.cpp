/*
 * Grid-screen base that fills itself with a collection view and routes the empty and no-network
 * overlays onto that view's viewport. The overlay's retry signal comes back to againBtnClick,
 * which removes the overlay and then runs the block set by the subclass. The paging fields are
 * only stored here.
 */
#include "Config/FoundationClass/Base/QMRootCollectionViewController.h"

#include "Config/FoundationClass/Base/QMWarnOverlay.h"
#include "Platform/QMCollectionView.h"

#include <QVBoxLayout>

QMRootCollectionViewController::QMRootCollectionViewController(QWidget *parent)
    : QMViewController(parent), m_collectionView(new QMCollectionView(this)), m_overlay(new QMWarnOverlay(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_collectionView);
    // The retry button lives in the overlay, so its click has to be relayed to the block through
    // this slot.
    connect(m_overlay, &QMWarnOverlay::againClicked, this, &QMRootCollectionViewController::againBtnClick);
}

// The overlays lie over the grid, on its viewport: a drag or a wheel on them pulls the grid.
void QMRootCollectionViewController::noContentWarmView()
{
    QWidget *over = m_collectionView->viewport();
    // Passing false keeps an overlay that is already shown, so a retry button that is already
    // there stays under the new empty text.
    m_overlay->showEmpty(over, over->rect(), QMWarnOverlay::defaultEmptyText(), false);
}

void QMRootCollectionViewController::noNetworkWarnView()
{
    QWidget *over = m_collectionView->viewport();
    m_overlay->showNoNetwork(over, over->rect());
}

void QMRootCollectionViewController::removeNoContentView()
{
    m_overlay->remove();
}

void QMRootCollectionViewController::againBtnClick()
{
    // The overlay is removed before the block runs, so a reload started by the block can put up a
    // fresh overlay.
    m_overlay->remove();
    if (m_againBtnClickBlock)
        m_againBtnClickBlock();
}

QWidget *QMRootCollectionViewController::noContentView() const
{
    return m_overlay->noContentView();
}
