#pragma once

#include <QHash>
#include <QList>
#include <QString>

// The bounded books the sample server keeps of what callers do. A book never forgets a key that
// still counts to make room for another: once it holds its cap of live keys, a new key finds no
// room (hasRoom() is false, and noting it does nothing) until one of them has been quiet long
// enough to go. A flood of other keys therefore cannot reset what one key has spent; what a
// caller does with a key that finds no room (refuse, or rely on another book) is its own rule.

// Wrong tries per key (an address; an account or a target and an address): a few are free, then
// the key waits, twice as long at each further wait up to a cap. When a wait ends the key has
// `triesAfterWait` more before the next one, and what a key did is forgotten after a quiet while.
class QMTryLimit
{
public:
    QMTryLimit(int freeTries, qint64 firstWaitMs, qint64 maxWaitMs, qint64 forgetMs, qsizetype maxKeys,
               int triesAfterWait = 0);

    // How long `key` still waits (0 when it does not).
    qint64 waitLeft(const QString &key, qint64 now) const;
    // Whether a try against `key` can be counted: the key is kept, or there is room for it.
    bool hasRoom(const QString &key, qint64 now);
    // Counts a wrong try against `key`; answers the wait it starts, or 0 (also when it finds no room,
    // unless `always`: a key the caller bounds otherwise is kept past the cap).
    qint64 fail(const QString &key, qint64 now, bool always = false);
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
    bool forgettable(const Entry &e, qint64 now) const { return e.waitUntil <= now && now - e.last >= m_forgetMs; }
    void prune(qint64 now);

    int m_freeTries;
    qint64 m_firstWaitMs;
    qint64 m_maxWaitMs;
    qint64 m_forgetMs;
    qsizetype m_maxKeys;
    int m_triesAfterWait;
    qint64 m_pruneAt = 0; // no key can go before this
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
    // Whether an event of `key` can be noted: the key is kept, or there is room for it.
    bool hasRoom(const QString &key, qint64 now);
    // Notes an event; false when the key finds no room (nothing is noted), unless `always`: a key
    // the caller bounds otherwise is kept past the cap.
    bool note(const QString &key, qint64 now, bool always = false);
    // Takes the whole allowance of `key` for the window; false when it finds no room.
    bool spend(const QString &key, qint64 now);
    int limit() const { return m_count; }
    qsizetype size() const { return m_times.size(); }
    void setMaxKeys(qsizetype maxKeys) { m_maxKeys = maxKeys; }

private:
    QList<qint64> *times(const QString &key, qint64 now, bool always = false);
    void prune(qint64 now);

    int m_count;
    qint64 m_windowMs;
    qsizetype m_maxKeys;
    qint64 m_pruneAt = 0; // no key can go before this
    QHash<QString, QList<qint64>> m_times; // at most m_count times a key, oldest first
};
