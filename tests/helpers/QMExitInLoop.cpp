// A client that ends from inside its event loop, as Qt ends one whose display went away (and a
// library that gives up ends it), armed as the client is: `qm-exit-in-loop SETTINGS MODE`.
//   written, pending: stores "userName" = "player1", waits until the file holds it, then changes it
//     again (pending: just before the exit) and calls exit(1).
//   late, late-unarmed, late-return: once the loop runs, registers an exit handler and makes a
//     static with a destructor, as a screen's first use does, each of which says so on the standard
//     error stream; then calls exit(3) (late-unarmed: without the arming), or returns 0 from main
//     (late-return).
//   pictures-held, pictures-free: quits its event loop and returns 0 from main with the picture
//     loader's thread held for good (as a disk that hangs holds it; the loader then waits 100 ms
//     for its thread at quit) or free (it waits as long as the client's does).
#include "Platform/QMCleanExit.h"
#include "Platform/QMImageLoader.h"
#include "Platform/QMUserDefaults.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTimer>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {
void say(const char *what)
{
    const ssize_t written = ::write(STDERR_FILENO, what, std::strlen(what));
    (void)written;
}

struct LateStatic
{
    ~LateStatic() { say("late static destroyed\n"); }
};

void registerLateEnds()
{
    static LateStatic made;
    (void)made;
    std::atexit([] { say("late exit handler ran\n"); });
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QByteArray mode = argv[2];
    // As the client's main does.
    QMSetEndAtOnceOnExit(mode != "late-unarmed");
    const auto disarm = qScopeGuard([] { QMSetEndAtOnceOnExit(false); });

    if (mode.startsWith("late")) {
        QTimer::singleShot(0, &app, [&] {
            registerLateEnds();
            if (mode == "late-return")
                app.quit();
            else
                std::exit(3);
        });
        return app.exec();
    }

    if (mode.startsWith("pictures")) {
        QMImageLoader *loader = QMImageLoader::shared();
        loader->setCacheDirectory(QFileInfo(QFile::decodeName(argv[1])).absolutePath() + QStringLiteral("/images"));
        static std::atomic<bool> held{false};
        if (mode == "pictures-held") {
            loader->setStopWait(100);
            loader->runOnLoaderThread([] {
                held = true;
                QSemaphore never;
                never.acquire();
            });
        } else {
            loader->runOnLoaderThread([] { held = true; });
        }
        auto *poll = new QTimer(&app);
        QObject::connect(poll, &QTimer::timeout, &app, [] {
            if (held)
                QCoreApplication::quit();
        });
        poll->start(10);
        return app.exec();
    }

    const bool pending = mode == "pending";
    QMUserDefaults::setFilePath(QFile::decodeName(argv[1]));
    QSettings *settings = QMUserDefaults::standard();
    settings->setValue(QStringLiteral("userName"), QStringLiteral("player1"));
    auto *poll = new QTimer(&app);
    QObject::connect(poll, &QTimer::timeout, [&] {
        QFile file(QFile::decodeName(argv[1]));
        if (!file.open(QIODevice::ReadOnly) || !file.readAll().contains("player1"))
            return;
        if (pending)
            settings->setValue(QStringLiteral("userName"), QStringLiteral("player2"));
        std::exit(1);
    });
    poll->start(10);
    return app.exec();
}
