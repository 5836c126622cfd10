// The heads-up display: flat drawing in palette colours, laid out from the
// size of the 3D view every frame. Between frames it keeps only the
// reticle's box (in the world) and the magnet icon's blink.
#include "3d_world/hud.h"

#include "3d_world/ball.h"
#include "3d_world/camera.h"
#include "3d_world/goal.h"
#include "3d_world/hud_draw.h"
#include "3d_world/magnet.h"
#include "3d_world/player.h"
#include "3d_world/power.h"
#include "3d_world/render.h"
#include "3d_world/score.h"
#include "3d_world/team.h"
#include "3d_world/weapon.h"
#include "3d_world/world.h"
#include "devices/clock.h"
#include "net/net_game.h"
#include "net/net_hooks.h"
#include "platform/kit3d/rw.h"

#include <cmath>
#include <cstdlib>

// Draws one frame of the display as a single pass: hud_draw copies the view's size into hud_width
// and hud_height, opens drawing, runs the parts that suit the game mode and the view, then closes
// it and shows the text overlay. Each part works its layout out again from that size, so a part
// run before the copy would use the last frame's layout. Shapes go out through the hud_draw
// primitives as palette indexes, never as colours. The reticle is the one part that moves by
// steps, from the box kept in the world toward its target.
int hud_width = 0;
int hud_height = 0;
int magnet_blink = 0;
double magnet_blink_time = 0.0;

namespace {

// Real values of the layout as integers: toward zero, NaN as 0.
int whole(double v) { return hud_coord(v); }

// A quotient that is 0 when the divisor is 0 or the result is not a number.
double ratio(double a, double b) {
    // The zero test keeps a missing maximum from giving an infinite quotient, and q == q fails
    // only for NaN. Callers can so pass an unset maximum and get an empty bar or a straight arrow.
    if (b == 0.0) return 0.0;
    const double q = a / b;
    return q == q ? q : 0.0;
}

HudCorner corner(double x, double y) { return {x, y}; }

// The kit's screen rectangle of a clump's first child; false when it is not
// visible (or has no child).
bool first_child_rect(const Clump* clump, RwRect* rect) {
    const Clump* child = clump ? rw_clump_get_first_child(clump) : nullptr;
    return child && rw_clump_screen_rect(child, rect) == 1;
}

// Points turned by a degrees and moved to (cx, cy).
void turn_and_move(HudPoint* p, int n, double a, double cx, double cy) {
    // The points are turned about their own origin before the move, so callers give shapes centred
    // on (0, 0). Since y grows downward, a positive angle turns a shape clockwise on the screen.
    const double s = math_sin_deg(a), c = math_cos_deg(a);
    for (int i = 0; i < n; ++i) {
        const double x = p[i].x, y = p[i].y;
        p[i].x = x * c - y * s + cx;
        p[i].y = x * s + y * c + cy;
    }
}

// One reticle value gliding from c toward v by at most s.
int glide(double c, int v, int s) {
    // The last step lands exactly on v, which the reticle's settled test relies on. From 100
    // toward 130 by 7 it gives 107, 114, 121, 128 and then 130.
    const double d = v - c;
    if (std::fabs(d) > s) return whole(c + (d > 0.0 ? s : -s));
    return v;
}

// The pointer arrow's heading and colour: the nearest ball in play or, while
// the local cycle carries a ball, the nearest goal of an active opposing team.
void pointer_target(World3D* world, double* angle, uint8_t* colour) {
    // Larger than any distance expected in the arena, so the first candidate that can be measured
    // wins. With no candidate at all, the angle stays 0 and the arrow points straight up.
    double best = 9.999999999999998e37;
    *angle = 0.0;
    *colour = hud_headsup_colour(world, 0);
    Player* me = local_player;
    auto consider = [&](const Vec3& at, const MapLoc* loc) {
        double bearing = 0.0, distance = 0.0;
        if (world->shape_ops.distance_bearing(world, &me->obj, &at, loc, &bearing, &distance) == -1) return false;
        // Written as a negated comparison so that a NaN distance is refused as well.
        if (!(distance < best)) return false;
        best = distance;
        *angle = -bearing;
        return true;
    };
    if (!me->held_ball) {
        *colour = hud_headsup_colour(world, 1);
        for (uint32_t i = 0; world->balls && i < world->ball_count; ++i)
            if (const Ball* ball = world->balls[i]; ball && ball->in_play) consider(ball->obj.position, ball->obj.loc);
        return;
    }
    // With a single goal there is no opposing one to point at, so the arrow keeps its default
    // heading and colour.
    if (world->goal_count <= 1) return;
    for (uint32_t i = 0; world->goals && i < world->goal_count && i < world->team_count; ++i) {
        const Goal* goal = world->goals[i];
        const Team* team = world_team(world, static_cast<int>(i));
        if (!goal || !team || !team->active || static_cast<int>(i) == me->team_index) continue;
        // The colour changes only when this goal becomes the nearest so far, so heading and colour
        // belong to the same goal at the end.
        if (consider(goal->position, goal->loc)) *colour = hud_team_colour(world, static_cast<int>(i));
    }
}

void pointer_arrow(World3D* world) {
    const int W = hud_width, H = hud_height;
    double angle = 0.0;
    uint8_t colour = 0;
    pointer_target(world, &angle, &colour);
    // A unit arrow with its tip up and a notch in its base. The tip is repeated as the last point
    // so that points 0 to 2 and 2 to 4 form its two halves.
    HudPoint p[5] = {{0, -0.5, 0}, {0.3, 0.5, 0}, {0, 0.2, 0}, {-0.3, 0.5, 0}, {0, -0.5, 0}};
    for (HudPoint& q : p) {
        q.x *= W / 10;
        q.y *= H / 10;
    }
    // The arrow is scaled before it is turned, so it keeps its shape at every heading. In a
    // 320x200 view it turns about (160, 160) and its tip lies 10 pixels from there.
    turn_and_move(p, 5, angle, W / 2, 4 * (H / 5));
    hud_triangle(colour, &p[0], 1);
    hud_triangle(colour, &p[2], 1);
    hud_pixel(hud_headsup_colour(world, 0), hud_coord(p[0].x), hud_coord(p[0].y));
}

}  // namespace

