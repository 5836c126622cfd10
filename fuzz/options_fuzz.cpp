// Fuzzes the readers of "varno.opt" and "varno.cfg". The first byte chooses
// the file, the rest is its content. What the game writes back for any
// "varno.opt" must read back whole and be written again the same.
#include "core/game.h"
#include "core/options.h"
#include "fuzz_folder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string contents(const char* name) {
    std::ifstream f(name, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void options(const std::string& bytes) {
    FuzzFolder::write("varno.opt", bytes);
    std::filesystem::remove("varno.opt.bad");
    opt_read();
    if (opt_write() != 1) std::abort();
    const std::string first = contents("varno.opt");
    // A bad file was kept whole before it was replaced.
    if (std::filesystem::exists("varno.opt.bad") && contents("varno.opt.bad") != bytes) std::abort();
    std::filesystem::remove("varno.opt.bad");
    opt_read();
    if (opt_write() != 1 || contents("varno.opt") != first || std::filesystem::exists("varno.opt.bad")) std::abort();
}

void config(const std::string& bytes) {
    static ActData act;
    act = ActData{};
    act_data = &act;
    FuzzFolder::write("varno.cfg", bytes);
    if (input_read_config() != 1) std::abort();
    if (play_video_mode != 1 && play_video_mode != 2) std::abort();
    act_data = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFolder folder("options-fuzz");
    static const bool ready = (setenv("VARNO_HOST", "headless", 0), std::strcpy(g_game.config_path, ".\\"), true);
    (void)ready;
    if (size == 0) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1)
        config(bytes);
    else
        options(bytes);
    FuzzFolder::trim_log();
    return 0;
}
