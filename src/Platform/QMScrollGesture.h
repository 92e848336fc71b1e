#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <optional>

class QAbstractScrollArea;
class QMouseEvent;
class QWidget;

// A hand on a scrolling view, the part the list view, the grid view and the drag area share: a
// press on the view (on a row, a row's button or what lies over the rows) that moves along the
// view past the slop drags it, and past its top or its end pulls (the view shows and ends the
// pull); one that moves across first is left to what lies around the view (a pager, the stack's
// drag back); one let go without a drag is a tap on the item it was pressed on, unless it was
// pressed on a control of its own. It hears the view's widgets through QMSubtreeEvents.
class QMScrollGesture : public QObject
{
    Q_OBJECT
public:
    // What the view tells the gesture; all but `pressed` may be left out (a view without items or
    // pulls).
    struct View
    {
        // A press on `target` at `global`: nothing when it is not the view's, else the item whose
        // own cell holds `target`, or -1.
        std::function<std::optional<int>(QWidget *target, const QPoint &global)> pressed;
        // The item at a point of the screen, or -1.
        std::function<int(const QPoint &global)> itemAt;
        // The view stands `down` points past its top and `up` past its end (both 0 when back).
        std::function<void(int down, int up)> overscroll;
        // A drag was let go: the view ends its overscroll, and the pull it made.
        std::function<void()> released;
        std::function<void(int item)> tapped;
    };

    // Watches `area` and every widget inside it; goes with `area`.
    QMScrollGesture(QAbstractScrollArea *area, View view, Qt::Orientation orientation = Qt::Vertical);

    bool isDragging() const { return m_drag == Drag::Dragging; }
    // The items were put anew under the pointer (a reload): the press under way taps nothing when
    // let go, on an item or a control of its own, since what it was pressed on may have moved or
    // gone. A drag goes on.
    void endTap();

    static constexpr int kDragSlop = 8;

private:
    bool mouseEvent(QWidget *watched, QMouseEvent *event);
    void overscroll(int before, int after);
    // The press target's controls let go of the press without acting.
    void forgetPress();

    QAbstractScrollArea *m_area;
    View m_view;
    Qt::Orientation m_orientation;
    enum class Drag { Idle, Candidate, Dragging };
    Drag m_drag = Drag::Idle;
    QPoint m_pressGlobal;
    int m_pressValue = 0;
    QPointer<QWidget> m_pressTarget;
    int m_pressItem = -1;
    bool m_tapEnded = false;
};
