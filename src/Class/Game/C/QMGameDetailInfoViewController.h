#pragma once

#include "Class/Game/M/QMGameDetaiModel.h"
#include "Class/Common/M/QMGameModel.h"
#include "Platform/QMPhotoBrowser.h"
#include "Platform/QMPopupController.h"
#include "Config/FoundationClass/Base/QMRootViewController.h"

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QStringList>

class QMDragScrollArea;
class QPushButton;
class QScrollArea;

// The first page of a game's detail page: a row of screenshots that open the photo browser, the
// description ("游戏介绍") with up to four related games ("猜你喜欢") under it, and a bar with the
// follow, share and "下载" buttons. Its only requests are the followed state and following.
class QMGameDetailInfoViewController : public QMRootViewController, public QMPhotoBrowserDelegate
{
    Q_OBJECT
public:
    QMGameDetailInfoViewController(const QStringList &imageArray, const QList<QMGameModel> &loveArray,
                                   const QMGameDetaiModel &gameModel, QWidget *parent = nullptr);

    QMGameDetaiModel detailModel() const { return m_detailModel; }
    QStringList imageArray() const { return m_imageArray; }
    QList<QMGameModel> loveArr() const { return m_loveArr; }
    // The screenshot thumbnails in row order: null for one that has not yet come into sight.
    QList<QLabel *> magnifyImageArray() const { return m_magnifyImageArray; }
    bool isCollect() const { return m_isCollect; }

    // Null until the page is loaded; the related games' view only when there are some.
    QScrollArea *imageScrollV() const;
    QScrollArea *gameIntroduceScrollV() const;
    QWidget *gameIntroduceView() const { return m_gameIntroduceView; }
    QLabel *summaryLabel() const { return m_summaryLabel; }
    QWidget *recommendView() const { return m_recommendView; }
    QList<QPushButton *> loveButtons() const { return m_loveButtons; }
    QWidget *downGameView() const { return m_downGameView; }
    QPushButton *collectBtn() const { return m_collectBtn; }
    // The follow button's selected look.
    bool isCollectButtonSelected() const { return m_collectSelected; }
    QPushButton *shareBtn() const { return m_shareBtn; }
    QPushButton *downloadBtn() const { return m_downloadBtn; }
    QMPopupController *popupController() const { return m_popupController; }

    void magnifyImage(int index);
    void loveAppButtoncCLick(QPushButton *button);
    void collectionButtonClick(QPushButton *button);
    void shareButtonClick();
    void closePopView();
    void downloadButtonClick();

    QPixmap photoBrowserPlaceholderImageForIndex(QMPhotoBrowser *browser, int index) override;

    static constexpr int kMaxRelatedGames = 4;
    static constexpr int kRecommendHeight = 110;
    static constexpr int kBottomBarHeight = 60;

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupViewsLayout();
    void setupImageScrollView();
    // Screenshots are made and loaded as they come into sight: a game may list thousands.
    void loadScreenshotsInSight();
    void loadScreenshot(int index);
    void setupGameIntroduceView();
    void setupRecommendView();
    void setupDownGameView();
    void layoutPage();
    void setCollectSelected(QPushButton *button, bool selected);

    QMGameDetaiModel m_detailModel;
    QStringList m_imageArray;
    QList<QMGameModel> m_loveArr;
    QList<QLabel *> m_magnifyImageArray;
    int m_screenshotWidth = 0;
    int m_screenshotStep = 1;
    bool m_isCollect = false;
    bool m_collectSelected = false;

    QMDragScrollArea *m_imageScrollV = nullptr;
    QMDragScrollArea *m_gameIntroduceScrollV = nullptr;
    QWidget *m_introduceContent = nullptr;
    QWidget *m_gameIntroduceView = nullptr;
    QLabel *m_summaryLabel = nullptr;
    QWidget *m_recommendView = nullptr;
    QList<QPushButton *> m_loveButtons;
    QWidget *m_downGameView = nullptr;
    QPushButton *m_collectBtn = nullptr;
    QPushButton *m_shareBtn = nullptr;
    QPushButton *m_downloadBtn = nullptr;
    QPointer<QMPopupController> m_popupController;
    QPointer<QLabel> m_pressedThumb;
};
