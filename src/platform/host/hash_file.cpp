// The state-hash file of VARNO_HASH: a test tool's output, named by the
// environment with a real path, truncated when first written in a run.
#include "platform/host/host.h"

#include <cstdio>

namespace {

FILE* g_hash_file = nullptr;
bool g_hash_failed = false;

}  // namespace

bool host_hash_line(const std::string& line) {
    const char* path = host_setting("VARNO_HASH");
    if (!path || g_hash_failed) return false;
    if (!g_hash_file) {
        g_hash_file = std::fopen(path, "w");
        if (!g_hash_file) {
            g_hash_failed = true;
            std::fprintf(stderr, "varno: cannot write the VARNO_HASH file %s\n", path);
            return false;
        }
    }
    std::fputs(line.c_str(), g_hash_file);
    std::fflush(g_hash_file);
    return true;
}
