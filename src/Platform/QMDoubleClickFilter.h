#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSet>

class QKeyEvent;
class QMouseEvent;
class QWidget;
class QWindow;

// One intent, one action, however the clicks fall.
//
// A chain of clicks counts as its first click: a press within the double-click interval and
// distance of the last release (the system's own multi-click rule) continues the chain, and it
// and its release reach nothing, on whatever widget lies under the pointer by then. A click that
// starts within the double-click interval after what lies under the pointer changed (a screen
// pushed or popped, rows removed or inserted, an alert, sheet or dialog opened: noteChange) acts
// on nothing either: it was aimed at what was there before.
//
// Keys the same way: a held key's repeats, and a second press of Space, Return or Enter on the
// same control within the double-click interval after the first was let go, make no second
// activation.
//
// The rule is for the application's own triggers. Widgets that mean something by a double click
// keep their clicks and keys: text (a double click selects a word), Qt's dialogs, item views and
// popups, and the views registered with keepOwnClicks (the article's web view). A chain that
// began elsewhere still reaches nothing there.
//
// Judged where the window system hands an event to a window, before any widget or other filter
// sees it. One filter on the application, installed at start-up.
class QMDoubleClickFilter : public QObject
{
public:
    static void install();
    // What `area` shows has just changed: within `rect` (the area's coordinates), all of it when
    // `rect` is empty.
    static void noteChange(QWidget *area, const QRect &rect = QRect());
    // Clicks and keys in `view` and inside it are its own.
    static void keepOwnClicks(QWidget *view);
    // Whether a click at `globalPos` would act now: nothing there changed within the interval.
    static bool settled(const QPoint &globalPos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QMDoubleClickFilter();
    static QMDoubleClickFilter *instance();
    // Qt's own dialogs and item views, and the registered views.
    bool isForeign(QWidget *target) const;
    bool keepsOwnClicks(QWidget *target) const;
    bool keepsKey(QWidget *target, int key) const;
    void noteChangeAt(const QRect &globalRect);
    bool changedLately(const QPoint &globalPos) const;
    bool mouseEvent(QWindow *window, QMouseEvent *event);
    bool keyEvent(QKeyEvent *event);

    struct Change
    {
        qint64 at;
        QRect globalRect;
    };
    QElapsedTimer m_clock;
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

    // The last activation key let go, the control it went to and when (the wall clock: key events
    // sent to a widget carry no time).
    QPointer<QWidget> m_keyTarget;
    qint64 m_keyReleasedAt = -1;
    QSet<int> m_keysSwallowed;
};
