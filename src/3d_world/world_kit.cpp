// The world's bridge to the 3D kit.
#include "3d_world/world_kit.h"

#include "model/model.h"
#include "platform/kit3d/rw.h"

Clump* world_read_model(const char* file_name) { return model_read_shape(file_name); }

void world_matrix_set_frame(Matrix* matrix, const Vec3& side, const Vec3& up, const Vec3& forward,
                            const Vec3& position) {
    if (!matrix) return;
    // Only the position row is scaled; the three axes keep their length. A position of (25, 0, 50)
    // is stored as (2.5, 0, 5). Columns 0 to 2 are written and column 3 is left as the matrix had
    // it.
    const Vec3 rows[4] = {side, up, forward, position * 0.1};
    for (int r = 0; r < 4; ++r) {
        rw_matrix_set_element(matrix, r, 0, static_cast<RwReal>(rows[r].x));
        rw_matrix_set_element(matrix, r, 1, static_cast<RwReal>(rows[r].y));
        rw_matrix_set_element(matrix, r, 2, static_cast<RwReal>(rows[r].z));
    }
}

void world_matrix_set_translation(Matrix* matrix, const Vec3& position) {
    if (!matrix) return;
    const Vec3 p = position * 0.1;
    // RW_REPLACE drops the matrix's earlier contents, so a rotation set before this call is lost.
    rw_matrix_translate(matrix, static_cast<RwReal>(p.x), static_cast<RwReal>(p.y), static_cast<RwReal>(p.z),
                        RW_REPLACE);
}
