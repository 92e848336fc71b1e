#pragma once

// A process that something ends with exit() while the application runs (Qt and Xlib when the
// display's connection breaks, the web engine when it cannot start) would run the program's last
// destructors while threads of Qt's own (a network manager's, the pictures') still work, and crash
// half-way. Armed, such an exit ends the process at once with its status, its output flushed; what
// must last (the settings) is written while the application runs. Start-up arms it once the window
// and its first requests are made, and again later, so that it comes before the destructors of what
// Qt makes on the way; a return from main disarms it, so a normal end runs as usual.
void QMSetEndAtOnceOnExit(bool armed);
