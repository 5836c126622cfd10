// Every arena shape driven through its 24 operations alone: seeded random
// moves, turns and height changes, with the frame rule checked after each.
#include "3d_world/shape.h"

#include "3d_world/plane.h"
#include "3d_world/sphere.h"
#include "3d_world/torus.h"
#include "3d_world/tunnel.h"
#include "world_fixture.h"

#include <cmath>
#include <set>
#include <string>

namespace {

struct ShapeCase {
    const char* name;
    // Installs the shape into a fresh world and loads its map; 0 on success.
    int (*install)(World3D* world);
    // Puts a located object at its starting place.
    void (*start)(World3D* world, WorldObject* obj);
    // How far loc_to_frame may put the position from the object's own.
    double tolerance;
    // How many regions or sections the walk must visit at least.
    int regions;
    // How far above the surface objects ride at height 0.
    double ride = 0.0;
    // Whether the location holds the height (loc_to_frame then gives the
    // point at that height).
    bool loc_height = false;
    // How far a moved ahead point may lie from one unit.
    double lead = 0.15;
    // The largest random turn of the drive.
    double steer = 25.0;
};

int install_one_sphere(World3D* world) {
    world->shape = SHAPE_SPHERE;
    sphere_install(world);
    world->scale = 400.0;
    return world->shape_ops.load_map(world, "NULL");
}

int install_two_spheres(World3D* world) {
    world->shape = SHAPE_SPHERE;
    sphere_install(world);
    world->scale = 500.0;
    const std::string map = "map (TRUE, 500, 60, 150)";
    return sphere_load_map_text(world, map.data(), static_cast<int>(map.size()));
}

void start_on_sphere(World3D*, WorldObject* obj) {
    SphereLoc* loc = sphere_loc(obj->loc);
    loc->azimuth = 35.0;
    loc->elevation = 50.0;
    loc->heading = 10.0;
}

// Just below the ring, heading for the tube.
void start_at_ring(World3D*, WorldObject* obj) {
    SphereLoc* loc = sphere_loc(obj->loc);
    loc->azimuth = -20.0;
    loc->elevation = 59.8;
    loc->heading = 0.0;
}

template <int (*Load)(World3D*, const char*, int)>
int load_text(World3D* world, const std::string& text) {
    return Load(world, text.data(), static_cast<int>(text.size()));
}

// A bowl rising to 150 at the rim, ridden 2 units above.
const char* const kBowl =
    "function (X, X, MULT, 0.0006, MULT)\n"
    "deriv (X, 0.0012, MULT)\n";

int install_plane(World3D* world) {
    world->shape = SHAPE_PLANE;
    plane_install(world);
    return load_text<plane_load_map_text>(world, std::string("map (2.0)\n") + kBowl);
}

int install_plane_keeping_heading(World3D* world) {
    world->shape = SHAPE_PLANE;
    plane_install(world);
    return load_text<plane_load_map_text>(world, std::string("map (2.0, TRUE)\n") + kBowl);
}

void start_on_plane(World3D* world, WorldObject* obj) {
    PlaneLoc* loc = plane_loc(obj->loc);
    Vec3 p = {200.0, 0.0, -120.0};
    plane_surface_y(plane_map(world), &p);
    loc->x = p.x;
    loc->y = p.y;
    loc->z = p.z;
}

void start_heading_on_plane(World3D* world, WorldObject* obj) {
    start_on_plane(world, obj);
    plane_loc(obj->loc)->keeps_heading = 1;
    plane_loc(obj->loc)->heading = 60.0;
}

// A stadium: two half turns of two right angles each, joined by straight
// sections, the second half turn rolled a little and back.
int install_torus(World3D* world) {
    world->shape = SHAPE_TORUS;
    torus_install(world);
    return load_text<torus_load_map_text>(world,
                                          "map (6, 0, 0, 0, 0, 0, 1, 1, 0, 0)\n"
                                          "section (0, NULL, 942.4778, 0, FALSE, 90)\n"
                                          "section (1, NULL, 942.4778, 0, FALSE, 90)\n"
                                          "section (2, NULL, 400, 0, FALSE, 0)\n"
                                          "section (3, NULL, 942.4778, 0, FALSE, 90)\n"
                                          "section (4, NULL, 942.4778, 0, FALSE, 90)\n"
                                          "section (5, NULL, 400, 0, FALSE, 0)\n");
}

void start_in_torus(World3D*, WorldObject* obj) {
    TorusLoc* loc = torus_loc(obj->loc);
    loc->section = 2;
    loc->distance = 100.0;
    loc->around = 20.0;
    loc->heading = 15.0;
}

// Straight, a right angle, straight, an eighth of a turn, straight.
int install_tunnel(World3D* world) {
    world->shape = SHAPE_TUNNEL;
    tunnel_install(world);
    return load_text<tunnel_load_map_text>(world,
                                           "map (5)\n"
                                           "section (0, NULL, 0, 0, 0, 0, 0, 1, 1, 0, 0, 600, 0)\n"
                                           "section (1, NULL, 0, 0, 0, 0, 0, 0, 1, 0, 0, 942.4778, 90)\n"
                                           "section (2, NULL, 0, 0, 0, 0, 0, 0, 1, 0, 0, 400, 0)\n"
                                           "section (3, NULL, 0, 0, 0, 0, 0, 0, 1, 0, 0, 600, 45)\n"
                                           "section (4, NULL, 0, 0, 0, 0, 0, 0, 1, 0, 0, 600, 0)\n");
}

void start_in_tunnel(World3D*, WorldObject* obj) {
    TunnelLoc* loc = tunnel_loc(obj->loc);
    loc->distance = 50.0;
    loc->around = -30.0;
}

const ShapeCase kShapes[] = {
    // On a sphere the location is read back from the position itself.
    {"OneSphere", install_one_sphere, start_on_sphere, 1e-3, 0},
    // In the tube the location follows the position within one table step.
    {"TwoSpheres", install_two_spheres, start_at_ring, 0.5, 3},
    // The plane keeps the surface point itself.
    {"Plane", install_plane, start_on_plane, 1e-6, 0, 2.0, true},
    {"PlaneKeepingHeading", install_plane_keeping_heading, start_heading_on_plane, 1e-6, 0, 2.0, true},
    // Torus and tunnel locations follow the exact motion within a table step
    // of the angles around the tube and along a bend of radius 600. Gentle
    // steering keeps the torus drive going round the ring.
    {"Torus", install_torus, start_in_torus, 3.0, 6, 0.0, false, 0.15, 3.0},
    // A tunnel's ahead point is one unit of the bend's centre line further
    // round, nearer on the inside of the bend, further on the outside; its
    // steering turns by table steps while the location counts the angles
    // asked for, so the two drift apart by a few units over the drive.
    {"Tunnel", install_tunnel, start_in_tunnel, 10.0, 5, 0.0, false, 0.85},
};

class ShapeSuite : public WorldTest, public ::testing::WithParamInterface<ShapeCase> {
protected:
    // The region (or section) an object is in, for the visit count.
    int region_of(const WorldObject& obj) const {
        switch (world->shape) {
        case SHAPE_SPHERE: return sphere_loc(obj.loc)->region;
        case SHAPE_TORUS: return torus_loc(obj.loc)->section;
        case SHAPE_TUNNEL: return tunnel_loc(obj.loc)->section;
        default: return 0;
        }
    }

