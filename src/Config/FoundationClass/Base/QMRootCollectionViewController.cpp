#include "Config/FoundationClass/Base/QMRootCollectionViewController.h"

#include "Config/FoundationClass/Base/QMWarnOverlay.h"

#include <QScrollArea>
#include <QVBoxLayout>

QMRootCollectionViewController::QMRootCollectionViewController(QWidget *parent)
    : QMViewController(parent), m_collectionView(new QScrollArea(this)), m_overlay(new QMWarnOverlay(this))
{
    m_collectionView->setFrameShape(QFrame::NoFrame);
    m_collectionView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_collectionView);
    connect(m_overlay, &QMWarnOverlay::againClicked, this, &QMRootCollectionViewController::againBtnClick);
}

void QMRootCollectionViewController::noContentWarmView()
{
    m_overlay->showEmpty(this, rect(), QMWarnOverlay::defaultEmptyText(), false);
}

void QMRootCollectionViewController::noNetworkWarnView()
{
    m_overlay->showNoNetwork(this, rect());
}

void QMRootCollectionViewController::removeNoContentView()
{
    m_overlay->remove();
}

void QMRootCollectionViewController::againBtnClick()
{
    m_overlay->remove();
    if (m_againBtnClickBlock)
        m_againBtnClickBlock();
}

QWidget *QMRootCollectionViewController::noContentView() const
{
    return m_overlay->noContentView();
}
