// The arena shape interface: the 24 operations through which everything
// outside a shape reaches its surface, and the shape's own locations.
#pragma once

#include "3d_world/maths.h"

#include <cstdint>

struct World3D;
struct WorldObject;
struct Player;
struct PowerSource;
struct PowerBeam;

// Arena kinds held in World3D::shape.
enum : uint8_t { SHAPE_SPHERE = 0, SHAPE_TORUS = 1, SHAPE_TUNNEL = 2, SHAPE_PLANE = 3, SHAPE_NONE = 4 };

// A location on the arena surface in the shape's own coordinates. Each shape
// derives its own form (SphereLoc, TorusLoc, TunnelLoc, PlaneLoc); everyone
// else obtains one only from alloc_loc or locate, copies it only with
// copy_loc, and the one holder frees it with mem_free. Behaviours that belong
// to a single shape test World3D::shape first and then read that shape's form.
struct MapLoc {};

// The 24 slots, in their order. Heights travel as a drop and a negated height:
// get_height returns minus the height, add_height takes a drop (positive
// downwards) and is negative only when the object crossed to the other side.
// After any operation that moves, turns or places an object, its ahead point
// is its position plus its forward vector.
struct ShapeOps {
    int (*is_near)(World3D* world, WorldObject* obj, WorldObject* target);
    double (*object_distance)(World3D* world, WorldObject* obj, WorldObject* target);
    int (*collide)(World3D* world, WorldObject* a, WorldObject* b, double* impact);
    void (*move)(World3D* world, WorldObject* obj, double distance);
    void (*turn)(World3D* world, WorldObject* obj, double angle);
    double (*get_height)(World3D* world, WorldObject* obj);
    double (*add_height)(World3D* world, WorldObject* obj, double drop);
    void (*set_height)(World3D* world, WorldObject* obj, double height);
    void (*place_players)(World3D* world);
    int (*enter_from_tunnel)(World3D* world, Player* player);
    int (*locate)(World3D* world, WorldObject* obj);
    void (*update_frame)(World3D* world, WorldObject* obj);
    // The gadget is given by its WorldObject head.
    int (*place_gadget)(World3D* world, WorldObject* gadget, int index);
    int (*show_sections)(World3D* world);
    int (*hide_sections)(World3D* world);
    int (*load_map)(World3D* world, const char* name);
    void (*copy_loc)(MapLoc* dst, const MapLoc* src);
    MapLoc* (*alloc_loc)();
    void (*loc_to_frame)(World3D* world, Vec3* position, Vec3* forward, Vec3* up, Vec3* centre,
                         const MapLoc* loc);
    void (*free_map)(World3D* world);
    int (*distance_bearing)(World3D* world, WorldObject* obj, const Vec3* point, const MapLoc* point_loc,
                            double* bearing, double* distance);
    double (*distance_to_finish)(World3D* world, Player* player);
    void (*project_point)(World3D* world, PowerSource* source, PowerBeam* beam);
    void (*set_direction)(World3D* world, WorldObject* obj, const Vec3* direction);
};

constexpr int SHAPE_OP_COUNT = 24;
static_assert(sizeof(ShapeOps) == SHAPE_OP_COUNT * sizeof(void (*)()), "24 slots");
