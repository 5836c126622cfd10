// The camera, the view and scene effects.
#include "3d_world/camera.h"

#include "3d_world/maths.h"
#include "3d_world/player.h"
#include "3d_world/cycle.h"
#include "3d_world/render.h"
#include "3d_world/team.h"
#include "3d_world/world.h"
#include "core/err.h"
#include "core/game.h"
#include "net/net_game.h"
#include "net/net_hooks.h"

#include <cmath>
#include <string>

// Places the camera for each frame and handles view size, backdrop, light fades and the outward
// push of players. cam_follow_player copies the local cycle's pose into g_view, and cam_update
// then turns that state into camera calls for the map or follow view before scrolling the backdrop
// to match the heading. The resize functions change view_tenths and rebuild the viewport from it.
// The fades and the push render their own frames in a loop, so they return only when the whole
// effect has played.
ViewState g_view;

// Filled by position, so the order here must match the fields of CamKit.
const CamKit cam_kit_default = {
    rw_camera_reset, rw_camera_set_position, rw_camera_set_look_at, rw_camera_set_look_up,       rw_camera_pan,
    rw_camera_tilt,  rw_camera_roll,         rw_camera_move,        rw_camera_set_backdrop_offset,
};
CamKit cam_kit = cam_kit_default;

namespace {

// Inside this many degrees of bank or pitch the follow view stays level.
constexpr double kRollDeadZone = 10.0;
constexpr double kPitchDeadZone = 6.0;
// Added to the tilt on every follow frame, so a level cycle is seen with a tilt of -10.
constexpr double kBaseTilt = -10.0;

RwReal f(double v) { return static_cast<RwReal>(v); }

void set3(float out[3], const Vec3& v) {
    out[0] = f(v.x);
    out[1] = f(v.y);
    out[2] = f(v.z);
}

// World lengths are multiplied by 0.1 for the camera. It starts at the cycle's centre, is turned,
// and only then backs off by the map distance, so the turns swing it around that centre. Here the
// pan angle drives the roll call.
void map_view(World3D* world, Camera* cam) {
    const Vec3 centre = local_player ? local_player->obj.centre * 0.1 : Vec3{0, 0, 0};
    cam_kit.set_position(cam, f(centre.x), f(centre.y), f(centre.z));
    cam_kit.set_look_at(cam, f(world->map_look.x), f(world->map_look.y), f(world->map_look.z));
    cam_kit.set_look_up(cam, f(world->map_up.x), f(world->map_up.y), f(world->map_up.z));
    cam_kit.roll(cam, g_view.view_pan);
    cam_kit.tilt(cam, g_view.view_tilt);
    cam_kit.move(cam, 0.0f, 0.0f, f(-world->map_distance * 0.1));
}

void follow_view(Camera* cam, int look_around) {
    const WorldObject* cycle = local_player ? &local_player->obj : nullptr;
    const double bank = cycle ? cycle->tilt : 0.0;
    const double pitch = cycle ? cycle->pitch : 0.0;
    cam_kit.set_position(cam, g_view.eye[0], g_view.eye[1], g_view.eye[2]);
    cam_kit.set_look_at(cam, g_view.look[0], g_view.look[1], g_view.look[2]);
    cam_kit.set_look_up(cam, g_view.look_up[0], g_view.look_up[1], g_view.look_up[2]);

    // Only the part of the bank beyond the dead zone counts, so the roll starts from zero at its
    // edge instead of jumping: a bank of 25 gives -15, a bank of -25 gives +15, and 8 gives none.
    double roll = g_view.shake_roll;
    if (bank > kRollDeadZone)
        roll -= bank - kRollDeadZone;
    else if (bank < -kRollDeadZone)
        roll -= bank + kRollDeadZone;
    cam_kit.roll(cam, f(roll));
    // Halved after use, so a jolt of 8 shows as 8, 4, 2 and so on. The map view doesn't come here
    // and leaves the jolts as they are.
    g_view.shake_roll *= 0.5f;

    // Same scheme as the roll, on top of the base tilt: a pitch of 16 gives -10 - 10 = -20, a
    // pitch of -16 gives 0.
    double tilt = g_view.shake_tilt + kBaseTilt;
    if (pitch > kPitchDeadZone)
        tilt -= pitch - kPitchDeadZone;
    else if (pitch < -kPitchDeadZone)
        tilt -= pitch + kPitchDeadZone;
    cam_kit.tilt(cam, f(tilt));
    g_view.shake_tilt *= 0.5f;

    const double forward = local_player ? local_player->eye_offsets[0] : 0.0;
    const double up = local_player ? local_player->eye_offsets[1] : 0.0;
    cam_kit.move(cam, 0.0f, f(up * 0.1), f(forward * 0.1));
    // Comes after the move to the eye offsets, so looking around turns the camera in place and
    // doesn't swing the eye point.
    if (look_around) {
        cam_kit.roll(cam, g_view.view_revolve);
        cam_kit.pan(cam, g_view.view_pan);
        cam_kit.tilt(cam, g_view.view_tilt);
    }
}

// Sizes the view to view_tenths of the largest view, centred on the screen.
void apply_view_size(bool clear_first) {
    // Multiplying before the integer division keeps the fraction: 640 at 7 tenths gives 448,
    // whereas 7 / 10 alone would be 0.
    g_view.view_width = g_view.max_width * view_tenths / 10;
    g_view.view_height = g_view.max_height * view_tenths / 10;
    const int x = (screen_width - g_view.view_width) / 2;
    int y = (screen_height - g_view.view_height) / 2;
    // In a net game the view may not start above the bottom of the overlay. It is pushed down and
    // its height becomes what is left of max_height: with 480 and an overlay of 40, a full view
    // gets y = 40 and height 440.
    if (net_game() && y < net_overlay_height()) {
        y = net_overlay_height();
        g_view.view_height = g_view.max_height - y;
    }
    // A shrunken view no longer covers the border of the old one, which would otherwise stay on
    // the screen.
    if (clear_first) err_clear_screen();
    Camera* cam = g_view.camera;
    rw_camera_set_viewport(cam, x, y, g_view.view_width, g_view.view_height);
    if (g_view.backdrop) rw_camera_set_backdrop_viewport(cam, 0, 0, g_view.view_width, g_view.view_height);
    // The window takes the viewport's proportions, so the picture isn't stretched: 448 x 336 gives
    // 1.0 by 0.75. The test also keeps a zero width out of the division.
    if (g_view.view_width > 0 && g_view.view_height > 0)
        rw_camera_set_viewwindow(cam, 1.0f,
                                 static_cast<RwReal>(g_view.view_height) / static_cast<RwReal>(g_view.view_width));
    // The reticle is centred in view pixels, not screen pixels, so it must follow each resize.
    if (World3D* world = world_current(&g_game)) {
        world->reticle_pos[0] = g_view.view_width / 2;
        world->reticle_pos[1] = g_view.view_height / 2;
        world->reticle_size[0] = world->reticle_size[1] = 0.0;
    }
}

// v rescaled to the length along its own direction; a zero vector stays.
void set_length(Vec3* v, double length) {
    const double d = vec3_length(*v);
    if (d > 0.0) *v = *v * (length / d);
}

Polygon* set_polygon_opacity(Polygon* p, RwReal opacity) { return rw_polygon_set_opacity(p, opacity); }

// Lights 0 and 1 of a scene: the first two the scene's visit meets.
struct LightSet {
    RwReal brightness;
    int seen;
};
Light* set_first_two(Light* light, void* data) {
    auto* set = static_cast<LightSet*>(data);
    if (set->seen++ < 2) rw_light_set_brightness(light, set->brightness);
    // A null return ends the visit, here right after the second light.
    return set->seen < 2 ? light : nullptr;
}
Light* first_brightness(Light* light, void* data) {
    *static_cast<RwReal*>(data) = rw_light_get_brightness(light);
    return nullptr;
}

void set_slot_lights(RwReal brightness) {
    for (SceneSlot& slot : g_view.slots) {
        if (!slot.scene) continue;
        // A fresh count per scene; a shared one would leave the later slots unlit.
        LightSet set = {brightness, 0};
        rw_scene_for_all_lights_data(slot.scene, set_first_two, &set);
    }
}

}  // namespace

