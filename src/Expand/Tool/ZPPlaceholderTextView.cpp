/*
 * Shows the placeholder as a plain-text label inside the viewport, made only when needed. Each
 * repaint while a placeholder is set queues drawPlaceholder once through a zero-time timer. That
 * call builds the label if it is missing and shows it while the text is empty. textChanged hides
 * or shows an existing label, and setPlaceholder deletes the label so the next repaint rebuilds it
 * with the new text.
 */
#include "Expand/Tool/ZPPlaceholderTextView.h"

#include <QLabel>
#include <QTimer>

namespace {
constexpr int kLabelInset = 8;
const QColor kLightGray(170, 170, 170);
} // namespace

ZPPlaceholderTextView::ZPPlaceholderTextView(QWidget *parent)
    : QTextEdit(parent), m_placeholder(QStringLiteral("")), m_placeholderColor(kLightGray)
{
    setAcceptRichText(false);
    connect(this, &QTextEdit::textChanged, this, &ZPPlaceholderTextView::textChanged);
}

void ZPPlaceholderTextView::setPlaceholder(const QString &placeholder)
{
    if (placeholder == m_placeholder)
        return;
    m_placeholder = placeholder;
    delete m_placeHolderLabel.data();
    viewport()->update();
}

void ZPPlaceholderTextView::textChanged()
{
    if (m_placeholder.isEmpty() || !m_placeHolderLabel)
        return;
    m_placeHolderLabel->setVisible(toPlainText().isEmpty());
}

void ZPPlaceholderTextView::paintEvent(QPaintEvent *event)
{
    QTextEdit::paintEvent(event);
    // The label is made (or shown) right after this redraw, outside the paint.
    if (!m_placeholder.isEmpty() && !m_drawQueued) {
        // The flag stops repeated repaints from stacking up timers; it is cleared when the queued
        // call runs.
        m_drawQueued = true;
        QTimer::singleShot(0, this, &ZPPlaceholderTextView::drawPlaceholder);
    }
}

void ZPPlaceholderTextView::drawPlaceholder()
{
    m_drawQueued = false;
    if (m_placeholder.isEmpty())
        return;
    if (!m_placeHolderLabel) {
        auto *label = new QLabel(viewport());
        label->setObjectName(QStringLiteral("placeHolderLabel"));
        label->setProperty("tag", kPlaceholderTag);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setFont(font());
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setStyleSheet(QStringLiteral("background: transparent; color: %1;").arg(m_placeholderColor.name()));
        label->setVisible(false);
        m_placeHolderLabel = label;
        // The label spans the viewport's width minus both insets, never below 0. Its height is
        // what the wrapped text needs at that width, and nothing here resizes it afterwards.
        const int width = qMax(0, viewport()->width() - 2 * kLabelInset);
        label->setText(m_placeholder);
        label->setGeometry(kLabelInset, kLabelInset, width, label->heightForWidth(width));
        label->lower();
    }
    if (toPlainText().isEmpty())
        m_placeHolderLabel->setVisible(true);
}