uint8_t hud_team_colour(const World3D*, int team) { return static_cast<uint8_t>(palette_first + 2 + team); }

// The headsup colours follow directly after the team colours. With 4 teams, k = 1 is entry
// palette_first + 7, so this sum must agree with the order in which hud_team_colors fills the
// palette.
uint8_t hud_headsup_colour(const World3D* world, int k) {
    return static_cast<uint8_t>(palette_first + 2 + static_cast<int>(world->team_count) + k);
}

void hud_draw(World3D* world) {
    if (!world || world->transition) return;
    hud_width = g_view.view_width;
    hud_height = g_view.view_height;
    if (!hud_begin()) return;
    if (world->mode == WORLD_MODE_GAME) hud_score_bars(world, world->score);
    // Without an active local player the score bars and the chat are still drawn.
    if (Player* me = local_player; me && me->active) {
        if (g_view.follow == 0)
            hud_map_marker(world);
        else
            hud_reticle(world);
        hud_power_gauge(world, ratio(me->obj.power, me->obj.max_power));
        hud_magnet_icon(world, me->magnet);
        hud_speed_arrow(world, me);
    }
    // The chat comes before hud_end because the overlay's text functions refuse to work once
    // drawing is closed.
    net_draw_chat();
    hud_end();
    hud_overlay_show();
}

int hud_score_bars(World3D* world, const ScoreRecord* score) {
    int n = 0;
    for (uint32_t i = 0; world->teams && i < world->team_count; ++i)
        if (world->teams[i] && world->teams[i]->active) ++n;
    // Leaving here when no team is active avoids a division by zero in the bar width. It also
    // proves world->teams is not null for the second loop, which no longer tests it.
    if (n == 0 || !score) return 0;
    const int W = hud_width, H = hud_height;
    const int16_t top = static_cast<int16_t>(score_top(world));
    const int gap = whole(W * 0.1);
    const int h = whole(H * 0.04);
    // The bars share what is left after a gap on each side of every bar. With W = 320 and two
    // active teams, the gap is 32 and each bar is (320 - 96) / 2 = 112 wide.
    const int w = (W - gap * (n + 1)) / n;
    const double y0 = H * 0.07 + 2.0;
    const double y1 = y0 + h + 2.0;
    int m = 0;
    for (uint32_t i = 0; i < world->team_count && i < SCORE_MAX_TEAMS; ++i) {
        if (!world->teams[i] || !world->teams[i]->active) continue;
        // m counts only the active teams, so an inactive one leaves no hole in the row, while the
        // colour and the score still go by the team's own index i.
        const int x0 = gap + m++ * (w + gap);
        // The fill is the goals against as a share of score_top: 3 of 10 on a bar 112 wide fills
        // 33 columns. A top of 0 gives an empty bar.
        const int fill = whole(ratio(score->goals_against[i], top) * w);
        HudCorner a = corner(x0, y0), b = corner(x0 + fill, y1);
        hud_rect(hud_team_colour(world, static_cast<int>(i)), &a, &b, 1);
        a = corner(x0, y0), b = corner(x0 + w, y1);
        hud_rect(hud_headsup_colour(world, 0), &a, &b, 0);
    }
    return 0;
}

