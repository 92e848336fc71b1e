#pragma once

#include <QString>
#include <QStringList>

// The search page's history: the latest search first, at most 20 texts, no text twice, kept in a
// file of its own in the application's caches folder so it survives a restart.
class QMSearchHistory
{
public:
    static constexpr int kMaxCount = 20;

    // Reads the stored history (none when the file is missing or unreadable).
    QMSearchHistory();

    QStringList entries() const { return m_entries; }
    // Records a submitted text with its blanks removed: a text already present moves to the top,
    // an empty one is not recorded, the oldest beyond the limit is dropped. Written at once.
    void addSearchText(const QString &text);

    static QString filePath();
    // The text as the history keeps it.
    static QString normalised(const QString &text);

private:
    void save() const;

    QStringList m_entries;
};
