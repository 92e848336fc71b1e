#pragma once

#include "Platform/QMRootTableViewCell.h"

class QLabel;

// The head of a gift pack's page: icon, name, a second line and the end date with the codes
// left, over a grey strip. The page sets the texts and the picture.
class QMGiftDetailHeaderView : public QMRootView
{
    Q_OBJECT
public:
    static constexpr int giftHeaderViewHeight = 110;

    explicit QMGiftDetailHeaderView(const QRect &frame, QWidget *parent = nullptr);

    QLabel *headerImgV() const { return m_headerImgV; }
    QLabel *nameLab() const { return m_nameLab; }
    QLabel *addressLab() const { return m_addressLab; }
    QLabel *timeLab() const { return m_timeLab; }
    QWidget *separator() const { return m_separator; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupControlsLayout();

    QLabel *m_headerImgV = nullptr;
    QLabel *m_nameLab = nullptr;
    QLabel *m_addressLab = nullptr;
    QLabel *m_timeLab = nullptr;
    QWidget *m_separator = nullptr;
};
