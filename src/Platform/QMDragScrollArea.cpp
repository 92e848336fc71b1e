#include "Platform/QMDragScrollArea.h"

#include "Platform/QMScrollGesture.h"

#include <QScrollBar>

QMDragScrollArea::QMDragScrollArea(Qt::Orientation orientation, QWidget *parent)
    : QScrollArea(parent), m_orientation(orientation)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    if (orientation == Qt::Horizontal)
        setProperty("qmHandlesHorizontalDrag", true);
    // Inside a pager or a navigation stack, it sees a drag first; a drag on a content no longer
    // than the area is left to them.
    QMScrollGesture::View hand;
    hand.pressed = [this](QWidget *target, const QPoint &) -> std::optional<int> {
        if ((target != viewport() && !viewport()->isAncestorOf(target)) || bar()->maximum() <= 0)
            return std::nullopt;
        return -1;
    };
    m_gesture = new QMScrollGesture(this, std::move(hand), orientation);
}

QMDragScrollArea::~QMDragScrollArea() = default;

bool QMDragScrollArea::isDragging() const
{
    return m_gesture->isDragging();
}

void QMDragScrollArea::showBackgroundThrough()
{
    viewport()->setAutoFillBackground(false);
    if (QWidget *content = widget())
        content->setAutoFillBackground(false);
}

QScrollBar *QMDragScrollArea::bar() const
{
    return m_orientation == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
}
