#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QAbstractButton;
class QObject;

// One tap, one request: an action that changes something on the server holds its trigger (a
// button, a screen, or one record of a list: the list with the record's id as `what`) from the
// tap until its request has ended, and a tap on a held trigger does nothing.
//
// A hold is let go when its last copy goes. The screen captures it in the callbacks it hands to
// the API manager; those are dropped once the request layer has answered, whichever of them ran
// (or none, where a manager only toasts a refusal), also after a time-out or with no network, so
// no failure path keeps the trigger held. A trigger deleted meanwhile takes its hold with it.
//
// A trigger on a screen of a navigation stack is let go a turn after its last copy went, and only
// while its screen is on top: once the answer closed the screen, the trigger stays held until the
// screen has gone, and once it opened another screen over it, until that one has gone. A tap
// while the screen slides away, or on the way back, sends nothing.
class QMPressHold
{
public:
    explicit QMPressHold(QObject *mark);
    ~QMPressHold();
    QMPressHold(const QMPressHold &) = delete;
    QMPressHold &operator=(const QMPressHold &) = delete;

    // Lets the trigger go at once, wherever its screen stands.
    void release();
    // The mark that holds the trigger; none once it was let go or the trigger went.
    QObject *mark() const { return m_mark.data(); }

private:
    QPointer<QObject> m_mark;
};
using QMHold = std::shared_ptr<QMPressHold>;

// The hold of `trigger` for an action (`what` tells apart actions held on one trigger), or none
// while an earlier press holds it still.
QMHold qmHoldPress(QObject *trigger, const QString &what = QString());
// Whether an earlier press holds `trigger` still.
bool qmIsHeld(const QObject *trigger, const QString &what = QString());
// Runs `send` with the hold of `trigger` unless an earlier press holds it; whether it ran.
bool qmOnePress(QObject *trigger, const std::function<void(const QMHold &hold)> &send);
bool qmOnePress(QObject *trigger, const QString &what, const std::function<void(const QMHold &hold)> &send);

// Keeps `hold` past its request while what the answer opened outside the window (a page in the
// browser) has the user: until the trigger's window is active again after it lost activation, or
// qmAwayHoldMs() have passed while it never lost it, or the returned release runs (a result of
// what was opened came back). The release may run at any time, also after the hold went. When the
// time passed without the window losing its activation, `unseen` runs as the hold goes: nothing
// showed that what was opened came up, and the user is told. When the user came back to the
// window, `cameBack` runs as the hold goes: they have been where it opened.
std::function<void()> qmHoldWhileAway(const QMHold &hold, std::function<void()> unseen = {},
                                      std::function<void()> cameBack = {});
// Shows on `button` that `hold` holds it, where a hold outlasts what shows on screen (a page opening
// in the browser): the button reads `title` and cannot be pressed until the hold is let go, then
// reads and acts as before.
void qmShowHeld(const QMHold &hold, QAbstractButton *button, const QString &title);
// How long such a hold lasts while the window keeps its activation (15 seconds: a browser may be
// slow to show its window); tests shorten or lengthen it.
int qmAwayHoldMs();
void qmSetAwayHoldMs(int milliseconds);
