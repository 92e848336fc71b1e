/*
 * Turns left-button presses, moves and releases anywhere inside a scroll area into drags, pulls
 * and taps. The constructor sends each mouse event of the area's widgets to mouseEvent, which runs
 * a three-state machine: a press the view claims becomes a candidate, a move along the view past
 * the slop turns it into a drag that sets the scroll bar and reports overscroll, and a release
 * either ends the drag or taps an item. endTap and forgetPress drop a pending press when the items
 * change under it.
 */
#include "Platform/QMScrollGesture.h"

#include "Platform/QMSubtreeEvents.h"
#include "Platform/QMTapRecognizer.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QScrollBar>
#include <utility>

namespace {
// These project a pointer offset onto the scrolling axis and the other axis, so one body of code
// serves vertical and horizontal views.
int along(const QPoint &p, Qt::Orientation o)
{
    return o == Qt::Vertical ? p.y() : p.x();
}

int across(const QPoint &p, Qt::Orientation o)
{
    return o == Qt::Vertical ? p.x() : p.y();
}
} // namespace

QMScrollGesture::QMScrollGesture(QAbstractScrollArea *area, View view, Qt::Orientation orientation)
    : QObject(area), m_area(area), m_view(std::move(view)), m_orientation(orientation)
{
    QMSubtreeEvents::watch(area, this, [this](QWidget *watched, QEvent *event) {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
            return false;
        return mouseEvent(watched, static_cast<QMouseEvent *>(event));
    });
}

bool QMScrollGesture::mouseEvent(QWidget *watched, QMouseEvent *event)
{
    const QPoint global = event->globalPosition().toPoint();
    QScrollBar *bar = m_orientation == Qt::Vertical ? m_area->verticalScrollBar() : m_area->horizontalScrollBar();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        if (event->button() != Qt::LeftButton || !m_area->isVisible())
            return false;
        // The same press passed on to a parent: the widget first pressed stays the target.
        if (m_drag == Drag::Candidate && m_pressTarget && global == m_pressGlobal && watched->isAncestorOf(m_pressTarget))
            return false;
        // A press the view does not claim leaves the gesture unchanged; a claimed press on no
        // item's cell still starts a candidate, with item -1.
        const std::optional<int> item = m_view.pressed(watched, global);
        if (!item)
            return false;
        m_drag = Drag::Candidate;
        m_pressGlobal = global;
        // Every later move is offset from this press-time value, not added step by step, so the
        // view follows the pointer exactly.
        m_pressValue = bar->value();
        m_pressTarget = watched;
        m_pressItem = *item;
        m_tapEnded = false;
        return false;
    }
    case QEvent::MouseMove: {
        if (m_drag == Drag::Idle)
            return false;
        if (!(event->buttons() & Qt::LeftButton)) {
            m_drag = Drag::Idle; // the release went elsewhere
            overscroll(0, 0);
            return false;
        }
        const int dAlong = along(global - m_pressGlobal, m_orientation);
        const int dAcross = across(global - m_pressGlobal, m_orientation);
        if (m_drag == Drag::Candidate) {
            // A move of 9 down and 5 across starts a drag (9 > 8 and 9 >= 5). A move of 6 down and
            // 9 across drops the candidate instead.
            if (qAbs(dAlong) > kDragSlop && qAbs(dAlong) >= qAbs(dAcross)) {
                m_drag = Drag::Dragging;
                // The widget under the press must not take the drag as a click.
                if (auto *button = qobject_cast<QAbstractButton *>(m_pressTarget.data()))
                    button->setDown(false);
            } else {
                if (qAbs(dAcross) > kDragSlop)
                    m_drag = Drag::Idle; // the other way: not ours
                return false;
            }
        }
        // Pressed at value 0 with minimum 0, a move 30 points down wants -30: the bar stays at 0,
        // and overscroll(30, 0) reports 30 points past the top.
        const int wanted = m_pressValue - dAlong;
        bar->setValue(qBound(bar->minimum(), wanted, bar->maximum()));
        overscroll(qMax(0, bar->minimum() - wanted), qMax(0, wanted - bar->maximum()));
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (event->button() != Qt::LeftButton)
            return false;
        // A move since may have pressed the control again.
        if (std::exchange(m_tapEnded, false))
            forgetPress();
        if (m_drag == Drag::Idle)
            return false;
        const Drag was = m_drag;
        m_drag = Drag::Idle;
        if (was == Drag::Dragging) {
            if (m_view.released)
                m_view.released();
            return true;
        }
        // A tap: on an item, and not on a control of its own.
        for (QWidget *w = m_pressTarget; w && w != m_area; w = w->parentWidget()) {
            if (qobject_cast<QAbstractButton *>(w))
                return false;
        }
        // The tap fires only when the release lands on the item that was pressed. After endTap,
        // m_pressItem is -1, so nothing matches.
        const int item = m_view.itemAt ? m_view.itemAt(global) : -1;
        if (item >= 0 && item == m_pressItem && m_view.tapped)
            m_view.tapped(item);
        return false;
    }
    default:
        return false;
    }
}

void QMScrollGesture::endTap()
{
    // Only a candidate has a tap to end; a drag goes on.
    if (m_drag != Drag::Candidate)
        return;
    m_pressItem = -1;
    m_tapEnded = true;
    forgetPress();
}

void QMScrollGesture::forgetPress()
{
    // A button let go that is not down clicks nothing; a view's own tap recogniser forgets the
    // press.
    for (QWidget *w = m_pressTarget; w && w != m_area; w = w->parentWidget()) {
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            button->setDown(false);
        for (QObject *child : w->children()) {
            if (auto *recognizer = dynamic_cast<QMTapRecognizer *>(child))
                recognizer->cancel();
        }
    }
}

void QMScrollGesture::overscroll(int before, int after)
{
    if (m_view.overscroll)
        m_view.overscroll(before, after);
}
