#pragma once

#include <QHash>
#include <QList>
#include <QString>

// The bounded books the sample server keeps of what callers do, so that a flood of callers or
// keys never grows them past their cap: a key that has to make room goes, the longest quiet first
// (one still waiting last).

// Wrong tries per key (an address; an account or a target and an address): a few are free, then
// the key waits, twice as long at each further wait up to a cap. The count starts again when a
// wait ends, and what a key did is forgotten after a quiet while.
class QMTryLimit
{
public:
    QMTryLimit(int freeTries, qint64 firstWaitMs, qint64 maxWaitMs, qint64 forgetMs, qsizetype maxKeys);

    // How long `key` still waits (0 when it does not).
    qint64 waitLeft(const QString &key, qint64 now) const;
    // Counts a wrong try against `key`; answers the wait it starts, or 0.
    qint64 fail(const QString &key, qint64 now);
    // A wait of `ms` from now, whatever the count.
    void hold(const QString &key, qint64 now, qint64 ms);
    void forget(const QString &key) { m_entries.remove(key); }
    // Forgets every key that starts with `prefix`.
    void forgetAll(const QString &prefix);
    qsizetype size() const { return m_entries.size(); }
    void setMaxKeys(qsizetype maxKeys) { m_maxKeys = maxKeys; }

private:
    struct Entry
    {
        int wrong = 0;
        int waits = 0;
        qint64 waitUntil = 0;
        qint64 last = 0;
    };
    Entry &entry(const QString &key, qint64 now);

    int m_freeTries;
    qint64 m_firstWaitMs;
    qint64 m_maxWaitMs;
    qint64 m_forgetMs;
    qsizetype m_maxKeys;
    QHash<QString, Entry> m_entries;
};

// Events per key within a sliding window (codes sent, registrations, comments): at most `count`.
class QMRateLimit
{
public:
    QMRateLimit(int count, qint64 windowMs, qsizetype maxKeys);

    // How many events of `key` lie in the window that ends now.
    int count(const QString &key, qint64 now) const;
    bool allows(const QString &key, qint64 now) const { return count(key, now) < m_count; }
    void note(const QString &key, qint64 now);
    // Takes the whole allowance of `key` for the window.
    void spend(const QString &key, qint64 now);
    int limit() const { return m_count; }
    qsizetype size() const { return m_times.size(); }
    void setMaxKeys(qsizetype maxKeys) { m_maxKeys = maxKeys; }

private:
    QList<qint64> &times(const QString &key, qint64 now);

    int m_count;
    qint64 m_windowMs;
    qsizetype m_maxKeys;
    QHash<QString, QList<qint64>> m_times; // at most m_count times a key, oldest first
};