    // The ahead point lies along forward. It is exactly one unit on where a
    // frame is placed (placed); after that the shapes move it as a point of
    // its own: one unit of arc measured at the surface, moved along its own
    // radius by a height change, so its distance stays near one.
    void check(const WorldObject& obj, const char* op, int step, bool placed) {
        SCOPED_TRACE(std::string(op) + " at step " + std::to_string(step) + " region " +
                     std::to_string(region_of(obj)) + " height " + std::to_string(obj.height));
        EXPECT_NEAR(vec3_length(obj.up), 1.0, 1e-9);
        EXPECT_NEAR(vec3_length(obj.forward), 1.0, 1e-9);
        // Forward lies in the tangent plane (a frame's north is the chord to
        // one degree further, half a degree off it).
        EXPECT_LT(std::fabs(vec3_dot(obj.forward, obj.up)), 0.01);
        const Vec3 lead = obj.ahead - obj.position;
        Vec3 direction = lead;
        math_normalize(&direction);
        EXPECT_TRUE(near3(direction, obj.forward, 1e-9));
        if (placed) {
            EXPECT_TRUE(near3(obj.ahead, obj.position + obj.forward, 1e-12));
        } else {
            EXPECT_NEAR(vec3_length(lead), 1.0, GetParam().lead);
        }
        Vec3 p, f, u, c;
        world->shape_ops.loc_to_frame(world, &p, &f, &u, &c, obj.loc);
        const double above = GetParam().ride + (GetParam().loc_height ? 0.0 : obj.height);
        EXPECT_TRUE(near3(p + u * above, obj.position, GetParam().tolerance));
        EXPECT_NEAR(vec3_length(u), 1.0, 1e-9);
    }
};

TEST_P(ShapeSuite, FrameRuleHoldsOverARandomDrive) {
    const ShapeCase& shape = GetParam();
    ASSERT_EQ(shape.install(world), 0);
    const ShapeOps& ops = world->shape_ops;
    // Every slot is filled, but a tunnel has nothing to enter from a tunnel.
    for (int slot = 0; slot < SHAPE_OP_COUNT; ++slot) {
        const void* const* slots = reinterpret_cast<const void* const*>(&ops);
        if (slot == 9 && world->shape == SHAPE_TUNNEL)
            EXPECT_EQ(slots[slot], nullptr);
        else
            EXPECT_NE(slots[slot], nullptr) << "slot " << slot;
    }
    WorldObject obj;
    obj_init(&obj);
    ASSERT_EQ(ops.locate(world, &obj), 0);
    shape.start(world, &obj);
    ops.loc_to_frame(world, &obj.position, &obj.forward, &obj.up, &obj.centre, obj.loc);
    obj.ahead = obj.position + obj.forward;
    ops.set_height(world, &obj, 0.0);
    obj.ahead = obj.position + obj.forward;
    check(obj, "start", 0, true);

    math_seed_random(MATH_NET_SEED);
    std::set<int> visited;
    for (int step = 1; step <= 3000; ++step) {
        const double pick = math_random(__FILE__, __LINE__, 0.0, 1.0);
        if (pick < 0.6) {
            ops.move(world, &obj, math_random(__FILE__, __LINE__, -4.0, 12.0));
            obj_update_forward(world, &obj);
            ops.update_frame(world, &obj);
            obj.height = -ops.get_height(world, &obj);
            check(obj, "move", step, false);
        } else if (pick < 0.85) {
            ops.turn(world, &obj, math_random(__FILE__, __LINE__, -shape.steer, shape.steer));
            obj_update_forward(world, &obj);
            check(obj, "turn", step, false);
        } else {
            double drop = math_random(__FILE__, __LINE__, -6.0, 6.0);
            if (obj.height - drop < 0.0 || obj.height - drop > 40.0) drop = -drop;
            ASSERT_GE(ops.add_height(world, &obj, drop), 0.0);
            obj.height = -ops.get_height(world, &obj);
            obj_update_forward(world, &obj);
            check(obj, "height", step, false);
        }
        visited.insert(region_of(obj));
        if (HasFailure()) break;
    }
    EXPECT_GE(static_cast<int>(visited.size()), shape.regions);
    obj_free_maploc(&obj);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ShapeSuite, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<ShapeCase>& info) { return info.param.name; });

}  // namespace
