#pragma once

#include <QString>

// Folders that no other local user can use against this one.

// Whether `path` is a folder owned by this user that neither its group nor anyone else can write
// into (what a runtime folder must be before a lock or a socket goes there).
bool QMIsOwnUnsharedFolder(const QString &path);

// Makes `path` a folder of this user's own, mode 0700: missing folders on the way are created
// 0700, and an existing one of this user's is tightened to 0700. A symbolic link this user made
// to a folder of their own that neither its group nor anyone else can write into stands for that
// folder. False, with `error` saying why, when something else stands there (another user's folder
// or link, a link to a folder others can write into or to no folder, a file) or it cannot be made.
bool QMMakePrivateFolder(const QString &path, QString *error = nullptr);

// Gives a file of this user's mode 0600, creating it empty when it is missing.
bool QMMakePrivateFile(const QString &path);
