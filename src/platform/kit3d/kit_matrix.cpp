// Matrices in row-vector form, matrix stacks and the global modelling stack.
// Everything here is plain float arithmetic in the order written, so the
// results are the same on every machine.
#include <cmath>
#include <new>

#include "platform/kit3d/kit_internal.h"

// Builds, combines and inverts 4x4 transforms, and keeps them singly or in stacks. Points are rows
// multiplied from the left, so translation sits in row 3 and the left factor of a product acts
// first. The scale, rotate, translate and transform calls each build or take an M4 and pass it
// through combine_into, which checks the target and mode before m4_combine writes. The modelling
// calls do the same on the top of one global stack, created on first use. Inversion counts on the
// last column being 0, 0, 0, 1, which the element setters preserve.
struct Matrix {
    M4 m;
    Matrix* list_prev = nullptr;
    Matrix* list_next = nullptr;
};

// The stack owns its matrices. depth stays between 1 and levels.size(), and entries at or above
// depth are spare ones left by earlier pops.
struct MatrixStack {
    std::vector<Matrix*> levels;  // levels[0..depth-1], kept for reuse above
    int depth = 1;
    MatrixStack* list_prev = nullptr;
    MatrixStack* list_next = nullptr;
};

namespace {

// Lists only matrices from rw_matrix_create. Stack levels are not linked here; they are freed with
// their stack.
KitList<Matrix> g_matrices;
KitList<MatrixStack> g_stacks;
MatrixStack* g_modelling = nullptr;

// Returns null if the stack can't be allocated; the stack functions it is passed to check for
// that.
MatrixStack* modelling() {
    if (!g_modelling) g_modelling = rw_matrix_stack_create(16);
    return g_modelling;
}

// sin and cos of x radians, |x| <= pi/4, by their Taylor series (terms
// beyond x^17 are below double precision there).
void sincos_small(double x, double* s, double* c) {
    // Both series are nested in powers of -x2, starting from the smallest term, so the signs
    // alternate without separate handling and small terms are added before large ones.
    const double x2 = x * x;
    double sp = 1.0 / 355687428096000.0;  // 1/17!
    sp = sp * -x2 + 1.0 / 1307674368000.0;
    sp = sp * -x2 + 1.0 / 6227020800.0;
    sp = sp * -x2 + 1.0 / 39916800.0;
    sp = sp * -x2 + 1.0 / 362880.0;
    sp = sp * -x2 + 1.0 / 5040.0;
    sp = sp * -x2 + 1.0 / 120.0;
    sp = sp * -x2 + 1.0 / 6.0;
    sp = sp * -x2 + 1.0;
    *s = x * sp;
    // Ends up as (1 - cos x) / x^2, so the leading 1 is applied only in the last step.
    double cp = 1.0 / 6402373705728000.0;  // 1/18!
    cp = cp * -x2 + 1.0 / 20922789888000.0;
    cp = cp * -x2 + 1.0 / 87178291200.0;
    cp = cp * -x2 + 1.0 / 479001600.0;
    cp = cp * -x2 + 1.0 / 3628800.0;
    cp = cp * -x2 + 1.0 / 40320.0;
    cp = cp * -x2 + 1.0 / 720.0;
    cp = cp * -x2 + 1.0 / 24.0;
    cp = cp * -x2 + 0.5;
    *c = 1.0 - x2 * cp;
}

}  // namespace

// ---- small maths ---------------------------------------------------------------------

