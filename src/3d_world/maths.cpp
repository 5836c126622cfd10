// The maths library of the arena.
#include "3d_world/maths.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Supplies the arena's vectors, matrices, trigonometry, geometric tests and random numbers.
// Trigonometry comes in two forms: the exact functions reduce their argument and evaluate
// polynomials in radians, while the degree functions look up tables that are filled from the exact
// ones. The sine, cosine, arcsine and arccosine tables are built together on first use or by
// math_tables_init; tangent and arctangent each have their own table and flag. Matrices are stored
// by rows and applied to column vectors. Both random functions advance one shared seed, so the
// order of calls determines the values.
constexpr int kTableSize = 2049;
constexpr double kDegPerStep = 0.08789063;  // as the game has it, not 180 / 2048
constexpr double kDegToRad = 0.01745329;
constexpr double kRadToDeg = 57.29577951;

double g_sin[kTableSize];
double g_cos[kTableSize];
double g_asin[kTableSize];
double g_acos[kTableSize];
double g_tan[kTableSize];
double g_atan[kTableSize];
bool g_start_tables = false;
bool g_tan_table = false;
bool g_atan_table = false;

// The whole state of the generator: putting back a value read with math_random_seed resumes the
// sequence from that point.
uint32_t g_seed = 1;

// ---- The exact functions -------------------------------------------------
// Argument reduction by pi/2 in two parts and minimax kernels on [-pi/4, pi/4].

constexpr double kInvPio2 = 6.36619772367581382433e-01;
constexpr double kPio2_1 = 1.57079632673412561417e+00;
constexpr double kPio2_2 = 6.07710050630396597660e-11;
constexpr double kPio2_2t = 2.02226624879595063154e-21;
constexpr double kPi = 3.14159265358979311600e+00;
constexpr double kPiLo = 1.22464679914735317720e-16;
constexpr double kPio2Hi = 1.57079632679489655800e+00;

// Sine of x + y, where y is the small tail that reduce_pio2 could not fit into x. Dropping y would
// lose the last digits for reduced arguments.
double kernel_sin(double x, double y) {
    constexpr double S1 = -1.66666666666666324348e-01, S2 = 8.33333333332248946124e-03,
                     S3 = -1.98412698298579493134e-04, S4 = 2.75573137070700676789e-06,
                     S5 = -2.50507602534068634195e-08, S6 = 1.58969099521155010221e-10;
    const double z = x * x;
    const double v = z * x;
    const double r = S2 + z * (S3 + z * (S4 + z * (S5 + z * S6)));
    return x - ((z * (0.5 * y - v * r) - y) - v * S1);
}

double kernel_cos(double x, double y) {
    constexpr double C1 = 4.16666666666666019037e-02, C2 = -1.38888888888741095749e-03,
                     C3 = 2.48015872894767294178e-05, C4 = -2.75573143513906633035e-07,
                     C5 = 2.08757232129817482790e-09, C6 = -1.13596475577881948265e-11;
    const double z = x * x;
    const double r = z * (C1 + z * (C2 + z * (C3 + z * (C4 + z * (C5 + z * C6)))));
    const double hz = 0.5 * z;
    const double w = 1.0 - hz;
    // The term (1.0 - w) - hz recovers what was rounded away when w was formed, which keeps the
    // result accurate when hz is not small.
    return w + (((1.0 - w) - hz) + (z * r - x * y));
}

// x = n pi/2 + (y0 + y1); returns n modulo 4.
int reduce_pio2(double x, double* y0, double* y1) {
    if (std::fabs(x) <= 7.85398163397448278999e-01) {
        *y0 = x;
        *y1 = 0.0;
        return 0;
    }
    // Rounds to the nearest multiple, which leaves a remainder within about pi/4 of zero, where
    // the kernels are valid. For x = 3, fn is 2 and the remainder is 3 - pi = -0.1416;
    // math_exact_sin then takes case 2 and returns -sin(-0.1416) = 0.1411.
    const double fn = std::floor(x * kInvPio2 + 0.5);
    // Three parts of pi/2: fn x kPio2_1 is exact while fn has at most 20 bits.
    const double t = x - fn * kPio2_1;
    double w = fn * kPio2_2;
    const double r = t - w;
    // (t - r) - w is the rounding error of the subtraction above. It is carried into the tail, so
    // the order of these operations must not be rearranged.
    w = fn * kPio2_2t - ((t - r) - w);
    *y0 = r - w;
    *y1 = (r - *y0) - w;
    // Floor rather than truncation keeps the quadrant in 0..3 for negative arguments: fn = -1
    // gives -1 + 4 = 3.
    const double n4 = fn - 4.0 * std::floor(fn * 0.25);
    return static_cast<int>(n4);
}