void cam_follow_player() {
    // Without a local cycle the last eye and directions stay in use.
    if (!local_player) return;
    set3(g_view.eye, local_player->obj.position * 0.1);
    set3(g_view.look, local_player->obj.forward);
    set3(g_view.look_up, local_player->obj.up);
}

void cam_update(World3D* world, int look_around) {
    Camera* cam = g_view.camera;
    if (!cam || !world) return;
    // The turns and moves that follow are relative, so without the reset they would add up from
    // frame to frame.
    cam_kit.reset(cam);
    if (g_view.follow == 0)
        map_view(world, cam);
    else
        follow_view(cam, look_around);
    cam_backdrop_scroll(&g_view);
}

void cam_reset_angles() {
    g_view.view_tilt = g_view.view_pan = g_view.view_revolve = 0.0f;
    g_view.shake_roll = g_view.shake_tilt = 0.0f;
    g_view.backdrop = nullptr;
}

Raster* cam_backdrop_load(ViewState* view, const char* name) {
    if (!name || std::string(name) == "NULL") return nullptr;
    const std::string file = std::string(g_game.model_path) + name;
    Raster* raster = rw_raster_read_flags(file.c_str(), 0);
    if (!raster) {
        rw_error_take();  // a missing backdrop leaves the view without one
        return nullptr;
    }
    // Reached only once the new image has been read, so a failed read leaves the current backdrop
    // attached. Freeing also zeroes the backdrop viewport, which is why it is set again below.
    cam_backdrop_free(view);
    // From here the view owns the raster until cam_backdrop_free; if the camera doesn't take it,
    // it is destroyed at once.
    view->backdrop = rw_camera_set_backdrop(view->camera, raster) ? raster : nullptr;
    if (!view->backdrop) rw_raster_destroy(raster);
    rw_camera_set_backdrop_viewport(view->camera, 0, 0, view->view_width, view->view_height);
    return view->backdrop;
}

