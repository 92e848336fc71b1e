// A client that ends with exit(1) from inside its event loop, as Qt ends one whose display went
// away (and a library that gives up ends it): `qm-exit-in-loop SETTINGS written|pending` stores
// "userName" = "player1", waits until the file holds it, then changes it again (pending: just
// before the exit) and exits.
#include "Platform/QMUserDefaults.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <cstdlib>
#include <cstring>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const bool pending = std::strcmp(argv[2], "pending") == 0;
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
