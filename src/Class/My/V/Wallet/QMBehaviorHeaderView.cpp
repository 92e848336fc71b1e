#include "Class/My/V/Wallet/QMBehaviorHeaderView.h"

#include "Config/QMConst.h"
#include "Platform/QMFont.h"
#include "Platform/QMImage.h"
#include "Platform/QMScreen.h"

#include <QFontMetrics>
#include <QLabel>

namespace {
// The smallest type a figure shrinks to before it is cut.
constexpr int kMinContentFontSize = 24;
// More than any balance; a longer text is cut before it is measured.
constexpr qsizetype kMaxFigureLength = 64;

// A figure wider than its place keeps its sign and its leading digits: smaller type first, then
// cut at the right (centred, it would lose both ends).
void fitFigure(QLabel *label)
{
    const int room = label->contentsRect().width();
    const QString full = label->text();
    const bool cut = full.size() > kMaxFigureLength;
    const QString text = cut ? full.left(kMaxFigureLength) + QChar(0x2026) : full;
    QFont font = label->font();
    int advance = QFontMetrics(font).horizontalAdvance(text);
    if (advance <= room && !cut)
        return;
    // The type scales about linearly; a step or two more mends the rounding.
    int size = qBound(kMinContentFontSize, font.pixelSize() * room / qMax(1, advance), font.pixelSize());
    for (;; --size) {
        font.setPixelSize(size);
        advance = QFontMetrics(font).horizontalAdvance(text);
        if (advance <= room || size <= kMinContentFontSize)
            break;
    }
    label->setFont(font);
    if (cut || advance > room)
        label->setText(QFontMetrics(font).elidedText(text, Qt::ElideRight, room));
}
} // namespace

QMBehaviorHeaderView::QMBehaviorHeaderView(const QRect &frame, const QString &content, const QString &title,
                                           QWidget *parent)
    : QMRootView(parent)
{
    setGeometry(frame);
    setFixedHeight(frame.height());
    setupViewControlsWithContent(content, title);
}

void QMBehaviorHeaderView::setupViewControlsWithContent(const QString &content, const QString &title)
{
    auto *picture = new QLabel(this);
    picture->setGeometry(QRect(QPoint(0, 0), size()));
    picture->setScaledContents(true);
    picture->setPixmap(QMImage::named(QStringLiteral("bg1ios"), size()));

    const QString white = QStringLiteral("color: white;");
    m_content = new QLabel(this);
    m_content->setFont(QMFont::systemFontOfSize(kContentFontSize));
    m_content->setAlignment(Qt::AlignCenter);
    m_content->setStyleSheet(white);
    m_content->setTextFormat(Qt::PlainText);
    m_content->setGeometry(0, 80, QMScreen::width(), 60);
    setContent(content);

    m_title = new QLabel(title, this);
    m_title->setFont(QMFont::systemFontOfSize(kTitleFontSize));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setStyleSheet(white);
    m_title->setGeometry(0, m_content->geometry().bottom() + 1 + kGlobalMargin / 2, QMScreen::width(), 15);
}

void QMBehaviorHeaderView::setContent(const QString &content)
{
    // Each figure is fitted from the full type, so a short one after a long one grows back.
    m_content->setFont(QMFont::systemFontOfSize(kContentFontSize));
    m_content->setText(content);
    fitFigure(m_content);
}
