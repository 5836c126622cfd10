// Every test program runs on the headless host.
#include <cstdlib>

namespace {
struct HeadlessByDefault {
    HeadlessByDefault() { ::setenv("VARNO_HOST", "headless", 0); }
};
HeadlessByDefault g_headless;
}  // namespace
