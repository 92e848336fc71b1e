#include "QMUserDefaults.h"

#include "QMPrivateFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <memory>

#include <cstdio>
#include <unistd.h>

namespace {
std::unique_ptr<QSettings> &instance()
{
    static std::unique_ptr<QSettings> s;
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
        QMMakePrivateFile(path);
        s = std::make_unique<QSettings>(path, QSettings::IniFormat);
    }
    return s.get();
}

void QMUserDefaults::setFilePath(const QString &path)
{
    pathOverride() = path;
    instance().reset();
}

void QMUserDefaults::reset()
{
    instance().reset();
}

bool QMUserDefaults::synchronize(QString *error)
{
    QSettings *s = standard();
    const QString path = s->fileName();
    const QByteArray file = QFile::encodeName(path);
    const QByteArray kept = QFile::encodeName(path + QStringLiteral(".kept"));
    ::unlink(kept.constData());
    // A second name for the old file keeps its contents while the new one takes its place, and
    // needs no free space.
    const bool hadFile = QFileInfo::exists(path);
    const bool keptOld = hadFile && ::link(file.constData(), kept.constData()) == 0;
    s->sync();

    bool whole = s->status() == QSettings::NoError;
    if (whole) {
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
    if (error)
        *error = QStringLiteral("%1 was not written whole; the old file is kept").arg(path);
    if (keptOld)
        std::rename(kept.constData(), file.constData());
    else if (!hadFile)
        QFile::remove(path);
    return false;
}
