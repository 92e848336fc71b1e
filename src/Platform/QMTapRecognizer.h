#pragma once

#include <QObject>
#include <functional>

class QWidget;

// A press and a release on a view (or on anything inside it) make one tap, as a tap recogniser
// has it. A drag of the list in between takes the release, so scrolling never taps.
class QMTapRecognizer : public QObject
{
public:
    QMTapRecognizer(QWidget *view, std::function<void(QWidget *view)> action);
    // The press under way taps nothing when let go (what it was pressed on was put anew).
    void cancel() { m_pressed = false; }

protected:
    bool eventFilter(QObject *, QEvent *event) override;

private:
    QWidget *m_view;
    std::function<void(QWidget *)> m_action;
    bool m_pressed = false;
};
