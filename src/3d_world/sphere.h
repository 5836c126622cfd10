// The sphere arena: one sphere, or two spheres joined by a straight tube
// along the y axis. Objects ride on the inside of the surface while the
// world's orientation is -1 (their up vector points into the sphere).
#pragma once

#include "3d_world/shape.h"
#include "core/script.h"

#include <cstdint>

enum : uint8_t { SPHERE_SPH0 = 0, SPHERE_TUBE = 1, SPHERE_SPH1 = 2 };

// A place on the arena: a region with two angles on a sphere, or a distance
// and an around-angle in the tube; and a heading (0 north on a sphere, along
// the axis towards sphere 1 in the tube; turned right-handed about up).
struct SphereLoc : MapLoc {
    uint8_t region;
    double heading;
    double azimuth;    // atan2(z, x) relative to the sphere's centre
    double elevation;  // atan2(y, sqrt(x^2 + z^2))
    double distance;   // along the tube from sphere 0's ring
    double around;     // around the tube, 0..360
};

constexpr int SPHERE_GADGET_LOCS = 10;

struct SphereMap {
    int32_t two_spheres;
    int32_t limit_on;       // one sphere: objects stay below an elevation
    double elevation;       // two spheres: the ring of sphere 0; one sphere: the limit
    double tube_length;
    double radius;          // shapes the tube and the second sphere
    Vec3 tube_start;        // centre of sphere 0's ring
    Vec3 centre0;
    Vec3 centre1;
    double tube_radius;
    Vec3 tube_axis;
    Vec3 tube_zero;         // the wall point of around-angle 0, relative to the axis
    double tube_deg_per_unit;
    SphereLoc gadget_locs[SPHERE_GADGET_LOCS];
    SphereLoc tunnel_loc;   // where players start
};

inline SphereLoc* sphere_loc(MapLoc* loc) { return static_cast<SphereLoc*>(loc); }
inline const SphereLoc* sphere_loc(const MapLoc* loc) { return static_cast<const SphereLoc*>(loc); }
SphereMap* sphere_map(World3D* world);

// The map script's two commands (user record: the World3D).
constexpr int SPHERE_MAP_COMMAND_COUNT = 2;
extern const ScriptCommand sphere_map_commands[SPHERE_MAP_COMMAND_COUNT];

void sphere_install(World3D* world);
int sphere_load_map(World3D* world, const char* name);
// The same with the map script given as text.
int sphere_load_map_text(World3D* world, const char* text, int size);
void sphere_free_map(World3D* world);
MapLoc* sphere_alloc_loc();
int sphere_locate(World3D* world, WorldObject* obj);
void sphere_copy_loc(MapLoc* dst, const MapLoc* src);
void sphere_loc_to_frame(World3D* world, Vec3* position, Vec3* forward, Vec3* up, Vec3* centre,
                         const MapLoc* loc);
void sphere_update_frame(World3D* world, WorldObject* obj);
double sphere_get_height(World3D* world, WorldObject* obj);
void sphere_set_height(World3D* world, WorldObject* obj, double height);
double sphere_add_height(World3D* world, WorldObject* obj, double drop);
void sphere_turn(World3D* world, WorldObject* obj, double angle);
int sphere_is_near(World3D* world, WorldObject* obj, WorldObject* target);
double sphere_object_distance(World3D* world, WorldObject* obj, WorldObject* target);
int sphere_distance_bearing(World3D* world, WorldObject* obj, const Vec3* point, const MapLoc* point_loc,
                            double* bearing, double* distance);
void sphere_place_players(World3D* world);
int sphere_enter_from_tunnel(World3D* world, Player* player);
int sphere_place_gadget(World3D* world, WorldObject* gadget, int index);
void sphere_project_point(World3D* world, PowerSource* source, PowerBeam* beam);
void sphere_set_direction(World3D* world, WorldObject* obj, const Vec3* direction);
double sphere_distance_to_finish(World3D* world, Player* player);
int sphere_show_sections(World3D* world);
// The heading of world direction d at a sphere place (azimuth, elevation).
double sphere_heading(const Vec3* d, double azimuth, double elevation);

// Motion and collision.
void sphere_move(World3D* world, WorldObject* obj, double distance);
int sphere_collide(World3D* world, WorldObject* a, WorldObject* b, double* impact);
int sphere_collide_on_sphere(World3D* world, WorldObject* a, WorldObject* b, Vec3* edge, Vec3* contact,
                             double* distance);
int sphere_collide_in_tube(World3D* world, WorldObject* a, WorldObject* b, Vec3* edge, Vec3* contact,
                           double* distance);
