/*
 * Lays out and fills the row of a server opening or test launch: a 60-point icon, three text lines
 * beside it (game name, server or area, date and test type), and at the right a 56 by 28 "查看" mark
 * made of a picture with a label over it. setCellModel fills everything from one QMOpenModel. The
 * mark appears only when isshow is exactly "1", so " 1" or "true" hide it. Positions come from
 * resizeEvent, with widths from the cell width and heights fixed for the 80-high row.
 */
#include "Class/Home/V/QMOpenTableViewCell.h"

#include "Config/QMConst.h"
#include "Platform/QMFont.h"
#include "Platform/QMImage.h"
#include "Platform/QMImageLoader.h"
#include "Expand/Category/QMStringExtension.h"
#include "Platform/QMTheme.h"

#include <QLabel>

namespace {
constexpr int kOpenIconSide = 60;
constexpr int kOpenTextLeft = kGlobalMargin + kOpenIconSide + kGlobalMargin;
constexpr QSize kLookSize(56, 28);
constexpr int kDateType = 1; // "yyyy-MM-dd"
const QString kShownFlag = QStringLiteral("1");
const QString kLookImage = QStringLiteral("center_empty.9");

QLabel *openLabel(QWidget *parent, int pixelSize, bool grey)
{
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText); // server text is never markup
    l->setFont(QMFont::systemFontOfSize(pixelSize));
    if (grey)
        l->setStyleSheet(QStringLiteral("color: %1;").arg(QMTheme::css(QMTheme::detailGrey())));
    return l;
}
} // namespace

QMOpenTableViewCell::QMOpenTableViewCell(QWidget *parent)
    : QMRootTableViewCell(parent), m_heardImageView(new QLabel(this)), m_packNameLabel(openLabel(this, 15, false)),
      m_adressLabel(openLabel(this, 12, true)), m_bottomLabel(openLabel(this, 12, true)),
      m_lookLabel(new QLabel(QStringLiteral("查看"), this)), m_lookImageView(new QLabel(this))
{
    m_heardImageView->setObjectName(QStringLiteral("heardImageView"));
    m_heardImageView->setScaledContents(true);
    m_packNameLabel->setObjectName(QStringLiteral("packNameLabel"));
    m_adressLabel->setObjectName(QStringLiteral("adressLabel"));
    m_bottomLabel->setObjectName(QStringLiteral("bottomLabel"));
    m_lookImageView->setObjectName(QStringLiteral("lookImageView"));
    m_lookImageView->setScaledContents(true);
    m_lookLabel->setObjectName(QStringLiteral("lookLabel"));
    m_lookLabel->setAlignment(Qt::AlignCenter);
    m_lookLabel->setFont(QMFont::systemFontOfSize(13));
    m_lookLabel->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                   .arg(QMTheme::css(QMTheme::blue())));
    // m_lookLabel is built before m_lookImageView, by declaration order, so the picture would
    // cover it; this puts the text back on top.
    m_lookLabel->raise();
    resize(kQMDefaultWindowWidth, kQMOpenCellHeight);
}

void QMOpenTableViewCell::resizeEvent(QResizeEvent *event)
{
    QMRootTableViewCell::resizeEvent(event);
    const int right = width() - kGlobalMargin;
    // The text column ends one margin short of the mark. With a width of 375 and a margin of 10,
    // right is 365 and the text is 365 - 56 - 10 - 80 = 219 wide.
    const int textWidth = qMax(0, right - kLookSize.width() - kGlobalMargin - kOpenTextLeft);
    m_heardImageView->setGeometry(kGlobalMargin, (kQMOpenCellHeight - kOpenIconSide) / 2, kOpenIconSide, kOpenIconSide);
    m_packNameLabel->setGeometry(kOpenTextLeft, 10, textWidth, 20);
    m_adressLabel->setGeometry(kOpenTextLeft, 33, textWidth, 16);
    m_bottomLabel->setGeometry(kOpenTextLeft, 53, textWidth, 16);
    // The mark is centred vertically at (80 - 28) / 2 = 26; the picture and the label share this
    // rect.
    const QRect look(right - kLookSize.width(), (kQMOpenCellHeight - kLookSize.height()) / 2, kLookSize.width(),
                     kLookSize.height());
    m_lookImageView->setGeometry(look);
    m_lookLabel->setGeometry(look);
}

QString QMOpenTableViewCell::bottomText(const QString &starttime, const QString &testtype)
{
    // A record without a start time shows no date rather than the start of the epoch.
    const QString date = starttime.isNull() ? QString() : timestampChangeTimeType(starttime, kDateType);
    // Date D and type T give "D | T"; no type gives D; no date gives T; neither gives an empty
    // string.
    if (testtype.isEmpty())
        return date;
    if (date.isEmpty())
        return testtype;
    return QStringLiteral("%1 | %2").arg(date, testtype);
}

void QMOpenTableViewCell::setCellModel(const QVariant &model)
{
    // A variant of any other type leaves the row unchanged.
    if (model.canConvert<QMOpenModel>())
        setCellModel(model.value<QMOpenModel>());
}

void QMOpenTableViewCell::setCellModel(const QMOpenModel &model)
{
    // Unlike the news row, no placeholder is given.
    QMImageLoader::shared()->setImageWithURL(m_heardImageView, model.logo);
    m_packNameLabel->setText(model.gamename);
    m_adressLabel->setText(model.addressnum);
    m_bottomLabel->setText(bottomText(model.starttime, model.testtype));
    // Decided on every fill: a reused row keeps nothing of its last record.
    const bool shown = model.isshow == kShownFlag;
    if (shown)
        m_lookImageView->setPixmap(QMImage::named(kLookImage, kLookSize));
    m_lookImageView->setVisible(shown);
    m_lookLabel->setVisible(shown);
}
