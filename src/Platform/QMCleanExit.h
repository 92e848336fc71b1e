#pragma once

// A process that something ends with exit() while the application runs (Qt and Xlib when the
// display's connection breaks, the web engine when it cannot start) would run the program's last
// destructors while threads of Qt's own (a network manager's, the pictures') still work, and crash
// half-way. Armed, such an exit ends the process at once with its status, its output flushed; what
// must last (the settings) is written while the application runs.
//
// The end comes first however late the rest was registered: exit() destroys its own thread's
// objects of thread storage before anything else, and arming leaves one there that then puts the
// end ahead of every exit handler. So it skips every static's destructor and every exit handler,
// those registered before the arming and after it alike (a static made at the first money tap,
// Qt's statics made on first use, the sanitizers' leak check). What still runs: the destructors
// of that thread's objects of thread storage made after the arming (none of ours). It covers an
// exit() on the thread that armed it (the window's); one on another thread runs everything as
// usual. Start-up arms it once, as soon as the application object is made; a return from main
// disarms it, so a normal end runs as usual. Only glibc's on_exit hands a handler the exit status:
// elsewhere an exit ends as it always did.
void QMSetEndAtOnceOnExit(bool armed);
