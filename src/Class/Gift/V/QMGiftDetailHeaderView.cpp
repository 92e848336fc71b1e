/*
 * Lays out the gift-detail header by hand. The constructor paints a white background and creates
 * an icon masked to rounded corners, three plain-text labels and a grey separator, then sets the
 * frame. resizeEvent places every child from the current size, so the page can set texts and the
 * picture later without any extra layout step.
 */
#include "Class/Gift/V/QMGiftDetailHeaderView.h"

#include "Config/QMConst.h"
#include "Platform/QMFont.h"
#include "Platform/QMTheme.h"

#include <QLabel>
#include <QPainterPath>
#include <QRegion>

namespace {
constexpr int kIconSide = 80;
constexpr int kIconCornerRadius = 10;
constexpr int kNameHeight = 17;
constexpr int kAddressHeight = 14;
constexpr int kTimeHeight = 16;
// Text starts to the right of the icon, at margin plus the 80-point icon plus another margin.
constexpr int kTextLeft = kGlobalMargin + kIconSide + kGlobalMargin;

QLabel *plainLabel(QWidget *parent, const QString &name, int pixelSize, bool grey)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText); // server text is never markup
    l->setFont(QMFont::systemFontOfSize(pixelSize));
    if (grey)
        l->setStyleSheet(QStringLiteral("color: %1;").arg(QMTheme::css(QMTheme::lightGrey())));
    return l;
}
} // namespace

QMGiftDetailHeaderView::QMGiftDetailHeaderView(const QRect &frame, QWidget *parent) : QMRootView(parent)
{
    setObjectName(QStringLiteral("QMGiftDetailHeaderView"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setupControlsLayout();
    // The geometry is set only after the children exist, so the resize event it causes lays them
    // out.
    setGeometry(frame);
}

void QMGiftDetailHeaderView::setupControlsLayout()
{
    m_headerImgV = new QLabel(this);
    m_headerImgV->setObjectName(QStringLiteral("headerImgV"));
    m_headerImgV->setScaledContents(true);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, kIconSide, kIconSide), kIconCornerRadius, kIconCornerRadius);
    // The mask is built for an 80 by 80 icon, and resizeEvent always gives the icon that size, so
    // the rounded corners match.
    m_headerImgV->setMask(QRegion(rounded.toFillPolygon().toPolygon()));

    m_nameLab = plainLabel(this, QStringLiteral("nameLab"), 16, false);
    m_addressLab = plainLabel(this, QStringLiteral("addressLab"), 13, true);
    m_timeLab = plainLabel(this, QStringLiteral("timeLab"), 15, true);

    m_separator = new QWidget(this);
    m_separator->setObjectName(QStringLiteral("separator"));
    m_separator->setAutoFillBackground(true);
    QPalette pal = m_separator->palette();
    pal.setColor(QPalette::Window, QMTheme::lineGrey());
    m_separator->setPalette(pal);
}

void QMGiftDetailHeaderView::resizeEvent(QResizeEvent *event)
{
    QMRootView::resizeEvent(event);
    // qMax keeps the text width at 0 when the view is narrower than the text column's start.
    const int textWidth = qMax(0, width() - kTextLeft);
    m_headerImgV->setGeometry(kGlobalMargin, kGlobalMargin, kIconSide, kIconSide);
    m_nameLab->setGeometry(kTextLeft, kGlobalMargin, textWidth, kNameHeight);
    // The second line's width is left open; it runs to the right edge like the others.
    m_addressLab->setGeometry(kTextLeft, kGlobalMargin + (kIconSide - kAddressHeight) / 2, textWidth, kAddressHeight);
    // The time line ends at the icon's bottom: its top is margin + 80 - 16, which is margin + 64.
    m_timeLab->setGeometry(kTextLeft, kGlobalMargin + kIconSide - kTimeHeight, textWidth, kTimeHeight);
    // The separator fills the bottom strip of the view, one margin high.
    m_separator->setGeometry(0, height() - kGlobalMargin, width(), kGlobalMargin);
}
