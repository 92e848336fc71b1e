#pragma once

#include <QList>

// The desktop ends a program with a signal (SIGTERM when the session logs out or the system shuts
// down, SIGHUP when its terminal closes, SIGINT for Ctrl-C), which would end it on the spot. Taken
// here instead, each is a clean quit of the application: its event loop ends and what it keeps is
// written, as when its window closes. The handler only writes a byte to a pipe; the quit runs on
// the application's thread.
class QMQuitOnSignal
{
public:
    // Takes the signals `which` from now on (the application object must exist); false when it could not.
    static bool install(const QList<int> &which);
};