int hud_map_marker(World3D* world) {
    if (!local_player) return 0;
    RwRect r{};
    if (!first_child_rect(local_player->obj.clump, &r)) return 1;
    // In a net game the box is moved down by the height of the net overlay.
    const int lift = net_game() ? net_overlay_height() : 0;
    HudCorner a = corner(r.x, r.y + lift), b = corner(r.x + r.w, r.y + r.h + lift);
    hud_rect(hud_headsup_colour(world, 1), &a, &b, 0);
    return 1;
}

int hud_reticle(World3D* world) {
    const int W = hud_width, H = hud_height;
    const int sx = W / 45, sy = H / 45;
    const double cxh = (W / 15) * 0.5, cyh = (H / 15) * 0.5;
    Weapon* weapon = local_player ? local_player->weapon : nullptr;
    Player* target = nullptr;
    if (weapon) {
        // The search runs each frame before the target is read, so the reticle follows the
        // weapon's current choice.
        weapon_find_target(world, weapon, local_player);
        target = weapon->target;
    }
    // Without a target the box rests near the middle, W / 10 by H / 10, which is 32 by 20 in a
    // 320x200 view.
    int want[4] = {W / 2 - W / 20, H / 2 - W / 20 + H / 10, W / 10, H / 10};
    bool shown = true;
    if (target && target->obj.clump) {
        RwRect r{};
        // A target that is not visible, or whose box is 10 pixels or less either way, hides the
        // reticle. Its stored box then stays as it is and the glide resumes from there.
        shown = first_child_rect(target->obj.clump, &r) && r.w > 10 && r.h > 10;
        want[0] = r.x, want[1] = r.y, want[2] = r.w, want[3] = r.h;
    }
    if (shown) {
        const int x = glide(world->reticle_pos[0], want[0], sx);
        const int y = glide(world->reticle_pos[1], want[1], sy);
        const int w = glide(world->reticle_size[0], want[2], sx);
        const int h = glide(world->reticle_size[1], want[3], sy);
        world->reticle_pos[0] = x, world->reticle_pos[1] = y;
        world->reticle_size[0] = w, world->reticle_size[1] = h;
        // Position and size glide separately, so all four values must have arrived before the
        // colour changes. The resting box without a target counts as settled too.
        const bool settled = x == want[0] && y == want[1] && w == want[2] && h == want[3];
        const uint8_t colour = hud_headsup_colour(world, settled ? 2 : 1);
        const int cx = x + w / 2, cy = y + h / 2;
        auto line = [colour](double x0, double y0, double x1, double y1) {
            hud_line(colour, hud_coord(x0), hud_coord(y0), hud_coord(x1), hud_coord(y1));
        };
        // Only the top left and bottom right corners are drawn, each with half of its two sides.
        // The cross in the middle follows.
        line(x, y, cx, y);
        line(x, y, x, cy);
        line(x + w, y + h, cx, y + h);
        line(x + w, y + h, x + w, cy);
        line(whole(cx - cxh), cy, whole(cx + cxh), cy);
        line(cx, whole(cy - cyh), cx, whole(cy + cyh));
    }
    if (world->mode == WORLD_MODE_GAME && local_player) pointer_arrow(world);
    return 0;
}

int hud_power_gauge(World3D* world, double f) {
    const int W = hud_width, H = hud_height;
    if (!(f == f)) f = 0.0;
    const int x = whole(W * 0.06), top = whole(H * 0.52);
    const int bw = whole(W * 0.04), bh = whole(H * 0.3);
    const int bottom = top + bh;
    // The fill grows upward from the bottom edge. With H = 200 the gauge spans rows 104 to 164,
    // and a fraction of 0.5 starts the fill at row 134.
    HudCorner a = corner(x, bottom - bh * f), b = corner(x + bw, bottom);
    hud_rect(hud_headsup_colour(world, 1), &a, &b, 1);
    a = corner(x, top), b = corner(x + bw, bottom);
    hud_rect(hud_headsup_colour(world, 0), &a, &b, 0);
    return 0;
}

