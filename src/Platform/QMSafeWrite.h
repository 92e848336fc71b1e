#pragma once

#include <QByteArray>
#include <QString>

// Replaces a file's contents at once: the bytes go to a temporary file beside it (mode 0600),
// which takes the path's place by a rename only when every byte has reached the disk; a symbolic
// link at the path is replaced, not followed. When anything fails (a full disk, a size
// limit) the old file stays as it was, the temporary one goes, and `error` says why.
bool QMSafeWrite(const QString &path, const QByteArray &bytes, QString *error = nullptr);