double atan_core(double x) {
    static const double atanhi[] = {4.63647609000806093515e-01, 7.85398163397448278999e-01,
                                    9.82793723247329054082e-01, 1.57079632679489655800e+00};
    static const double atanlo[] = {2.26987774529616870924e-17, 3.06161699786838301793e-17,
                                    1.39033110312309984516e-17, 6.12323399573676603587e-17};
    static const double aT[] = {3.33333333333329318027e-01,  -1.99999999998764832476e-01,
                                1.42857142725034663711e-01,  -1.11111104054623557880e-01,
                                9.09088713343650656196e-02,  -7.69187620504482999495e-02,
                                6.66107313738753120669e-02,  -5.83357013379057348645e-02,
                                4.97687799461593236017e-02,  -3.65315727442169155270e-02,
                                1.62858201153657823623e-02};
    if (std::isnan(x)) return x;
    const bool negative = std::signbit(x);
    double a = std::fabs(x);
    // From 2^66 upwards the result no longer differs from pi/2 in a double, and infinities end
    // here too.
    if (a >= 7.3786976294838206464e19) return negative ? -(atanhi[3] + atanlo[3]) : atanhi[3] + atanlo[3];
    int id;
    // Each range is shifted by a known arctangent (of 0.5, 1, 1.5 or infinity) so that the
    // polynomial only sees small values. For x = 2, id is 2 and a becomes 0.5 / 4 = 0.125;
    // atan(0.125) = 0.1244 plus atanhi[2] = 0.9828 gives 1.1071.
    if (a < 0.4375) {
        if (a < 7.4505805969238281e-09) return x;
        id = -1;
    } else if (a < 1.1875) {
        if (a < 0.6875) {
            id = 0;
            a = (2.0 * a - 1.0) / (2.0 + a);
        } else {
            id = 1;
            a = (a - 1.0) / (a + 1.0);
        }
    } else if (a < 2.4375) {
        id = 2;
        a = (a - 1.5) / (1.0 + 1.5 * a);
    } else {
        id = 3;
        a = -1.0 / a;
    }
    const double z = a * a;
    const double w = z * z;
    const double s1 = z * (aT[0] + w * (aT[2] + w * (aT[4] + w * (aT[6] + w * (aT[8] + w * aT[10])))));
    const double s2 = w * (aT[1] + w * (aT[3] + w * (aT[5] + w * (aT[7] + w * aT[9]))));
    if (id < 0) {
        const double r = a - a * (s1 + s2);
        return negative ? -r : r;
    }
    const double r = atanhi[id] - ((a * (s1 + s2) - atanlo[id]) - a);
    return negative ? -r : r;
}

// ---- Tables ----------------------------------------------------------------

void build_start_tables() {
    for (int i = 0; i < kTableSize; ++i) {
        // The rounded constants put the last entry slightly short of pi, so the table sine of 180
        // degrees is about 2.7e-7 and not 0. Replacing them with exact values would change results
        // throughout the table.
        const double arg = i * kDegPerStep * kDegToRad;
        g_sin[i] = math_exact_sin(arg);
        g_cos[i] = math_exact_cos(arg);
        const double a = i * 0.00048828125;
        // The last entry, a = 1, is set directly to exactly 90 here and 0 below, free of the
        // rounding in kRadToDeg.
        g_asin[i] = a < 1.0 ? math_exact_asin(a) * kRadToDeg : 90.0;
        g_acos[i] = a < 1.0 ? math_exact_acos(a) * kRadToDeg : 0.0;
    }
    g_start_tables = true;
}

inline void need_start_tables() {
    if (!g_start_tables) build_start_tables();
}

