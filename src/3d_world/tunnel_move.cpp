// Motion through the tunnel: along the course from section to section with
// the exit and its push near the finish, steering around the tube, the
// sliding window of shown sections, and the collision of two cycles.
#include "3d_world/camera.h"
#include "3d_world/collide.h"
#include "3d_world/object.h"
#include "3d_world/player.h"
#include "3d_world/tunnel.h"
#include "3d_world/world.h"
#include "devices/snd.h"

#include <cmath>
#include <cstdio>

namespace {

// The probe's location, overwritten by each collision.
TunnelLoc g_probe_loc;

bool is_local(const WorldObject* obj) { return local_player && obj == &local_player->obj; }

void show_section(World3D* world, int i) {
    const TunnelMap* map = tunnel_map(world);
    if (i >= 0 && i < map->count) world_scene_add_clump(static_cast<int>(world->world_scene), map->sections[i]->clump);
}

void hide_section(World3D* world, int i) {
    const TunnelMap* map = tunnel_map(world);
    if (i >= 0 && i < map->count) world_scene_remove_clump(map->sections[i]->clump);
}

void follow_on_map(World3D* world, const WorldObject* obj) {
    if (!is_local(obj) || g_view.follow != 0) return;
    world->map_look = -obj->up;
    world->map_up = obj->forward;
}

// Once in each visit of the last section; the local rider hears it.
void announce_exit(const WorldObject* obj, TunnelLoc* loc) {
    if (loc->exit_announced) return;
    loc->exit_announced = 1;
    if (is_local(obj)) snd_play("LEAVE_TUNNEL");
}

// Along the section by a; the cycle keeps facing along the course.
void move_in_section(const TunnelSection* s, WorldObject* obj, TunnelLoc* loc, double a) {
    if (std::fabs(s->bend) >= 0.0001) {
        Mat3 m;
        mat3_rotate_deg(s->deg_per_unit * a, &s->bend_axis, &m);
        Vec3 p = obj->position - s->bend_centre, c = obj->centre - s->bend_centre;
        mat3_apply(&p, &p, &m);
        mat3_apply(&c, &c, &m);
        obj->position = s->bend_centre + p;
        obj->centre = s->bend_centre + c;
        mat3_rotate_deg(s->deg_per_unit, &s->bend_axis, &m);
        mat3_apply(&p, &p, &m);
        obj->ahead = s->bend_centre + p;
    } else {
        obj->position += s->forward * a;
        obj->centre += s->forward * a;
        obj->ahead = obj->position + s->forward;
    }
    loc->distance += a;
}

// Into the next section; the local rider hears the rush and the shown
// window moves on.
void cross_forward(World3D* world, WorldObject* obj, TunnelLoc* loc) {
    TunnelMap* map = tunnel_map(world);
    const int s = loc->section;
    // Drawn for every crossing, heard only by the local rider: every machine
    // of a network game draws the same numbers.
    char sound[32];
    std::snprintf(sound, sizeof sound, "TUNNEL_WOOSH%i", static_cast<int>(math_random(__FILE__, __LINE__, 0.0, 2.0)));
    if (is_local(obj)) {
        snd_play(sound);
        if (map->window_loaded) {
            show_section(world, s + 4);
            hide_section(world, s - 4);
        }
    }
    loc->section = s + 1;
    loc->distance = 0.0;
    loc->exit_announced = 0;
    obj->centre = map->sections[s + 1]->start;
}

void cross_backward(World3D* world, WorldObject* obj, TunnelLoc* loc) {
    TunnelMap* map = tunnel_map(world);
    const int s = loc->section;
    if (is_local(obj) && map->window_loaded) {
        hide_section(world, s + 3);
        show_section(world, s - 5);
    }
    obj->centre = map->sections[s]->start;
    loc->section = s - 1;
    loc->distance = map->sections[s - 1]->length;
    loc->exit_announced = 0;
}

}  // namespace