void kit_sincos_deg(double degrees, double* s, double* c) {
    // Infinity and NaN are treated as angle 0, so a rotation by them becomes the identity instead
    // of spreading NaN.
    if (!std::isfinite(degrees)) {
        *s = 0.0;
        *c = 1.0;
        return;
    }
    double d = std::fmod(degrees, 360.0);  // exact
    if (d < 0) d += 360.0;
    // Picks the nearest multiple of 90 degrees, which leaves a remainder within 45 degrees either
    // way, the range sincos_small needs. 100 gives quarter 1 and remainder 10, so its sine is cos
    // 10 and its cosine is -sin 10.
    const double quarter = std::floor((d + 45.0) / 90.0);
    const double r = (d - quarter * 90.0) * (3.14159265358979323846 / 180.0);
    double ss, cc;
    sincos_small(r, &ss, &cc);
    // Angles from 315 up give quarter 4, which the mask turns back into 0: 350 is handled as -10
    // degrees.
    switch (static_cast<int>(quarter) & 3) {
    case 0: *s = ss; *c = cc; break;
    case 1: *s = cc; *c = -ss; break;
    case 2: *s = -ss; *c = -cc; break;
    default: *s = -cc; *c = ss; break;
    }
}

M4 m4_identity() {
    M4 r{};
    r.m[0][0] = r.m[1][1] = r.m[2][2] = r.m[3][3] = 1.0f;
    return r;
}

