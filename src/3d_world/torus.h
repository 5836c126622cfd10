// The torus arena: a closed ring of tube sections, straight or bent, each
// starting where the one before it ends. Objects ride on the inside wall of
// the tube, their up vector pointing at its centre line.
#pragma once

#include "3d_world/shape.h"
#include "3d_world/tube.h"
#include "core/script.h"

#include <cstdint>

// A place: a section, the distance along its centre line, the angle around
// the tube (0 opposite the section's up, -180..180) and a heading from the
// section's forward direction about the object's up (-180..180).
struct TorusLoc : MapLoc {
    int32_t section;
    double distance;
    double around;
    double heading;
};

// One section of the ring, with its model placed by the game.
using TorusSection = TubeSection;

constexpr int TORUS_GADGET_LOCS = 10;
// Sections a map may hold.
constexpr int TORUS_MAX_SECTIONS = 4096;

struct TorusMap {
    int32_t count;
    TorusSection** sections;  // count entries; null until a section command fills one
    double max_around;
    double min_around;
    TorusLoc tunnel_loc;      // where a cycle arriving from a tunnel world is put
    TorusLoc gadget_locs[TORUS_GADGET_LOCS];
    double ring_length;       // the sections' lengths together
};

inline TorusLoc* torus_loc(MapLoc* loc) { return static_cast<TorusLoc*>(loc); }
inline const TorusLoc* torus_loc(const MapLoc* loc) { return static_cast<const TorusLoc*>(loc); }
TorusMap* torus_map(World3D* world);
// The section of a location (its index kept in range), or null without a map.
const TorusSection* torus_section(World3D* world, const TorusLoc* loc);

// The map script's three commands (user record: the map reader).
constexpr int TORUS_MAP_COMMAND_COUNT = 3;
extern const ScriptCommand torus_map_commands[TORUS_MAP_COMMAND_COUNT];

void torus_install(World3D* world);
int torus_load_map(World3D* world, const char* name);
// The same with the map script given as text.
int torus_load_map_text(World3D* world, const char* text, int size);
void torus_free_map(World3D* world);
MapLoc* torus_alloc_loc();
int torus_locate(World3D* world, WorldObject* obj);
void torus_copy_loc(MapLoc* dst, const MapLoc* src);
void torus_loc_to_frame(World3D* world, Vec3* position, Vec3* forward, Vec3* up, Vec3* centre, const MapLoc* loc);
void torus_update_frame(World3D* world, WorldObject* obj);
double torus_get_height(World3D* world, WorldObject* obj);
double torus_add_height(World3D* world, WorldObject* obj, double drop);
void torus_set_height(World3D* world, WorldObject* obj, double height);
void torus_turn(World3D* world, WorldObject* obj, double angle);
void torus_move(World3D* world, WorldObject* obj, double distance);
int torus_collide(World3D* world, WorldObject* a, WorldObject* b, double* impact);
int torus_is_near(World3D* world, WorldObject* obj, WorldObject* target);
int torus_show_sections(World3D* world);
int torus_hide_sections(World3D* world);
double torus_object_distance(World3D* world, WorldObject* obj, WorldObject* target);
int torus_distance_bearing(World3D* world, WorldObject* obj, const Vec3* point, const MapLoc* point_loc,
                           double* bearing, double* distance);
double torus_distance_to_finish(World3D* world, Player* player);
void torus_place_players(World3D* world);
int torus_enter_from_tunnel(World3D* world, Player* player);
int torus_place_gadget(World3D* world, WorldObject* gadget, int index);
void torus_project_point(World3D* world, PowerSource* source, PowerBeam* beam);
void torus_set_direction(World3D* world, WorldObject* obj, const Vec3* direction);