void hud_magnet_icon(World3D* world, const Magnet* magnet) {
    if (!magnet || !magnet->on) return;
    if (magnet->charge < 0.25) {
        const double now = clock_now() / 90.0;
        // The icon changes state at most once a call and only after more than 0.1 seconds, so the
        // blink does not speed up with the frame rate.
        if (now - magnet_blink_time > 0.1) {
            magnet_blink_time = now;
            magnet_blink = 1 - magnet_blink;
        }
        if (magnet_blink == 0) return;
    }
    const int W = hud_width, H = hud_height;
    // The icon is built upward from its lower left point in steps of u and v. In a 320x200 view
    // that point is (9, 192) and both steps are 3.
    const double x0 = whole(W / 35.0), y0 = whole(H - H / 25.0);
    const double u = whole(W / 90.0), v = whole(H * 0.015625);
    const uint8_t colour = hud_headsup_colour(world, 3);
    const HudPoint tri[3] = {{x0, y0, 0}, {x0 + 2 * u, y0 - 5 * v, 0}, {x0 + 4 * u, y0 - 5 * v, 0}};
    hud_triangle(colour, tri, 1);
    const HudPoint quad[4] = {{x0, y0 - 4 * v, 0}, {x0 + 2 * u, y0 - 4 * v, 0}, {x0 + 4 * u, y0 - 8 * v, 0},
                              {x0 + 2 * u, y0 - 8 * v, 0}};
    const HudPolygon polygon{quad, 4};
    hud_polygon(colour, &polygon, 1);
}

int hud_speed_arrow(World3D* world, const Player* player) {
    if (!player) return 0;
    const int W = hud_width, H = hud_height;
    const int a = whole(W * 0.25), b = whole(H * 0.25), c = whole(H * 0.52);
    const double pe = power_effective(player);
    const double top = power_scale(player->obj.max_speed, pe);
    const double reverse = power_scale(player->obj.min_speed, pe);
    const double speed = player->obj.speed;
    // s is the share of the top speed, from -1 to 1. When reversing, both speed and reverse are
    // negative: -5 against -10 gives -0.5, and the arrow points down.
    double s = 0.0;
    if (speed > 0.0)
        s = top > 0.0 ? std::fmin(1.0, speed / top) : 1.0;
    else if (reverse < 0.0)
        s = std::fmax(-1.0, -speed / reverse);
    else if (speed < 0.0)
        s = -1.0;
    const double turn = player->obj.turn;
    // Each direction is measured against its own tilt limit, so a full turn either way lays the
    // arrow over by 90 degrees. A limit of 0 leaves it upright.
    double angle = turn > 0.0 ? ratio(turn, player->obj.max_tilt) * -90.0 : ratio(turn, player->obj.min_tilt) * 90.0;
    if (player->direct_steer) angle = 0.0;
    // The base is fixed and only the tip moves with s. At 320x200 the base reaches 4 pixels to
    // each side and full speed puts the tip 25 pixels up.
    HudPoint p[3] = {{static_cast<double>(a / 17), 0, 0},
                     {static_cast<double>(-a / 17), 0, 0},
                     {0, -s * ((a < b ? a : b) / 2), 0}};
    turn_and_move(p, 3, angle, W - a + a / 2, c + b / 2);
    const HudPolygon polygon{p, 3};
    const int team = local_player ? local_player->team_index : player->team_index;
    hud_polygon(hud_team_colour(world, team), &polygon, 1);
    return 0;
}

int hud_ball_markers(World3D* world) {
    for (uint32_t i = 0; world->balls && i < world->ball_count; ++i) {
        const Ball* ball = world->balls[i];
        if (!ball || !ball->in_play || ball->in_goal || ball->at_faceoff || !ball->obj.clump) continue;
        // In the following view the local player's own held ball gets no box. Drawing must already
        // be open, or hud_rect draws nothing.
        if (g_view.follow && local_player && ball->holder == local_player) continue;
        RwRect r{};
        if (rw_clump_screen_rect(ball->obj.clump, &r) != 1) continue;
        HudCorner a = corner(r.x, r.y), b = corner(r.x + r.w, r.y + r.h);
        hud_rect(hud_headsup_colour(world, 2), &a, &b, 0);
    }
    return 0;
}
