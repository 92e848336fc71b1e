#include "Platform/QMElidedLabel.h"

#include <QPainter>
#include <QStyle>

QMElidedLabel::QMElidedLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

QString QMElidedLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

QSize QMElidedLabel::minimumSizeHint() const
{
    // As tall as the text, and as narrow as the ellipsis: the text yields its width first.
    const QSize hint = QLabel::minimumSizeHint();
    return {qMin(hint.width(), fontMetrics().horizontalAdvance(QChar(0x2026)) * 2), hint.height()};
}

void QMElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shownText(),
                          foregroundRole());
}
