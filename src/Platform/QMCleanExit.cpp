#include "Platform/QMCleanExit.h"

#include <cstdio>
#include <cstdlib>

namespace {
[[maybe_unused]] bool g_armed = false;

#if defined(__GLIBC__)
void endAtOnce(int status, void *)
{
    if (!g_armed)
        return;
    std::fflush(nullptr);
    std::_Exit(status);
}
#endif
} // namespace

void QMSetEndAtOnceOnExit(bool armed)
{
    // Only glibc's on_exit hands a handler the exit status; elsewhere an exit ends as it always did.
#if defined(__GLIBC__)
    g_armed = armed;
    // exit() runs its handlers last registered first: each arming comes before whatever was
    // registered until then.
    if (armed)
        ::on_exit(endAtOnce, nullptr);
#else
    (void)armed;
#endif
}
