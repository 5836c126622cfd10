// The six primitives of RWX scripts: block, cylinder, cone, disc, sphere and
// hemisphere. Each builds a new clump in the frame of the clump being built
// (moved by its transforms so far) and inserts it there with the current
// material.
#pragma once

#include <vector>

// Caps that keep a primitive's clump a sensible size (error 11 beyond).
constexpr int RWX_SIDES_MAX = 1024;
constexpr int RWX_DENSITY_MAX = 64;

// Each 1 on success, 0 with error 38 (no clump being built), 11 (a bad size,
// radius, side count or density) or 3 (out of memory).
int rwx_block(float width, float height, float depth);
int rwx_cylinder(float height, float bottom_radius, float top_radius, int sides);
int rwx_cone(float height, float radius, int sides);
int rwx_disc(float y_offset, float radius, int sides);
int rwx_sphere(float radius, int density);
int rwx_hemisphere(float radius, int density);

// The geometry of the subdivided octahedron behind sphere and hemisphere.
struct RwxPoint {
    float x, y, z;
};
struct RwxTriangle {
    int a, b, c;  // 1-based vertex indices
};
// Number of points of a sphere of density n (4n^2 + 2) and of its upper
// half with the equator (2n^2 + 2n + 1).
int rwx_sphere_point_count(int density, bool upper_half);
// The points on the unit sphere: the top, the rings from the top down, the
// bottom (or, for the upper half, down to the equator).
void rwx_sphere_points(int density, bool upper_half, std::vector<RwxPoint>* out);
// The 8n^2 triangles (4n^2 for the upper half), row by row from the top.
void rwx_sphere_triangles(int density, bool upper_half, std::vector<RwxTriangle>* out);
// The six quadrilaterals of the block over its corners i = 0..7 (x from bit
// 0, y from bit 1, z from bit 2), 1-based.
extern const int rwx_block_faces[6][4];