// With row vectors the result applies a first, then b. It is built in a local, so callers may
// assign it over either input.
M4 m4_mul(const M4& a, const M4& b) {
    M4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

// Inverts the upper 3x3 by cofactors, then derives the translation. The last column is taken as 0,
// 0, 0, 1 and never read. On failure *out is left untouched.
bool m4_invert(const M4& in, M4* out) {
    const float(*a)[4] = in.m;
    const float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    const float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    const float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    const float det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    // Written as a negated comparison so that a NaN determinant fails too. The limit is absolute:
    // a uniform scale of 1e-11 has determinant 1e-33 and counts as singular.
    if (!(std::fabs(det) > 1e-30f) || !std::isfinite(det)) return false;
    const float k = 1.0f / det;
    M4 r = m4_identity();
    r.m[0][0] = c00 * k;
    r.m[1][0] = c01 * k;
    r.m[2][0] = c02 * k;
    r.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * k;
    r.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * k;
    r.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * k;
    r.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * k;
    r.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * k;
    r.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * k;
    // The inverse must undo the translation after the 3x3 part is inverted, so the new row is the
    // old one, negated, times the inverse. Scale 2 with translation 4 along x gives scale 0.5 and
    // translation -2.
    for (int j = 0; j < 3; ++j)
        r.m[3][j] = -(a[3][0] * r.m[0][j] + a[3][1] * r.m[1][j] + a[3][2] * r.m[2][j]);
    *out = r;
    return true;
}

// The axis must have unit length, otherwise the result also scales and skews. A positive angle
// about z turns x toward y: at 90 degrees (1, 0, 0) becomes (0, 1, 0).
M4 m4_rotation(RwV3 a, float degrees) {
    double sd, cd;
    kit_sincos_deg(degrees, &sd, &cd);
    const float s = static_cast<float>(sd), c = static_cast<float>(cd), t = 1.0f - c;
    M4 r = m4_identity();
    r.m[0][0] = t * a.x * a.x + c;
    r.m[0][1] = t * a.x * a.y + s * a.z;
    r.m[0][2] = t * a.x * a.z - s * a.y;
    r.m[1][0] = t * a.x * a.y - s * a.z;
    r.m[1][1] = t * a.y * a.y + c;
    r.m[1][2] = t * a.y * a.z + s * a.x;
    r.m[2][0] = t * a.x * a.z + s * a.y;
    r.m[2][1] = t * a.y * a.z - s * a.x;
    r.m[2][2] = t * a.z * a.z + c;
    return r;
}

bool combine_ok(int combine) { return combine >= RW_REPLACE && combine <= RW_POSTCONCAT; }

// Preconcat makes t act before the target, postconcat after it. With a target that moves x by 5
// and t scaling by 2, the point x = 1 goes to 7 with preconcat and to 12 with postconcat. Any
// unknown mode would act as postconcat, so check combine_ok first.
void m4_combine(M4* target, const M4& t, int combine) {
    if (combine == RW_REPLACE) *target = t;
    else if (combine == RW_PRECONCAT) *target = m4_mul(t, *target);
    else *target = m4_mul(*target, t);
}

// ---- matrices --------------------------------------------------------------------------

Matrix* rw_matrix_create() {
    auto* m = new (std::nothrow) Matrix;
    if (!m) {
        rw_error_set(RW_ERR_NO_MEMORY);
        return nullptr;
    }
    m->m = m4_identity();
    g_matrices.add(m);
    return m;
}

int rw_matrix_destroy(Matrix* m) {
    if (!m) return 1;
    g_matrices.remove(m);
    delete m;
    return 1;
}

Matrix* rw_matrix_duplicate(const Matrix* m) {
    if (!m) {
        rw_error_set(RW_ERR_NULL);
        return nullptr;
    }
    Matrix* r = rw_matrix_create();
    if (r) r->m = m->m;
    return r;
}

// Copies only the values; dst keeps its own place in the matrix list.
Matrix* rw_matrix_copy(Matrix* dst, const Matrix* src) {
    if (!dst || !src) {
        rw_error_set(RW_ERR_NULL);
        return nullptr;
    }
    dst->m = src->m;
    return dst;
}

Matrix* rw_matrix_identity(Matrix* m) {
    if (!m) {
        rw_error_set(RW_ERR_NULL);
        return nullptr;
    }
    m->m = m4_identity();
    return m;
}

static Matrix* combine_into(Matrix* m, const M4& t, int combine) {
    if (!m) {
        rw_error_set(RW_ERR_NULL);
        return nullptr;
    }
    if (!combine_ok(combine)) {
        rw_error_set(RW_ERR_BAD_MODE);
        return nullptr;
    }
    m4_combine(&m->m, t, combine);
    return m;
}

Matrix* rw_matrix_scale(Matrix* m, RwReal x, RwReal y, RwReal z, int combine) {
    M4 t = m4_identity();
    t.m[0][0] = x;
    t.m[1][1] = y;
    t.m[2][2] = z;
    return combine_into(m, t, combine);
}

Matrix* rw_matrix_rotate(Matrix* m, RwReal ax, RwReal ay, RwReal az, RwReal degrees, int combine) {
    RwV3 axis{ax, ay, az};
    // The axis may have any length that can be normalized. This check comes before the one on m,
    // so a bad axis is reported even when m is null.
    if (!v3_normalize(&axis)) {
        rw_error_set(RW_ERR_BAD_VALUE);
        return nullptr;
    }
    return combine_into(m, m4_rotation(axis, degrees), combine);
}

Matrix* rw_matrix_translate(Matrix* m, RwReal x, RwReal y, RwReal z, int combine) {
    M4 t = m4_identity();
    t.m[3][0] = x;
    t.m[3][1] = y;
    t.m[3][2] = z;
    return combine_into(m, t, combine);
}

// t may be m itself, because the product is complete before the target is written.
Matrix* rw_matrix_transform(Matrix* m, const Matrix* t, int combine) {
    if (!t) {
        rw_error_set(RW_ERR_NULL);
        return nullptr;
    }
    return combine_into(m, t->m, combine);
}

// out may be the same matrix as a or b.
Matrix* rw_matrix_multiply(Matrix* out, const Matrix* a, const Matrix* b) {
    if (!out || !a || !b) {
        rw_error_set(RW_ERR_NULL);
        return nullptr;
    }
    out->m = m4_mul(a->m, b->m);
    return out;
}

Matrix* rw_matrix_invert(Matrix* out, const Matrix* in) {
    if (!out || !in) {
        rw_error_set(RW_ERR_NULL);
        return nullptr;
    }
    // Inverting into a local keeps out unchanged when the matrix is singular, and lets out and in
    // be the same matrix.
    M4 r;
    if (!m4_invert(in->m, &r)) {
        rw_error_set(RW_ERR_BAD_VALUE);
        return nullptr;
    }
    out->m = r;
    return out;
}

// Writes to column 3 succeed but are ignored, so a loop over all sixteen elements works.
Matrix* rw_matrix_set_element(Matrix* m, int row, int column, RwReal value) {
    if (!m) {
        rw_error_set(RW_ERR_NULL);
        return nullptr;
    }
    if (row < 0 || row > 3 || column < 0 || column > 2) {
        if (row >= 0 && row <= 3 && column == 3) return m;  // the last column stays 0, 0, 0, 1
        rw_error_set(RW_ERR_BAD_VALUE);
        return nullptr;
    }
    m->m.m[row][column] = value;
    return m;
}

RwReal rw_matrix_get_element(const Matrix* m, int row, int column) {
    if (!m || row < 0 || row > 3 || column < 0 || column > 3) {
        rw_error_set(m ? RW_ERR_BAD_VALUE : RW_ERR_NULL);
        return 0.0f;
    }
    return m->m.m[row][column];
}

// Values are read row by row, with the translation in values[12] to values[14]. Entries 3, 7, 11
// and 15 are ignored and replaced by the fixed last column.
Matrix* rw_matrix_set_elements(Matrix* m, const RwReal values[16]) {
    if (!m || !values) {
        rw_error_set(RW_ERR_NULL);
        return nullptr;
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) m->m.m[r][c] = values[r * 4 + c];
    m->m.m[0][3] = m->m.m[1][3] = m->m.m[2][3] = 0.0f;
    m->m.m[3][3] = 1.0f;
    return m;
}

const Matrix* rw_matrix_get_elements(const Matrix* m, RwReal values[16]) {
    if (!m || !values) {
        rw_error_set(RW_ERR_NULL);
        return nullptr;
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) values[r * 4 + c] = m->m.m[r][c];
    return m;
}

const Matrix* rw_matrix_transform_point(const Matrix* m, const RwV3* in, RwV3* out) {
    if (!m || !in || !out) {
        rw_error_set(RW_ERR_NULL);
        return nullptr;
    }
    *out = m4_point(m->m, *in);
    return m;
}

const Matrix* rw_matrix_transform_vector(const Matrix* m, const RwV3* in, RwV3* out) {
    if (!m || !in || !out) {
        rw_error_set(RW_ERR_NULL);
        return nullptr;
    }
    *out = m4_vector(m->m, *in);
    return m;
}

const Matrix* rw_matrix_transform_normal(const Matrix* m, const RwV3* in, RwV3* out) {
    if (!m || !in || !out) {
        rw_error_set(RW_ERR_NULL);
        return nullptr;
    }
    // Normals need the inverse transpose to stay perpendicular to a surface under uneven scaling.
    // With x scaled by 2, the normal (1, 1, 0) becomes (0.5, 1, 0) before it is normalized.
    M4 inv;
    RwV3 n;
    if (m4_invert(m->m, &inv)) {
        // n x (M^-1)^T: the rows of the inverse dotted with n.
        n = {v3_dot(*in, {inv.m[0][0], inv.m[0][1], inv.m[0][2]}), v3_dot(*in, {inv.m[1][0], inv.m[1][1], inv.m[1][2]}),
             v3_dot(*in, {inv.m[2][0], inv.m[2][1], inv.m[2][2]})};
    } else {
        // A singular matrix has no inverse, so the normal is transformed like a plain vector.
        n = m4_vector(m->m, *in);
    }
    // A result that can't be normalized is returned as the zero vector, and the call still
    // succeeds.
    if (!v3_normalize(&n)) n = {0, 0, 0};
    *out = n;
    return m;
}

// ---- stacks -------------------------------------------------------------------------------

MatrixStack* rw_matrix_stack_create(int capacity) {
    auto* s = new (std::nothrow) MatrixStack;
    if (!s) {
        rw_error_set(RW_ERR_NO_MEMORY);
        return nullptr;
    }
    // capacity only reserves room for pointers and is no limit; zero or less reserves 8.
    s->levels.reserve(capacity > 0 ? static_cast<size_t>(capacity) : 8u);
    auto* top = new (std::nothrow) Matrix;
    if (!top) {
        // The stack is not in g_stacks yet, so deleting it is enough here.
        delete s;
        rw_error_set(RW_ERR_NO_MEMORY);
        return nullptr;
    }
    top->m = m4_identity();
    s->levels.push_back(top);
    s->depth = 1;
    g_stacks.add(s);
    return s;
}

int rw_matrix_stack_destroy(MatrixStack* s) {
    if (!s) return 1;
    // Goes through all levels, including the spare ones above depth.
    for (Matrix* m : s->levels) delete m;
    g_stacks.remove(s);
    // Lets the next modelling call create a new stack instead of using the freed one.
    if (s == g_modelling) g_modelling = nullptr;
    delete s;
    return 1;
}

int rw_matrix_stack_push(MatrixStack* s) {
    if (!s) return rw_error_set(RW_ERR_NULL);
    // Allocates only when no spare level is left. After a push and a pop, depth is 1 with two
    // levels, so the next push reuses the second. Growing the vector moves pointers, not matrices,
    // so earlier results of rw_matrix_stack_top stay valid.
    if (static_cast<size_t>(s->depth) == s->levels.size()) {
        auto* m = new (std::nothrow) Matrix;
        if (!m) return rw_error_set(RW_ERR_NO_MEMORY);
        s->levels.push_back(m);
    }
    s->levels[s->depth]->m = s->levels[s->depth - 1]->m;
    ++s->depth;
    return 1;
}

// The popped matrix stays allocated for reuse. Popping the last level is an error here, unlike on
// the material stack.
int rw_matrix_stack_pop(MatrixStack* s) {
    if (!s) return rw_error_set(RW_ERR_NULL);
    if (s->depth <= 1) return rw_error_set(RW_ERR_STACK);
    --s->depth;
    return 1;
}

// The matrix still belongs to the stack. A pointer kept across a pop refers to a spare level that
// the next push overwrites.
Matrix* rw_matrix_stack_top(MatrixStack* s) {
    if (!s) {
        rw_error_set(RW_ERR_NULL);
        return nullptr;
    }
    return s->levels[s->depth - 1];
}

int rw_matrix_stack_depth(const MatrixStack* s) { return s ? s->depth : 0; }

int rw_modelling_push() { return rw_matrix_stack_push(modelling()); }
int rw_modelling_pop() { return rw_matrix_stack_pop(modelling()); }
int rw_modelling_depth() { return rw_matrix_stack_depth(modelling()); }
Matrix* rw_modelling_matrix() { return rw_matrix_stack_top(modelling()); }
int rw_modelling_identity() { return rw_matrix_identity(rw_modelling_matrix()) ? 1 : 0; }
int rw_modelling_translate(RwReal x, RwReal y, RwReal z, int combine) {
    return rw_matrix_translate(rw_modelling_matrix(), x, y, z, combine) ? 1 : 0;
}
int rw_modelling_scale(RwReal x, RwReal y, RwReal z, int combine) {
    return rw_matrix_scale(rw_modelling_matrix(), x, y, z, combine) ? 1 : 0;
}
int rw_modelling_rotate(RwReal ax, RwReal ay, RwReal az, RwReal degrees, int combine) {
    return rw_matrix_rotate(rw_modelling_matrix(), ax, ay, az, degrees, combine) ? 1 : 0;
}
int rw_modelling_transform(const Matrix* t, int combine) {
    return rw_matrix_transform(rw_modelling_matrix(), t, combine) ? 1 : 0;
}

// Internal access for the other kit files.
const M4& kit_matrix_m4(const Matrix* m) { return m->m; }
// Stores all sixteen values unchecked, so the caller must keep the last column at 0, 0, 0, 1 for
// m4_invert to hold.
void kit_matrix_set_m4(Matrix* m, const M4& v) { m->m = v; }

// Each destroy call unlinks the head, which is what ends these loops. Destroying the modelling
// stack also clears g_modelling.
void kit_free_matrices() {
    while (g_matrices.head) rw_matrix_destroy(g_matrices.head);
    while (g_stacks.head) rw_matrix_stack_destroy(g_stacks.head);
}
