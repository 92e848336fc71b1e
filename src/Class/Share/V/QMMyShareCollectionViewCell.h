#pragma once

#include <QWidget>

class QLabel;

// One target of the share panel: its icon above its name. A tap reports `clicked`.
class QMMyShareCollectionViewCell : public QWidget
{
    Q_OBJECT
public:
    explicit QMMyShareCollectionViewCell(QWidget *parent = nullptr);

    QLabel *headerImgView() const { return m_headerImgView; }
    QLabel *nameLab() const { return m_nameLab; }

    static constexpr int kIconSide = 50;
    static constexpr int kNameHeight = 20;
    static constexpr int kIconNameGap = 8;

signals:
    void clicked();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QLabel *m_headerImgView;
    QLabel *m_nameLab;
    bool m_pressed = false;
};
