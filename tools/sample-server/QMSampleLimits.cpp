#include "QMSampleLimits.h"

#include <algorithm>

QMTryLimit::QMTryLimit(int freeTries, qint64 firstWaitMs, qint64 maxWaitMs, qint64 forgetMs, qsizetype maxKeys)
    : m_freeTries(freeTries), m_firstWaitMs(firstWaitMs), m_maxWaitMs(maxWaitMs), m_forgetMs(forgetMs),
      m_maxKeys(maxKeys)
{
}

qint64 QMTryLimit::waitLeft(const QString &key, qint64 now) const
{
    const auto it = m_entries.constFind(key);
    return it == m_entries.constEnd() ? 0 : qMax<qint64>(0, it->waitUntil - now);
}

QMTryLimit::Entry &QMTryLimit::entry(const QString &key, qint64 now)
{
    auto it = m_entries.find(key);
    if (it != m_entries.end())
        return *it;
    if (m_entries.size() >= m_maxKeys) {
        m_entries.removeIf([&](const auto &e) { return e.value().waitUntil <= now && now - e.value().last >= m_forgetMs; });
        while (m_entries.size() >= m_maxKeys) {
            // The one that has been quiet longest goes, one still waiting only when all are.
            auto gone = m_entries.begin();
            for (auto e = m_entries.begin(); e != m_entries.end(); ++e) {
                const bool waiting = e->waitUntil > now, goneWaiting = gone->waitUntil > now;
                if (waiting != goneWaiting ? !waiting : e->last < gone->last)
                    gone = e;
            }
            m_entries.erase(gone);
        }
    }
    return m_entries[key];
}

qint64 QMTryLimit::fail(const QString &key, qint64 now)
{
    Entry &e = entry(key, now);
    if (e.waitUntil <= now && now - e.last >= m_forgetMs)
        e = Entry();
    e.last = now;
    if (++e.wrong < m_freeTries)
        return 0;
    e.wrong = 0;
    e.waitUntil = now + qMin(m_firstWaitMs << qMin(e.waits, 20), m_maxWaitMs);
    ++e.waits;
    return e.waitUntil - now;
}

void QMTryLimit::hold(const QString &key, qint64 now, qint64 ms)
{
    Entry &e = entry(key, now);
    e.last = now;
    e.wrong = 0;
    e.waitUntil = qMax(e.waitUntil, now + ms);
}

void QMTryLimit::forgetAll(const QString &prefix)
{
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
    return int(std::count_if(it->cbegin(), it->cend(), [&](qint64 at) { return now - at < m_windowMs; }));
}

QList<qint64> &QMRateLimit::times(const QString &key, qint64 now)
{
    auto it = m_times.find(key);
    if (it == m_times.end() && m_times.size() >= m_maxKeys) {
        m_times.removeIf([&](const auto &e) { return e.value().isEmpty() || now - e.value().last() >= m_windowMs; });
        while (m_times.size() >= m_maxKeys) {
            auto gone = m_times.begin();
            for (auto e = m_times.begin(); e != m_times.end(); ++e) {
                if (e->last() < gone->last())
                    gone = e;
            }
            m_times.erase(gone);
        }
    }
    QList<qint64> &list = m_times[key];
    list.removeIf([&](qint64 at) { return now - at >= m_windowMs; });
    return list;
}

void QMRateLimit::note(const QString &key, qint64 now)
{
    QList<qint64> &list = times(key, now);
    list.append(now);
    while (list.size() > m_count)
        list.removeFirst();
}

void QMRateLimit::spend(const QString &key, qint64 now)
{
    QList<qint64> &list = times(key, now);
    while (list.size() < m_count)
        list.append(now);
}
