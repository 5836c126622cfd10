// The world's bridge to the 3D kit: the model reader, and placement matrices
// (the kit works in floats at a tenth of world units).
#pragma once

#include "3d_world/maths.h"

struct Clump;
struct Matrix;

// The one call of the model reader.
Clump* world_read_model(const char* file_name);
// Rows side, up, forward and position x 0.1, each element set as a float.
void world_matrix_set_frame(Matrix* matrix, const Vec3& side, const Vec3& up, const Vec3& forward,
                            const Vec3& position);
// A translation by position x 0.1 (replace).
void world_matrix_set_translation(Matrix* matrix, const Vec3& position);
