#pragma once

#include <QtGlobal>

class QWheelEvent;

// A wheel turned on past a list's top or end, read as the pull a hand makes there. The steps of
// one turn (none further apart than kTurnGapMs by the events' own times, or one begun by a
// touchpad) are one gesture. A turn pulls the list down at most once, when it has gone past the
// threshold at the top, and only when it began there: the notches that carry a turn on after
// scrolling the list up to its top are not a pull. At the end a pull comes once per end, not once
// per turn: when it has gone past the threshold there (a turn that scrolled down to the end may
// go on to it), and again in the same turn only once the end has moved (a page came, and the turn
// scrolls on through it to the next end); a page refused or empty leaves the end where it was, and
// is not asked again at every notch.
class QMWheelPull
{
public:
    static constexpr int kTurnGapMs = 300;

    enum class Pull { None, Down, Up };

    // One wheel step of `dy` points (positive toward the top) on a list that stands at its top
    // and/or its end; `end` is where that end lies (where the list's rows end). The caller
    // scrolls the list for a step away from them. Says which pull the step completes.
    Pull step(const QWheelEvent *event, int dy, bool atTop, bool atEnd, int downThreshold, int upThreshold,
              int end = 0);

private:
    quint64 m_lastMs = 0;
    bool m_started = false;
    int m_direction = 0;
    int m_distance = 0;
    bool m_scrolled = false; // this turn moved the list
    bool m_pulledDown = false;
    bool m_pulledUp = false;
    int m_pulledUpAt = 0; // the end this turn pulled at
};
