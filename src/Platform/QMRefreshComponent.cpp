/*
 * Draws a pull-to-refresh control: the state's title centred in a bottom band refreshHeight()
 * tall, with an arrow or a spinner to its left. setPullDistance switches between Idle and Pulling
 * by comparing the pull with refreshHeight(). beginRefreshing enters Refreshing and runs the
 * action once, and endRefreshing returns to Idle. setState keeps a timer running only while
 * refreshing, and each tick advances the spinner.
 */
#include "Platform/QMRefreshComponent.h"

#include "Platform/QMFont.h"

#include <QPainter>
#include <QTimerEvent>

namespace {
constexpr int kSpinnerSide = 18;
constexpr int kSpinnerGap = 10;
constexpr int kSpinIntervalMs = 50;
constexpr int kSpinStepDegrees = 30;
const QColor kTextColor(90, 90, 90);
} // namespace

QMRefreshComponent::QMRefreshComponent(Action action, QWidget *parent) : QWidget(parent), m_action(std::move(action))
{
    // Mouse events pass through to whatever lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QMRefreshComponent::beginRefreshing()
{
    // Calling it again while refreshing neither restarts the state nor reruns the action.
    if (m_state == State::Refreshing)
        return;
    setState(State::Refreshing);
    executeRefreshingCallback();
}

void QMRefreshComponent::endRefreshing()
{
    setState(State::Idle);
}

void QMRefreshComponent::setPullDistance(int distance)
{
    m_pullDistance = qMax(0, distance);
    // The pull only switches between Idle and Pulling; Refreshing and NoMoreData stay as they are.
    // Example: with refreshHeight() at 50, a pull of 60 gives Pulling and 30 gives Idle, and
    // negative pulls count as 0.
    if (m_state == State::Idle || m_state == State::Pulling)
        setState(m_pullDistance >= refreshHeight() ? State::Pulling : State::Idle);
    update();
}

void QMRefreshComponent::executeRefreshingCallback()
{
    if (m_action)
        m_action();
}

void QMRefreshComponent::setState(State state)
{
    const bool changed = m_state != state;
    m_state = state;
    if (state == State::Refreshing && !m_spinTimer)
        m_spinTimer = startTimer(kSpinIntervalMs);
    if (state != State::Refreshing && m_spinTimer) {
        killTimer(m_spinTimer);
        m_spinTimer = 0;
    }
    update();
    // stateChanged fires only on a real change, though the timer and the repaint are handled on
    // every call.
    if (changed)
        emit stateChanged(state);
}

void QMRefreshComponent::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_spinTimer)
        return QWidget::timerEvent(event);
    // Turning 30 degrees every 50 ms makes one full turn in 600 ms.
    m_spinAngle = (m_spinAngle + kSpinStepDegrees) % 360;
    update();
}

void QMRefreshComponent::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont f = QMFont::boldSystemFontOfSize(14);
    p.setFont(f);
    // Each state keeps its own cached text and widths, which are rebuilt only when its title or
    // the font changes.
    Title &title = m_titles.at(std::size_t(m_state));
    const QString text = stateTitle();
    if (title.text.text() != text || title.font != f) {
        title.text.setText(text);
        title.text.setTextFormat(Qt::PlainText);
        title.font = f;
        // The exact width centres the text, and the rounded width places the spinner.
        title.width = QFontMetricsF(f).horizontalAdvance(text);
        title.roundedWidth = QFontMetrics(f).horizontalAdvance(text);
    }
    const int textWidth = title.roundedWidth;
    // The text is centred at the control's bottom edge, where the pulled part shows first.
    const QRect band(0, height() - refreshHeight(), width(), refreshHeight());
    p.setPen(kTextColor);
    const QFontMetricsF metrics(p.font());
    p.drawStaticText(QPointF(band.left() + (band.width() - title.width) / 2,
                             band.top() + (band.height() - metrics.height()) / 2),
                     title.text);
    // The spinner sits 10 pixels left of the text and is centred vertically in the band.
    const QRect spinner(band.center().x() - textWidth / 2 - kSpinnerGap - kSpinnerSide,
                        band.center().y() - kSpinnerSide / 2, kSpinnerSide, kSpinnerSide);
    QPen pen(kTextColor, 2);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    if (m_state == State::Refreshing) {
        // Angles are in sixteenths of a degree, and the negative start turns the 270-degree arc
        // clockwise as the angle grows.
        p.drawArc(spinner, -m_spinAngle * 16, 270 * 16);
    } else if (m_state != State::NoMoreData) {
        // An arrow along the pull: it turns round once a release would refresh.
        p.save();
        p.translate(spinner.center());
        // The arrow is drawn pointing down and is flipped when exactly one of Pulling and
        // pullsUpward() holds.
        if ((m_state == State::Pulling) != pullsUpward())
            p.rotate(180);
        p.drawLine(0, -7, 0, 7);
        p.drawLine(0, 7, -4, 3);
        p.drawLine(0, 7, 4, 3);
        p.restore();
    }
}