// Wraps into -180..180 as repeated steps of 360 would; huge values wrap with
// fmod, and NaN or an infinity becomes 0.
double wrap_180(double angle) {
    if (!std::isfinite(angle)) return 0.0;
    if (angle > 180.0 || angle < -180.0) angle = std::fmod(angle, 360.0);
    // fmod keeps the sign and leaves a value within 360 of zero, so one correction is enough: 270
    // becomes -90 and -200 becomes 160. Both 180 and -180 stay as they are.
    if (angle > 180.0) angle -= 360.0;
    if (angle < -180.0) angle += 360.0;
    return angle;
}

inline int angle_index(double wrapped) {
    // Maps 0..180 degrees to 0..2048, so 180 needs the 2049th entry. The index is truncated, not
    // rounded: 30 degrees gives 341.33 and uses entry 341, which stands for about 29.97 degrees.
    return static_cast<int>(std::fabs(wrapped) / 180.0 * 2048.0) % kTableSize;
}

// An argument of the inverse functions, clamped to -1..1 (NaN gives 0).
inline double clamp_unit(double x) {
    if (std::isnan(x)) return 0.0;
    if (x > 1.0) return 1.0;
    if (x < -1.0) return -1.0;
    return x;
}

inline int unit_index(double clamped) { return static_cast<int>(2048.0 * std::fabs(clamped)) % kTableSize; }

// Zero gives 0, so the inverse lookups return exactly 0 for a zero argument.
inline double sign_of(double x) { return x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0); }

// Builds the rotation by the angle whose cosine and sine are c and s, right-handed about the axis.
// The axis is normalised in a local copy, so the caller's vector is unchanged. With c = 0, s = 1
// and the y axis, m[2] is 1 and m[6] is -1, which carries +z to +x.
void rotation(double c, double s, const Vec3* axis, Mat3* out) {
    Vec3 u = *axis;
    math_normalize(&u);
    const double x = u.x, y = u.y, z = u.z;
    const double t = 1.0 - c;
    double* m = out->m;
    m[0] = x * x + c * (1.0 - x * x);
    m[1] = x * y * t - z * s;
    m[2] = x * z * t + y * s;
    m[3] = x * y * t + z * s;
    m[4] = y * y + c * (1.0 - y * y);
    m[5] = y * z * t - x * s;
    m[6] = x * z * t - y * s;
    m[7] = y * z * t + x * s;
    m[8] = z * z + c * (1.0 - z * z);
}

}  // namespace

// ---- Vectors and matrices -----------------------------------------------------

double vec3_length(const Vec3& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

Mat3* mat3_identity(Mat3* m) {
    static const Mat3 kIdentity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    *m = kIdentity;
    return m;
}

Mat3* mat3_copy(Mat3* dst, const Mat3* src) {
    // memmove keeps copying a matrix onto itself well defined.
    std::memmove(dst->m, src->m, sizeof dst->m);
    return dst;
}

void mat3_multiply(const Mat3* a, const Mat3* b, Mat3* out) {
    // The product is gathered in a local matrix so that out may be the same matrix as a or b.
    Mat3 r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r.m[3 * i + j] = a->m[3 * i] * b->m[j] + a->m[3 * i + 1] * b->m[3 + j] + a->m[3 * i + 2] * b->m[6 + j];
        }
    }
    *out = r;
}

void mat3_transpose(const Mat3* m, Mat3* out) {
    Mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[3 * i + j] = m->m[3 * j + i];
    *out = r;
}

void mat3_apply(Vec3* dst, const Vec3* src, const Mat3* m) {
    // Copied first because dst may be src; otherwise the new x would leak into y and z.
    const Vec3 v = *src;
    const double* a = m->m;
    dst->x = a[0] * v.x + a[1] * v.y + a[2] * v.z;
    dst->y = a[3] * v.x + a[4] * v.y + a[5] * v.z;
    dst->z = a[6] * v.x + a[7] * v.y + a[8] * v.z;
}

double mat3_determinant(const Mat3* m) {
    const double* a = m->m;
    return a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
           a[2] * (a[3] * a[7] - a[4] * a[6]);
}

