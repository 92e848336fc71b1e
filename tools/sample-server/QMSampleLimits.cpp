/*
 * Keeps two bounded per-key books: QMTryLimit counts wrong tries and sets growing waits, and
 * QMRateLimit keeps each key's recent event times within a sliding window. Both follow one
 * pattern. hasRoom() admits a key already kept; otherwise, only when the book is full, it calls
 * prune(), which removes stale keys and records in m_pruneAt the earliest moment another key could
 * go. Repeated checks against a full book of live keys therefore return early. fail(), note() and
 * spend() each pass through hasRoom() first, then pull m_pruneAt back to when the key they touch
 * becomes stale.
 */
#include "QMSampleLimits.h"

#include <algorithm>
#include <limits>

namespace {
// m_pruneAt at kNever means no kept key can go: prune() leaves it there when the book ends up
// empty, and the next touched key lowers it.
constexpr qint64 kNever = std::numeric_limits<qint64>::max();
}

QMTryLimit::QMTryLimit(int freeTries, qint64 firstWaitMs, qint64 maxWaitMs, qint64 forgetMs, qsizetype maxKeys,
                       int triesAfterWait)
    : m_freeTries(freeTries), m_firstWaitMs(firstWaitMs), m_maxWaitMs(maxWaitMs), m_forgetMs(forgetMs),
      m_maxKeys(maxKeys), m_triesAfterWait(triesAfterWait > 0 ? triesAfterWait : freeTries)
{
}

qint64 QMTryLimit::waitLeft(const QString &key, qint64 now) const
{
    const auto it = m_entries.constFind(key);
    // An unknown key, or one whose wait has passed, answers 0; the entry itself stays.
    return it == m_entries.constEnd() ? 0 : qMax<qint64>(0, it->waitUntil - now);
}

// Drops the keys that no longer count, at most once until the earliest of the rest may go: a full
// book of live keys costs nothing to ask.
void QMTryLimit::prune(qint64 now)
{
    if (now < m_pruneAt)
        return;
    m_entries.removeIf([&](const auto &e) { return forgettable(e.value(), now); });
    m_pruneAt = kNever;
    for (const Entry &e : std::as_const(m_entries))
        m_pruneAt = qMin(m_pruneAt, qMax(e.waitUntil, e.last + m_forgetMs));
}

bool QMTryLimit::hasRoom(const QString &key, qint64 now)
{
    // A kept key is admitted without pruning, so counting it never needs a free slot.
    if (m_entries.contains(key))
        return true;
    if (m_entries.size() >= m_maxKeys)
        prune(now);
    return m_entries.size() < m_maxKeys;
}

qint64 QMTryLimit::fail(const QString &key, qint64 now, bool always)
{
    if (!hasRoom(key, now) && !always)
        return 0;
    Entry &e = m_entries[key];
    // A key kept past its quiet time restarts from nothing, so its old waits no longer lengthen
    // the next one.
    if (forgettable(e, now))
        e = Entry();
    e.last = now;
    m_pruneAt = qMin(m_pruneAt, now + m_forgetMs);
    // With freeTries 3, the third wrong try reaches 3 and starts a wait; the count then restarts
    // at 0, and the key gets m_triesAfterWait tries before the next wait.
    if (++e.wrong < (e.waits > 0 ? m_triesAfterWait : m_freeTries))
        return 0;
    e.wrong = 0;
    // The shift is held to at most 20 doublings; with firstWaitMs 1000 and maxWaitMs 8000,
    // successive waits are 1000, 2000, 4000, 8000, 8000.
    e.waitUntil = now + qMin(m_firstWaitMs << qMin(e.waits, 20), m_maxWaitMs);
    ++e.waits;
    return e.waitUntil - now;
}

void QMTryLimit::forgetAll(const QString &prefix)
{
    // Matches on key text only, so every key starting with prefix goes, whatever follows it.
    m_entries.removeIf([&](const auto &e) { return e.key().startsWith(prefix); });
}

QMRateLimit::QMRateLimit(int count, qint64 windowMs, qsizetype maxKeys)
    : m_count(count), m_windowMs(windowMs), m_maxKeys(maxKeys)
{
}

int QMRateLimit::count(const QString &key, qint64 now) const
{
    const auto it = m_times.constFind(key);
    if (it == m_times.constEnd())
        return 0;
    // Times already outside the window are counted out here rather than removed, since this method
    // is const.
    return int(std::count_if(it->cbegin(), it->cend(), [&](qint64 at) { return now - at < m_windowMs; }));
}

void QMRateLimit::prune(qint64 now)
{
    if (now < m_pruneAt)
        return;
    // A key goes once its newest time has left the window, that is when every time it holds is
    // stale.
    m_times.removeIf([&](const auto &e) { return e.value().isEmpty() || now - e.value().last() >= m_windowMs; });
    m_pruneAt = kNever;
    for (const QList<qint64> &list : std::as_const(m_times))
        m_pruneAt = qMin(m_pruneAt, list.last() + m_windowMs);
}

bool QMRateLimit::hasRoom(const QString &key, qint64 now)
{
    if (m_times.contains(key))
        return true;
    if (m_times.size() >= m_maxKeys)
        prune(now);
    return m_times.size() < m_maxKeys;
}

QList<qint64> *QMRateLimit::times(const QString &key, qint64 now, bool always)
{
    if (!hasRoom(key, now) && !always)
        return nullptr;
    QList<qint64> &list = m_times[key];
    // Dropping stale times first means note() and spend() work on the live window only.
    list.removeIf([&](qint64 at) { return now - at >= m_windowMs; });
    m_pruneAt = qMin(m_pruneAt, now + m_windowMs);
    return &list;
}

bool QMRateLimit::note(const QString &key, qint64 now, bool always)
{
    QList<qint64> *list = times(key, now, always);
    if (!list)
        return false;
    list->append(now);
    // Keeps at most m_count times by dropping the oldest, which is all count() needs to decide
    // allows().
    while (list->size() > m_count)
        list->removeFirst();
    return true;
}

bool QMRateLimit::spend(const QString &key, qint64 now)
{
    QList<qint64> *list = times(key, now);
    if (!list)
        return false;
    // Fills the list up to m_count with now. With count 3 and one live time t0, the list becomes
    // [t0, now, now], so allows() stays false until t0 leaves the window.
    while (list->size() < m_count)
        list->append(now);
    return true;
}
