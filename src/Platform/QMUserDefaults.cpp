#include "QMUserDefaults.h"

#include <QStandardPaths>
#include <memory>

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
    if (!s)
        s = std::make_unique<QSettings>(filePath(), QSettings::IniFormat);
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