void mat3_rotate_deg(double degrees, const Vec3* axis, Mat3* out) {
    const double t = degrees * kDegToRad;
    rotation(math_exact_cos(t), math_exact_sin(t), axis, out);
}

void mat3_rotate_rad(double radians, const Vec3* axis, Mat3* out) {
    rotation(math_exact_cos(radians), math_exact_sin(radians), axis, out);
}

void mat3_rotate_table(double degrees, const Vec3* axis, Mat3* out) {
    rotation(math_cos_deg(degrees), math_sin_deg(degrees), axis, out);
}

// ---- Normalisers and square roots ---------------------------------------------

double math_normalize(Vec3* v) {
    const double length = vec3_length(*v);
    // Vectors shorter than about 1e-7 are left unchanged and reported as -1. The negated
    // comparison sends a NaN length the same way, so callers can test for a negative result.
    if (!(length >= 9.999999999999998e-8)) return -1.0;
    *v = *v / length;
    return length;
}

double math_normalize_newton(Vec3* v) {
    const double length = math_sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
    // math_sqrt returns 0 for arguments below 0.0001, so in effect vectors shorter than 0.01 are
    // left alone here. Failure is reported as 0, not as the -1 of math_normalize.
    if (!(length >= 1e-10)) return 0.0;
    *v = *v / length;
    return length;
}

// Newton's method starting from 1, stopped by an absolute difference, so the root is approximate.
// For x = 4 the estimate goes 2.5, 2.05, 2.0006 and on to 2. Negative arguments return 0 along
// with the tiny ones.
double math_sqrt(double x) {
    if (x < 0.0001) return 0.0;
    double r = 1.0;
    double q = 0.0;
    // Large arguments never get within 0.0001 of the root in absolute terms
    // (their spacing is coarser): the count of steps bounds the loop.
    for (int step = 0; step < 1100 && std::fabs(r - q) > 0.0001; ++step) {
        q = x / r;
        r = (r + q) * 0.5;
    }
    return r;
}

double math_sqrt_nonneg(double x) { return x < 0.0 ? 0.0 : std::sqrt(x); }

double math_fabs(double x) { return std::fabs(x); }

// ---- Exact functions --------------------------------------------------------------

double math_exact_sin(double x) {
    // x - x turns an infinity into NaN and passes a NaN through; neither could be reduced to a
    // quadrant.
    if (!std::isfinite(x)) return x - x;
    double y0, y1;
    switch (reduce_pio2(x, &y0, &y1)) {
        case 0: return kernel_sin(y0, y1);
        case 1: return kernel_cos(y0, y1);
        case 2: return -kernel_sin(y0, y1);
        default: return -kernel_cos(y0, y1);
    }
}

double math_exact_cos(double x) {
    if (!std::isfinite(x)) return x - x;
    double y0, y1;
    switch (reduce_pio2(x, &y0, &y1)) {
        case 0: return kernel_cos(y0, y1);
        case 1: return -kernel_sin(y0, y1);
        case 2: return -kernel_cos(y0, y1);
        default: return kernel_sin(y0, y1);
    }
}

double math_exact_tan(double x) { return math_exact_sin(x) / math_exact_cos(x); }

double math_exact_atan(double x) { return atan_core(x); }

double math_exact_atan2(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return x + y;
    if (y == 0.0) {
        // Returning y itself preserves the sign of a zero, and below, the sign of a zero y chooses
        // between pi and -pi.
        if (!std::signbit(x)) return y;
        return std::signbit(y) ? -kPi : kPi;
    }
    if (x == 0.0) return y < 0.0 ? -kPio2Hi : kPio2Hi;
    if (std::isinf(x)) {
        if (std::isinf(y)) {
            const double q = x > 0.0 ? kPi / 4.0 : 3.0 * kPi / 4.0;
            return y < 0.0 ? -q : q;
        }
        const double q = x > 0.0 ? 0.0 : kPi;
        return y < 0.0 ? -q : q;
    }
    if (std::isinf(y)) return y < 0.0 ? -kPio2Hi : kPio2Hi;
    const double z = atan_core(std::fabs(y / x));
    if (x > 0.0) return y < 0.0 ? -z : z;
    // Left half-plane: the angle is measured back from pi. kPiLo is the part of pi that kPi cannot
    // hold, and taking it off z first keeps the last digits right.
    return y < 0.0 ? (z - kPiLo) - kPi : kPi - (z - kPiLo);
}

