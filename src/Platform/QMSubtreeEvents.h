#pragma once

#include <functional>

class QEvent;
class QObject;
class QWidget;

// The input of a widget and of every widget inside it, for a view that acts on a press anywhere
// inside itself (a list's rows and their buttons, a stack's screens), where a plain filter on the
// view would see only what its children leave to it. The filter goes on the view's part of the
// tree alone, on widgets added later too, never on the application.
//
// A press, move, release, double click, wheel or key goes to the handlers of the views that hold
// its widget, the innermost first (a list in a pager in a stack: the list, the pager, the stack),
// until one takes it. They see it before the widget's own filters that were installed before it
// was shown, as a view must see a drag that starts on a control that takes its clicks.
namespace QMSubtreeEvents {
// `handler` gets the event and the widget it went to; true takes it. It goes with `owner` or with
// `root`, whichever goes first.
using Handler = std::function<bool(QWidget *watched, QEvent *event)>;
void watch(QWidget *root, QObject *owner, Handler handler);
} // namespace QMSubtreeEvents
