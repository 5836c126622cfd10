// Gadgets.
#include "3d_world/gadget.h"

#include "3d_world/player.h"
#include "3d_world/world.h"
#include "core/err.h"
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
