#include "Platform/QMCleanExit.h"

#include <cstdio>
#include <cstdlib>

namespace {
bool g_armed = false;

void endAtOnce(int status, void *)
{
    if (!g_armed)
        return;
    std::fflush(nullptr);
    std::_Exit(status);
}
} // namespace

void QMSetEndAtOnceOnExit(bool armed)
{
    g_armed = armed;
    // exit() runs its handlers last registered first: each arming comes before whatever was
    // registered until then (glibc's on_exit hands the handler the exit status).
    if (armed)
        ::on_exit(endAtOnce, nullptr);
}
