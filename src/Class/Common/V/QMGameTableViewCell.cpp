/*
 * Builds one game row: an icon, the name, five star images, a download line, a download button and
 * a right-aligned amount label lying over the button's band. The widgets are made once in the
 * constructor. layoutRow places them from the current width and the button title, and runs on
 * every resize and every change of title. setCellModel refills the text and pictures each time a
 * row is reused, with the number formatting done by two static helpers.
 */
#include "Class/Common/V/QMGameTableViewCell.h"

#include "Config/QMConst.h"
#include "Platform/QMElidedLabel.h"
#include "Platform/QMFont.h"
#include "Platform/QMImage.h"
#include "Platform/QMImageLoader.h"
#include "Expand/Category/QMStringExtension.h"
#include "Platform/QMTheme.h"

#include <QLabel>
#include <QPushButton>

namespace {
constexpr int kIconSide = 60;
// The text column starts after a margin, the 60-pixel icon and another margin.
constexpr int kTextLeft = kGlobalMargin + kIconSide + kGlobalMargin;
constexpr int kStarSide = 13;
constexpr int kStarGap = 2;
constexpr int kMaxStars = 5;
// A star value counts ten units per lit star.
constexpr int kStarUnits = 10;
constexpr int kTenThousand = 10000;
constexpr QSize kButtonSize(56, 28);
// Room on each side of a button title longer than "下载", inside the rounded border.
constexpr int kButtonTitleInset = 8;
constexpr int kMoneyWidth = 80;
constexpr int kButtonFontSize = 15;
const QString kStarOn = QStringLiteral("icon_star_press");
const QString kStarOff = QStringLiteral("icon_star_unpress");

QString blue()
{
    return QMTheme::css(QMTheme::blue());
}

template<typename Label = QLabel>
Label *plainLabel(QWidget *parent, int pixelSize)
{
    auto *l = new Label(parent);
    l->setTextFormat(Qt::PlainText); // server text is never markup
    l->setFont(QMFont::systemFontOfSize(pixelSize));
    return l;
}
} // namespace

QMGameTableViewCell::QMGameTableViewCell(QWidget *parent)
    : QMRootTableViewCell(parent), m_headerImageView(new QLabel(this)), m_appNameLabel(plainLabel(this, 15)),
      m_downNumLabel(plainLabel(this, 12)), m_downButton(new QPushButton(QStringLiteral("下载"), this)),
      m_monyeLab(plainLabel<QMElidedLabel>(this, 15))
{
    m_headerImageView->setObjectName(QStringLiteral("headerImageView"));
    m_headerImageView->setScaledContents(true);
    m_appNameLabel->setObjectName(QStringLiteral("appNameLabel"));
    // All five star labels exist from the start; a fill only changes their pictures.
    for (int i = 0; i < kMaxStars; ++i) {
        auto *star = new QLabel(this);
        star->setScaledContents(true);
        m_starArray.append(star);
    }
    m_downNumLabel->setObjectName(QStringLiteral("downNumLabel"));
    // Set once: a style sheet set again re-polishes the label on every fill of a reused row.
    m_downNumLabel->setStyleSheet(QStringLiteral("color: %1;").arg(QMTheme::css(QMTheme::lightGrey())));
    m_downButton->setObjectName(QStringLiteral("downButton"));
    m_downButton->setCursor(Qt::PointingHandCursor);
    m_downButton->setFont(QMFont::systemFontOfSize(kButtonFontSize));
    m_downButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: 4px; background: white; }")
                                    .arg(blue()));
    m_monyeLab->setObjectName(QStringLiteral("monyeLab"));
    // A long amount keeps its sign and first digits, cut at the right.
    m_monyeLab->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // It lies over the button's band: a click there is the button's.
    m_monyeLab->setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(kQMDefaultWindowWidth, kQMGameCellHeight);
}

void QMGameTableViewCell::setDownButtonTitle(const QString &title)
{
    // An unchanged title skips the relayout.
    if (m_downButton->text() == title)
        return;
    m_downButton->setText(title);
    layoutRow();
}

void QMGameTableViewCell::resizeEvent(QResizeEvent *event)
{
    QMRootTableViewCell::resizeEvent(event);
    layoutRow();
}

void QMGameTableViewCell::layoutRow()
{
    // Fixed sizes, read from the current width.
    const int w = width();
    const int right = w - kGlobalMargin;
    // The button is as wide as its title needs, never narrower than the download button.
    const int buttonWidth = qMax(kButtonSize.width(), m_downButton->fontMetrics().horizontalAdvance(m_downButton->text())
                                                          + 2 * kButtonTitleInset);
    const int textWidth = qMax(0, right - buttonWidth - kGlobalMargin - kTextLeft);
    m_headerImageView->setGeometry(kGlobalMargin, (kQMGameCellHeight - kIconSide) / 2, kIconSide, kIconSide);
    m_appNameLabel->setGeometry(kTextLeft, 12, textWidth, 20);
    for (int i = 0; i < m_starArray.size(); ++i)
        m_starArray.at(i)->setGeometry(kTextLeft + i * (kStarSide + kStarGap), 36, kStarSide, kStarSide);
    m_downNumLabel->setGeometry(kTextLeft, 54, textWidth, 16);
    m_downButton->setGeometry(right - buttonWidth, (kQMGameCellHeight - kButtonSize.height()) / 2, buttonWidth,
                              kButtonSize.height());
    // This label has the button's height and vertical position and ends at the same right edge, so
    // it covers the right-hand 80 pixels of that band.
    m_monyeLab->setGeometry(right - kMoneyWidth, (kQMGameCellHeight - kButtonSize.height()) / 2, kMoneyWidth,
                            kButtonSize.height());
}

int QMGameTableViewCell::litStarCount(const QString &star)
{
    // Integer division by ten, then clamped to 0..5. "35" lights 3 stars, "80" lights 5, and a
    // negative value lights none.
    const long long n = integerValue(star) / kStarUnits;
    return int(qBound(0LL, n, static_cast<long long>(kMaxStars)));
}

QString QMGameTableViewCell::downloadText(const QString &downloadcount, const QString &size)
{
    // A negative count is shown as 0. "123456" is 12 ten-thousands, giving "12万+次下载"; "9999" stays
    // "9999次下载". A non-empty size such as "35MB" appends " | 35MB".
    const long long count = qMax(0LL, integerValue(downloadcount));
    const long long tenThousands = count / kTenThousand;
    QString text = tenThousands < 1 ? QStringLiteral("%1次下载").arg(count) : QStringLiteral("%1万+次下载").arg(tenThousands);
    if (!size.isEmpty())
        text += QStringLiteral(" | ") + size;
    return text;
}

void QMGameTableViewCell::setCellModel(const QVariant &model)
{
    // A QVariant that does not hold a game record leaves the row as it was.
    if (model.canConvert<QMGameModel>())
        setCellModel(model.value<QMGameModel>());
}

void QMGameTableViewCell::setCellModel(const QMGameModel &model)
{
    m_appNameLabel->setText(model.name);
    QMImageLoader::shared()->setImageWithURL(m_headerImageView, model.logo);
    // Every star is set on each fill: a reused row keeps nothing of its last record.
    const int lit = litStarCount(model.star);
    for (int i = 0; i < m_starArray.size(); ++i)
        m_starArray.at(i)->setPixmap(QMImage::named(i < lit ? kStarOn : kStarOff, QSize(kStarSide, kStarSide)));
    m_downNumLabel->setText(downloadText(model.downloadcount, model.size));
}
