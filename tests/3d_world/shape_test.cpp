// Every arena shape driven through its 24 operations alone: seeded random
// moves, turns and height changes, with the frame rule checked after each.
#include "3d_world/shape.h"

#include "3d_world/sphere.h"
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
    // Regions the walk must visit (the shape's own numbering), or 0.
    int regions;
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

const ShapeCase kShapes[] = {
    // On a sphere the location is read back from the position itself.
    {"OneSphere", install_one_sphere, start_on_sphere, 1e-3, 0},
    // In the tube the location follows the position within one table step.
    {"TwoSpheres", install_two_spheres, start_at_ring, 0.5, 3},
};

class ShapeSuite : public WorldTest, public ::testing::WithParamInterface<ShapeCase> {
protected:
    // The region (or section) an object is in, for the visit count.
    int region_of(const WorldObject& obj) const {
        return world->shape == SHAPE_SPHERE ? sphere_loc(obj.loc)->region : 0;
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
            EXPECT_NEAR(vec3_length(lead), 1.0, 0.15);
        }
        Vec3 p, f, u, c;
        world->shape_ops.loc_to_frame(world, &p, &f, &u, &c, obj.loc);
        EXPECT_TRUE(near3(p + u * obj.height, obj.position, GetParam().tolerance));
        EXPECT_NEAR(vec3_length(u), 1.0, 1e-9);
    }
};

TEST_P(ShapeSuite, FrameRuleHoldsOverARandomDrive) {
    const ShapeCase& shape = GetParam();
    ASSERT_EQ(shape.install(world), 0);
    const ShapeOps& ops = world->shape_ops;
    for (int slot = 0; slot < SHAPE_OP_COUNT; ++slot) {
        const void* const* slots = reinterpret_cast<const void* const*>(&ops);
        EXPECT_NE(slots[slot], nullptr) << "slot " << slot;
    }
    WorldObject obj;
    obj_init(&obj);
    ASSERT_EQ(ops.locate(world, &obj), 0);
    shape.start(world, &obj);
    ops.loc_to_frame(world, &obj.position, &obj.forward, &obj.up, &obj.centre, obj.loc);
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
            ops.turn(world, &obj, math_random(__FILE__, __LINE__, -25.0, 25.0));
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
    if (shape.regions) {
        EXPECT_EQ(static_cast<int>(visited.size()), shape.regions);
    }
    obj_free_maploc(&obj);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ShapeSuite, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<ShapeCase>& info) { return info.param.name; });

}  // namespace
