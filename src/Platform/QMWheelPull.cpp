#include "Platform/QMWheelPull.h"

#include <QElapsedTimer>
#include <QWheelEvent>

namespace {
// An event made without a time (by code) is timed when it is handled.
quint64 handledAtMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return quint64(clock.elapsed()) + 1;
}
} // namespace

QMWheelPull::Pull QMWheelPull::step(const QWheelEvent *event, int dy, bool atTop, bool atEnd, int downThreshold,
                                    int upThreshold, int end)
{
    const quint64 now = event->timestamp() ? event->timestamp() : handledAtMs();
    const int direction = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
    // The events' own times: a busy window that handles a turn late still sees one turn.
    const bool newTurn = !m_started || event->phase() == Qt::ScrollBegin || now < m_lastMs
                         || now - m_lastMs > quint64(kTurnGapMs)
                         || (direction != 0 && m_direction != 0 && direction != m_direction);
    if (newTurn) {
        m_started = true;
        m_direction = 0;
        m_distance = 0;
        m_scrolled = false;
        m_pulledDown = false;
        m_pulledUp = false;
    }
    m_lastMs = now;
    if (direction != 0)
        m_direction = direction;
    if (dy > 0) {
        if (!atTop) {
            m_scrolled = true;
            m_distance = 0;
            return Pull::None;
        }
        // Once a turn, and never the notches that carry on a turn that scrolled up to the top.
        if (m_scrolled || m_pulledDown)
            return Pull::None;
        m_distance += dy;
        if (m_distance < downThreshold)
            return Pull::None;
        m_distance = 0;
        m_pulledDown = true;
        return Pull::Down;
    }
    if (dy < 0) {
        if (!atEnd) {
            m_distance = 0;
            return Pull::None;
        }
        // Once per end: a page refused or empty is not asked again at every notch.
        if (m_pulledUp && end == m_pulledUpAt)
            return Pull::None;
        m_distance -= dy;
        if (m_distance < upThreshold)
            return Pull::None;
        m_distance = 0;
        m_pulledUp = true;
        m_pulledUpAt = end;
        return Pull::Up;
    }
    return Pull::None;
}
