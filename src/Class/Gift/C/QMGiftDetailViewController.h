#pragma once

#include "Class/Gift/M/QMGiftDetailModel.h"
#include "Config/FoundationClass/Base/QMRootViewController.h"
#include "Platform/QMDragScrollArea.h"

#include <optional>

class QLabel;
class QMGiftDetailHeaderView;
class QPushButton;

// One gift pack: its header, the three texts "礼包说明", "使用说明" and "游戏说明", and the claim
// button across the bottom. The detail is asked as soon as the screen is made, before it is
// pushed; a refused pack shows the empty view, a failed request the no-network view.
class QMGiftDetailViewController : public QMRootViewController
{
    Q_OBJECT
public:
    explicit QMGiftDetailViewController(const QString &giftID, QWidget *parent = nullptr);

    QString giftID() const { return m_giftID; }
    const std::optional<QMGiftDetailModel> &giftModel() const { return m_giftModel; }
    // Null until the detail has come.
    QMGiftDetailHeaderView *giftHeaderView() const { return m_giftHeaderView; }
    QMDragScrollArea *giftContentScrollView() const { return m_giftContentScrollView; }
    QPushButton *getGiftBtn() const { return m_getGiftBtn; }
    // The section containers in the text area, in order.
    QList<QWidget *> sectionViews() const { return m_sections; }

    void fetchData();
    void getGiftBtnClick();
    void getGiftWithCode(const QString &code);

    static constexpr int kButtonAreaHeight = 50;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupViewsData();
    void layoutViews();

    QString m_giftID;
    std::optional<QMGiftDetailModel> m_giftModel;
    QMGiftDetailHeaderView *m_giftHeaderView = nullptr;
    QMDragScrollArea *m_giftContentScrollView = nullptr;
    QPushButton *m_getGiftBtn = nullptr;
    QList<QWidget *> m_sections;
    QList<QLabel *> m_sectionTexts;
};
