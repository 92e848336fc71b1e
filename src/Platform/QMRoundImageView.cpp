#include "Platform/QMRoundImageView.h"

#include <QPainter>
#include <QImage>

QMRoundImageView::QMRoundImageView(qreal cornerRadius, QWidget *parent) : QLabel(parent), m_radius(cornerRadius)
{
    setScaledContents(true);
}

void QMRoundImageView::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    const QPixmap picture = pixmap();
    if (picture.isNull() || width() <= 0 || height() <= 0)
        return;
    // The rounded shape is drawn antialiased, then the picture only where the shape covers: its
    // edge pixels take the picture in part, where a clip to the shape would take them whole or not.
    const qreal ratio = devicePixelRatioF();
    QImage shaped((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    shaped.setDevicePixelRatio(ratio);
    shaped.fill(Qt::transparent);
    {
        QPainter shape(&shaped);
        shape.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        shape.setPen(Qt::NoPen);
        shape.setBrush(Qt::black);
        shape.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
        shape.setCompositionMode(QPainter::CompositionMode_SourceIn);
        shape.drawPixmap(rect(), picture);
    }
    QPainter(this).drawImage(QPoint(0, 0), shaped);
}
