// A running client reduced to its single-instance part, for tests that stop and resume it: it
// takes ownership, prints "owner", then prints every URL a later launch hands over, one a line,
// and ends as a client does when its standard input closes.
#include "Platform/QMSingleInstance.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>

#include <unistd.h>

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
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            app.quit();
        }
    });
    std::printf("owner\n");
    std::fflush(stdout);
    return app.exec();
}
