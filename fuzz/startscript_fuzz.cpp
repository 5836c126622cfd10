// Fuzzes the start script read from its file, with its handlers: the input is
// "varno.scr". Beside it lie a small RES file, a folder and a FIFO named like
// RES files, so ADDRESFILE meets each; nothing may block, and every folder
// path the script sets must fit its buffer.
#include "core/game.h"
#include "core/res.h"
#include "core/script.h"
#include "core/startscript.h"
#include "fuzz_folder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

void put16(std::string* s, uint32_t v) {
    s->push_back(static_cast<char>(v & 0xFF));
    s->push_back(static_cast<char>(v >> 8 & 0xFF));
}
void put32(std::string* s, uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// A RES file of one text resource "T".
std::string small_res() {
    const std::string text = "ENDSCRIPT";
    std::string s;
    put16(&s, 1);
    put32(&s, static_cast<uint32_t>(6 + text.size()));
    s += text;
    put16(&s, 1);
    s += "T";
    put16(&s, 2);
    put32(&s, static_cast<uint32_t>(text.size()));
    put32(&s, 6);
    return s;
}

void set_up() {
    static FuzzFolder folder("startscript-fuzz");
    FuzzFolder::write("a.res", small_res());
    FuzzFolder::write("sub/b.res", small_res());
    std::filesystem::create_directory("dir.res");
    if (::mkfifo("fifo.res", 0644) != 0) std::abort();
    script_init();
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();  // its "Error opening RES file" lines
}

bool fits(const char* path) { return std::memchr(path, '\0', GAME_PATH_CHARS) != nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (set_up(), true);
    (void)ready;
    FuzzFolder::write("varno.scr", std::string(reinterpret_cast<const char*>(data), size));
    res_init(300, 1 << 20);
    std::strcpy(g_game.model_path, "models\\");
    std::strcpy(g_game.video_path, "video\\");
    std::strcpy(g_game.config_path, ".\\");
    std::strcpy(g_game.driver_path, "drivers/");
    std::string why;
    const int ok = script_run_startup("varno.scr", &why);
    if (ok != 0 && ok != 1) std::abort();
    if (!ok && why.empty()) std::abort();
    if (!fits(g_game.model_path) || !fits(g_game.video_path) || !fits(g_game.config_path) ||
        !fits(g_game.driver_path))
        std::abort();
    res_shutdown();
    FuzzFolder::trim_log();
    return 0;
}
