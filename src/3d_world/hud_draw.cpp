// The drawing layer's palette colours and the text overlay. The overlay's
// buffer is made with the first overlay text; until then there is nothing to
// free.
#include "3d_world/hud_draw.h"

#include "3d_world/camera.h"
#include "3d_world/render.h"
#include "3d_world/team.h"
#include "3d_world/world.h"
#include "core/mem.h"
#include "core/options.h"
#include "core/res.h"
#include "devices/vesa.h"
#include "devices/vid.h"
#include "net/net_game.h"
#include "net/net_hooks.h"
#include "platform/kit3d/rw.h"

#include <cstring>

namespace {

uint8_t* g_overlay = nullptr;
int16_t g_overlay_width = 0;
int16_t g_overlay_height = 0;
int32_t g_drawing = 0;

constexpr const char* kOverlayFont = "GothicSmaller";

const ResFont* open_font() { return static_cast<const ResFont*>(res_open_type(kOverlayFont, RES_WIN_FONT, nullptr)); }

bool overlay_shown() { return play_video_mode != VID_MODE_640X480; }

// A component 0..1 as a palette byte, the fraction dropped; a value outside
// 0..1 (or NaN) from a script is held to the nearest end.
uint8_t component(float c) {
    const float x = c * 255.0f;
    if (!(x > 0.0f)) return 0;
    return x >= 255.0f ? 255 : static_cast<uint8_t>(x);
}

}  // namespace

int hud_init() { return 1; }

int hud_overlay_free() {
    mem_free(g_overlay);
    g_overlay = nullptr;
    g_overlay_width = g_overlay_height = 0;
    return 1;
}

int hud_begin() {
    g_drawing = 1;
    return 1;
}

int hud_end() {
    g_drawing = 0;
    return 1;
}

int hud_is_drawing() { return g_drawing; }

int hud_lock_raster() {
    if (!g_drawing || !g_view.camera) return 0;
    Raster* raster = rw_camera_get_raster(g_view.camera);
    return raster && rw_raster_lock(raster) ? 1 : 0;
}

int hud_overlay_text(uint8_t colour, int x, int y, const char* text, int centre) {
    if (!g_drawing || !overlay_shown() || !text || !hud_lock_raster()) return 0;
    const ResFont* font = open_font();
    if (!font) return 0;
    const int gw = font->glyph_width, gh = font->glyph_height;
    const int n = static_cast<int>(std::strlen(text));
    const int left = centre ? x / 2 - (n * gw) / 2 : x;
    const int top = centre ? y - gh / 2 : y;
    const int width = net_overlay_columns() * gw, height = 2 * gh;
    if (g_overlay && g_overlay_width != width) hud_overlay_free();
    if (!g_overlay && width > 0 && height > 0) {
        g_overlay = static_cast<uint8_t*>(mem_get(width * height));
        g_overlay_width = static_cast<int16_t>(width);
        g_overlay_height = static_cast<int16_t>(height);
    }
    for (int k = 0; g_overlay && k < n; ++k) {
        const ResImage& glyph = font->glyphs[static_cast<uint8_t>(text[k])];
        if (!glyph.pixels) continue;
        for (int r = 0; r < gh && r < glyph.height; ++r)
            for (int c = 0; c < gw && c < glyph.width; ++c) {
                const int px = left + k * gw + c, py = top + r;
                if (glyph.pixels[r * glyph.width + c] && px >= 0 && px < width && py >= 0 && py < height)
                    g_overlay[py * width + px] = colour;
            }
    }
    res_release(kOverlayFont);
    return 0;
}

int hud_overlay_text_line(uint8_t colour, int line, const char* text) {
    if (!g_drawing || !overlay_shown()) return 0;
    const int gh = hud_overlay_line_height();
    if (gh <= 0) return 0;
    hud_overlay_text(colour, 0, line * gh, text, 0);
    return 1;
}

int hud_overlay_line_height() {
    const ResFont* font = open_font();
    if (!font) return 0;
    const int gh = font->glyph_height;
    res_release(kOverlayFont);
    return gh;
}

int hud_overlay_clear() {
    if (!g_drawing || !overlay_shown()) return 0;
    if (g_overlay) std::memset(g_overlay, 0, static_cast<size_t>(g_overlay_width) * g_overlay_height);
    return 1;
}

int hud_overlay_show() {
    if (!net_game() || !overlay_shown() || !g_overlay) return 0;
    if (!open_font()) return 0;
    res_release(kOverlayFont);
    vesa_write_bank = VESA_NO_BANK;
    vesa_blit(g_overlay, 0, 0, g_overlay_width, g_overlay_height, g_overlay_width, 0, 0);
    return 1;
}

int hud_team_colors(ViewState*, World3D* world) {
    if (!world) return 0;
    const int first = palette_first + 2;
    const int end = palette_first + palette_count < PALETTE_ENTRIES ? palette_first + palette_count : PALETTE_ENTRIES;
    int n = 0;
    auto put = [&](const float rgb[3]) {
        const int at = first + n++;
        if (at < 0 || at >= end) return;
        palette[at].r = component(rgb[0]);
        palette[at].g = component(rgb[1]);
        palette[at].b = component(rgb[2]);
    };
    for (uint32_t i = 0; world->teams && i < world->team_count && n < HUD_TEAM_COLOURS; ++i)
        if (const Team* team = world->teams[i]) put(team->hud_colour);
        else ++n;
    for (int k = 0; k < 5 && n < HUD_TEAM_COLOURS; ++k) put(&world->hud_colors[k * 3]);
    return 0;
}
