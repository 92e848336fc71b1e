#pragma once

#include "Class/Game/M/QMGameDetaiModel.h"
#include "Platform/QMRootTableViewCell.h"

#include <QList>

class QLabel;
class QPushButton;

// One game in a fixed layout: logo, name, five stars and the download line; outside the detail
// page also a "查 看" button whose action the owner attaches. Built once from its record.
class QMGameDetailHeaderView : public QMRootView
{
    Q_OBJECT
public:
    static constexpr int kHeight = 100;

    QMGameDetailHeaderView(const QRect &frame, const QMGameDetaiModel &model, bool isGameDetail, QWidget *parent = nullptr);

    QMGameDetaiModel model() const { return m_model; }
    bool isGameDetail() const { return m_isGameDetail; }
    QLabel *headerImgV() const { return m_headerImgV; }
    QLabel *nameLab() const { return m_nameLab; }
    QWidget *starView() const { return m_starView; }
    QList<QLabel *> stars() const { return m_stars; }
    QLabel *downNumLab() const { return m_downNumLab; }
    // Null on the detail page.
    QPushButton *chectBtn() const { return m_chectBtn; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupControlsLayout();

    QMGameDetaiModel m_model;
    bool m_isGameDetail;
    QLabel *m_headerImgV = nullptr;
    QLabel *m_nameLab = nullptr;
    QWidget *m_starView = nullptr;
    QList<QLabel *> m_stars;
    QLabel *m_downNumLab = nullptr;
    QPushButton *m_chectBtn = nullptr;
};
