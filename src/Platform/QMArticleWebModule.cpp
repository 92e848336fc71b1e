#include "Platform/QMArticleWebModule.h"

#include "Platform/QMArticleWebEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPluginLoader>

namespace {
QString &moduleFileName()
{
    static QString name = QStringLiteral(QM_ARTICLE_MODULE_FILE);
    return name;
}
} // namespace

void QMArticleWebModule::prepareApplication()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

QStringList QMArticleWebModule::searchPaths()
{
    const QDir appDir(QCoreApplication::applicationDirPath());
    return {appDir.absolutePath(), QDir::cleanPath(appDir.absoluteFilePath(QStringLiteral(QM_ARTICLE_MODULE_RELDIR)))};
}

QString QMArticleWebModule::fileName()
{
    return moduleFileName();
}

void QMArticleWebModule::setFileName(const QString &name)
{
    moduleFileName() = name;
}

QMArticleWebEngine *QMArticleWebModule::engine(QString *error)
{
    // A module stays loaded once it is: its views may outlive any one article.
    static QHash<QString, QMArticleWebEngine *> loaded;
    QString path;
    for (const QString &dir : searchPaths()) {
        const QFileInfo candidate(QDir(dir), moduleFileName());
        if (candidate.isFile()) {
            path = candidate.absoluteFilePath();
            break;
        }
    }
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("%1 not found in %2").arg(moduleFileName(), searchPaths().join(QStringLiteral(", ")));
        return nullptr;
    }
    if (QMArticleWebEngine *engine = loaded.value(path))
        return engine;
    QPluginLoader loader(path);
    QMArticleWebEngine *engine = qobject_cast<QMArticleWebEngine *>(loader.instance());
    if (!engine) {
        if (error)
            *error = loader.errorString();
        if (loader.isLoaded())
            loader.unload();
        return nullptr;
    }
    loaded.insert(path, engine);
    return engine;
}
