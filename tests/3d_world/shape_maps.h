// Small arenas of every shape, installed into a world with their maps, and
// a starting place on each, for the tests that run across the shapes.
#pragma once

#include "3d_world/plane.h"
#include "3d_world/sphere.h"
#include "3d_world/torus.h"
#include "3d_world/tunnel.h"
#include "3d_world/object.h"
#include "3d_world/world.h"

#include <string>

inline int install_one_sphere(World3D* world) {
    world->shape = SHAPE_SPHERE;
    sphere_install(world);
    world->scale = 400.0;
    return world->shape_ops.load_map(world, "NULL");
}

inline int install_two_spheres(World3D* world) {
    world->shape = SHAPE_SPHERE;
    sphere_install(world);
    world->scale = 500.0;
    const std::string map = "map (TRUE, 500, 60, 150)";
    return sphere_load_map_text(world, map.data(), static_cast<int>(map.size()));
}

inline void start_on_sphere(World3D*, WorldObject* obj) {
    SphereLoc* loc = sphere_loc(obj->loc);
    loc->azimuth = 35.0;
    loc->elevation = 50.0;
    loc->heading = 10.0;
}

// Just below the ring, heading for the tube.
inline void start_at_ring(World3D*, WorldObject* obj) {
    SphereLoc* loc = sphere_loc(obj->loc);
    loc->azimuth = -20.0;
    loc->elevation = 59.8;
    loc->heading = 0.0;
}

template <int (*Load)(World3D*, const char*, int)>
inline int load_text(World3D* world, const std::string& text) {
    return Load(world, text.data(), static_cast<int>(text.size()));
}

// A bowl rising to 150 at the rim, ridden 2 units above.
inline const char* const kBowl =
    "function (X, X, MULT, 0.0006, MULT)\n"
    "deriv (X, 0.0012, MULT)\n";

inline int install_plane(World3D* world) {
    world->shape = SHAPE_PLANE;
    plane_install(world);
    return load_text<plane_load_map_text>(world, std::string("map (2.0)\n") + kBowl);
}

inline int install_plane_keeping_heading(World3D* world) {
    world->shape = SHAPE_PLANE;
    plane_install(world);
    return load_text<plane_load_map_text>(world, std::string("map (2.0, TRUE)\n") + kBowl);
}

inline void start_on_plane(World3D* world, WorldObject* obj) {
    PlaneLoc* loc = plane_loc(obj->loc);
    Vec3 p = {200.0, 0.0, -120.0};
    plane_surface_y(plane_map(world), &p);
    loc->x = p.x;
    loc->y = p.y;
    loc->z = p.z;
}

inline void start_heading_on_plane(World3D* world, WorldObject* obj) {
    start_on_plane(world, obj);
    plane_loc(obj->loc)->keeps_heading = 1;
    plane_loc(obj->loc)->heading = 60.0;
}

// A stadium: two half turns of two right angles each, joined by straight
// sections, the second half turn rolled a little and back.
inline int install_torus(World3D* world) {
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

inline void start_in_torus(World3D*, WorldObject* obj) {
    TorusLoc* loc = torus_loc(obj->loc);
    loc->section = 2;
    loc->distance = 100.0;
    loc->around = 20.0;
    loc->heading = 15.0;
}

// Straight, a right angle, straight, an eighth of a turn, straight.
inline int install_tunnel(World3D* world) {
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

inline void start_in_tunnel(World3D*, WorldObject* obj) {
    TunnelLoc* loc = tunnel_loc(obj->loc);
    loc->distance = 50.0;
    loc->around = -30.0;
}
