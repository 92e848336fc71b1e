#pragma once

#include <QScrollArea>

class QMScrollGesture;

// A scroll area that a drag scrolls along one direction, as a finger does, besides the wheel.
// While its content is longer than the area, such a drag belongs to the area alone: a pager or a
// navigation stack around it does not also take it. A press that is not dragged stays a tap on
// whatever lies under it.
class QMDragScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit QMDragScrollArea(Qt::Orientation orientation, QWidget *parent = nullptr);
    ~QMDragScrollArea() override;

    Qt::Orientation orientation() const { return m_orientation; }
    bool isDragging() const;
    // Clear, as the phone's scroll view is: the screen's background shows through the area and
    // its content, which a scroll area paints in the style's window grey (after setWidget).
    void showBackgroundThrough();

private:
    QScrollBar *bar() const;

    Qt::Orientation m_orientation;
    // The hand on the area (QMScrollGesture, as on the lists), without items or pulls.
    QMScrollGesture *m_gesture;
};