double math_exact_asin(double x) {
    if (std::isnan(x) || x > 1.0 || x < -1.0) return std::nan("");
    // The product (1 - x)(1 + x) keeps its accuracy near x = 1 and -1, where 1 - x * x would lose
    // digits.
    return math_exact_atan2(x, std::sqrt((1.0 - x) * (1.0 + x)));
}

double math_exact_acos(double x) {
    if (std::isnan(x) || x > 1.0 || x < -1.0) return std::nan("");
    return math_exact_atan2(std::sqrt((1.0 - x) * (1.0 + x)), x);
}

// ---- Table trigonometry -----------------------------------------------------------

double math_sin_deg(double degrees) {
    need_start_tables();
    const double a = wrap_180(degrees);
    const double v = g_sin[angle_index(a)];
    return a < 0.0 ? -v : v;
}

double math_cos_deg(double degrees) {
    need_start_tables();
    // Cosine is even, so the index of the absolute angle is enough and no sign has to be restored
    // as in math_sin_deg.
    return g_cos[angle_index(wrap_180(degrees))];
}

double math_tan_deg(double degrees) {
    if (!g_tan_table) math_build_tan();
    // Only angles from 0 to 180 are stored, and the sign is put back afterwards: for -120 the
    // entry near 120 is about -1.73, and negating it gives 1.73.
    const double a = wrap_180(degrees);
    const double v = g_tan[angle_index(a)];
    return a < 0.0 ? -v : v;
}

double math_asin_deg(double x) {
    need_start_tables();
    const double c = clamp_unit(x);
    return g_asin[unit_index(c)] * sign_of(c);
}

double math_acos_deg(double x) {
    need_start_tables();
    const double c = clamp_unit(x);
    const double v = g_acos[unit_index(c)];
    // The table covers 0..1 only, so negative arguments use acos(-x) = 180 - acos(x): for -0.5 the
    // entry is 60 and the result 120.
    return c >= 0.0 ? v : 180.0 - v;
}

double math_atan_deg(double x) {
    if (!g_atan_table) math_build_atan();
    const double c = clamp_unit(x);
    return g_atan[unit_index(c)] * sign_of(c);
}

double math_wrap_180(double degrees) { return wrap_180(degrees); }

// Leaves 0 and 360 both unchanged, so the result range includes both ends: 361 gives 1, 720 gives
// 360 and -30 gives 330.
double math_wrap_360(double degrees) {
    if (!std::isfinite(degrees)) return 0.0;
    if (degrees > 360.0) {
        degrees = std::fmod(degrees, 360.0);
        if (degrees == 0.0) degrees = 360.0;  // the steps stop at 360, not at 0
    } else if (degrees < 0.0) {
        degrees = std::fmod(degrees, 360.0);
        if (degrees < 0.0) degrees += 360.0;
    }
    return degrees;
}

// ---- Coordinates ------------------------------------------------------------------

void math_to_spherical(const Vec3* v, double* radius, double* azimuth, double* elevation) {
    *radius = vec3_length(*v);
    // Almost straight up or down the azimuth would be decided by rounding noise, so it is fixed at
    // 0.
    if (std::fabs(v->x) < 0.0001 && std::fabs(v->z) < 0.0001)
        *azimuth = 0.0;
    else
        *azimuth = math_exact_atan2(v->z, v->x) * kRadToDeg;
    *elevation = math_exact_atan2(v->y, std::sqrt(v->x * v->x + v->z * v->z)) * kRadToDeg;
}

void math_to_polar(const Vec3* v, double radius, double* azimuth, double* polar) {
    if (std::fabs(v->x) < 0.0001 && std::fabs(v->z) < 0.0001)
        *azimuth = 0.0;
    else
        *azimuth = math_exact_atan2(v->z, v->x) * kRadToDeg;
    // A zero radius has no polar angle: the pole.
    const double c = radius != 0.0 ? v->y / radius : 1.0;
    // The caller supplies the radius, so the ratio can pass 1 or -1; such values are pinned to the
    // poles because math_exact_acos would return NaN for them.
    if (c <= -1.0)
        *polar = 180.0;
    else if (c >= 1.0 || std::isnan(c))
        *polar = 0.0;
    else
        *polar = math_exact_acos(c) * kRadToDeg;
}

