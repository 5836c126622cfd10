// Gadgets.
#include "3d_world/gadget.h"

#include "3d_world/player.h"
#include "3d_world/team.h"
#include "3d_world/world.h"
#include "core/err.h"
#include "devices/snd.h"
#include "core/mem.h"
#include "platform/kit3d/rw.h"

bool gadget_held(const Player* player, uint8_t kind) { return player->gadget && player->gadget->kind == kind; }

int gadget_create_all(World3D*, const char* script, int) {
    // The gadget script's commands belong to the gadgets, which this game
    // cannot read: a world entry naming gadgets is refused.
    err_log(script, "Couldn't parse");
    err_log("Gadget", "gadgets cannot be read");
    return -1;
}

int gadget_place(World3D* world, Gadget* gadget, int index) {
    if (world->shape_ops.place_gadget(world, &gadget->obj, index) < 0) return -1;
    obj_update_matrix(world, &gadget->obj);
    return 0;
}

void gadget_free_all(World3D* world) {
    for (uint32_t i = 0; world->gadgets && i < world->gadget_count; ++i) {
        Gadget* gadget = world->gadgets[i];
        if (!gadget) continue;
        mem_free(gadget->obj.loc);
        rw_clump_destroy(gadget->obj.clump);
        rw_matrix_destroy(gadget->obj.matrix);
        mem_free(gadget);
        world->gadgets[i] = nullptr;
    }
}

int gadget_drop(World3D* world, Gadget* gadget) {
    if (!gadget || !gadget->holder) return -1;
    Player* holder = gadget->holder;
    if (gadget->drop) gadget->drop(world, gadget, holder);
    gadget->held_time = 0.0;
    gadget->holder = nullptr;
    holder->gadget = nullptr;
    if (gadget->obj.clump) world_scene_add_clump(gadget->obj.scene, gadget->obj.clump);
    return 0;
}

namespace {

// A cycle that may pick gadgets up this frame.
bool can_pick_up(const World3D* world, const Player* p) {
    return p && p->active && !p->gadget && p->world == world;
}

bool touches(const Gadget* g, const Player* p) {
    const double reach = g->obj.radius + p->obj.radius;
    return vec3_length2(g->obj.position - p->obj.position) <= reach * reach;
}

// The cycles that meet a gadget nobody holds.
void offer(World3D* world, Gadget* g) {
    for (uint32_t t = 0; world->teams && t < world->team_count; ++t) {
        Team* team = world->teams[t];
        if (!team || !team->active) continue;
        for (uint32_t j = 0; j < team->player_count; ++j) {
            if (g->holder) break;  // taken meanwhile: the team's others are skipped
            Player* p = team_player(team, j);
            if (!can_pick_up(world, p)) continue;
            if (g->carried == 0) {
                if (g->grab) g->grab(world, g, p);
                continue;
            }
            if (!touches(g, p)) continue;
            if (g->grab) g->grab(world, g, p);
            if (g->carried == 1) {
                g->holder = p;
                p->gadget = g;
                g->held_time = 0.0;
                world_scene_remove_clump(g->obj.clump);
            }
            snd_play_at(g->pickup_sound, 1.0, 0, &g->obj.position.x, 1, 0, local_player ? &local_player->obj : nullptr);
            break;
        }
    }
}

}  // namespace

// The pass every gadget shares; the behaviours of each kind come with the
// gadgets' own scripts.
int gadget_step_all(World3D* world) {
    for (uint32_t i = 0; world->gadgets && i < world->gadget_count; ++i) {
        Gadget* g = world->gadgets[i];
        if (!g) continue;
        if (g->holder) {
            g->held_time += world->dt;
            if (!g->holder->active || g->held_time > g->value) {
                gadget_drop(world, g);
                return 0;
            }
            if (g->hold) g->hold(world, g, g->holder);
        } else {
            offer(world, g);
        }
    }
    return 0;
}

int gadget_check_all(World3D* world) {
    for (uint32_t i = 0; world->gadgets && i < world->gadget_count; ++i) {
        if (!world->gadgets[i]) {
            err_log("Gadgets", "Gadget not initialized");
            return -1;
        }
    }
    return 0;
}

void demon_touch(World3D* world, Gadget* gadget, Player* holder, Player* other) {
    if (!gadget || !holder || !other || holder->world != world || other->world != world) return;
    gadget->held_time = 0.0;
}
