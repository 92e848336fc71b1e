/*
 * Lays out and fills the news row: an 80 by 60 picture at the left and, to its right, the
 * headline, a grey two-line summary, and a bottom line with the date on the left and the view
 * count on the right. Both model types pass their fields to fill, so the home feed, search and
 * news lists look alike. The QVariant overload picks whichever type the variant holds. Geometry is
 * computed in resizeEvent from the cell width, with vertical offsets fixed for the 80-high row.
 */
#include "Class/Home/V/QMInfoTableViewCell.h"

#include "Config/QMConst.h"
#include "Platform/QMFont.h"
#include "Platform/QMImageLoader.h"
#include "Expand/Category/QMStringExtension.h"
#include "Platform/QMTheme.h"

#include <QLabel>

namespace {
constexpr QSize kPictureSize(80, 60);
// The text column starts after the left margin, the picture and another margin.
constexpr int kNewsTextLeft = kGlobalMargin + kPictureSize.width() + kGlobalMargin;
constexpr int kNewsTitleTop = 8;
constexpr int kTitleHeight = 20;
constexpr int kDescriptionTop = 30;
constexpr int kDescriptionHeight = 28;
constexpr int kBottomLineTop = 60;
constexpr int kBottomLineHeight = 14;
constexpr int kTimeWidth = 60;
constexpr int kHotWidth = 120;
const QString kIndent = QStringLiteral("        ");
// Style sheet for the secondary texts, built once.
const QString kGreyText = QStringLiteral("color: %1;").arg(QMTheme::css(QMTheme::detailGrey()));

QLabel *newsLabel(QWidget *parent, const QString &name, int pixelSize)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText); // server text is never markup
    l->setFont(QMFont::systemFontOfSize(pixelSize));
    return l;
}

// The blanks and tabs at the ends of a text go; line breaks stay.
QString trimBlanksAndTabs(const QString &text)
{
    // Only spaces and tabs count as blanks. For example, " \tHi\n " becomes "Hi\n": the trailing
    // space goes, and the line break stops the scan. All-blank text ends empty.
    auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}
} // namespace

QMInfoTableViewCell::QMInfoTableViewCell(QWidget *parent)
    : QMRootTableViewCell(parent), m_headerImageView(new QLabel(this)),
      m_titleLabel(newsLabel(this, QStringLiteral("titleLabel"), 15)),
      m_timeLabel(newsLabel(this, QStringLiteral("timeLabel"), 11)),
      m_hotLabel(newsLabel(this, QStringLiteral("hotLabel"), 11)),
      m_descriptionLabel(newsLabel(this, QStringLiteral("descriptionLabel"), 11))
{
    setObjectName(QStringLiteral("QMInfoTableViewCell"));
    m_headerImageView->setObjectName(QStringLiteral("headerImageView"));
    m_headerImageView->setScaledContents(true);
    m_descriptionLabel->setWordWrap(true);
    m_descriptionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_descriptionLabel->setStyleSheet(kGreyText);
    m_timeLabel->setStyleSheet(kGreyText);
    m_hotLabel->setStyleSheet(kGreyText);
    m_hotLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    resize(kQMDefaultWindowWidth, kQMInfoCellHeight);
}

void QMInfoTableViewCell::resizeEvent(QResizeEvent *event)
{
    QMRootTableViewCell::resizeEvent(event);
    // Clamped at 0 so a very narrow cell gives empty labels instead of a negative width.
    const int textWidth = qMax(0, width() - kNewsTextLeft - kGlobalMargin);
    // The picture is centred in the row: (80 - 60) / 2 = 10 from the top.
    m_headerImageView->setGeometry(kGlobalMargin, (kQMInfoCellHeight - kPictureSize.height()) / 2, kPictureSize.width(),
                                   kPictureSize.height());
    m_titleLabel->setGeometry(kNewsTextLeft, kNewsTitleTop, textWidth, kTitleHeight);
    m_descriptionLabel->setGeometry(kNewsTextLeft, kDescriptionTop, textWidth, kDescriptionHeight);
    m_timeLabel->setGeometry(kNewsTextLeft, kBottomLineTop, kTimeWidth, kBottomLineHeight);
    // The view count is right-aligned in a 120-wide box ending one margin from the right edge.
    m_hotLabel->setGeometry(width() - kGlobalMargin - kHotWidth, kBottomLineTop, kHotWidth, kBottomLineHeight);
}

QString QMInfoTableViewCell::descriptionText(const QString &description)
{
    // For example, "  Hello\t" becomes eight blanks followed by "Hello".
    return kIndent + trimBlanksAndTabs(description);
}

void QMInfoTableViewCell::setCellModel(const QVariant &model)
{
    // QMInfoModel is tried first; a variant of neither type leaves the row showing its last
    // record.
    if (model.canConvert<QMInfoModel>())
        setCellModel(model.value<QMInfoModel>());
    else if (model.canConvert<QMInfoListModel>())
        setInfoCellModel(model.value<QMInfoListModel>());
}

void QMInfoTableViewCell::setCellModel(const QMInfoModel &model)
{
    fill(model.logo, model.title, model.dateline, model.viewnum, model.Description);
}

void QMInfoTableViewCell::setInfoCellModel(const QMInfoListModel &model)
{
    fill(model.logo, model.title, model.dateline, model.viewnum, model.Description);
}

void QMInfoTableViewCell::fill(const QString &logo, const QString &title, const QString &dateline,
                               const QString &viewnum, const QString &description)
{
    // The placeholder shows while the logo loads.
    QMImageLoader::shared()->setImageWithURL(m_headerImageView, logo, kQMDefaultPlaceholderImage);
    m_titleLabel->setText(title);
    m_timeLabel->setText(timestampChangeTimeType(dateline, 0));
    m_hotLabel->setText(viewnum);
    m_descriptionLabel->setText(descriptionText(description));
}
