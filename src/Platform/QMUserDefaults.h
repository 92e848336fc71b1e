#pragma once

#include <QSettings>

// The application's key-value store: one INI file of its own under the user's config folder.
// Tests turn on QStandardPaths' test mode, which moves the file out of the user's way.
class QMUserDefaults
{
public:
    static QSettings *standard();
    // Drops the shared instance so the next call reopens the file (tests use it after wiping it).
    static void reset();
    static QString filePath();
    // Another file for the store (each test executable keeps its own).
    static void setFilePath(const QString &path);
};
