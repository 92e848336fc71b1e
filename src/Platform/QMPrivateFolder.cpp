/*
 * Creates or checks folders and files that only the current user can use, working through POSIX
 * calls on paths encoded by QFile. QMMakePrivateFolder creates missing folders top-down at 0700,
 * then inspects the final path with lstat, follows a link only when this user made it, and
 * tightens the folder to 0700. QMIsOwnUnsharedFolder checks an existing folder without changing
 * it. QMMakePrivateFile opens or creates a file without following a link and sets 0600 through the
 * descriptor. Failures return false, and the folder call also gives a reason.
 */
#include "Platform/QMPrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Stores the reason when the caller asked for one and returns false, so callers can return the
// call directly.
bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}
} // namespace

bool QMIsOwnUnsharedFolder(const QString &path)
{
    struct stat st {};
    // stat follows links, so a link counts as the folder it leads to.
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode)
           && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool QMMakePrivateFolder(const QString &path, QString *error)
{
    if (path.isEmpty())
        return fail(error, QStringLiteral("no folder named"));
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    QStringList missing;
    // A dangling link stops the walk, so mkdir is never tried through it; the checks after lstat
    // judge it instead. Example: with only /a existing, /a/b/c collects /a/b and then /a/b/c,
    // which are created in that order.
    for (QString at = clean; !QFileInfo(at).exists() && !QFileInfo(at).isSymLink();) {
        missing.prepend(at);
        const QString up = QFileInfo(at).path();
        // At the root, the parent is the path itself, which ends the walk.
        if (up == at)
            break;
        at = up;
    }
    for (const QString &m : std::as_const(missing)) {
        // EEXIST is tolerated, since the folder may appear between the check and mkdir; the final
        // path is checked afterwards.
        if (::mkdir(QFile::encodeName(m).constData(), 0700) != 0 && errno != EEXIST)
            return fail(error, QStringLiteral("%1: %2").arg(m, QString::fromLocal8Bit(std::strerror(errno))));
    }
    const QByteArray native = QFile::encodeName(clean);
    struct stat st {};
    // lstat does not follow a link, so a link at the path is seen as a link.
    if (::lstat(native.constData(), &st) != 0)
        return fail(error, QStringLiteral("%1: %2").arg(clean, QString::fromLocal8Bit(std::strerror(errno))));
    if (S_ISLNK(st.st_mode)) {
        // A link the user made to a folder of their own (as dotfile managers do) is followed, and
        // that folder is the one made 0700. A link someone else made chose where it leads, and a
        // folder others can write into may hold what they put there.
        if (st.st_uid != ::geteuid())
            return fail(error, QStringLiteral("%1 is a link another user made").arg(clean));
        struct stat target {};
        if (::stat(native.constData(), &target) != 0)
            return fail(error, QStringLiteral("%1 leads nowhere: %2").arg(clean, QString::fromLocal8Bit(std::strerror(errno))));
        if (S_ISDIR(target.st_mode) && target.st_uid == ::geteuid() && (target.st_mode & (S_IWGRP | S_IWOTH)) != 0)
            return fail(error, QStringLiteral("%1 leads to a folder others can write into").arg(clean));
        // From here on, the target's owner and mode are checked as the path's own.
        st = target;
    }
    if (!S_ISDIR(st.st_mode))
        return fail(error, QStringLiteral("%1 is not a folder").arg(clean));
    if (st.st_uid != ::geteuid())
        return fail(error, QStringLiteral("%1 belongs to another user").arg(clean));
    // The 07777 mask includes the setuid, setgid and sticky bits, so any of them also triggers the
    // chmod, which acts on a link's target.
    if ((st.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return fail(error, QStringLiteral("%1: %2").arg(clean, QString::fromLocal8Bit(std::strerror(errno))));
    return true;
}

bool QMMakePrivateFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // O_NOFOLLOW makes the open fail when the last component is a link, and without O_TRUNC an
    // existing file keeps its content.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat st {};
    // fchmod acts on the opened file itself, so the mode is set on the same file that was checked.
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
                    && ((st.st_mode & 07777) == 0600 || ::fchmod(fd, 0600) == 0);
    ::close(fd);
    return ok;
}
