#pragma once

#include "QMTestSupport.h"

#include "Config/QMConst.h"

#include <QColor>
#include <QPointer>
#include <QVariantMap>
#include <memory>

class QLabel;
class QMRootNavigationController;
class QMRootViewController;
class QMTableView;
class QMViewController;

// What the screen tests share: a phone-sized navigation stack on screen, the user's pulls and
// taps, logging in through the account call, and canned answers written as table cells.

// A shown navigation stack whose root is `root`; the HUD, toasts and alerts draw on it. The
// caller owns the stack.
QMRootNavigationController *qmShowInNavigation(QMViewController *root, int height = kQMDefaultWindowHeight);

// A navigation stack with a plain root screen ("root") to push the screens under test onto, as
// the client's own screens push them, or with the given root (the tab screen the client's own
// stack has there). Gone with the host; the HUD goes back to the test window.
class QMScreenHost
{
public:
    explicit QMScreenHost(int height = kQMDefaultWindowHeight);
    explicit QMScreenHost(QMViewController *rootScreen, int height = kQMDefaultWindowHeight);
    ~QMScreenHost();

    // Pushes `vc` and waits until its slide has ended.
    template<typename T>
    T *push(T *vc, bool animated = true)
    {
        pushAndWait(vc, animated);
        return vc;
    }
    // Waits for a push that a tap started: the new top screen once its slide has ended.
    template<typename T>
    T *waitForTop(int timeoutMs = kQMTestWaitMs)
    {
        qmWaitUntil([this] { return qobject_cast<T *>(top()) && !transitioning(); }, timeoutMs);
        return qobject_cast<T *>(top());
    }
    QMViewController *top() const;
    int depth() const;

    QMViewController *root = nullptr;
    QPointer<QMRootNavigationController> nav;

private:
    void pushAndWait(QMViewController *vc, bool animated);
    bool transitioning() const;
};

// One step of a wheel over `target`, as a hand makes it (positive: towards the top), passed on to
// its parents when it takes none, as the platform's is. The event carries its time as a platform
// stamps it: `afterMs` after the test's last wheel event. By
// default that is a pause, so the step begins a turn of its own; steps of one turn come about
// kQMWheelNotchMs apart.
inline constexpr int kQMWheelNotchMs = 120;
inline constexpr int kQMWheelPauseMs = 1000;
void qmWheel(QWidget *target, int angleY, int afterMs = kQMWheelPauseMs);
// The user wheels on past the end of a list, or past its top: a turn of one notch.
void qmPullUp(QMTableView *table);
void qmPullDown(QMTableView *table);
// A sideways drag of `dx` across the middle of `pager`, as a hand makes it (six moves 50 ms
// apart), delivered to whatever lies under its start.
void qmSwipe(QWidget *pager, int dx);
// A finger put down at `start` of `window` (window coordinates) once what lies there stands
// still, dragged up by `dy` in steps of 10 and lifted: a hand scrolling on through a text or a list.
// Whether what lay there stood still.
bool qmDragUp(QWidget *window, QPoint start, int dy);
// A tap where a finger would make it (the centre of `widget` unless `at` is given), delivered
// to whatever lies there in the window. Screen tests click this way, never on a widget directly:
// a view laid over the target takes the click, as it does from a user. Like a user's, the tap
// comes once what lies there has stood still for the double-click time (a screen that slid in,
// rows that came or went, an alert that opened): a click sooner reaches nothing.
void qmTap(QWidget *widget, QPoint at = QPoint(-1, -1));
// A tap at a position of `window` (window coordinates), on whatever lies there.
void qmTapAt(QWidget *window, QPoint windowPos);
// A tap made at once (the centre of `widget` unless `at` is given), without waiting for what lies
// there to stand still: what a hand does right after something changed there.
void qmTapNow(QWidget *widget, QPoint at = QPoint(-1, -1));
// The time a mouse event made now carries, as a window system stamps it: every tap here is stamped
// so (QtTest's own counter moves on only by the double-click time at each click), though never
// within the double-click time after the hand's last click at the same place, which it would
// continue (qmTapStamp). A test that sends its own mouse events through a window stamps the first
// as a tap at that position (qmStampNextMouseEvent).
ulong qmMouseStampNow();
ulong qmTapStamp(QWidget *window, QPoint windowPos);
void qmStampNextMouseEvent(QWidget *window, QPoint windowPos);
// A click at a position of `window` (window coordinates) that the hand made at `stamp`
// (qmTapStamp), handed over now: as a window busy since then takes it.
void qmClickMadeAt(QWidget *window, QPoint windowPos, ulong stamp);
// A key pressed and let go on `window` at `stamp` on the keyboard's clock (any clock: only key
// times are weighed against each other), handed over now, as a busy window takes it. It types
// `text` (Space types a blank unless told otherwise).
void qmKeyClickMadeAt(QWidget *window, Qt::Key key, ulong stamp, const QString &text = QString());
// A typist's keys on `window`: each key `gapMs` after the last on the keyboard's clock, whose time
// `stamp` holds and moves on; a letter or digit types itself, '\r' is Return, '\t' Tab.
void qmTypeAt(QWidget *window, const QString &keys, ulong &stamp, int gapMs = 120);
// Waits until what lies at a position of `window` has stood still for the double-click time, as a
// hand waits before a gesture of its own (a drag, say). Whether that came.
bool qmWaitUntilStill(QWidget *window, QPoint windowPos);
// A double click where a finger would tap `widget` (its centre), delivered as qmTap delivers:
// both clicks before the client has handled the first. With `between`, that runs after the
// first click has been handled (a wait for its answer, say), and the second click still comes
// within the double-click time.
void qmDoubleTap(QWidget *widget, const std::function<void()> &between = {});
// A double click where a finger would tap `widget` at `at` (its coordinates), both clicks before
// the client has handled the first.
void qmDoubleTapAt(QWidget *widget, QPoint at);
// A double click whose first click has had its answer, and the client has dealt with it, before
// the second click comes (within the double-click time), as from a quick hand and a quick server:
// `answered` is waited for in between. Whether it came.
bool qmDoubleTapAnswered(QWidget *widget, const std::function<bool()> &answered);
// A triple click where a finger would tap `widget` (its centre): the first click's answer comes,
// and the client deals with it, before the second (`answered` is waited for in between); the
// clicks come 80 ms apart, as from a quick hand and a quick server. Whether the answer came.
bool qmTripleTapAnswered(QWidget *widget, const std::function<bool()> &answered);
// Waits until the client has nothing on its way: no request out, no spinner, no slide, no
// picture loading or keychain job, no short timer of its own running (a debounce), and what the
// last answers queued has run (it could have sent again), for a few turns of the event loop in a
// row. Whether that came. This, not a fixed wait, is how a test sees that nothing more happens.
bool qmWaitUntilQuiet(int timeoutMs = kQMTestWaitMs);

