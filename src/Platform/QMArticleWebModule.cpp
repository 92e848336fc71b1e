/*
 * Finds the article web module beside the binary or in a folder relative to it, loads it through
 * QPluginLoader and hands out its engine interface, keeping each engine loaded for the rest of the
 * process. engine() first refuses a root process whose web sandbox is still on, then takes the
 * first search folder that holds the module file. prepareApplication must run before the
 * QApplication exists. The file name is a function-local static, so setFileName changes what later
 * searches look for.
 */
#include "Platform/QMArticleWebModule.h"

#include "Platform/QMArticleWebEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QPluginLoader>

#include <unistd.h>

namespace {
// Starts as the build's QM_ARTICLE_MODULE_FILE; setFileName writes through this reference.
QString &moduleFileName()
{
    static QString name = QStringLiteral(QM_ARTICLE_MODULE_FILE);
    return name;
}
} // namespace

void QMArticleWebModule::prepareApplication()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The web engine lists its set-up on the error stream when the first article opens: no news
    // on a plain run (QT_LOGGING_RULES brings it back).
    QLoggingCategory::setFilterRules(
        QStringLiteral("qt.webenginecontext.debug=false\nqt.webenginecontext.info=false"));
}

QStringList QMArticleWebModule::searchPaths()
{
    const QDir appDir(QCoreApplication::applicationDirPath());
    // The binary's own folder comes first; the relative folder is cleaned so a ".." in it resolves
    // to a plain path.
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

bool QMArticleWebModule::refusedAsRoot()
{
    // A process that is not root, or has the sandbox switched off through the environment, is
    // never refused.
    if (::geteuid() != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        return false;
    const QString noSandbox = QStringLiteral("--no-sandbox");
    // The flags are split on single spaces, so only an exact "--no-sandbox" token counts.
    if (QString::fromLocal8Bit(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")).split(QLatin1Char(' ')).contains(noSandbox))
        return false;
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype engineArguments = arguments.indexOf(QStringLiteral("--webEngineArgs"));
    // Only arguments after --webEngineArgs count: {"app", "--webEngineArgs", "--no-sandbox"} gives
    // index 1 and passes, while "--no-sandbox" with no --webEngineArgs (index -1) is refused.
    return engineArguments < 0 || !arguments.mid(engineArguments + 1).contains(noSandbox);
}

QMArticleWebEngine *QMArticleWebModule::engine(QString *error)
{
    if (refusedAsRoot()) {
        if (error)
            *error = QStringLiteral("the web engine does not run as root with its sandbox on; set "
                                    "QTWEBENGINE_DISABLE_SANDBOX=1 (as scripts/run.sh does) or run as another user");
        return nullptr;
    }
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
    // Keyed by absolute path, so a path already loaded returns its engine without a new loader.
    if (QMArticleWebEngine *engine = loaded.value(path))
        return engine;
    QPluginLoader loader(path);
    QMArticleWebEngine *engine = qobject_cast<QMArticleWebEngine *>(loader.instance());
    if (!engine) {
        if (error)
            *error = loader.errorString();
        // The library may load while its root object lacks the interface; it is unloaded so the
        // next call starts afresh.
        if (loader.isLoaded())
            loader.unload();
        return nullptr;
    }
    loaded.insert(path, engine);
    return engine;
}
