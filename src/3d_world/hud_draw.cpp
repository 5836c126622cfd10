// The drawing layer's palette colours and the text overlay. The overlay's
// buffer is made with the first overlay text; until then there is nothing to
// free.
#include "3d_world/hud_draw.h"

#include "3d_world/render.h"
#include "3d_world/team.h"
#include "3d_world/world.h"
#include "core/mem.h"

namespace {

void* g_overlay = nullptr;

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
