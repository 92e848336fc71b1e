/*
 * A clickable cell for the share panel that places a fixed-size icon above a one-line name, both
 * centred vertically as a block. The labels let mouse events pass through, so the cell gets every
 * press and release. It emits clicked only when a left press is followed by a left release inside
 * its own rect.
 */
#include "Class/Share/V/QMMyShareCollectionViewCell.h"

#include "Platform/QMFont.h"

#include <QLabel>
#include <QMouseEvent>

namespace {
constexpr int kNameFontPixels = 13;
} // namespace

QMMyShareCollectionViewCell::QMMyShareCollectionViewCell(QWidget *parent)
    : QWidget(parent), m_headerImgView(new QLabel(this)), m_nameLab(new QLabel(this))
{
    setObjectName(QStringLiteral("QMMyShareCollectionViewCell"));
    setCursor(Qt::PointingHandCursor);
    m_headerImgView->setObjectName(QStringLiteral("headerImgView"));
    m_headerImgView->setScaledContents(true);
    // Without this, a press on the icon or the name would go to the label and never reach the
    // cell's handlers.
    m_headerImgView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_nameLab->setObjectName(QStringLiteral("nameLab"));
    m_nameLab->setTextFormat(Qt::PlainText);
    m_nameLab->setAlignment(Qt::AlignCenter);
    m_nameLab->setStyleSheet(QStringLiteral("color: rgb(44,52,55);"));
    m_nameLab->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_nameLab->setFont(QMFont::systemFontOfSize(kNameFontPixels));
}

// The icon and the name, centred together in the cell.
void QMMyShareCollectionViewCell::resizeEvent(QResizeEvent *)
{
    // With a 100-pixel-high cell, the block is 50 + 8 + 20 = 78 pixels, so top = 11. The icon
    // spans y 11 to 61 and the name sits at y 69. A cell shorter than 78 pixels clamps top to 0
    // and clips the name.
    const int total = kIconSide + kIconNameGap + kNameHeight;
    const int top = qMax(0, (height() - total) / 2);
    m_headerImgView->setGeometry((width() - kIconSide) / 2, top, kIconSide, kIconSide);
    m_nameLab->setGeometry(0, top + kIconSide + kIconNameGap, width(), kNameHeight);
}

void QMMyShareCollectionViewCell::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // Only a left press arms the tap, and any other button disarms it.
    m_pressed = event->button() == Qt::LeftButton;
}

void QMMyShareCollectionViewCell::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // A release dragged outside the cell cancels the tap. The flag is cleared either way, so a
    // stray release never fires.
    const bool tap = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (tap)
        emit clicked();
}
