// Fuzzes the map scripts of the torus, tunnel and plane arenas (the plane's
// with the function language): the first byte picks the shape, the rest is
// the script, loaded into a world of two goals and two faceoffs. A map that
// loads is then driven: an object placed on it moves, turns and changes
// height.
#include "3d_world/ball.h"
#include "3d_world/goal.h"
#include "3d_world/object.h"
#include "3d_world/plane.h"
#include "3d_world/torus.h"
#include "3d_world/tunnel.h"
#include "3d_world/world.h"
#include "core/err.h"
#include "core/mem.h"
#include "core/script.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// A folder of its own for the error log, removed at exit.
struct Folder {
    char path[64] = "/tmp/varno-arena-fuzz-XXXXXX";
    Folder() {
        if (!::mkdtemp(path) || ::chdir(path) != 0) std::abort();
    }
    ~Folder() {
        err_log_close();
        std::remove("Disp_Err.err");
        ::rmdir(path);
    }
};

World3D* make_world(uint8_t shape) {
    World3D* world = static_cast<World3D*>(mem_get(sizeof(World3D)));
    world_defaults(world);
    world->shape = shape;
    if (shape == SHAPE_TORUS) torus_install(world);
    if (shape == SHAPE_TUNNEL) tunnel_install(world);
    if (shape == SHAPE_PLANE) plane_install(world);
    world->goal_count = world->faceoff_count = 2;
    world->goals = static_cast<Goal**>(mem_get(2 * sizeof(Goal*)));
    world->faceoffs = static_cast<Faceoff**>(mem_get(2 * sizeof(Faceoff*)));
    for (int i = 0; i < 2; ++i) {
        world->goals[i] = static_cast<Goal*>(mem_get(sizeof(Goal)));
        goal_init(world, world->goals[i]);
        world->goals[i]->position = {i ? -300.0 : 300.0, 0, 0};
        world->faceoffs[i] = static_cast<Faceoff*>(mem_get(sizeof(Faceoff)));
        world->faceoffs[i]->position = {0, 0, i * 100.0};
    }
    return world;
}

int load(World3D* world, const char* text, int size) {
    switch (world->shape) {
    case SHAPE_TORUS: return torus_load_map_text(world, text, size);
    case SHAPE_TUNNEL: return tunnel_load_map_text(world, text, size);
    default: return plane_load_map_text(world, text, size);
    }
}

void drive(World3D* world) {
    const ShapeOps& ops = world->shape_ops;
    WorldObject obj;
    obj_init(&obj);
    obj.position = {120, 0, -40};
    if (ops.locate(world, &obj) < 0) return;
    ops.loc_to_frame(world, &obj.position, &obj.forward, &obj.up, &obj.centre, obj.loc);
    obj.ahead = obj.position + obj.forward;
    const double moves[] = {40.0, -15.0, 900.0, -3000.0, 12.5};
    for (double d : moves) {
        ops.move(world, &obj, d);
        obj_update_forward(world, &obj);
        ops.update_frame(world, &obj);
        ops.turn(world, &obj, d * 0.1);
        ops.add_height(world, &obj, -2.0);
        obj.height = -ops.get_height(world, &obj);
    }
    double bearing = 0.0, distance = 0.0;
    ops.distance_bearing(world, &obj, &obj.position, obj.loc, &bearing, &distance);
    obj_free_maploc(&obj);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Folder folder;
    static unsigned runs = 0;
    if (!script_is_up()) script_init();
    math_tables_init();
    if (size < 1) return 0;
    static const uint8_t kShapes[3] = {SHAPE_TORUS, SHAPE_TUNNEL, SHAPE_PLANE};
    World3D* world = make_world(kShapes[data[0] % 3]);
    if (load(world, reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1)) == 0) drive(world);
    world_free(world);
    if (++runs % 512 == 0) {
        err_log_close();
        std::remove("Disp_Err.err");
    }
    return 0;
}
