#include "Platform/QMSafeWrite.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

bool QMSafeWrite(const QString &path, const QByteArray &bytes, QString *error)
{
    // A temporary file of our own beside the path takes its place by a rename: whatever stands
    // at the path (a symbolic link someone planted too) is replaced, never written through.
    const QFileInfo info(path);
    QTemporaryFile file(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false; // the temporary file goes with `file`
    };
    if (!file.open())
        return fail(file.errorString());
    // Buffered writes can fail only when flushed: checked here, down to the disk, before the file
    // may replace the old one.
    if (file.write(bytes) != bytes.size() || !file.flush())
        return fail(file.errorString());
    if (::fsync(file.handle()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(info.absoluteFilePath()).constData())
        != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    file.setAutoRemove(false);
    return true;
}
