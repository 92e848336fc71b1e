// A running client reduced to its single-instance part, for tests that stop and resume it: it
// takes ownership, prints "owner", then prints every URL a later launch hands over, one a line.
#include "Platform/QMSingleInstance.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QMSingleInstance instance;
    if (!instance.start({}))
        return 1;
    QObject::connect(&instance, &QMSingleInstance::urlReceived, &app, [](const QUrl &url) {
        std::printf("%s\n", url.toEncoded().constData());
        std::fflush(stdout);
    });
    std::printf("owner\n");
    std::fflush(stdout);
    return app.exec();
}
