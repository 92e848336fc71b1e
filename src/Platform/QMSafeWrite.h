#pragma once

#include <QByteArray>
#include <QString>

// Replaces a file's contents at once: the bytes go to a temporary file beside it, which takes the
// file's place only when every byte has reached the disk. When anything fails (a full disk, a size
// limit) the old file stays as it was, the temporary one goes, and `error` says why.
bool QMSafeWrite(const QString &path, const QByteArray &bytes, QString *error = nullptr);
