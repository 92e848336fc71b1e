#include "Platform/QMDoubleClickFilter.h"

#include "Platform/QMKeyboardManager.h"
#include "Platform/QMWidgetCast.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QStyleHints>
#include <QWindow>
#include <algorithm>
#include <utility>

namespace {
// How long a shown change is kept, past the interval, for a click that a busy window hands over
// late.
constexpr qint64 kKeepMs = 10000;
// A change whose window has not repainted by then counts as shown then.
constexpr qint64 kUnpaintedMs = 1000;
// Two clocks' offset is seen again within this jitter (each counts whole milliseconds), and an
// event handled no later than that was made when it was handled; not seen for this long, the
// offset is taken anew.
constexpr qint64 kJitterMs = 5;
constexpr qint64 kForgetMs = 30000;

int interval()
{
    return QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

bool isActivationKey(int key)
{
    return key == Qt::Key_Space || key == Qt::Key_Select || key == Qt::Key_Return || key == Qt::Key_Enter;
}

// A press that reaches nothing still moves the focus to the text field it landed on, as the
// window would: focus acts on nothing, and the typing that follows was meant for that field.
void focusFieldUnder(QWidget *target)
{
    for (QWidget *w = target; w; w = w->parentWidget()) {
        if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus) {
            if (QMKeyboardManager::isTextInput(w))
                w->setFocus(Qt::MouseFocusReason);
            return;
        }
        if (w->isWindow())
            return;
    }
}

// The widget under `pos` of `window`, as the window hands a press to it.
QWidget *widgetUnder(QWindow *window, const QPointF &pos)
{
    QWidget *top = QWidget::find(window->winId());
    if (!top)
        return nullptr;
    QWidget *child = top->childAt(pos.toPoint());
    return child ? child : top;
}
} // namespace

QMDoubleClickFilter::QMDoubleClickFilter()
{
    m_clock.start();
}

QMDoubleClickFilter *QMDoubleClickFilter::instance()
{
    static QPointer<QMDoubleClickFilter> filter;
    if (!filter) {
        filter = new QMDoubleClickFilter;
        filter->setParent(qApp);
    }
    return filter;
}

void QMDoubleClickFilter::install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    qApp->installEventFilter(instance());
}

void QMDoubleClickFilter::noteChange(QWidget *area, const QRect &rect)
{
    if (!area || !area->isVisible())
        return;
    const QRect local = rect.isEmpty() ? area->rect() : rect;
    // It shows with the next repaint, which this asks for.
    area->update(local);
    instance()->noteChangeAt(QRect(area->mapToGlobal(local.topLeft()), local.size()), area->window()->windowHandle());
}

void QMDoubleClickFilter::noteChangeAt(const QRect &globalRect, QWindow *window)
{
    const qint64 now = m_clock.elapsed();
    m_changes.removeIf([now](const Change &c) {
        return !c.window || (c.shownAt >= 0 && now - c.shownAt >= interval() + kKeepMs);
    });
    m_changes.append({now, window ? qint64(-1) : now, globalRect, window});
}

void QMDoubleClickFilter::markShown(QWindow *window)
{
    const qint64 now = m_clock.elapsed();
    for (Change &c : m_changes) {
        if (c.shownAt < 0 && c.window == window)
            c.shownAt = now;
    }
}

bool QMDoubleClickFilter::EventClock::restarts(qint64 stamp, qint64 now) const
{
    return !m_known || stamp < m_lastStamp || now - stamp < m_offset || now - m_confirmedAt > kForgetMs;
}

void QMDoubleClickFilter::EventClock::observe(quint64 stamp, qint64 now)
{
    const auto at = qint64(stamp);
    const qint64 lag = now - at;
    if (restarts(at, now)) {
        m_known = true;
        m_offset = lag;
        m_confirmedAt = now;
    } else if (lag - m_offset <= kJitterMs) {
        m_confirmedAt = now;
    }
    m_lastStamp = at;
}

qint64 QMDoubleClickFilter::EventClock::madeAt(quint64 stamp, qint64 now) const
{
    const auto at = qint64(stamp);
    if (restarts(at, now))
        return now;
    return qMin(now, at + m_offset + kJitterMs);
}

void QMDoubleClickFilter::keepOwnClicks(QWidget *view)
{
    QMDoubleClickFilter *self = instance();
    self->m_ownClicks.removeAll(nullptr);
    if (view && !self->m_ownClicks.contains(view))
        self->m_ownClicks.append(view);
}

bool QMDoubleClickFilter::settled(const QPoint &globalPos)
{
    QMDoubleClickFilter *self = instance();
    return !self->changedSince(globalPos, self->m_clock.elapsed());
}

bool QMDoubleClickFilter::settled(const QPoint &globalPos, quint64 stamp)
{
    QMDoubleClickFilter *self = instance();
    return !self->changedSince(globalPos, self->m_pointerClock.madeAt(stamp, self->m_clock.elapsed()));
}

bool QMDoubleClickFilter::changedSince(const QPoint &globalPos, qint64 madeAt) const
{
    const qint64 now = m_clock.elapsed();
    return std::any_of(m_changes.cbegin(), m_changes.cend(), [&](const Change &c) {
        if (!c.globalRect.contains(globalPos))
            return false;
        qint64 shown = c.shownAt;
        if (shown < 0)
            shown = now - c.notedAt >= kUnpaintedMs ? c.notedAt + kUnpaintedMs : now;
        return madeAt < shown + interval();
    });
}

