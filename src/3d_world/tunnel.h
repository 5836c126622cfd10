// The tunnel arena: the race course of a RACE world, an open chain of tube
// sections from the start to the finish. Cycles ride on the inside wall,
// always facing along the course; steering takes them around the tube.
#pragma once

#include "3d_world/shape.h"
#include "3d_world/tube.h"
#include "core/script.h"

#include <cstdint>

// A place in the tunnel: a section, a distance along it and an angle around
// the tube (0 below the centre line, -180..180).
struct TunnelLoc : MapLoc {
    int32_t section;
    double distance;
    double around;
    int32_t exit_announced;  // in this visit of the section
};

// One section of the course, with its model drawn where its file puts it
// (never moved).
using TunnelSection = TubeSection;

// Sections a map may hold.
constexpr int TUNNEL_MAX_SECTIONS = 4096;
// How near the finish the exit is announced and the cycles pushed on.
constexpr double TUNNEL_EXIT_ZONE = 300.0;

struct TunnelMap {
    int32_t count;
    TunnelSection** sections;
    double half_width;      // the around-angle steering may reach either side of 0; 180: no limit
    int32_t window_loaded;  // the shown window has every model: motion slides it
};

inline TunnelLoc* tunnel_loc(MapLoc* loc) { return static_cast<TunnelLoc*>(loc); }
inline const TunnelLoc* tunnel_loc(const MapLoc* loc) { return static_cast<const TunnelLoc*>(loc); }
TunnelMap* tunnel_map(World3D* world);
// The section of a location (its index kept in range), or null without a map.
const TunnelSection* tunnel_section(World3D* world, const TunnelLoc* loc);

// The map script's two commands (user record: the world).
constexpr int TUNNEL_MAP_COMMAND_COUNT = 2;
extern const ScriptCommand tunnel_map_commands[TUNNEL_MAP_COMMAND_COUNT];

void tunnel_install(World3D* world);
int tunnel_load_map(World3D* world, const char* name);
// The same with the map script given as text.
int tunnel_load_map_text(World3D* world, const char* text, int size);
void tunnel_free_map(World3D* world);
MapLoc* tunnel_alloc_loc();
int tunnel_locate(World3D* world, WorldObject* obj);
void tunnel_copy_loc(MapLoc* dst, const MapLoc* src);
void tunnel_loc_to_frame(World3D* world, Vec3* position, Vec3* forward, Vec3* up, Vec3* centre, const MapLoc* loc);
void tunnel_update_frame(World3D* world, WorldObject* obj);
double tunnel_get_height(World3D* world, WorldObject* obj);
double tunnel_add_height(World3D* world, WorldObject* obj, double drop);
void tunnel_set_height(World3D* world, WorldObject* obj, double height);
void tunnel_turn(World3D* world, WorldObject* obj, double angle);
void tunnel_move(World3D* world, WorldObject* obj, double distance);
int tunnel_collide(World3D* world, WorldObject* a, WorldObject* b, double* impact);
int tunnel_is_near(World3D* world, WorldObject* obj, WorldObject* target);
int tunnel_show_sections(World3D* world);
int tunnel_hide_sections(World3D* world);
double tunnel_object_distance(World3D* world, WorldObject* obj, WorldObject* target);
int tunnel_distance_bearing(World3D* world, WorldObject* obj, const Vec3* point, const MapLoc* point_loc,
                            double* bearing, double* distance);
double tunnel_distance_to_finish(World3D* world, Player* player);
void tunnel_place_players(World3D* world);
int tunnel_place_gadget(World3D* world, WorldObject* gadget, int index);
void tunnel_project_point(World3D* world, PowerSource* source, PowerBeam* beam);
void tunnel_set_direction(World3D* world, WorldObject* obj, const Vec3* direction);
