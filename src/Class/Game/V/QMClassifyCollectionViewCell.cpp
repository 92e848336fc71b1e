/*
 * Draws one category cell as a white rounded card, with the category picture on the left and two
 * text lines beside it. setCellModel loads the picture through the shared image loader, fills the
 * two labels, then lays them out at once so they fit their new text. resizeEvent centres the icon
 * and the text block vertically and caps each label's width at the room right of the icon.
 * paintEvent draws only the card's outline and fill, beneath the child labels.
 */
#include "Class/Game/V/QMClassifyCollectionViewCell.h"

#include "Config/QMConst.h"
#include "Platform/QMFont.h"
#include "Platform/QMImageLoader.h"
#include "Expand/Category/QMStringExtension.h"
#include "Platform/QMTheme.h"

#include <QLabel>
#include <QPainter>

namespace {
constexpr int kIconSide = 56;
constexpr int kTextGap = 10;
constexpr int kNameHeight = 20;
constexpr int kBottomHeight = 16;
constexpr int kLineGap = 6;
constexpr int kCornerRadius = 4;

// Builds a label that shows its text literally, with the given pixel size and a CSS colour string;
// the parent widget owns it.
QLabel *plainLabel(QWidget *parent, int pixelSize, const QString &colour)
{
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText); // server text is never markup
    l->setFont(QMFont::systemFontOfSize(pixelSize));
    l->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    return l;
}
} // namespace

QMClassifyCollectionViewCell::QMClassifyCollectionViewCell(QWidget *parent)
    : QWidget(parent), m_headerImageView(new QLabel(this)),
      m_nameLabel(plainLabel(this, 15, QStringLiteral("rgb(51,51,51)"))),
      m_bottomLabel(plainLabel(this, 12, QMTheme::css(QMTheme::detailGrey())))
{
    m_headerImageView->setObjectName(QStringLiteral("headerImageView"));
    m_headerImageView->setScaledContents(true);
    m_nameLabel->setObjectName(QStringLiteral("nameLabel"));
    m_bottomLabel->setObjectName(QStringLiteral("bottomLabel"));
    setCursor(Qt::PointingHandCursor);
}

void QMClassifyCollectionViewCell::setCellModel(const QMClassifyModel &model)
{
    QMImageLoader::shared()->setImageWithURL(m_headerImageView, model.logo);
    m_nameLabel->setText(model.tagname);
    m_bottomLabel->setText(QStringLiteral("共有 %1 款").arg(countText(model.nums)));
    // Sized to their text, as far as the cell allows.
    resizeEvent(nullptr);
}

void QMClassifyCollectionViewCell::resizeEvent(QResizeEvent *)
{
    // Example: in a 90-high cell the icon top is (90 − 56) / 2 = 17, which centres the 56 square.
    // A cell shorter than 56 gives a negative top.
    const int iconTop = (height() - kIconSide) / 2;
    m_headerImageView->setGeometry(kGlobalMargin, iconTop, kIconSide, kIconSide);
    const int textLeft = kGlobalMargin + kIconSide + kTextGap;
    // Text starts after the margin, the icon and the 10 gap. The room clamps at 0, so a narrow
    // cell never gives a label a negative width.
    const int textRoom = qMax(0, width() - textLeft - kGlobalMargin);
    // The name (20), the gap (6) and the count line (16) form a 42-high block centred as a whole:
    // in a 90-high cell it starts at (90 − 42) / 2 = 24.
    const int textTop = (height() - kNameHeight - kLineGap - kBottomHeight) / 2;
    // Each label is as wide as its text asks but never wider than the room, so a long name is
    // clipped at the right margin.
    m_nameLabel->setGeometry(textLeft, textTop, qMin(textRoom, m_nameLabel->sizeHint().width()), kNameHeight);
    m_bottomLabel->setGeometry(textLeft, textTop + kNameHeight + kLineGap,
                               qMin(textRoom, m_bottomLabel->sizeHint().width()), kBottomHeight);
}

void QMClassifyCollectionViewCell::paintEvent(QPaintEvent *)
{
    // A light card, so the cells stand apart on the white grid.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QMTheme::lineGrey(20));
    p.setBrush(Qt::white);
    // The half-pixel inset puts the 1-pixel pen on pixel centres inside the widget, so the
    // antialiased border is not cut off by the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
}
