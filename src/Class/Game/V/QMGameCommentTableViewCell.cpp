/*
 * Lays out one comment row: a shortened author name and the formatted time on a 16-high first
 * line, and the word-wrapped message below them. One measurement, textHeight with the shared
 * cellFont and wrap flags, serves both the static heightForModel, which a list can ask before any
 * row exists, and resizeEvent, which sizes the message label; so the row height and the label
 * height agree. setModel, or setCellModel given a matching QVariant, fills the labels and lays
 * them out right away.
 */
#include "Class/Game/V/QMGameCommentTableViewCell.h"

#include "Config/QMConst.h"
#include "Platform/QMFont.h"
#include "Platform/QMScreen.h"
#include "Expand/Category/QMStringExtension.h"
#include "Platform/QMTheme.h"

#include <QFontMetrics>
#include <QLabel>
#include <QTextBoundaryFinder>

namespace {
constexpr int kFontPixels = 15;
constexpr int kTimeType = 2; // "yyyy-MM-dd HH:mm:ss"
const QString kShortenedSuffix = QStringLiteral("***");
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

// Height of the text wrapped at the given width, measured against an unbounded rect. Empty text or
// a non-positive width gives 0, so an empty message adds nothing to the row.
int textHeight(const QString &text, int width)
{
    if (text.isEmpty() || width <= 0)
        return 0;
    return QFontMetrics(QMGameCommentTableViewCell::cellFont()).boundingRect(QRect(0, 0, width, INT_MAX), kTextFlags, text).height();
}
} // namespace

QFont QMGameCommentTableViewCell::cellFont()
{
    return QMFont::systemFontOfSize(kFontPixels);
}

QMGameCommentTableViewCell::QMGameCommentTableViewCell(QWidget *parent)
    : QMRootTableViewCell(parent), m_nameLab(new QLabel(this)), m_timeLab(new QLabel(this)), m_contentLab(new QLabel(this))
{
    setObjectName(QStringLiteral("QMGameCommentTableViewCell"));
    setupViewsLayout();
}

void QMGameCommentTableViewCell::setupViewsLayout()
{
    for (QLabel *l : {m_nameLab, m_timeLab, m_contentLab}) {
        l->setTextFormat(Qt::PlainText);
        l->setFont(cellFont());
    }
    m_nameLab->setObjectName(QStringLiteral("nameLab"));
    m_timeLab->setObjectName(QStringLiteral("timeLab"));
    m_timeLab->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_timeLab->setStyleSheet(QStringLiteral("color: %1;").arg(QMTheme::css(QMTheme::lightGrey())));
    m_contentLab->setObjectName(QStringLiteral("contentLab"));
    m_contentLab->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_contentLab->setWordWrap(true);
}

QString QMGameCommentTableViewCell::displayName(const QString &username)
{
    // Length counts UTF-16 units, so any name of five units or fewer is shown whole.
    if (username.size() <= kNameLength)
        return username;
    // The last character boundary within the first five units, keeping at least one character.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, username);
    // Example: take a seven-unit name whose units 4–5 are a single emoji. Position 5 falls inside
    // the emoji, so the cut moves back to 4 and the result is the first four units followed by
    // "***".
    finder.setPosition(kNameLength);
    qsizetype cut = finder.isAtBoundary() ? kNameLength : finder.toPreviousBoundary();
    // If the first grapheme itself runs past five units, the previous boundary is 0 or below. The
    // cut then takes the whole first grapheme, so at least one character shows.
    if (cut <= 0) {
        finder.toStart();
        cut = finder.toNextBoundary();
    }
    // A name that is a single grapheme, or one with no boundary found, is returned whole rather
    // than given "***".
    if (cut < 0 || cut >= username.size())
        return username;
    return QStringLiteral("%1***").arg(username.left(cut));
}

int QMGameCommentTableViewCell::heightForModel(const QMGameCommentModel &model, int width)
{
    // Row height is 5 + 16 + 10 + text height + 5; a message that wraps to 40 pixels gives 76. The
    // text width here must match the one resizeEvent gives the content label.
    return kTop + kLineHeight + kTextGap + textHeight(model.message, width - 2 * kGlobalMargin) + kBottom;
}

void QMGameCommentTableViewCell::setModel(const QMGameCommentModel &model)
{
    m_nameLab->setText(displayName(model.username));
    m_timeLab->setText(timestampChangeTimeType(model.dateline, kTimeType));
    m_contentLab->setText(model.message);
    resizeEvent(nullptr);
}

void QMGameCommentTableViewCell::setCellModel(const QVariant &model)
{
    // A QVariant holding another type leaves the cell as it was.
    if (model.canConvert<QMGameCommentModel>())
        setModel(model.value<QMGameCommentModel>());
}

void QMGameCommentTableViewCell::resizeEvent(QResizeEvent *)
{
    const int w = width();
    // The name label is as wide as its text, capped at the screen width. The time label takes
    // everything to its right and aligns right, so the time sits at the right margin.
    const int nameWidth = qMin(QFontMetrics(cellFont()).horizontalAdvance(m_nameLab->text()), QMScreen::width());
    m_nameLab->setGeometry(kGlobalMargin, kTop, nameWidth, kLineHeight);
    const int timeLeft = kGlobalMargin + nameWidth;
    m_timeLab->setGeometry(timeLeft, kTop, qMax(0, w - kGlobalMargin - timeLeft), kLineHeight);
    const int textWidth = qMax(0, w - 2 * kGlobalMargin);
    m_contentLab->setGeometry(kGlobalMargin, kTop + kLineHeight + kTextGap, textWidth,
                              textHeight(m_contentLab->text(), textWidth));
}
