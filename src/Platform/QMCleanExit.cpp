#include "Platform/QMCleanExit.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {
[[maybe_unused]] std::atomic<bool> g_armed{false};

#if defined(__GLIBC__)
void endAtOnce(int status, void *)
{
    if (!g_armed)
        return;
    std::fflush(nullptr);
    std::_Exit(status);
}

// Destroyed as exit() begins on the thread that made it, before any static and any exit handler:
// exit() runs its handlers last registered first, so the one registered here runs before them all.
struct EndAtExit
{
    ~EndAtExit()
    {
        if (g_armed)
            ::on_exit(endAtOnce, nullptr);
    }
};
#endif
} // namespace

void QMSetEndAtOnceOnExit(bool armed)
{
#if defined(__GLIBC__)
    g_armed = armed;
    if (armed) {
        static thread_local EndAtExit watch;
        (void)watch;
    }
#else
    (void)armed;
#endif
}