// Azimuth turns from x towards z and elevation rises towards y, both in degrees, matching what
// math_to_spherical produces.
void math_from_spherical(double radius, double azimuth, double elevation, Vec3* out) {
    const double az = azimuth * kDegToRad;
    const double el = elevation * kDegToRad;
    out->x = radius * math_exact_cos(az) * math_exact_cos(el);
    out->y = radius * math_exact_sin(el);
    out->z = radius * math_exact_sin(az) * math_exact_cos(el);
}

// ---- Tests ------------------------------------------------------------------------

int math_orient3(const Vec3* a, const Vec3* b, const Vec3* c, const Vec3* n) {
    const double d = vec3_dot(vec3_cross(*b - *a, *c - *a), *n);
    return d > 0.0 ? 1 : (d < 0.0 ? -1 : 0);
}

int math_ccw_xz(const Vec3* a, const Vec3* b, const Vec3* c) {
    const Vec3 d1 = *b - *a;
    const Vec3 d2 = *c - *a;
    if (d1.x * d2.z > d1.z * d2.x) return 1;
    if (d1.x * d2.z < d1.z * d2.x) return -1;
    // All three points are on one line from here on. With a at x = 0 and b at x = 2, a c at -1
    // lies behind a and gives -1, one at 3 lies beyond b and gives 1, and one at 1 lies between
    // them and gives 0.
    if (d1.x * d2.x < 0.0 || d1.z * d2.z < 0.0) return -1;
    return vec3_length2(d2) > vec3_length2(d1) ? 1 : 0;
}

int math_point_in_triangle(const Vec3* p, const Vec3* a, const Vec3* b, const Vec3* c) {
    const Vec3 n = vec3_cross(*b - *a, *c - *a);
    const int o1 = math_orient3(a, b, p, &n);
    const int o2 = math_orient3(b, c, p, &n);
    const int o3 = math_orient3(c, a, p, &n);
    if (o1 == 0 || o2 == 0 || o3 == 0) return 1;
    return o1 == o2 && o2 == o3 ? 1 : 0;
}

int math_point_in_polygon(const Vec3* p, const Vec3* v, int count) {
    if (count < 3) return 0;
    const Vec3 n = vec3_cross(v[1] - v[0], v[2] - v[0]);
    Vec3 centroid = {0, 0, 0};
    for (int i = 0; i < count; ++i) centroid += v[i];
    centroid = centroid / count;
    for (int k = 1; k <= count; ++k) {
        const Vec3* prev = &v[k - 1];
        const Vec3* cur = &v[k % count];
        if (math_orient3(p, &centroid, prev, &n) == -1 && math_orient3(p, &centroid, cur, &n) == 1)
            return math_orient3(prev, cur, p, &n) == -1 ? 1 : 0;
    }
    return 0;
}

// The ends of each segment must get different orientations against the other segment. An end
// exactly on the other's line scores 0, which differs from 1 and -1, so touching counts; four
// points on one line all score 0 and give no crossing.
int math_segments_cross(const Vec3* p, const Vec3* q, const Vec3* a, const Vec3* b, const Vec3* n) {
    return math_orient3(p, q, a, n) != math_orient3(p, q, b, n) &&
           math_orient3(a, b, p, n) != math_orient3(a, b, q, n);
}

int math_crossing_point(const Vec3* p, const Vec3* q, const Vec3* a, const Vec3* b, Vec3* out) {
    const double c = (q->x - p->x) - (b->x - a->x);
    if (c == 0.0) return -1;
    const double h = (a->x - p->x) / c;
    *out = *p + (*q - *p) * h;
    return 1;
}

int math_line_plane_hit(const Vec3* p, const Vec3* n, const Vec3* a, const Vec3* b, Vec3* out) {
    const double g = vec3_dot(*b - *a, *n);
    // A line parallel to the plane is turned away before the division, and out is then left
    // unwritten.
    if (g == 0.0) return 0;
    const double t = vec3_dot(*p - *a, *n) / g;
    *out = *a + (*b - *a) * t;
    return t > 0.0 && t <= 2.0 ? 1 : 0;
}

