// Shared fixtures of the arena tests: a fresh world in its own folder, the
// error log it writes, and objects placed on its surface.
#pragma once

#include "3d_world/object.h"
#include "3d_world/sphere.h"
#include "3d_world/world.h"
#include "core/err.h"
#include "core/mem.h"
#include "core/script.h"
#include "support/exit_hook.h"

#include <gtest/gtest.h>

#include <string>
#include <deque>

// An object on the first sphere at (azimuth, elevation), heading from north,
// on the surface; a location is made for it when it has none.
inline void sphere_put(World3D* world, WorldObject* obj, double azimuth, double elevation, double heading = 0.0) {
    if (!obj->loc) world->shape_ops.locate(world, obj);
    SphereLoc* loc = sphere_loc(obj->loc);
    loc->region = SPHERE_SPH0;
    loc->azimuth = azimuth;
    loc->elevation = elevation;
    loc->heading = heading;
    world->shape_ops.loc_to_frame(world, &obj->position, &obj->forward, &obj->up, &obj->centre, obj->loc);
    obj->ahead = obj->position + obj->forward;
    obj->height = 0.0;
}

// A zeroed world record with its defaults, in a fresh current folder.
class WorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        script_init();
        math_tables_init();
        world = static_cast<World3D*>(mem_get(sizeof(World3D)));
        world_defaults(world);
    }
    void TearDown() override {
        for (WorldObject& obj : placed_) obj_free_maploc(&obj);
        world_free(world);
        script_shutdown();
        err_log_close();
    }
    // Everything logged so far (the log is closed and starts afresh).
    std::string log() {
        err_log_close();
        std::string text;
        try {
            text = dir_.read("Disp_Err.err");
        } catch (...) {
        }
        dir_.write("Disp_Err.err", "");
        return text;
    }
    // A one-sphere arena of the given scale with the map script text ("" for
    // none).
    void sphere_world(double scale, const std::string& map_script = "") {
        world->shape = SHAPE_SPHERE;
        sphere_install(world);
        world->scale = scale;
        ASSERT_EQ(map_script.empty() ? sphere_load_map(world, "NULL")
                                     : sphere_load_map_text(world, map_script.data(), static_cast<int>(map_script.size())),
                  0);
    }
    // An object at a place of a sphere region, heading given, height 0; the
    // fixture keeps it and frees its location.
    WorldObject& place(uint8_t region, double a, double b, double heading) {
        WorldObject* obj = &placed_.emplace_back();
        obj_init(obj);
        world->shape_ops.locate(world, obj);
        SphereLoc* loc = sphere_loc(obj->loc);
        loc->region = region;
        loc->heading = heading;
        if (region == SPHERE_TUBE) {
            loc->distance = a;
            loc->around = b;
        } else {
            loc->azimuth = a;
            loc->elevation = b;
        }
        world->shape_ops.loc_to_frame(world, &obj->position, &obj->forward, &obj->up, &obj->centre, obj->loc);
        obj->ahead = obj->position + obj->forward;
        return *obj;
    }
    // A move as the game makes it: the shape's move, then forward and up.
    void drive(WorldObject* obj, double distance) {
        world->shape_ops.move(world, obj, distance);
        obj_update_forward(world, obj);
        world->shape_ops.update_frame(world, obj);
    }

    const TempDir& dir() const { return dir_; }

    World3D* world = nullptr;

private:
    TempDir dir_;
    std::deque<WorldObject> placed_;
};

inline ::testing::AssertionResult near3(const Vec3& a, const Vec3& b, double tolerance) {
    const double d = vec3_length(a - b);
    if (d <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                         << b.y << ", " << b.z << "): " << d;
}
