#pragma once

#include <QtGlobal>

class QWheelEvent;

// A wheel turned on past a list's top or end, read as the pull a hand makes there. The steps of
// one turn (none further apart than kTurnGapMs by the events' own times, or one begun by a
// touchpad) are one gesture. A turn pulls the list down at most once, when it has gone past the
// threshold at the top, and only when it began there: the notches that carry a turn on after
// scrolling the list up to its top are not a pull. A turn pulls the list up at most once too, when
// it has gone past the threshold at the end (a turn that scrolled down to the end may go on to it).
class QMWheelPull
{
public:
    static constexpr int kTurnGapMs = 300;

    enum class Pull { None, Down, Up };

    // One wheel step of `dy` points (positive toward the top) on a list that stands at its top
    // and/or its end; the caller scrolls the list for a step away from them. Says which pull the
    // step completes.
    Pull step(const QWheelEvent *event, int dy, bool atTop, bool atEnd, int downThreshold, int upThreshold);

private:
    quint64 m_lastMs = 0;
    bool m_started = false;
    int m_direction = 0;
    int m_distance = 0;
    bool m_scrolled = false; // this turn moved the list
    bool m_pulledDown = false;
    bool m_pulledUp = false;
};
