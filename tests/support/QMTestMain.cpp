#include "QMTestSupport.h"

#include "AppDelegate.h"
#include "QMAppStyle.h"
#include "QMArticleWebModule.h"
#include "QMCredentialStore.h"
#include "QMFont.h"
#include "QMLanguage.h"
#include "QMLog.h"
#include "QMUserDefaults.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <cstdio>

namespace {
struct Registered
{
    const char *name;
    std::function<QObject *()> factory;
};
QList<Registered> &registry()
{
    static QList<Registered> r;
    return r;
}
} // namespace

int qmRegisterTest(const char *name, std::function<QObject *()> factory)
{
    registry().append({name, std::move(factory)});
    return int(registry().size());
}

int main(int argc, char *argv[])
{
    QStandardPaths::setTestModeEnabled(true);
    // The one-instance socket lives in the runtime folder, and a launched client inherits it: each
    // executable gets its own, so two tests that launch the client at once never meet.
    QTemporaryDir runtimeDir;
    qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
    QMArticleWebModule::prepareApplication();
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("zento-tests"));
    // Screens are measured with the same default font as the client.
    QMFont::installApplicationFont();
    QMAppStyle::installApplicationStyle();
    // Qt's dialogs speak Chinese, as in the client on a machine whose language Qt has no texts
    // for; the same on every machine the tests run on.
    QMLanguage::installQtTranslations(QLocale::c());
    // Tests read the request log (that it never holds a secret, among others): it is on here.
    QMSetRequestLogShown(true);
    // The lower layers get what start-up hands them: the token, the link toast, the balance refresh.
    AppDelegate::connectLayers();
    // Test executables run in parallel: each keeps its own settings file and keychain entry.
    const QString own = QFileInfo(app.applicationFilePath()).fileName() + QLatin1Char('-')
                        + QString::number(QCoreApplication::applicationPid());
    QTemporaryDir settingsDir;
    QMUserDefaults::setFilePath(settingsDir.filePath(QStringLiteral("defaults.ini")));
    QMCredentialStore::setServiceName(QStringLiteral("zento-tests-") + own);
    // QM_TEST_CLASS=Name runs one class only; other arguments go to QTest as usual.
    const QByteArray only = qgetenv("QM_TEST_CLASS");
    int failed = 0;
    int run = 0;
    for (const Registered &r : registry()) {
        if (!only.isEmpty() && only != r.name)
            continue;
        std::unique_ptr<QObject> test(r.factory());
        ++run;
        if (QTest::qExec(test.get(), argc, argv) != 0)
            ++failed;
    }
    std::printf("%d test classes: %d passed, %d failed\n", run, run - failed, failed);
    return failed == 0 ? 0 : 1;
}