// The colour `item` is drawn in as its window shows it (any effect on it included): of its
// pixels, the one farthest from the colour at its top-left corner, which is what lies behind it.
QColor qmInkColour(QWidget *item);
// The colour the window shows at `pos` (in `widget`'s coordinates).
QColor qmColourAt(QWidget *widget, const QPoint &pos);
// Whether `a` lies within `tolerance` of `b` in red, green and blue alike.
bool qmNearColour(const QColor &a, const QColor &b, int tolerance = 40);
// Whether `view` draws a picture round with a smooth edge: given an opaque picture and drawn on a
// clear ground, its corners stay clear, its middle is covered, and pixels along its edge are covered
// in part (a mask takes each pixel whole or not at all: a jagged edge).
bool qmDrawsRoundAndSmooth(QLabel *view);
// Whether the bar's items (the back arrow, the title, the right items) all read in `colour`;
// those that do not are named in `off` with the colour they read in.
bool qmBarItemsReadIn(QMRootNavigationController *nav, const QColor &colour, QString *off);

// Presses Tab (Shift+Tab with `backwards`) where the focus is until `target` holds it, as a
// keyboard user reaches a control; false when the presses never reach it.
bool qmTabTo(QWidget *target, bool backwards = false);
// Whether the keyboard focus frame shows on `widget` as its window draws it.
bool qmShowsFocusFrame(QWidget *widget);

// Logs an account in through the account call, as the login screen does.
bool qmLogIn(const QString &name = QStringLiteral("player1"), const QString &password = QStringLiteral("123456"));

// What the money alert shown now says; empty when none is shown.
QString qmMoneyNoticeShown();
// The user reads the money alert shown: taps its one action, and it goes.
void qmReadMoneyNotice();

// A canned answer from a table cell: "http 500", "drop" and "html" stand for transport failures,
// "carried out, drop" for a call the server carries out before it drops the connection, anything
// else is the JSON body.
QMCannedAnswer qmCanned(const QByteArray &cell);
// Answers `ac`/`op` from a table cell; an empty cell leaves the real sample server.
void qmCan(QMSampleServer &server, const QString &ac, const QString &op, const QByteArray &cell, int times = 0);

// The pairs a call sent, without the common keys the request layer adds (`token`, `from`,
// `version`).
QVariantMap qmOwnForm(const QMRecordedRequest &request);
// The `page` of each request, "-" where it was left out.
QStringList qmPagesAsked(const QList<QMRecordedRequest> &requests);

// The depth of `nav`'s stack at the moment the toast `message` first shows (-1 until then): a
// screen's success callback pops at once, so this tells whether the callback ran before the
// call's word of success or after it.
class QMStackAtToast
{
public:
    QMStackAtToast(QMRootNavigationController *nav, const QString &message);
    ~QMStackAtToast();
    QMStackAtToast(const QMStackAtToast &) = delete;
    QMStackAtToast &operator=(const QMStackAtToast &) = delete;

    int depth() const { return m_depth; }

private:
    QMetaObject::Connection m_connection;
    int m_depth = -1;
};
