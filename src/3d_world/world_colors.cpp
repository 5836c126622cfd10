// The world's palette ramps: after render start-up's black and white, the
// background's ramp, then one ramp for each team, the home team when it does
// not play here, the ball, the power sources and the gadgets, then a grey and
// a green ramp. The 3D kit lights a polygon by choosing an entry along the
// ramp of its colour's hue, so a model whose colour has a ramp here is drawn
// in its own colour at every light level.
#include "3d_world/ball.h"
#include "3d_world/camera.h"
#include "3d_world/gadget.h"
#include "3d_world/hud_draw.h"
#include "3d_world/power.h"
#include "3d_world/render.h"
#include "3d_world/team.h"
#include "3d_world/world.h"
#include "core/game.h"

ColorRamp world_color_ramps[WORLD_MAX_RAMPS + 1];

namespace {

constexpr int kFirstRampOffset = 44;       // the coloured ramps start here in the free range
constexpr int kBackgroundOffset = 12;      // after black, white and the ten HUD colours
constexpr int kBackgroundEntries = 32;

struct RampWriter {
    int next_record = 0;

    void record(int first, int count, float r, float g, float b) {
        if (next_record >= WORLD_MAX_RAMPS) return;
        world_color_ramps[next_record++] = ColorRamp{count, first, {r, g, b}};
    }
    // A ramp through the hue and saturation of a colour; its record keeps the
    // full-value colour.
    void colour(const float rgb[3], int first, int count) {
        float h = 0.0f, s = 0.0f, v = 0.0f;
        color_rgb_to_hsv(rgb[0], rgb[1], rgb[2], &h, &s, &v);
        hsv(h, s, first, count);
    }
    void hsv(float h, float s, int first, int count) {
        color_ramp_at(palette, h, s, first, count);
        float r = 0.0f, g = 0.0f, b = 0.0f;
        color_hsv_to_rgb(h, s, 1.0f, &r, &g, &b);
        record(first, count, r, g, b);
    }
};

// The home team when none of the world's teams is it, else null.
const Team* missing_home_team(const World3D* world) {
    for (uint32_t i = 0; world->teams && i < world->team_count; ++i)
        if (world->teams[i] && world->teams[i]->game_index == world->home_team) return nullptr;
    if (world->home_team < 0) return nullptr;
    Game* game = world->game ? world->game : &g_game;
    return game_team(game, static_cast<uint32_t>(world->home_team));
}

void build_ramps(World3D* world) {
    const int first = palette_first;
    const int free = palette_count;
    if (first < 0 || free < kFirstRampOffset || first + free > PALETTE_ENTRIES) return;
    const Team* home = missing_home_team(world);
    const bool balls = world->ball_count > 0 && world->balls && world->balls[0];
    const bool power = world->power_count > 0 && world->power_sources && world->power_sources[0];
    const bool gadgets = world->gadget_count > 0 && world->gadgets && world->gadgets[0];
    const uint32_t teams = world->team_count < WORLD_MAX_TEAMS ? world->team_count : WORLD_MAX_TEAMS;
    const int k = static_cast<int>(teams) + (balls ? 1 : 0) + (power ? 1 : 0) + (gadgets ? 1 : 0) + (home ? 1 : 0);
    const int size = (free - kFirstRampOffset) / (k + 2);

    RampWriter out;
    out.colour(world->background, first + kBackgroundOffset, kBackgroundEntries);
    int at = first + kFirstRampOffset;
    // The next ramp of `size` entries (a missing colour keeps its place).
    auto next = [&](const float* rgb) {
        if (rgb) out.colour(rgb, at, size);
        at += size;
    };
    if (size > 0) {
        for (uint32_t i = 0; i < teams; ++i) next(world->teams && world->teams[i] ? world->teams[i]->colour : nullptr);
        if (home) next(home->colour);
        if (balls) next(world->balls[0]->color);
        if (power) next(world->power_sources[0]->colour);
        if (gadgets) next(world->gadgets[0]->colour);
        color_ramp_at(palette, -1.0f, 0.0f, at, size);
        out.record(at, size, 1.0f, 1.0f, 1.0f);
        at += size;
        color_ramp_at(palette, 0.3333f, 1.0f, at, size);
        out.record(at, size, 0.0f, 1.0f, 0.0f);
    }
    world_color_ramps[out.next_record] = ColorRamp{};
}

}  // namespace

int world_setup_colors(World3D* world) {
    if (!world) return 1;
    world_color_ramps[0] = ColorRamp{};
    if (!deep_colour) build_ramps(world);
    hud_team_colors(&g_view, world);
    return 1;
}
