/*
 * Builds the gift-pack row, lays its widgets out by hand on each resize, and fills them from a
 * QMGameModel. The constructor creates the icon, three text labels and the claim button, styles
 * them, and sizes the cell to the default width and the game-row height, so the first resizeEvent
 * places everything. The QVariant overload of setCellModel passes the record on only when the
 * variant holds a QMGameModel. The typed overload sets each widget, and the button title and
 * bottom line come from the two static helpers.
 */
#include "Class/Common/V/QMGiftTableViewCell.h"

#include "Config/QMConst.h"
#include "Platform/QMFont.h"
#include "Class/Common/V/QMGameTableViewCell.h"
#include "Platform/QMImageLoader.h"
#include "Expand/Category/QMStringExtension.h"
#include "Platform/QMTheme.h"

#include <QLabel>
#include <QPushButton>

namespace {
constexpr int kPackIconSide = 60;
// The text column starts after the left margin, the icon and a second margin, so names and lines
// never overlap the icon.
constexpr int kPackTextLeft = kGlobalMargin + kPackIconSide + kGlobalMargin;
constexpr QSize kClaimButtonSize(60, 28);
constexpr int kDateType = 1; // "yyyy-MM-dd"
constexpr int kClaimButtonFontSize = 15;

// Builds each text label of the row; `grey` switches the colour to the theme's detail grey for the
// secondary lines.
QLabel *packLabel(QWidget *parent, int pixelSize, bool grey)
{
    auto *l = new QLabel(parent);
    // Plain text keeps a server string that contains "<" from being parsed as rich text.
    l->setTextFormat(Qt::PlainText);
    l->setFont(QMFont::systemFontOfSize(pixelSize));
    if (grey)
        l->setStyleSheet(QStringLiteral("color: %1;").arg(QMTheme::css(QMTheme::detailGrey())));
    return l;
}
} // namespace

QMGiftTableViewCell::QMGiftTableViewCell(QWidget *parent)
    : QMRootTableViewCell(parent), m_heardImageView(new QLabel(this)), m_packNameLabel(packLabel(this, 15, false)),
      m_adressLabel(packLabel(this, 12, true)), m_bottomLabel(packLabel(this, 12, true)),
      m_giftButton(new QPushButton(QStringLiteral("领 取"), this))
{
    m_heardImageView->setObjectName(QStringLiteral("heardImageView"));
    // Scaling makes any loaded logo fill the fixed 60×60 box, whatever its own size.
    m_heardImageView->setScaledContents(true);
    m_packNameLabel->setObjectName(QStringLiteral("packNameLabel"));
    m_adressLabel->setObjectName(QStringLiteral("adressLabel"));
    m_bottomLabel->setObjectName(QStringLiteral("bottomLabel"));
    m_giftButton->setObjectName(QStringLiteral("giftButton"));
    m_giftButton->setCursor(Qt::PointingHandCursor);
    m_giftButton->setFont(QMFont::systemFontOfSize(kClaimButtonFontSize));
    m_giftButton->setStyleSheet(QStringLiteral("QPushButton { color: white; border: none; border-radius: 4px; "
                                               "background: %1; }")
                                    .arg(QMTheme::css(QMTheme::blue())));
    // The initial resize makes resizeEvent lay the row out before any list gives the cell its own
    // size.
    resize(kQMDefaultWindowWidth, kQMGameCellHeight);
}

void QMGiftTableViewCell::resizeEvent(QResizeEvent *event)
{
    QMRootTableViewCell::resizeEvent(event);
    const int right = width() - kGlobalMargin;
    // Text width is the space left between the text column and the button, less one margin. It is
    // clamped at 0 so a very narrow cell never gets a negative width.
    const int textWidth = qMax(0, right - kClaimButtonSize.width() - kGlobalMargin - kPackTextLeft);
    // The icon is centred vertically: (80 - 60) / 2 = 10.
    m_heardImageView->setGeometry(kGlobalMargin, (kQMGameCellHeight - kPackIconSide) / 2, kPackIconSide, kPackIconSide);
    // Fixed tops of 10, 33 and 53 stack the 20-high name and the two 16-high lines inside the
    // 80-high row.
    m_packNameLabel->setGeometry(kPackTextLeft, 10, textWidth, 20);
    m_adressLabel->setGeometry(kPackTextLeft, 33, textWidth, 16);
    m_bottomLabel->setGeometry(kPackTextLeft, 53, textWidth, 16);
    // The button sits against the right margin and is centred vertically: (80 - 28) / 2 = 26.
    m_giftButton->setGeometry(right - kClaimButtonSize.width(), (kQMGameCellHeight - kClaimButtonSize.height()) / 2,
                              kClaimButtonSize.width(), kClaimButtonSize.height());
}

QString QMGiftTableViewCell::giftButtonTitle(const QString &isget)
{
    return integerValue(isget) != 0 ? QStringLiteral("查 看") : QStringLiteral("领 取");
}

QString QMGiftTableViewCell::bottomText(const QString &endtime, const QString &nums)
{
    // A record without an end time shows no date rather than the start of the epoch.
    const QString date = endtime.isNull() ? QString() : timestampChangeTimeType(endtime, kDateType);
    // Only a null `nums` drops the count. An empty but non-null string still gets the "剩余:" part,
    // with whatever countText makes of it.
    if (nums.isNull())
        return QStringLiteral("截止:%1").arg(date);
    return QStringLiteral("截止:%1 剩余:%2").arg(date, countText(nums));
}

void QMGiftTableViewCell::setCellModel(const QVariant &model)
{
    // Any other variant leaves the row exactly as it was, including the contents of an earlier
    // record.
    if (model.canConvert<QMGameModel>())
        setCellModel(model.value<QMGameModel>());
}

void QMGiftTableViewCell::setCellModel(const QMGameModel &model)
{
    QMImageLoader::shared()->setImageWithURL(m_heardImageView, model.logo);
    m_packNameLabel->setText(model.packname);
    m_adressLabel->setText(model.addressnum);
    m_giftButton->setText(giftButtonTitle(model.isget));
    m_bottomLabel->setText(bottomText(model.endtime, model.nums));
}