int math_ray_sphere(const Vec3* p0, const Vec3* p1, const Vec3* centre, double radius, double limit,
                    double* out) {
    Vec3 d = *p1 - *p0;
    math_normalize(&d);
    const Vec3 l = *p0 - *centre;
    const double k = vec3_dot(l, d);
    // Discriminant of the unit-direction quadratic, with k half its linear coefficient. A negative
    // value means the line misses the sphere, and out is not written in that case.
    const double disc = k * k - (vec3_dot(l, l) - radius * radius);
    if (disc < 0.0) return 0;
    const double root = std::sqrt(disc);
    const double a = std::fabs(-k - root);
    const double b = std::fabs(root - k);
    *out = a < b ? a : b;
    return *out < limit ? 1 : 0;
}

int math_spheres_touch(const Vec3* a, const Vec3* b, double ra, double rb) {
    // Comparing squares avoids a square root; spheres that just touch count.
    return (ra + rb) * (ra + rb) >= vec3_length2(*a - *b) ? 1 : 0;
}

int math_boxes_overlap(const float a[2][3], const float b[2][3]) {
    for (int axis = 0; axis < 3; ++axis) {
        // The two corners may come in any order, so the lower and upper ends are sorted for each
        // axis. Boxes that share only a face overlap, and one separated axis is enough to rule an
        // overlap out.
        const float a_min = a[0][axis] < a[1][axis] ? a[0][axis] : a[1][axis];
        const float a_max = a[0][axis] < a[1][axis] ? a[1][axis] : a[0][axis];
        const float b_min = b[0][axis] < b[1][axis] ? b[0][axis] : b[1][axis];
        const float b_max = b[0][axis] < b[1][axis] ? b[1][axis] : b[0][axis];
        if (!(a_max >= b_min && b_max >= a_min)) return 0;
    }
    return 1;
}

// ---- Random numbers and the tables ------------------------------------------------------

void math_seed_random(uint32_t seed) { g_seed = seed; }

uint32_t math_random_seed() { return g_seed; }

namespace {

MathDrawWatcher g_draw_watcher = nullptr;

// A linear congruential step modulo 2^32, giving bits 16 to 30 as a value in 0..32767. From seed 1
// the state becomes 1103527590 and the value 16838. The watcher is told after the seed has moved
// on, so it sees the value that is returned.
int draw(const char* file, int line) {
    g_seed = g_seed * 1103515245u + 12345u;
    const int value = static_cast<int>((g_seed >> 16) & 0x7FFF);
    if (g_draw_watcher) g_draw_watcher(file, line, value);
    return value;
}

}  // namespace

int math_rand() { return draw(nullptr, 0); }

double math_random(const char* file, int line, double lo, double hi) {
    // Dividing by the largest draw makes both lo and hi reachable: a draw of 16838 between 10 and
    // 20 gives about 15.14.
    return lo + draw(file, line) / 32767.0 * (hi - lo);
}

void math_watch_draws(MathDrawWatcher watcher) { g_draw_watcher = watcher; }

void math_tables_init() {
    if (!g_start_tables) build_start_tables();
}

// Only the flag is cleared, as the arrays are static; the next lookup rebuilds the four start
// tables. The tangent and arctangent tables stay valid.
void math_tables_free() { g_start_tables = false; }

void math_build_tan() {
    // Entry 1024 falls just short of 90 degrees because of the rounded constants, so it holds a
    // large finite value of about 7.3 million, and the entries after it are negative.
    for (int i = 0; i < kTableSize; ++i) g_tan[i] = math_exact_tan(i * kDegPerStep * kDegToRad);
    g_tan_table = true;
}

void math_build_atan() {
    // Covers arguments 0..1 in steps of 1/2048, matching unit_index; the last entry is 45 degrees.
    for (int i = 0; i < kTableSize; ++i) g_atan[i] = math_exact_atan(i / 2048.0) * kRadToDeg;
    g_atan_table = true;
}
