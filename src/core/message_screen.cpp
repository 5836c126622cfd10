// The message screen: a modal box in the middle of the display with a text or
// one of eleven messages, which waits for a key; and the screen clear.
#include "2d_world/ui_mode.h"
#include "core/err.h"
#include "core/mem.h"
#include "core/res.h"
#include "devices/clock.h"
#include "devices/kbd.h"
#include "devices/vesa.h"
#include "devices/vid.h"
#include "platform/host/host.h"
#include "platform/pc/dpmi.h"
#include "platform/pc/screen.h"

#include <cstdlib>
#include <cstring>

namespace {

const char* const kMessages[11] = {
    "Test error.",
    "Game resources are damaged or not available.",
    "Head tracker not responding, turning off tracking.",
    "Couldn't initialize head tracker. No tracking.",
    "Game error.  Please try again or restart.",
    "Error setting up game.",
    "You appear to have an invalid or outdated set of resources.",
    "Error setting up world.",
    "Error creating level.",
    "Error creating teams.",
    "Unable to load cycle models.",
};

constexpr int kMaxLines = 15;
constexpr const char* kKeyLine = "Please press a key to continue.";
constexpr uint32_t kVgaMemory = 0xA0000;
constexpr uint32_t kVgaBytes = 64000;

// Breaks a line wider than `chars` characters (not counting the space a
// line may carry in front from the wrap): at its last space that leaves a
// piece within the width (the space begins the next piece, as the wrap does),
// else right at the width, so no word runs off the box.
void break_long_line(const std::string& line, size_t chars, std::vector<std::string>* out) {
    std::string rest = line;
    for (;;) {
        const size_t limit = chars + (!rest.empty() && rest[0] == ' ' ? 1 : 0);
        if (rest.size() <= limit || out->size() >= static_cast<size_t>(kMaxLines)) break;
        size_t cut = rest.rfind(' ', limit);
        if (cut == std::string::npos || cut == 0) cut = limit;
        out->push_back(rest.substr(0, cut));
        rest = rest.substr(cut);
    }
    if (!rest.empty() && out->size() < static_cast<size_t>(kMaxLines)) out->push_back(rest);
}

// Draws the text lines centred into a box of w x h pixels; every pixel is
// clipped to the box.
void draw_lines(uint8_t* box, int w, int h, const ResFont* font, const std::vector<std::string>& lines,
                uint8_t ink) {
    const int gw = font->glyph_width;
    const int gh = font->glyph_height;
    const int pitch = gh + static_cast<int>(gh * 0.3);
    int top = (h - static_cast<int>(lines.size()) * gh) / 2;
    for (const std::string& line : lines) {
        const int left = (w - static_cast<int>(line.size()) * gw) / 2;
        for (size_t c = 0; c < line.size(); ++c) {
            const ResImage& glyph = font->glyphs[static_cast<unsigned char>(line[c])];
            if (!glyph.pixels) continue;
            for (int y = 0; y < gh; ++y) {
                const int by = top + y;
                if (by < 0 || by >= h) continue;
                for (int x = 0; x < gw; ++x) {
                    const int bx = left + static_cast<int>(c) * gw + x;
                    if (bx < 0 || bx >= w) continue;
                    if (glyph.pixels[y * gw + x]) box[by * w + bx] = ink;
                }
            }
        }
        top += pitch;
    }
}

// Waits for a key press; a quit asked of the host (the window closed) ends the
// wait too, so the game's own quit path can follow.
void wait_for_key() {
    kbd_clear_buffer();
    while (!kbd_buffer_pop()) {
        if (host_quit_requested()) break;
        clock_idle();
    }
}

}  // namespace

const char* err_message_text(int index) { return (index >= 0 && index <= 10) ? kMessages[index] : nullptr; }

uint8_t err_nearest_colour(const uint8_t* palette, int16_t r, int16_t g, int16_t b) {
    int best = 0;
    int best_distance = 20000;
    for (int i = 0; i < 255; ++i) {
        const uint8_t* c = palette + i * 3;
        int d = std::abs(c[0] - r) + std::abs(c[1] - g) + std::abs(c[2] - b);
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    return static_cast<uint8_t>(best);
}

int err_wrap_text(const char* text, int16_t box_width, int16_t, int16_t glyph_width, int16_t,
                  std::vector<std::string>* lines) {
    lines->clear();
    const std::string t = text ? text : "";
    const int per_line = glyph_width > 0 && box_width >= glyph_width ? box_width / glyph_width : 1;
    std::vector<size_t> spaces;
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i] == ' ') spaces.push_back(i);
    std::vector<std::string> raw;
    size_t start = 0;
    for (size_t i = 0; i + 1 < spaces.size() && static_cast<int>(raw.size()) < kMaxLines; ++i) {
        if (static_cast<int>(spaces[i + 1] - start) > per_line) {
            raw.push_back(t.substr(start, spaces[i] - start));
            start = spaces[i];
        }
    }
    if (start < t.size() && static_cast<int>(raw.size()) < kMaxLines) raw.push_back(t.substr(start));
    // A line may carry the space it was broken at in front; anything wider
    // than that (a long word, a long last line) is broken again.
    for (const std::string& line : raw) break_long_line(line, static_cast<size_t>(per_line), lines);
    return 1;
}

int err_message_screen(int16_t index, const char* text, int16_t colour) {
    const char* shown = text ? text : err_message_text(index);
    if (!shown) return 0;
    int screen_w, screen_h;
    if (VideoMode == VID_MODE_320X200) {
        screen_w = 320;
        screen_h = 200;
    } else if (VideoMode == VID_MODE_640X480) {
        screen_w = 640;
        screen_h = 480;
    } else {
        return 0;
    }
    ResEntry* entry = nullptr;
    auto* font = static_cast<const ResFont*>(res_open_type("GothicSmaller", RES_WIN_FONT, &entry));
    if (!font) return 0;

    uint8_t palette[768];
    vid_get_palette(palette);
    const uint8_t ink = (colour >= 0 && colour <= 255) ? static_cast<uint8_t>(colour)
                                                       : err_nearest_colour(palette, 255, 255, 255);
    const uint8_t paper = err_nearest_colour(palette, 0, 0, 0);

    std::vector<std::string> lines;
    err_wrap_text(shown, ERR_BOX_WIDTH, ERR_BOX_HEIGHT, static_cast<int16_t>(font->glyph_width),
                  static_cast<int16_t>(font->glyph_height), &lines);
    lines.push_back(kKeyLine);

    auto* box = static_cast<uint8_t*>(mem_get(ERR_BOX_WIDTH * ERR_BOX_HEIGHT));
    std::memset(box, paper, ERR_BOX_WIDTH * ERR_BOX_HEIGHT);
    draw_lines(box, ERR_BOX_WIDTH, ERR_BOX_HEIGHT, font, lines, ink);
    vesa_forget_bank();
    vesa_blit(box, 0, 0, ERR_BOX_WIDTH, ERR_BOX_HEIGHT, ERR_BOX_WIDTH, (screen_w - ERR_BOX_WIDTH) / 2,
              (screen_h - ERR_BOX_HEIGHT) / 2);
    mem_free(box);
    res_release_entry(entry);

    wait_for_key();
    if (ui_mode_active) ui_refresh_current();
    return 1;
}

void err_clear_screen(int) {
    if (VideoMode == VID_MODE_320X200) {
        if (uint8_t* p = pc_mem(kVgaMemory, kVgaBytes)) std::memset(p, 0, kVgaBytes);
        pc_screen_touch();
    } else if (VideoMode == VID_MODE_640X480) {
        vesa_clear(0);
    }
}
