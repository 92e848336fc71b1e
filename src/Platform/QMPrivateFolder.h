#pragma once

#include <QString>

// Folders that no other local user can use against this one.

// Whether `path` is a folder owned by this user that neither its group nor anyone else can write
// into (what a runtime folder must be before a lock or a socket goes there).
bool QMIsOwnUnsharedFolder(const QString &path);

// Makes `path` a folder of this user's own, mode 0700: missing folders on the way are created
// 0700, and an existing one of this user's is tightened to 0700. False, with `error` saying why,
// when something else than such a folder stands there (another user's folder, a symbolic link, a
// file) or it cannot be made.
bool QMMakePrivateFolder(const QString &path, QString *error = nullptr);

// Gives a file of this user's mode 0600, creating it empty when it is missing.
bool QMMakePrivateFile(const QString &path);
