// Platform services.
#include "devices/plat.h"

#include <cstdio>
#include <cstring>

namespace {
int64_t g_free_override = -1;

// MemAvailable of the system, in bytes; 0 when it cannot be read.
int64_t system_available() {
    FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f) return 0;
    char line[128];
    long long kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "MemAvailable: %lld kB", &kb) == 1) break;
    std::fclose(f);
    return kb > 0 ? kb * 1024 : 0;
}
}  // namespace

void plat_set_free_memory(int64_t bytes) { g_free_override = bytes; }

int64_t plat_free_memory() {
    if (g_free_override >= 0) return g_free_override;
    int64_t bytes = system_available();
    if (bytes <= 0) bytes = PLAT_FREE_MEMORY_CAP;  // unknown: assume the cap
    return bytes < PLAT_FREE_MEMORY_CAP ? bytes : PLAT_FREE_MEMORY_CAP;
}

int plat_config_dir(char*, size_t) { return 0; }

void plat_swap_bytes(void*, int) {}  // resource data is little-endian like the machine

void plat_poll_idle() {}
