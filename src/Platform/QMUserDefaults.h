#pragma once

#include <QSettings>

// The application's key-value store: one INI file of its own under the user's config folder, mode
// 0600 in a folder of mode 0700.
// Tests turn on QStandardPaths' test mode, which moves the file out of the user's way.
// A change is written while the application runs (soon after it, and when the application object
// goes); a process that ends with exit() writes nothing more, so it never writes half a file.
class QMUserDefaults
{
public:
    static QSettings *standard();
    // Drops the shared instance so the next call reopens the file (tests use it after wiping it).
    static void reset();
    static QString filePath();
    // Writes the store's changes to its file. QSettings replaces the file even when writing it
    // failed (a full disk), so the written file is read back: when it lost anything, the old file
    // is put back as it was, and `error` says why and what became of the old file. The values
    // stay in memory either way. A symbolic link at the file's path is replaced by a file of its
    // own, never written through; so are the writes QSettings makes by itself.
    static bool synchronize(QString *error = nullptr);
    // Another file for the store (each test executable keeps its own).
    static void setFilePath(const QString &path);
};