void tunnel_move(World3D* world, WorldObject* obj, double d) {
    const TunnelMap* map = tunnel_map(world);
    if (!map || !map->sections || !obj->loc || !std::isfinite(d)) return;
    TunnelLoc* loc = tunnel_loc(obj->loc);
    if (loc->section < 0 || loc->section >= map->count) return;
    for (;;) {
        const TunnelSection* s = map->sections[loc->section];
        const bool last = loc->section == map->count - 1;
        const double rest = s->length - loc->distance;
        double part = d;
        int cross = 0;
        if (d > rest) {
            part = rest;
            if (!last) {
                cross = 1;
            } else {
                announce_exit(obj, loc);
                obj->exit_request = 1;
            }
        } else if (d < -loc->distance) {
            part = -loc->distance;
            if (loc->section != 0) cross = -1;
        } else if (last && loc->distance + d >= s->length - TUNNEL_EXIT_ZONE) {
            // Near the finish the cycles are pushed on towards it.
            announce_exit(obj, loc);
            const double boost = world->dt * 0.5 * 15.0;
            if (d <= 0.0) {
                obj->speed = boost;
            } else {
                obj->speed += boost;
                if (obj->speed > 1.2 * obj->max_speed) obj->speed = 1.2 * obj->max_speed;
            }
        }
        move_in_section(s, obj, loc, part);
        if (cross == 0) break;
        if (cross > 0)
            cross_forward(world, obj, loc);
        else
            cross_backward(world, obj, loc);
        d -= part;
    }
    follow_on_map(world, obj);
}

void tunnel_turn(World3D* world, WorldObject* obj, double a) {
    const TunnelMap* map = tunnel_map(world);
    if (!map || !obj->loc) return;
    TunnelLoc* loc = tunnel_loc(obj->loc);
    loc->around = math_wrap_180(loc->around);
    const double w = map->half_width;
    // At the course's edge the turn stops there, on the side it was going to pass.
    if (w < 180.0 && std::fabs(loc->around + a) > w) a = (loc->around + a > 0.0 ? w : -w) - loc->around;
    loc->around += a;
    const Vec3 axis = obj->ahead - obj->position;
    Mat3 m;
    mat3_rotate_table(a, &axis, &m);
    Vec3 p = obj->position - obj->centre, q = obj->ahead - obj->centre;
    mat3_apply(&p, &p, &m);
    mat3_apply(&q, &q, &m);
    obj->position = obj->centre + p;
    obj->ahead = obj->centre + q;
    follow_on_map(world, obj);
    loc->around = math_wrap_180(loc->around);
}

namespace {

// The tunnel's turn goes around the tube: the probe steps across by an arc.
void tunnel_walk(World3D* world, WorldObject* probe, double along, double across) {
    const ShapeOps& ops = world->shape_ops;
    ops.move(world, probe, along);
    obj_update_forward(world, probe);
    ops.update_frame(world, probe);
    ops.turn(world, probe, across * world->deg_per_unit);
    obj_update_forward(world, probe);
    ops.update_frame(world, probe);
}

}  // namespace

int tunnel_collide(World3D* world, WorldObject* a, WorldObject* b, double* impact) {
    const TunnelMap* map = tunnel_map(world);
    if (!map || !a->loc || !b->loc) return 0;
    const TunnelLoc* la = tunnel_loc(a->loc);
    const TunnelLoc* lb = tunnel_loc(b->loc);
    const TunnelSection* sa = tunnel_section(world, la);
    const TunnelSection* sb = tunnel_section(world, lb);
    if (!sa || !sb) return 0;
    const double dpu = world->deg_per_unit;
    const double x = dpu != 0.0 ? math_wrap_180(lb->around - la->around) / dpu : 0.0;
    double z;
    if (lb->section == la->section)
        z = lb->distance - la->distance;
    else if (lb->section < la->section)
        z = -(sb->length - lb->distance) - la->distance;
    else
        z = sa->length - la->distance + lb->distance;
    // Both boxes lie along the tube.
    const Vec3 dir[2] = {{0, 0, a->length * 0.5}, {0, 0, b->length * 0.5}};
    const Vec3 side[2] = {{a->width * 0.5, 0, 0}, {b->width * 0.5, 0, 0}};
    return collide_flat(world, a, b, {x, 0, z}, dir, side, &g_probe_loc, tunnel_walk, impact);
}
