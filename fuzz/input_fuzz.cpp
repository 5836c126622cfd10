// Fuzzes "input.scr": the input is a binding script run through the ACTION
// handler. Whatever bindings it keeps, the text the game writes back for them
// must read back to the same bindings and the same text.
#include "core/input.h"
#include "core/script.h"
#include "fuzz_folder.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

uint8_t run(const std::string& text) {
    input_free_actions();
    return script_run_text(text.data(), static_cast<int>(text.size()), nullptr, input_commands, INPUT_COMMAND_COUNT);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFolder folder("input-fuzz");
    if (!script_is_up()) script_init();
    run(std::string(reinterpret_cast<const char*>(data), size));
    const int count = input_actions.count;
    const std::string written = input_script_text();
    if (run(written) != SCRIPT_OK || input_actions.count != count || input_script_text() != written) std::abort();
    input_free_actions();
    FuzzFolder::trim_log();
    return 0;
}
