/*
 * Keeps the search history as a JSON array of strings in a cache file. The constructor reads the
 * file, skipping blank and repeated texts and stopping at kMaxCount. addSearchText moves a text to
 * the front, trims the list to the limit and saves at once. save writes the whole list, first
 * making a private folder and then doing a safe write.
 */
#include "Class/Search/V/QMSearchHistory.h"

#include "Platform/QMLog.h"
#include "Platform/QMPrivateFolder.h"
#include "Platform/QMSafeWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

namespace {
const QString kFileName = QStringLiteral("QMSearchHistories.json");
} // namespace

QString QMSearchHistory::filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QLatin1Char('/') + kFileName;
}

QString QMSearchHistory::normalised(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // Every whitespace character is removed, not only those at the ends, so " a b " becomes "ab"
    // and both spellings share one entry.
    for (const QChar c : text) {
        if (!c.isSpace())
            out += c;
    }
    return out;
}

QMSearchHistory::QMSearchHistory()
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    // A missing, malformed or non-array file gives an empty array, so nothing is loaded.
    const QJsonArray stored = QJsonDocument::fromJson(file.readAll()).array();
    for (const QJsonValue &v : stored) {
        const QString text = normalised(v.toString());
        if (!text.isEmpty() && !m_entries.contains(text) && m_entries.size() < kMaxCount)
            m_entries << text;
    }
}

void QMSearchHistory::addSearchText(const QString &text)
{
    const QString entry = normalised(text);
    if (entry.isEmpty())
        return;
    m_entries.removeAll(entry);
    m_entries.prepend(entry);
    // With 20 entries, adding a new text makes 21, and the last one, the oldest, is dropped.
    while (m_entries.size() > kMaxCount)
        m_entries.removeLast();
    save();
}

void QMSearchHistory::save() const
{
    const QString path = filePath();
    QString error;
    // A failure in either step is logged with its error, and the list in memory stays as it is.
    if (!QMMakePrivateFolder(QFileInfo(path).absolutePath(), &error) || !QMSafeWrite(path, QJsonDocument(QJsonArray::fromStringList(m_entries)).toJson(QJsonDocument::Compact), &error))
        QMWarn(QStringLiteral("search history not saved: %1").arg(error));
}
