#include "AppDelegate.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    AppDelegate delegate;
    if (!delegate.didFinishLaunching(app.arguments()))
        return 0;
    return app.exec();
}
