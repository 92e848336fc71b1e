// The client's keychain entries from outside, for tests that run the client binary under a keychain
// service of their own (on a bus the test process does not use):
//   qm-keychain read KEY          prints the password; status 1 when there is none
//   qm-keychain write KEY PASSWORD
//   qm-keychain remove KEY
#include "Platform/QMCredentialStore.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString command = args.value(0);
    if (!((command == QLatin1String("read") && args.size() == 2) || (command == QLatin1String("write") && args.size() == 3)
          || (command == QLatin1String("remove") && args.size() == 2))) {
        std::fprintf(stderr, "usage: qm-keychain read KEY | write KEY PASSWORD | remove KEY\n");
        return 2;
    }
    int status = 1;
    QTimer::singleShot(0, &app, [&] {
        const QString key = args.at(1);
        if (command == QLatin1String("read")) {
            QMCredentialStore::readPassword(key, [&](bool found, const QString &password) {
                if (found)
                    std::printf("%s", password.toUtf8().constData());
                status = found ? 0 : 1;
                app.quit();
            });
        } else if (command == QLatin1String("write")) {
            QMCredentialStore::writePassword(key, args.at(2), [&](bool written) {
                status = written ? 0 : 1;
                app.quit();
            });
        } else {
            QMCredentialStore::removePassword(key, [&] {
                status = 0;
                app.quit();
            });
        }
    });
    app.exec();
    return status;
}
