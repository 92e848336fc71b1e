#include "Class/My/C/Mine/QMAboutCompanyViewController.h"

#include "Config/QMConst.h"
#include "Platform/QMDragScrollArea.h"
#include "Platform/QMFont.h"
#include "Expand/Category/QMStringExtension.h"
#include "Platform/QMImage.h"
#include "Class/My/APIManager/QMMyAPIManager.h"
#include "Config/FoundationClass/QMRootModel.h"
#include "Platform/QMTheme.h"

#include <QCache>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

// Lines of page text laid out so far, by every page (tests read the work done).
qint64 laidOutLines = 0;

// The page text, measured once for its width. A word-wrapped label lays the whole text out again
// for every size question and every paint, and the scroll area asks on every resize: a page of a
// million characters froze the window. Every line is one pitch tall; a paragraph that surely fits
// on a line (the sum of its characters' advances is well within the width) is counted as one line
// without being laid out, so a page of a million short lines costs about what one long run does.
// Longer paragraphs are laid out once and kept; short ones are laid out when they come into sight.
// A paint draws only the lines in sight.
class QMPageTextLabel : public QLabel
{
public:
    QMPageTextLabel() : m_inSight(kShortLayoutsKept) {}

    QSize sizeHint() const override { return QSize(width(), heightForWidth(width())); }
    QSize minimumSizeHint() const override { return sizeHint(); }
    int heightForWidth(int w) const override
    {
        measure(w);
        return m_height;
    }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::FontChange) {
            m_width = -1;
            m_advances.clear();
        }
        QLabel::changeEvent(event);
    }
    void paintEvent(QPaintEvent *event) override
    {
        measure(width());
        if (m_paragraphs.empty())
            return;
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        const int firstLine = qMax(0, int(event->rect().top() / m_pitch));
        const int lastLine = int(event->rect().bottom() / m_pitch);
        // The paragraph holding the first line in sight.
        auto it = std::upper_bound(m_paragraphs.begin(), m_paragraphs.end(), firstLine,
                                   [](int line, const Paragraph &p) { return line < p.firstLine; });
        for (int p = int(it - m_paragraphs.begin()) - 1; p < int(m_paragraphs.size()); ++p) {
            const int top = m_paragraphs[p].firstLine;
            if (top > lastLine)
                break;
            const QTextLayout *layout = layoutOf(p);
            const int lines = qMin(layout->lineCount(), lineCountOf(p));
            for (int i = qMax(0, firstLine - top); i < lines && top + i <= lastLine; ++i)
                layout->lineAt(i).draw(&painter, QPointF(0, top * m_pitch));
        }
    }

private:
    static constexpr int kShortLayoutsKept = 512;
    // What is laid out as if it might wrap: the sum of advances is an estimate (kerning and
    // shaping move it a little), so only what is well within the width counts as one line.
    static constexpr qreal kSureFit = 0.75;

    struct Paragraph
    {
        qsizetype start = 0;
        int length = 0;
        int firstLine = 0;
    };

    int lineCountOf(int p) const
    {
        const int next = p + 1 < int(m_paragraphs.size()) ? m_paragraphs[p + 1].firstLine : m_lineCount;
        return next - m_paragraphs[p].firstLine;
    }

    // Lines of the paragraph, each at its pitch below the paragraph's top.
    std::unique_ptr<QTextLayout> layOut(int p) const
    {
        const Paragraph &paragraph = m_paragraphs[p];
        auto layout = std::make_unique<QTextLayout>(m_text.mid(paragraph.start, paragraph.length), font());
        // A run without a break point wraps anywhere.
        QTextOption option(Qt::AlignLeft);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        int i = 0;
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine(), ++i) {
            line.setLineWidth(m_width);
            line.setPosition(QPointF(0, i * m_pitch + m_leading));
            ++laidOutLines;
        }
        layout->endLayout();
        return layout;
    }

    const QTextLayout *layoutOf(int p) const
    {
        const auto kept = m_long.find(p);
        if (kept != m_long.end())
            return kept->second.get();
        if (QTextLayout *shown = m_inSight.object(p))
            return shown;
        QTextLayout *layout = layOut(p).release();
        m_inSight.insert(p, layout);
        return layout;
    }

    // Whether the paragraph surely fits on one line, from its characters' advances.
    bool surelyOneLine(QStringView piece) const
    {
        if (piece.size() * m_narrowest > kSureFit * m_width)
            return false;
        if (m_advances.isEmpty())
            m_advances.fill(-1, 0x10000);
        const QFontMetricsF metrics(font());
        qreal sum = 0;
        for (const QChar c : piece) {
            // Tabs go to tab stops, separators break the line; a pair of surrogates is one
            // character of an unknown width.
            if (c.unicode() < 0x20 || c.isSurrogate() || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
                return false;
            float &advance = m_advances[c.unicode()];
            if (advance < 0)
                advance = float(metrics.horizontalAdvance(c));
            sum += advance;
            if (sum > kSureFit * m_width)
                return false;
        }
        return true;
    }

    void measure(int w) const
    {
        const QString shown = text();
        if (w == m_width && shown.constData() == m_text.constData() && shown.size() == m_text.size())
            return;
        m_width = w;
        m_text = shown;
        m_paragraphs.clear();
        m_long.clear();
        m_inSight.clear();
        m_lineCount = 0;
        m_height = 0;
        if (w <= 0 || shown.isEmpty())
            return;
        // Spaced as the label spaces its lines.
        const QFontMetricsF metrics(font());
        m_leading = metrics.leading();
        m_pitch = qMax<qreal>(1, m_leading + metrics.ascent() + metrics.descent());
        m_narrowest = qMax<qreal>(0.5, metrics.horizontalAdvance(QLatin1Char('.')) / 2);
        qsizetype start = 0;
        for (const QStringView piece : QStringView(shown).split(QLatin1Char('\n'))) {
            Paragraph paragraph{start, int(piece.size()), m_lineCount};
            start += piece.size() + 1;
            m_paragraphs.push_back(paragraph);
            if (piece.isEmpty() || surelyOneLine(piece)) {
                m_lineCount += 1;
                continue;
            }
            const int p = int(m_paragraphs.size()) - 1;
            auto layout = layOut(p);
            m_lineCount += qMax(1, layout->lineCount());
            m_long.emplace(p, std::move(layout));
        }
        m_height = qCeil(m_lineCount * m_pitch);
    }

    mutable int m_width = -1;
    mutable QString m_text;
    mutable std::vector<Paragraph> m_paragraphs;
    // Paragraphs that may wrap, laid out when measured; the short ones in sight.
    mutable std::unordered_map<int, std::unique_ptr<QTextLayout>> m_long;
    mutable QCache<int, QTextLayout> m_inSight;
    // The advance of each character met so far (-1: not asked yet).
    mutable QList<float> m_advances;
    mutable int m_lineCount = 0;
    mutable qreal m_pitch = 1;
    mutable qreal m_leading = 0;
    mutable qreal m_narrowest = 1;
    mutable int m_height = 0;
};

} // namespace

