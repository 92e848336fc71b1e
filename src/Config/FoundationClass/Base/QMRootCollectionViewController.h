#pragma once

#include "Platform/QMViewController.h"

#include <functional>

class QMCollectionView;
class QMWarnOverlay;

// The base of the grid screen: the grid view, the paging state it never uses, and the empty and
// no-network overlays over the whole grid.
class QMRootCollectionViewController : public QMViewController
{
    Q_OBJECT
public:
    explicit QMRootCollectionViewController(QWidget *parent = nullptr);

    QMCollectionView *collectionView() const { return m_collectionView; }
    int countPage() const { return m_countPage; }
    void setCountPage(int count) { m_countPage = count; }
    int prePage() const { return m_prePage; }
    void setPrePage(int page) { m_prePage = page; }

    void setAgainBtnClickBlock(std::function<void()> block) { m_againBtnClickBlock = std::move(block); }
    void noContentWarmView();
    void noNetworkWarnView();
    // Removes a shown overlay, so items that arrive after an empty or failed load are not hidden.
    void removeNoContentView();
    void againBtnClick();
    QWidget *noContentView() const;

private:
    QMCollectionView *m_collectionView;
    QMWarnOverlay *m_overlay;
    std::function<void()> m_againBtnClickBlock;
    int m_countPage = 0;
    int m_prePage = 0;
};
