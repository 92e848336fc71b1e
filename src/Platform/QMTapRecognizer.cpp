/*
 * Turns a left-button press followed by a release over the view into one call of the action. The
 * view's events pass through this filter, which swallows both left-button events. A release counts
 * only when a press came before it and the pointer is still over the view.
 */
#include "Platform/QMTapRecognizer.h"

#include <QMouseEvent>
#include <QWidget>

QMTapRecognizer::QMTapRecognizer(QWidget *view, std::function<void(QWidget *view)> action)
    : QObject(view), m_view(view), m_action(std::move(action))
{
    view->installEventFilter(this);
}

bool QMTapRecognizer::eventFilter(QObject *, QEvent *event)
{
    const QEvent::Type type = event->type();
    // No click that continues a chain comes here: it counts as the chain's first
    // (QMDoubleClickFilter).
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease)
        return false;
    auto *me = static_cast<QMouseEvent *>(event);
    if (me->button() != Qt::LeftButton)
        return false;
    if (type == QEvent::MouseButtonPress) {
        m_pressed = true;
        return true;
    }
    // Uses the global position, so a release that arrives with a child widget's local coordinates
    // is still tested against the view's own rect.
    const bool tapped = m_pressed && m_view->rect().contains(m_view->mapFromGlobal(me->globalPosition().toPoint()));
    m_pressed = false;
    if (tapped)
        m_action(m_view);
    return true;
}
