// Fuzzes the screen-description scripts: the input is a screen script built
// into a screen whose widgets are then created, painted, pointed at, pressed,
// given keys and timer ticks, and freed.
#include "2d_world/scr_script.h"
#include "2d_world/ui_draw.h"
#include "2d_world/ui_mode.h"
#include "2d_world/ui_screen.h"
#include "core/err.h"
#include "core/mem.h"
#include "core/res.h"
#include "core/script.h"
#include "devices/kbd.h"
#include "devices/vid.h"
#include "platform/pc/dpmi.h"
#include "platform/pc/video.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// A folder of its own for the resources and the error log, removed at exit
// with the resource manager that holds the RES file open.
struct Folder {
    char path[64] = "/tmp/varno-scr-fuzz-XXXXXX";
    Folder() {
        if (!::mkdtemp(path) || ::chdir(path) != 0) std::abort();
    }
    ~Folder() {
        res_shutdown();
        script_shutdown();
        err_log_close();
        for (const char* name : {"fuzz.res", "Disp_Err.err"}) std::remove(name);
        ::rmdir(path);
    }
};

void put16(std::string* s, unsigned v) {
    s->push_back(static_cast<char>(v));
    s->push_back(static_cast<char>(v >> 8));
}
void put32(std::string* s, unsigned v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

std::string image(int w, int h, int base) {
    std::string s;
    put16(&s, static_cast<unsigned>(w));
    put16(&s, static_cast<unsigned>(h));
    put32(&s, static_cast<unsigned>(w * h));
    s += std::string(8, '\0');
    for (int i = 0; i < w * h; ++i) s += static_cast<char>((base + i) % 7);  // with colour 0 among them
    return s;
}

// Fonts, images, a cursor and a palette under the names the sample screens
// and short test scripts use.
void write_resources() {
    struct Item {
        std::string name;
        unsigned type;
        std::string data;
    };
    std::string font(2, '\x08');
    for (int i = 0; i < 256 * 64; ++i) font += static_cast<char>(i % 3);
    std::string cursor;
    put16(&cursor, 2);
    put16(&cursor, 2);
    cursor += image(5, 5, 1);
    const Item items[] = {
        {"F8", RES_WIN_FONT, font},         {"Font_Text", RES_WIN_FONT, font}, {"Font_Title", RES_WIN_FONT, font},
        {"Font_Button", RES_WIN_FONT, font}, {"VARNO_ERROR_FONT", RES_WIN_FONT, font},
        {"Img", RES_TGA, image(30, 20, 0)}, {"Red", RES_TGA, image(4, 4, 3)},   {"Wide", RES_TGA, image(700, 3, 5)},
        {"Cur", RES_CURSOR, cursor},        {"Pal", RES_TGA_PALETTE, std::string(768, '\x40')},
    };
    std::string data, dir;
    unsigned pos = 6;
    for (const Item& it : items) {
        put16(&dir, static_cast<unsigned>(it.name.size()));
        dir += it.name;
        put16(&dir, it.type);
        put32(&dir, static_cast<unsigned>(it.data.size()));
        put32(&dir, pos);
        data += it.data;
        pos += static_cast<unsigned>(it.data.size());
    }
    std::string out;
    put16(&out, static_cast<unsigned>(std::size(items)));
    put32(&out, pos);
    out += data + dir;
    FILE* f = std::fopen("fuzz.res", "wb");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size()) std::abort();
    std::fclose(f);
}

void set_up() {
    pc_dos_reset();
    pc_video_install(PcVideoCardConfig{});
    script_init();
    res_init(300, 1 << 26);
    write_resources();
    if (!res_add_file("fuzz.res") || !vid_set_mode(VID_MODE_640X480)) std::abort();
}

uint8_t step(Screen* screen, int x, int y, int buttons, const KeyName* key, float now) {
    UiInput in;
    in.x = static_cast<int16_t>(x);
    in.y = static_cast<int16_t>(y);
    in.buttons = buttons;
    in.key = key;
    in.now = now;
    return ui_screen_step(screen, &in);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Folder folder;
    static bool ready = (set_up(), true);
    (void)ready;
    World2D world{};
    auto* screen = static_cast<Screen*>(mem_get(sizeof(Screen)));
    world.current = screen;
    ui_surface_alloc(screen);
    const uint8_t result = script_run_text(reinterpret_cast<const char*>(data), static_cast<int>(size), &world,
                                           scr_commands, SCR_COMMAND_COUNT);
    if (result < SCRIPT_OK || result > SCRIPT_COMPILE_ERROR) std::abort();
    // Whatever was built is created, painted and used like a screen.
    const int presses[][3] = {{5, 5, 0}, {5, 5, 2}, {60, 40, 2}, {60, 40, 0}, {300, 200, 2}, {-20, 500, 0}, {10, 10, 0}};
    float now = 1.0f;
    for (const auto& p : presses) {
        step(screen, p[0], p[1], p[2], &kbd_plain_table[30], now);
        now += 0.25f;
    }
    step(screen, 12, 12, 0, &kbd_plain_table[14], now);
    step(screen, 12, 12, 0, &kbd_plain_table[101], now + 0.5f);
    ui_run_timers(screen, now + 5.0);
    ui_redraw_screen(screen);
    ui_screen_free(screen);
    mem_free(screen);
    for (int i = 0; i < world.count; ++i) mem_free(world.names[i]);
    mem_free(world.names);
    return 0;
}
