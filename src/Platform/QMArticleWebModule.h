#pragma once

#include <QString>
#include <QStringList>

class QMArticleWebEngine;

// Finds and loads the article web module on first use: beside the running binary (the build
// tree, the tests) or in the installed library folder relative to it. Nothing is searched on the
// user's behalf elsewhere, so no stray library can stand in for it.
class QMArticleWebModule
{
public:
    // Call before the QApplication is made: the web engine, loaded later from the module, looks for
    // the application's shared OpenGL context (and warns without it), which only exists when asked
    // for up front. The module has the view draw in software all the same.
    static void prepareApplication();
    // The module's engine, loaded the first time; null (with `error` set) when it is missing, does
    // not load, or cannot run (refusedAsRoot). A failed load is tried again the next time.
    static QMArticleWebEngine *engine(QString *error = nullptr);
    // The web engine ends the whole process when it starts as root with its sandbox on, which
    // cannot run as root: so it is not started there unless the sandbox was switched off
    // (QTWEBENGINE_DISABLE_SANDBOX, or --no-sandbox among QTWEBENGINE_CHROMIUM_FLAGS or after
    // --webEngineArgs), as scripts/run.sh does for a root user.
    static bool refusedAsRoot();
    // The folders searched, in order.
    static QStringList searchPaths();
    // The module's file name; tests point it at a missing one.
    static QString fileName();
    static void setFileName(const QString &name);
};
