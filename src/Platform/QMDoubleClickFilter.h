#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QWindow>

class QKeyEvent;
class QMouseEvent;
class QWidget;

// One intent, one action, however the clicks fall.
//
// A chain of clicks counts as its first click: a press within the double-click interval and
// distance of the last release (the system's own multi-click rule) continues the chain, and it
// and its release reach nothing, on whatever widget lies under the pointer by then. A click made
// before what lies under the pointer changed, or within the double-click interval after the
// change showed (noteChange: a screen pushed or popped, a tab or a page switched, rows reloaded,
// the banner turning, an overlay, alert, sheet or dialog opening), acts on nothing either: it was
// aimed at what was there before. A change shows with the window's next repaint. A press that
// reaches nothing still gives the text field under it the focus, which acts on nothing: the typing
// that follows was meant for that field, not for the one that had the focus.
//
// Keys the same way: a held key's repeats, and a second press of Space, Return or Enter on the
// same control within the double-click interval after the first was let go, make no second
// activation.
//
// Every time here is when the user acted, read from the event's own time, not when the window
// got round to it: a window that was busy hands over a click made before a change after it.
//
// The rule is for the application's own triggers. Widgets that mean something by a double click
// keep their clicks and keys: text (a double click selects a word), Qt's dialogs, item views and
// popups, and the views registered with keepOwnClicks (the article's web view). A chain that
// began elsewhere still reaches nothing there.
//
// Judged where the window system hands an event to a window, before any widget has it. One filter
// on the application, installed at start-up.
class QMDoubleClickFilter : public QObject
{
public:
    static void install();
    // What `area` shows has just changed: within `rect` (the area's coordinates), all of it when
    // `rect` is empty. It counts from the window's next repaint.
    static void noteChange(QWidget *area, const QRect &rect = QRect());
    // Clicks and keys in `view` and inside it are its own.
    static void keepOwnClicks(QWidget *view);
    // Whether a click at `globalPos` would act now: what lies there has shown and stood still for
    // the interval before the click was made (now, or when the window system's `stamp` says).
    static bool settled(const QPoint &globalPos);
    static bool settled(const QPoint &globalPos, quint64 stamp);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QMDoubleClickFilter();
    static QMDoubleClickFilter *instance();
    // Qt's own dialogs and item views, and the registered views.
    bool isForeign(QWidget *target) const;
    bool keepsOwnClicks(QWidget *target) const;
    bool keepsKey(QWidget *target, int key) const;
    void noteChangeAt(const QRect &globalRect, QWindow *window);
    // The changes of `window` not shown yet have shown now.
    void markShown(QWindow *window);
    // Whether something at `globalPos` changed after `madeAt`, or showed less than the interval
    // before it.
    bool changedSince(const QPoint &globalPos, qint64 madeAt) const;
    bool mouseEvent(QWindow *window, QMouseEvent *event);
    bool keyEvent(QKeyEvent *event);

    // When an event was made, on the filter's clock, from the time the window system stamped it
    // with (the X server's milliseconds, a test's own counter). The smallest lag yet between a
    // stamp and the event's handling is the offset of the two clocks: an event handled later than
    // that was made that much earlier. A stamp that goes back, or no event handled at once for a
    // while, starts the reckoning again from the event at hand.
    class EventClock
    {
    public:
        // Takes an event handled `now` into the reckoning.
        void observe(quint64 stamp, qint64 now);
        // When an event handled `now` was made, as the reckoning stands once it is observed.
        qint64 madeAt(quint64 stamp, qint64 now) const;

    private:
        bool restarts(qint64 stamp, qint64 now) const;

        bool m_known = false;
        qint64 m_offset = 0;
        qint64 m_lastStamp = 0;
        qint64 m_confirmedAt = 0;
    };

    struct Change
    {
        qint64 notedAt;
        qint64 shownAt; // -1 until the window has repainted
        QRect globalRect;
        QPointer<QWindow> window;
    };
    QElapsedTimer m_clock;
    EventClock m_pointerClock;
    QList<Change> m_changes;
    QList<QPointer<QWidget>> m_ownClicks;

    // The last release of the left button, on the event's own clock.
    bool m_released = false;
    quint64 m_releaseTime = 0;
    QPoint m_releasePos;
    // The widget of its own whose click began the chain, if any.
    QPointer<QWidget> m_chainOwner;
    // The press that reached nothing: its double click and release go too.
    bool m_swallowing = false;

    // The last activation key let go, the control it went to and when, on the event's own clock.
    QPointer<QWidget> m_keyTarget;
    bool m_keyReleased = false;
    quint64 m_keyReleaseTime = 0;
    QSet<int> m_keysSwallowed;
};