bool QMDoubleClickFilter::isForeign(QWidget *target) const
{
    // The registered views first: the web engine's widgets inside them are asked nothing.
    for (const QPointer<QWidget> &view : m_ownClicks) {
        if (view && (view == target || view->isAncestorOf(target)))
            return true;
    }
    if (qobject_cast<QDialog *>(target->window()))
        return true;
    for (QWidget *w = target; w; w = w->parentWidget()) {
        if (qobject_cast<QAbstractItemView *>(w))
            return true;
    }
    return false;
}

bool QMDoubleClickFilter::keepsOwnClicks(QWidget *target) const
{
    if (isForeign(target) || QMKeyboardManager::isTextInput(target))
        return true;
    const auto *label = qobject_cast<const QLabel *>(target);
    return label && (label->textInteractionFlags() & Qt::TextSelectableByMouse);
}

bool QMDoubleClickFilter::keepsKey(QWidget *target, int key) const
{
    if (isForeign(target))
        return true;
    if (!QMKeyboardManager::isTextInput(target))
        return false;
    // A line edit's Return confirms, as a button's press does; every other key in text types.
    return !(qobject_cast<QLineEdit *>(target) && key != Qt::Key_Space);
}

bool QMDoubleClickFilter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
        // As the window system hands it to a window: once per click, before any widget has it.
        if (QWindow *window = qmWindowCast(watched); window && event->spontaneous())
            return mouseEvent(window, static_cast<QMouseEvent *>(event));
        return false;
    case QEvent::MouseMove:
        // A hand's moves keep the reckoning of the pointer's clock.
        if (qmWindowCast(watched) && event->spontaneous())
            m_pointerClock.observe(static_cast<QMouseEvent *>(event)->timestamp(), m_clock.elapsed());
        return false;
    case QEvent::UpdateRequest:
        // A window repaints what changed in it: a top-level widget, or the window itself.
        if (!m_changes.isEmpty()) {
            if (QWindow *window = qmWindowCast(watched))
                markShown(window);
            else if (QWidget *widget = qmWidgetCast(watched); widget && widget->isWindow() && widget->windowHandle())
                markShown(widget->windowHandle());
        }
        return false;
    case QEvent::Expose:
        if (QWindow *window = qmWindowCast(watched); window && !m_changes.isEmpty())
            markShown(window);
        return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (qmWindowCast(watched) && event->spontaneous())
            return keyEvent(static_cast<QKeyEvent *>(event));
        return false;
    case QEvent::Show:
        // A dialog is placed once it shows: all of its screen counts as changed.
        if (auto *dialog = qobject_cast<QDialog *>(watched); dialog && dialog->isWindow() && dialog->screen())
            noteChangeAt(dialog->screen()->geometry(), dialog->windowHandle());
        return false;
    default:
        return false;
    }
}

bool QMDoubleClickFilter::mouseEvent(QWindow *window, QMouseEvent *event)
{
    // A popup of Qt's takes every click while it is open.
    if (event->button() != Qt::LeftButton || QApplication::activePopupWidget())
        return false;
    const QPoint global = event->globalPosition().toPoint();
    const qint64 now = m_clock.elapsed();
    m_pointerClock.observe(event->timestamp(), now);
    const qint64 madeAt = m_pointerClock.madeAt(event->timestamp(), now);
    bool swallow = false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const int distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
        const bool chained = event->flags().testFlag(Qt::MouseEventCreatedDoubleClick)
                             || (m_released && event->timestamp() >= m_releaseTime
                                 && event->timestamp() - m_releaseTime < quint64(interval())
                                 && qAbs(global.x() - m_releasePos.x()) <= distance
                                 && qAbs(global.y() - m_releasePos.y()) <= distance);
        QWidget *target = widgetUnder(window, event->position());
        if (changedSince(global, madeAt)) {
            swallow = true;
            m_chainOwner = nullptr;
        } else if (chained) {
            // Only a widget of its own that took the chain's first click has the rest of it.
            swallow = !target || target != m_chainOwner;
        } else {
            m_chainOwner = target && keepsOwnClicks(target) ? target : nullptr;
        }
        m_swallowing = swallow;
        if (swallow && target)
            focusFieldUnder(target);
        break;
    }
    case QEvent::MouseButtonDblClick:
        swallow = m_swallowing;
        break;
    case QEvent::MouseButtonRelease:
        m_released = true;
        m_releaseTime = event->timestamp();
        m_releasePos = global;
        swallow = std::exchange(m_swallowing, false);
        break;
    default:
        break;
    }
    if (swallow)
        event->accept();
    return swallow;
}

bool QMDoubleClickFilter::keyEvent(QKeyEvent *event)
{
    const int key = event->key();
    QWidget *target = QApplication::focusWidget();
    if (!isActivationKey(key) || !target || QApplication::activePopupWidget() || keepsKey(target, key))
        return false;
    bool swallow = event->isAutoRepeat();
    if (swallow) {
        // A held key repeats: the press it began with is its one activation.
    } else if (event->type() == QEvent::KeyPress) {
        const quint64 at = event->timestamp();
        swallow = target == m_keyTarget && m_keyReleased && at >= m_keyReleaseTime
                  && at - m_keyReleaseTime < quint64(interval());
        if (swallow)
            m_keysSwallowed.insert(key);
        else
            m_keysSwallowed.remove(key);
    } else {
        m_keyTarget = target;
        m_keyReleased = true;
        m_keyReleaseTime = event->timestamp();
        swallow = m_keysSwallowed.remove(key);
    }
    if (swallow)
        event->accept();
    return swallow;
}