void cam_backdrop_free(ViewState* view) {
    if (view->backdrop) {
        // Detached first, so the camera never points at a destroyed raster.
        rw_camera_set_backdrop(view->camera, nullptr);
        rw_raster_destroy(view->backdrop);
        view->backdrop = nullptr;
    }
    if (view->camera) rw_camera_set_backdrop_viewport(view->camera, 0, 0, 0, 0);
}

void cam_backdrop_scroll(ViewState* view) {
    if (!view->backdrop || !view->camera) return;
    int vx = 0, vy = 0, vw = 0, h = 0;
    rw_camera_get_viewport(view->camera, &vx, &vy, &vw, &h);
    RwV3 at = {0, 0, 1};
    rw_camera_get_look_at(view->camera, &at);
    const int w = rw_raster_width(view->backdrop);
    const int r = rw_raster_height(view->backdrop);

    Vec3 v = {at.x, 0.0, at.z};
    // Looking straight up or down leaves no heading, so z = 1 stands in and the normalize has a
    // length to work with.
    if (std::fabs(at.x) < 0.0001 && std::fabs(at.z) < 0.0001) v.z = 1.0;
    math_normalize(&v);
    // Rounding can push a unit component just past 1, outside the range of the arc cosine.
    const double q = v.x < -1.0 ? -1.0 : (v.x > 1.0 ? 1.0 : v.x);
    const double a = math_acos_deg(q) * 0.01745329;
    // The arc cosine covers only half a turn, and the sign of z picks the other half. With a width
    // of 640, facing +x gives 0, +z about 160 and -z about -160, each added to the middle at 320.
    int x = static_cast<int>(w * a / 6.2832);
    if (v.z < 0.0) x = -x;

    int y = static_cast<int>(r * 0.5 * (1.0 - at.y)) + (-h) / 2;
    // With an image 600 high and a view of 400, a level look gives 300 - 200 = 100, and the result
    // is held within 0 to 200. The zero test comes last, so an image shorter than the view starts
    // at 0.
    if (y > r - h) y = r - h;
    if (y < 0) y = 0;
    cam_kit.set_backdrop_offset(view->camera, w / 2 + x, y);
}

int render_view_grow() {
    if (view_tenths >= 10) return 0;
    ++view_tenths;
    apply_view_size(false);
    return 0;
}

int render_view_shrink() {
    if (view_tenths <= 1) return 0;
    --view_tenths;
    apply_view_size(true);
    return 0;
}

Clump* clump_set_opacity(Clump* clump, RwReal opacity) {
    return rw_clump_for_all_polygons_real(clump, set_polygon_opacity, opacity);
}

void scene_lights_fade_up(World3D* world) {
    // Counted in twentieths so the steps land exactly on 0.05, 0.10, ... 1.0.
    for (int step = 1; step <= 20; ++step) {
        set_slot_lights(static_cast<RwReal>(step * 0.05));
        render_frame(world);
    }
}

void scene_lights_fade_down(World3D* world) {
    RwReal b = 0.0f;
    // All slots start from the first light of slot 0, whatever their own brightness. Without a
    // scene or light there, b stays 0 and a single dark frame is rendered.
    if (g_view.slots[0].scene) rw_scene_for_all_lights_data(g_view.slots[0].scene, first_brightness, &b);
    while (b >= 0.0f) {
        set_slot_lights(b);
        render_frame(world);
        b -= 0.05f;
    }
}

void world_push_players_out(World3D* world) {
    if (!world || !world->teams) return;
    const double scale = world->scale;
    bool done[OBJ_MAX_TEAMS][TEAM_MAX_PLAYERS] = {};
    for (bool pending = true; pending;) {
        pending = false;
        for (uint32_t t = 0; t < world->team_count && t < OBJ_MAX_TEAMS; ++t) {
            Team* team = world->teams[t];
            for (uint32_t j = 0; team && j < team->player_count && j < TEAM_MAX_PLAYERS; ++j) {
                Player* p = team_player(team, j);
                if (!p || done[t][j]) continue;
                WorldObject& o = p->obj;
                const double d = vec3_length(o.position);
                // A player at the centre has no direction to move along.
                const double target = d < scale ? d + 25.0 : scale;
                // A step may overshoot, and the next pass sets the exact length: at scale 1000 a
                // player at 960 goes to 985, 1010, then 1000 and is done. One at the centre is
                // done at once, or the loop would never end.
                done[t][j] = !(d < scale) || !(d > 0.0);
                set_length(&o.position, target);
                set_length(&o.ahead, target);
                pending = pending || !done[t][j];
            }
        }
        // The matrices must follow the new positions before the frame is drawn.
        player_update_matrices(world);
        render_frame(world);
    }
}