qint64 QMAboutCompanyViewController::laidOutLineCount()
{
    return laidOutLines;
}

QMAboutCompanyViewController::QMAboutCompanyViewController(const QString &title, const QString &op, QWidget *parent)
    : QMRootViewController(parent), m_OP(op)
{
    setObjectName(QStringLiteral("QMAboutCompanyViewController"));
    setTitle(title);
}

void QMAboutCompanyViewController::viewDidLoad()
{
    QMRootViewController::viewDidLoad();
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QMAboutCompanyViewController { background: white; }"));

    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("iconView"));
    m_icon->setAlignment(Qt::AlignCenter);
    m_icon->setPixmap(QMImage::named(QStringLiteral("about_logo"), QSize(kIconHeight, kIconHeight)));

    m_contentScrollV = new QMDragScrollArea(Qt::Vertical, this);
    m_contentScrollV->setObjectName(QStringLiteral("contentScrollV"));
    m_contentScrollV->setFrameShape(QFrame::NoFrame);
    m_contentScrollV->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_contentScrollV->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The page's white shows through.
    m_contentScrollV->viewport()->setAutoFillBackground(false);
    m_contentLab = new QMPageTextLabel;
    m_contentLab->setObjectName(QStringLiteral("contentLab"));
    // Server text is shown as it reads, never as markup and never as links.
    m_contentLab->setTextFormat(Qt::PlainText);
    m_contentLab->setWordWrap(true);
    m_contentLab->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_contentLab->setFont(QMFont::systemFontOfSize(kTextFontSize));
    m_contentLab->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                    .arg(QMTheme::css(QMTheme::lightGrey())));
    m_contentScrollV->setWidget(m_contentLab);
    layoutContent();
    // Made after the screen was shown: they show only when told.
    m_icon->show();
    m_contentScrollV->show();

    QMMyAPIManager::aboutCompanyWithOP(
        {this, QMFeedback::Spinner | QMFeedback::RefusalToast | QMFeedback::FailureToast}, m_OP,
        [this](const QJsonValue &content) {
            // The page is HTML text; anything else is no page.
            showPage(content.isString() ? content.toString() : QString());
        },
        nullptr);
}

void QMAboutCompanyViewController::showPage(const QString &html)
{
    m_contentLab->setText(plainTextFromHTML(html));
    sizeContent();
}

void QMAboutCompanyViewController::sizeContent()
{
    // The scrolled height is the text's at the area's width (it has no scroll bars).
    const int w = m_contentScrollV->width();
    m_contentLab->resize(w, m_contentLab->text().isEmpty() ? 0 : m_contentLab->heightForWidth(w));
}

void QMAboutCompanyViewController::resizeEvent(QResizeEvent *event)
{
    QMRootViewController::resizeEvent(event);
    layoutContent();
}

void QMAboutCompanyViewController::layoutContent()
{
    if (!m_contentScrollV)
        return;
    // The screen starts under the navigation bar: the logo a margin below it, the text a margin
    // below the logo.
    const int textTop = kGlobalMargin + kIconHeight + kGlobalMargin;
    m_icon->setGeometry(0, kGlobalMargin, width(), kIconHeight);
    m_contentScrollV->setGeometry(kGlobalMargin, textTop, qMax(0, width() - 2 * kGlobalMargin),
                                  qMax(0, height() - textTop));
    sizeContent();
}
