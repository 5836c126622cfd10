// The plane arena: a surface of revolution y = f(r) about the y axis, f and
// its slope given by the map script in the function language. Objects ride
// on top of it at the map's base height, out to the horizontal radius of the
// world's scale.
#pragma once

#include "3d_world/func.h"
#include "3d_world/shape.h"
#include "core/script.h"

#include <cstdint>

// A place: the surface point under the object, its height above the ride
// height, and a heading (0 outward along the surface, -180..180) that the
// frame follows only while keeps_heading is set.
struct PlaneLoc : MapLoc {
    double x, y, z;
    double height;
    double heading;
    int32_t keeps_heading;
};

constexpr int PLANE_GADGET_LOCS = 10;

struct PlaneMap {
    double base_height;
    FuncProgram* function;
    FuncProgram* slope;
    int32_t keeps_heading;  // players' locations follow their heading
    PlaneLoc gadget_locs[PLANE_GADGET_LOCS];
};

inline PlaneLoc* plane_loc(MapLoc* loc) { return static_cast<PlaneLoc*>(loc); }
inline const PlaneLoc* plane_loc(const MapLoc* loc) { return static_cast<const PlaneLoc*>(loc); }
PlaneMap* plane_map(World3D* world);

// The map script's four commands (user record: the world).
constexpr int PLANE_MAP_COMMAND_COUNT = 4;
extern const ScriptCommand plane_map_commands[PLANE_MAP_COMMAND_COUNT];

void plane_install(World3D* world);
int plane_load_map(World3D* world, const char* name);
// The same with the map script given as text.
int plane_load_map_text(World3D* world, const char* text, int size);
void plane_free_map(World3D* world);
MapLoc* plane_alloc_loc();
int plane_locate(World3D* world, WorldObject* obj);
void plane_copy_loc(MapLoc* dst, const MapLoc* src);
void plane_loc_to_frame(World3D* world, Vec3* position, Vec3* forward, Vec3* up, Vec3* centre, const MapLoc* loc);
void plane_update_frame(World3D* world, WorldObject* obj);
double plane_get_height(World3D* world, WorldObject* obj);
double plane_add_height(World3D* world, WorldObject* obj, double drop);
void plane_set_height(World3D* world, WorldObject* obj, double height);
void plane_turn(World3D* world, WorldObject* obj, double angle);
void plane_move(World3D* world, WorldObject* obj, double distance);
int plane_collide(World3D* world, WorldObject* a, WorldObject* b, double* impact);
int plane_is_near(World3D* world, WorldObject* obj, WorldObject* target);
int plane_hide_sections(World3D* world);
double plane_object_distance(World3D* world, WorldObject* obj, WorldObject* target);
int plane_distance_bearing(World3D* world, WorldObject* obj, const Vec3* point, const MapLoc* point_loc,
                           double* bearing, double* distance);
double plane_distance_to_finish(World3D* world, Player* player);
void plane_place_players(World3D* world);
int plane_enter_from_tunnel(World3D* world, Player* player);
int plane_place_gadget(World3D* world, WorldObject* gadget, int index);
void plane_project_point(World3D* world, PowerSource* source, PowerBeam* beam);
void plane_set_direction(World3D* world, WorldObject* obj, const Vec3* direction);

// point.y := f of its horizontal radius; returns it.
double plane_surface_y(const PlaneMap* map, Vec3* point);
// Up at point p (the surface normal) and, while loc keeps its heading, the
// forward vector of that heading.
void plane_frame_at(const PlaneMap* map, const Vec3& p, Vec3* forward, Vec3* up, const PlaneLoc* loc);
