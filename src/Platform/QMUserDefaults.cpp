#include "Platform/QMUserDefaults.h"

#include "Platform/QMLog.h"
#include "Platform/QMPrivateFolder.h"
#include "Platform/QMSafeWrite.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <utility>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A settings file is a few lines; what a link leads to is read no further than this.
constexpr qint64 kLargestCopied = 1024 * 1024;

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Qt writes a settings file through a symbolic link standing at its path, over whatever the link
// leads to. Such a link is replaced by a file of our own holding what it led to (when that is a
// plain file), before Qt reads or writes.
bool replaceLink(const QString &path, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return true;
    QByteArray bytes;
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        struct stat target {};
        QFile file;
        if (::fstat(fd, &target) == 0 && S_ISREG(target.st_mode) && target.st_size <= kLargestCopied
            && file.open(fd, QIODevice::ReadOnly))
            bytes = file.read(kLargestCopied);
        ::close(fd);
    }
    QString why;
    if (!QMSafeWrite(path, bytes, &why)) {
        if (error)
            *error = QStringLiteral("%1 is a link and could not be replaced: %2").arg(path, why);
        return false;
    }
    QMWarn(QStringLiteral("%1 was a link; it is replaced by a file of its own").arg(path));
    return true;
}

// Writes the store's changes. QSettings replaces the file even when writing it failed (a full
// disk), so the written file is read back: when it lost anything, the old file is put back.
bool writeSettings(QSettings *s, QString *error)
{
    const QString path = s->fileName();
    if (!replaceLink(path, error))
        return false; // never written through the link
    const QByteArray file = QFile::encodeName(path);
    const QByteArray kept = QFile::encodeName(path + QStringLiteral(".kept"));
    ::unlink(kept.constData());
    // A second name for the old file keeps its contents while the new one takes its place, and
    // needs no free space.
    const bool hadFile = QFileInfo::exists(path);
    const bool keptOld = hadFile && ::link(file.constData(), kept.constData()) == 0;
    s->sync();

    bool whole = s->status() == QSettings::NoError;
    if (whole && !QFileInfo::exists(path)) {
        // Nothing to write makes no file (the store closing after its file went).
        whole = s->allKeys().isEmpty();
    } else if (whole) {
        // QSettings answers for a file it has open from memory; under a name of its own (another
        // link, unique so that nothing is cached for it) the file is read from the disk.
        static int checks = 0;
        const QString checkPath = path + QStringLiteral(".check%1-%2").arg(::getpid()).arg(++checks);
        const QByteArray check = QFile::encodeName(checkPath);
        whole = ::link(file.constData(), check.constData()) == 0;
        if (whole) {
            const QSettings written(checkPath, QSettings::IniFormat);
            const QStringList keys = s->allKeys();
            whole = written.status() == QSettings::NoError && written.allKeys().size() == keys.size();
            for (qsizetype i = 0; whole && i < keys.size(); ++i)
                whole = written.value(keys.at(i)).toString() == s->value(keys.at(i)).toString();
            ::unlink(check.constData());
        }
    }
    if (whole) {
        if (keptOld)
            ::unlink(kept.constData());
        return true;
    }
    // Says what became of the old file as it is, never more.
    QString outcome;
    if (keptOld) {
        outcome = std::rename(kept.constData(), file.constData()) == 0
                      ? QStringLiteral("the old file is kept")
                      : QStringLiteral("the old file could not be put back (%1); it is kept as %2.kept")
                            .arg(errnoText(), path);
    } else if (!hadFile) {
        QFile::remove(path);
        outcome = QStringLiteral("no file is left");
    } else {
        outcome = QStringLiteral("the old file could not be kept");
    }
    if (error)
        *error = QStringLiteral("%1 was not written whole; %2").arg(path, outcome);
    return false;
}

// The store, whose every write goes through writeSettings: QSettings also writes by itself, on
// an event it posts after a change and when it is destroyed.
class QMSettingsFile : public QSettings
{
public:
    using QSettings::QSettings;
    ~QMSettingsFile() override { write(); }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::UpdateRequest)
            return QSettings::event(event);
        write();
        return true;
    }

private:
    void write()
    {
        QString error;
        if (!writeSettings(this, &error))
            QMWarn(QStringLiteral("settings not saved: %1").arg(error));
    }
};

// The open store. The program's last destructors never close it: a process that ends with exit()
// (the display gone, a library that gives up) runs them after Qt's own, and a write then crashes
// half-way, leaving its side files. Its changes are written while the application runs: on the
// event QSettings posts after a change, and as the application object goes.
QSettings *&instance()
{
    static QSettings *s = nullptr;
    return s;
}
QString &pathOverride()
{
    static QString path;
    return path;
}

} // namespace

QString QMUserDefaults::filePath()
{
    if (!pathOverride().isEmpty())
        return pathOverride();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/zento/defaults.ini");
}

QSettings *QMUserDefaults::standard()
{
    auto &s = instance();
    if (!s) {
        // It holds the account name: the user's alone, 0600 in a 0700 folder. QSettings keeps the
        // mode of the file it replaces.
        const QString path = filePath();
        QMMakePrivateFolder(QFileInfo(path).absolutePath());
        QString error;
        if (!replaceLink(path, &error))
            QMWarn(error);
        QMMakePrivateFile(path);
        s = new QMSettingsFile(path, QSettings::IniFormat);
        static const bool closedWithTheApplication = [] {
            qAddPostRoutine(QMUserDefaults::reset);
            return true;
        }();
        Q_UNUSED(closedWithTheApplication);
    }
    return s;
}

void QMUserDefaults::setFilePath(const QString &path)
{
    pathOverride() = path;
    reset();
}

void QMUserDefaults::reset()
{
    delete std::exchange(instance(), nullptr);
}

bool QMUserDefaults::synchronize(QString *error)
{
    return writeSettings(standard(), error);
}
