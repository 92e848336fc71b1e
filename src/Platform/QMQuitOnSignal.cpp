/*
 * Turns the chosen signals into an application quit. The handler writes the signal number to one
 * end of a socket pair, and a socket notifier on the other end drains it and quits the event loop
 * on the application's thread.
 */
#include "Platform/QMQuitOnSignal.h"

#include "Platform/QMLog.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// The handler writes to the first end and the notifier reads the second.
int g_pipe[2] = {-1, -1};

void onSignal(int signal)
{
    // errno is saved and restored, since write may change it under the interrupted code.
    const int saved = errno;
    const char byte = char(signal);
    // Async-signal-safe; a full pipe already holds a quit.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[0], &byte, 1);
    errno = saved;
}
} // namespace

bool QMQuitOnSignal::install(const QList<int> &which)
{
    // The pair is made only once. Non-blocking mode means the handler never waits on a full buffer
    // and the drain loop stops once the pair is empty.
    if (g_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0)
        return false;
    auto *notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte = 0;
        // Every pending byte is drained, and the last one is the signal that gets logged.
        while (::read(g_pipe[1], &byte, 1) == 1) {
        }
        QMLog(QStringLiteral("ended by the system (signal %1): quitting").arg(int(byte)));
        QCoreApplication::quit();
    });
    bool all = true;
    for (const int s : which) {
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        // SA_RESTART resumes system calls that the signal interrupted.
        action.sa_flags = SA_RESTART;
        // Each signal is still tried after a failure, and the result is false if any of them
        // failed.
        all = ::sigaction(s, &action, nullptr) == 0 && all;
    }
    return all;
}
