#pragma once

#include <QLabel>

// An image view whose picture is clipped to rounded corners (a circle when the radius is half its
// side), the edge drawn smooth: a mask would cut it to whole pixels, a jagged edge. The picture
// fills the view, as a scaled QLabel's does; the image loader sets it like any label's.
class QMRoundImageView : public QLabel
{
    Q_OBJECT
public:
    explicit QMRoundImageView(qreal cornerRadius, QWidget *parent = nullptr);
    qreal cornerRadius() const { return m_radius; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
};
