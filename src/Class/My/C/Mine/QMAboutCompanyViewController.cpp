#include "QMAboutCompanyViewController.h"

#include "QMConst.h"
#include "QMDragScrollArea.h"
#include "QMFont.h"
#include "QMStringExtension.h"
#include "QMImage.h"
#include "QMMyAPIManager.h"
#include "QMRootModel.h"
#include "QMTheme.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTextLayout>
#include <QtMath>

#include <memory>
#include <vector>

namespace {

// The page text, laid out once for its width. A word-wrapped label lays the whole text out again
// for every size question and every paint, and the scroll area asks on every resize: a page of a
// million characters froze the window. Here a paint draws only the lines in sight.
class QMPageTextLabel : public QLabel
{
public:
    QSize sizeHint() const override { return QSize(width(), heightForWidth(width())); }
    QSize minimumSizeHint() const override { return sizeHint(); }
    int heightForWidth(int w) const override
    {
        layOut(w);
        return m_height;
    }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::FontChange)
            m_width = -1;
        QLabel::changeEvent(event);
    }
    void paintEvent(QPaintEvent *event) override
    {
        layOut(width());
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        const int top = event->rect().top();
        const int bottom = event->rect().bottom();
        for (const Paragraph &paragraph : m_paragraphs) {
            if (paragraph.bottom < top)
                continue;
            if (paragraph.top > bottom)
                break;
            const QTextLayout &layout = *paragraph.layout;
            // The first line in sight; a paragraph may hold tens of thousands.
            int first = 0;
            for (int last = layout.lineCount() - 1; first < last;) {
                const int mid = (first + last) / 2;
                if (layout.lineAt(mid).rect().bottom() < top)
                    first = mid + 1;
                else
                    last = mid;
            }
            for (int i = first; i < layout.lineCount(); ++i) {
                const QTextLine line = layout.lineAt(i);
                if (line.y() > bottom)
                    break;
                line.draw(&painter, QPointF());
            }
        }
    }

private:
    struct Paragraph
    {
        std::unique_ptr<QTextLayout> layout;
        qreal top = 0;
        qreal bottom = 0;
    };

    void layOut(int w) const
    {
        const QString shown = text();
        if (w == m_width && shown.constData() == m_text.constData() && shown.size() == m_text.size())
            return;
        m_width = w;
        m_text = shown;
        m_paragraphs.clear();
        m_height = 0;
        if (w <= 0 || shown.isEmpty())
            return;
        // Spaced as the label spaces its lines; a run without a break point wraps anywhere.
        const qreal leading = QFontMetricsF(font()).leading();
        QTextOption option(Qt::AlignLeft);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        qreal y = 0;
        for (const QStringView piece : QStringView(shown).split(QLatin1Char('\n'))) {
            Paragraph paragraph;
            paragraph.layout = std::make_unique<QTextLayout>(piece.toString(), font());
            paragraph.layout->setTextOption(option);
            paragraph.layout->setCacheEnabled(true);
            paragraph.top = y;
            paragraph.layout->beginLayout();
            for (QTextLine line = paragraph.layout->createLine(); line.isValid();
                 line = paragraph.layout->createLine()) {
                line.setLineWidth(w);
                y += leading;
                line.setPosition(QPointF(0, y));
                y += line.height();
            }
            paragraph.layout->endLayout();
            paragraph.bottom = y;
            m_paragraphs.push_back(std::move(paragraph));
        }
        m_height = qCeil(y);
    }

    mutable int m_width = -1;
    mutable QString m_text;
    mutable std::vector<Paragraph> m_paragraphs;
    mutable int m_height = 0;
};

} // namespace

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
