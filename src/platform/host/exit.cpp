// The one way out of the program.
#include "platform/host/host.h"

#include <cstdlib>

namespace {
PlatExitHook g_exit_hook = nullptr;
}

void plat_set_exit_hook(PlatExitHook hook) { g_exit_hook = hook; }

void plat_exit(int code) {
    if (g_exit_hook) g_exit_hook(code);  // a test's hook throws or jumps away
    std::fflush(stdout);
    std::fflush(stderr);
    host_close();
    std::exit(code);
}
