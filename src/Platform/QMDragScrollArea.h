#pragma once

#include <QPoint>
#include <QScrollArea>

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
    bool isDragging() const { return m_drag == Drag::Dragging; }

    static constexpr int kDragSlop = 8;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QScrollBar *bar() const;
    int along(const QPoint &p) const;
    int across(const QPoint &p) const;

    Qt::Orientation m_orientation;
    enum class Drag { Idle, Candidate, Dragging };
    Drag m_drag = Drag::Idle;
    QPoint m_pressGlobal;
    int m_pressValue = 0;
};
