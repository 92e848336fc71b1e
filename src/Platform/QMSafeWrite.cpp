#include "QMSafeWrite.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <unistd.h>

bool QMSafeWrite(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    // QSaveFile buffers small writes and commits even when flushing them fails, so the write is
    // checked here, down to the disk, before the file may replace the old one.
    if (file.write(bytes) != bytes.size() || !file.flush())
        return fail(file.errorString());
    if (::fsync(file.handle()) != 0)
        return fail(QString::fromLocal8Bit(strerror(errno)));
    if (!file.commit())
        return fail(file.errorString());
    return true;
}
