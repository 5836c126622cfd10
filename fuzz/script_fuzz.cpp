// Fuzzes the command-script interpreter: the input is a script run over a
// small table whose handlers check what they are given.
#include "core/err.h"
#include "core/script.h"
#include "fuzz_folder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {


int g_depth = 0;
volatile size_t g_sink;

// Every argument is terminated within its slot.
int check(int16_t argc, char** argv) {
    if (argc < 0 || argc > SCRIPT_MAX_ARGS) std::abort();
    for (int i = 0; i < argc; ++i) {
        const size_t n = strnlen(argv[i], SCRIPT_MAX_ARG_CHARS + 1);
        if (n > SCRIPT_MAX_ARG_CHARS) std::abort();
        g_sink = n;
    }
    return 1;
}

int h_set(ScriptState*, int16_t argc, char** argv) { return check(argc, argv); }
int h_true(ScriptState*, int16_t argc, char** argv) {
    return check(argc, argv) && (argc < 1 || script_is_true(argv[0]));
}
int h_fail(ScriptState*, int16_t argc, char** argv) {
    check(argc, argv);
    return 0;
}
int h_nest(ScriptState*, int16_t argc, char** argv);

const ScriptCommand kTable[] = {
    {h_set, "SET"}, {h_true, "TRUE"}, {h_fail, "FAIL"}, {h_nest, "NEST"}, {h_set, "world"},
};

// Runs its first argument as a script of its own, a few levels deep.
int h_nest(ScriptState*, int16_t argc, char** argv) {
    check(argc, argv);
    if (argc < 1 || g_depth >= 4) return 1;
    const std::string inner = argv[0];
    const std::string outer = argc > 1 ? argv[1] : "";
    ++g_depth;
    const uint8_t result = script_run_text(inner.c_str(), static_cast<int>(inner.size()), nullptr, kTable,
                                           static_cast<int>(std::size(kTable)));
    --g_depth;
    if (argc > 1 && outer != argv[1]) std::abort();  // the nested run left this one's arguments alone
    return result == SCRIPT_OK;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFolder folder("script-fuzz");
    if (!script_is_up()) script_init();
    const uint8_t result = script_run_text(reinterpret_cast<const char*>(data), static_cast<int>(size), nullptr,
                                           kTable, static_cast<int>(std::size(kTable)));
    if (result < SCRIPT_OK || result > SCRIPT_COMPILE_ERROR || result == SCRIPT_NO_FILE || result == SCRIPT_NO_RESOURCE)
        std::abort();
    FuzzFolder::trim_log();
    return 0;
}
