#pragma once

#include "Config/FoundationClass/Base/QMRootViewController.h"

#include <QList>
#include <QStringList>

class QMMyShareCollectionViewCell;
class QPushButton;

// The share panel, shown in a bottom-sheet popup: "选择要分享的平台" over a grid of the six targets,
// and "取消分享". A tap on a target shares the game of QMShareModel there; a successful share
// closes the panel, a failed one leaves it open for another target.
class QMGameShareViewController : public QMRootViewController
{
    Q_OBJECT
public:
    explicit QMGameShareViewController(QWidget *parent = nullptr);

    int collectionWidth() const { return m_collectionWidth; }
    int viewHeight() const { return m_viewHeight; }
    // The share kit's number of the target tapped last; 0 at first.
    int platform() const { return m_platform; }
    QStringList dataArray() const { return m_dataArray; }
    QStringList headerImageArray() const { return m_headerImageArray; }

    // Null until the panel is loaded.
    QWidget *collectionView() const { return m_collectionView; }
    QWidget *headerView() const { return m_headerView; }
    QWidget *footerView() const { return m_footerView; }
    QPushButton *closeButton() const { return m_closeButton; }
    QMMyShareCollectionViewCell *cellAt(int row) const { return m_cells.value(row); }

    void didSelectItemAtIndexPath(int row);
    void closeBtnClick();

    // The share kit's platform number of each row.
    static int platformForRow(int row);
    // The parameters of a share of the game in QMShareModel.
    static QVariantMap shareParameters();

    static constexpr int kHeaderHeight = 70;
    static constexpr int kFooterHeight = 70;

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_collectionWidth;
    int m_viewHeight;
    int m_platform = 0;
    QStringList m_dataArray;
    QStringList m_headerImageArray;
    QWidget *m_collectionView = nullptr;
    QWidget *m_headerView = nullptr;
    QWidget *m_footerView = nullptr;
    QPushButton *m_closeButton = nullptr;
    QList<QMMyShareCollectionViewCell *> m_cells;
};
