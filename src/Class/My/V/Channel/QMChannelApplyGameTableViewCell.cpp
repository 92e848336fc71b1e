/*
 * Builds the table cell for one game in a channel's apply list: an icon at the left, three stacked
 * plain-text lines (name, type, then date and size) beside it, and an apply button at the right
 * edge. The constructor creates every child and sizes the cell to the default window width and
 * game-cell height. resizeEvent then places each child by hand from the current width.
 * setCellModel fills the labels only when its QVariant holds a QMChannelApplyGameModel.
 */
#include "Class/My/V/Channel/QMChannelApplyGameTableViewCell.h"

#include "Class/My/V/Channel/QMChannelGeneralizeGameTableViewCell.h"
#include "Config/QMConst.h"
#include "Platform/QMFont.h"
#include "Class/Common/V/QMGameTableViewCell.h"
#include "Platform/QMImageLoader.h"
#include "Platform/QMTheme.h"

#include <QLabel>
#include <QPushButton>

namespace {
constexpr int kIconSide = 60;
// Text starts after a left margin, the 60-pixel icon and a second margin.
constexpr int kTextLeft = kGlobalMargin + kIconSide + kGlobalMargin;
constexpr QSize kButtonSize(64, 28);

QLabel *plainLabel(QWidget *parent, const char *name, int size)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText); // server text is never markup
    l->setFont(QMFont::systemFontOfSize(size));
    return l;
}
} // namespace

QMChannelApplyGameTableViewCell::QMChannelApplyGameTableViewCell(QWidget *parent)
    : QMRootTableViewCell(parent), m_headerImageView(plainLabel(this, "headerImageView", 12)),
      m_nameLabel(plainLabel(this, "nameLabel", 15)), m_typeLabel(plainLabel(this, "typeLabel", 12)),
      m_timeLabe(plainLabel(this, "timeLabe", 12)), m_applyButton(new QPushButton(QStringLiteral("申请"), this))
{
    // The icon is a label whose picture is stretched to fill its square.
    m_headerImageView->setScaledContents(true);
    m_typeLabel->setStyleSheet(QStringLiteral("color: rgb(120,120,120);"));
    m_timeLabe->setStyleSheet(QStringLiteral("color: %1;").arg(QMTheme::css(QMTheme::lightGrey())));
    m_applyButton->setObjectName(QStringLiteral("applyButton"));
    m_applyButton->setCursor(Qt::PointingHandCursor);
    m_applyButton->setFont(QMFont::systemFontOfSize(14));
    QMChannelGeneralizeGameTableViewCell::setButtonLayer(m_applyButton);
    resize(kQMDefaultWindowWidth, kQMGameCellHeight);
}

void QMChannelApplyGameTableViewCell::resizeEvent(QResizeEvent *event)
{
    QMRootTableViewCell::resizeEvent(event);
    const int right = width() - kGlobalMargin;
    // Text gets what lies between kTextLeft and the 64-pixel button, less one margin; on a cell
    // too narrow for that, qMax keeps the width at 0 rather than negative.
    const int textWidth = qMax(0, right - kButtonSize.width() - kGlobalMargin - kTextLeft);
    // Icon and button are centred on kQMGameCellHeight, not on height(), so they assume the cell
    // keeps that height.
    m_headerImageView->setGeometry(kGlobalMargin, (kQMGameCellHeight - kIconSide) / 2, kIconSide, kIconSide);
    m_nameLabel->setGeometry(kTextLeft, 10, textWidth, 20);
    m_typeLabel->setGeometry(kTextLeft, 32, textWidth, 18);
    m_timeLabe->setGeometry(kTextLeft, 52, textWidth, 18);
    m_applyButton->setGeometry(right - kButtonSize.width(), (kQMGameCellHeight - kButtonSize.height()) / 2,
                               kButtonSize.width(), kButtonSize.height());
}

void QMChannelApplyGameTableViewCell::setCellModel(const QVariant &model)
{
    // A model of any other type leaves the cell's earlier texts in place.
    if (model.canConvert<QMChannelApplyGameModel>())
        setCellsModel(model.value<QMChannelApplyGameModel>());
}

void QMChannelApplyGameTableViewCell::setCellsModel(const QMChannelApplyGameModel &model)
{
    QMImageLoader::shared()->setImageWithURL(m_headerImageView, model.logo);
    m_nameLabel->setText(model.name);
    m_typeLabel->setText(model.type);
    // The two-argument arg fills both places in one pass, so a "%1" inside dateline is not
    // replaced by size.
    m_timeLabe->setText(QStringLiteral("%1 %2").arg(model.dateline, model.size));
}
