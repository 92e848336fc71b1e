#pragma once

#include <QFont>
#include <QPointer>
#include <QStaticText>
#include <QWidget>
#include <array>
#include <functional>

// The common part of the pull-down and load-more controls: a state, the refreshing action and the
// line of text that tells the user what a release will do.
class QMRefreshComponent : public QWidget
{
    Q_OBJECT
public:
    enum class State { Idle, Pulling, Refreshing, NoMoreData };
    Q_ENUM(State)
    using Action = std::function<void()>;

    explicit QMRefreshComponent(Action action, QWidget *parent = nullptr);

    State state() const { return m_state; }
    bool isRefreshing() const { return m_state == State::Refreshing; }
    QString stateTitle() const { return titleForState(m_state); }

    // Shows the spinner and runs the action; a control that is refreshing already does nothing.
    void beginRefreshing();
    void endRefreshing();

    // A drag of `distance` points past the list's edge (0 when released or back inside).
    void setPullDistance(int distance);
    int pullDistance() const { return m_pullDistance; }
    // What the list does when the user lets go past the threshold.
    virtual void userDidPull() = 0;
    virtual int refreshHeight() const = 0;

signals:
    void stateChanged(QMRefreshComponent::State state);

protected:
    void setState(State state);
    void executeRefreshingCallback();
    virtual QString titleForState(State state) const = 0;
    // The footer is pulled up, the header down: the arrow points the way of the pull.
    virtual bool pullsUpward() const { return false; }
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    Action m_action;
    State m_state = State::Idle;
    int m_pullDistance = 0;
    int m_spinTimer = 0;
    int m_spinAngle = 0;
    // Each state's line, shaped once: a list repaints its footer at every page it loads, and
    // shaping the text anew was most of the cost of a page.
    struct Title
    {
        QStaticText text;
        QFont font;
        qreal width = 0;
        int roundedWidth = 0;
    };
    std::array<Title, 4> m_titles;
};

// Wraps a screen's member action; a screen gone by the time the control fires is left alone.
template<typename T>
QMRefreshComponent::Action qmRefreshAction(T *target, void (T::*action)())
{
    QPointer<T> guard(target);
    return [guard, action] {
        if (guard)
            (guard.data()->*action)();
    };
}
