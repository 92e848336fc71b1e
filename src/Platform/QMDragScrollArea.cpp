#include "Platform/QMDragScrollArea.h"

#include "Platform/QMWidgetCast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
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
    // Installed after the pager and the navigation stack around it, so it sees a drag first.
    qApp->installEventFilter(this);
}

QMDragScrollArea::~QMDragScrollArea() = default;

QScrollBar *QMDragScrollArea::bar() const
{
    return m_orientation == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
}

int QMDragScrollArea::along(const QPoint &p) const
{
    return m_orientation == Qt::Horizontal ? p.x() : p.y();
}

int QMDragScrollArea::across(const QPoint &p) const
{
    return m_orientation == Qt::Horizontal ? p.y() : p.x();
}

bool QMDragScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return QScrollArea::eventFilter(watched, event);
    if (!qmWidgetCast(watched))
        return false;
    auto *me = static_cast<QMouseEvent *>(event);
    const QPoint global = me->globalPosition().toPoint();
    switch (type) {
    case QEvent::MouseButtonPress: {
        auto *target = static_cast<QWidget *>(watched);
        const bool inside = target == viewport() || viewport()->isAncestorOf(target);
        if (me->button() != Qt::LeftButton || !inside || !isVisible() || bar()->maximum() <= 0)
            return false;
        m_drag = Drag::Candidate;
        m_pressGlobal = global;
        m_pressValue = bar()->value();
        return false;
    }
    case QEvent::MouseMove: {
        if (m_drag == Drag::Idle)
            return false;
        if (!(me->buttons() & Qt::LeftButton)) {
            m_drag = Drag::Idle; // the release went elsewhere
            return false;
        }
        const QPoint d = global - m_pressGlobal;
        if (m_drag == Drag::Candidate) {
            if (qAbs(along(d)) > kDragSlop && qAbs(along(d)) >= qAbs(across(d))) {
                m_drag = Drag::Dragging;
                if (auto *button = qobject_cast<QAbstractButton *>(watched))
                    button->setDown(false);
            } else if (qAbs(across(d)) > kDragSlop) {
                m_drag = Drag::Idle; // the other way: not ours
                return false;
            } else {
                return false;
            }
        }
        bar()->setValue(qBound(bar()->minimum(), m_pressValue - along(d), bar()->maximum()));
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (me->button() != Qt::LeftButton || m_drag == Drag::Idle)
            return false;
        const bool dragged = m_drag == Drag::Dragging;
        m_drag = Drag::Idle;
        // A drag is no tap on what lies under it.
        return dragged;
    }
    default:
        return false;
    }
}
