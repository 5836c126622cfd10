// The maths library of the arena: vectors and 3x3 matrices in doubles,
// rotations, table trigonometry in degrees, coordinate conversions, a few
// intersection tests, two normalisers and the game's random generator.
#pragma once

#include <cstdint>

// Three doubles: points and directions alike.
struct Vec3 {
    double x, y, z;
};

// Nine doubles, row-major (element (i, j) is m[3i + j]), acting on column vectors.
struct Mat3 {
    double m[9];
};

inline Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(const Vec3& a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(const Vec3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator/(const Vec3& a, double s) { return {a.x / s, a.y / s, a.z / s}; }
inline Vec3& operator+=(Vec3& a, const Vec3& b) { return a = a + b; }
inline Vec3& operator-=(Vec3& a, const Vec3& b) { return a = a - b; }
inline double vec3_dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 vec3_cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Length by the processor's square root (exact in IEEE arithmetic).
double vec3_length(const Vec3& a);
inline double vec3_length2(const Vec3& a) { return vec3_dot(a, a); }

// Matrices.
Mat3* mat3_identity(Mat3* m);
Mat3* mat3_copy(Mat3* dst, const Mat3* src);
void mat3_multiply(const Mat3* a, const Mat3* b, Mat3* out);
void mat3_transpose(const Mat3* m, Mat3* out);
// dst = m x src; src is read completely first, so dst may be src.
void mat3_apply(Vec3* dst, const Vec3* src, const Mat3* m);
double mat3_determinant(const Mat3* m);
// Right-handed rotation about the axis (normalised on a copy); exact sine and cosine.
void mat3_rotate_deg(double degrees, const Vec3* axis, Mat3* out);
void mat3_rotate_rad(double radians, const Vec3* axis, Mat3* out);
// The same with the table sine and cosine: the form the shapes turn with.
void mat3_rotate_table(double degrees, const Vec3* axis, Mat3* out);

// Normalisers. math_normalize: processor square root; below 9.999999999999998e-8
// returns -1.0 and leaves v. math_normalize_newton: math_sqrt; below 1e-10
// returns 0.0 and leaves v. Both return the length otherwise.
double math_normalize(Vec3* v);
double math_normalize_newton(Vec3* v);
// Newton square root with its own tolerance: 0.0 below 0.0001.
double math_sqrt(double x);
double math_sqrt_nonneg(double x);
double math_fabs(double x);

// The one implementation of the exact functions, compiled into the program so
// that every machine computes the same bits.
double math_exact_sin(double radians);
double math_exact_cos(double radians);
double math_exact_tan(double radians);
double math_exact_atan(double x);
double math_exact_atan2(double y, double x);
double math_exact_asin(double x);
double math_exact_acos(double x);

// Table trigonometry in degrees (2049 entries over 0..180 degrees or 0..1;
// the index is truncated, as content is tuned to it).
double math_sin_deg(double degrees);
double math_cos_deg(double degrees);
double math_tan_deg(double degrees);
double math_asin_deg(double x);
double math_acos_deg(double x);
double math_atan_deg(double x);

// An angle wrapped into -180..180 or 0..360 as repeated steps of 360 would
// wrap it; huge values wrap in one step and NaN or an infinity gives 0.
double math_wrap_180(double degrees);
double math_wrap_360(double degrees);

// Coordinates, angles in degrees.
void math_to_spherical(const Vec3* v, double* radius, double* azimuth, double* elevation);
void math_to_polar(const Vec3* v, double radius, double* azimuth, double* polar);
void math_from_spherical(double radius, double azimuth, double elevation, Vec3* out);

// Tests.
int math_orient3(const Vec3* a, const Vec3* b, const Vec3* c, const Vec3* n);
int math_ccw_xz(const Vec3* a, const Vec3* b, const Vec3* c);
int math_point_in_triangle(const Vec3* p, const Vec3* a, const Vec3* b, const Vec3* c);
int math_point_in_polygon(const Vec3* p, const Vec3* vertices, int count);
int math_segments_cross(const Vec3* p, const Vec3* q, const Vec3* a, const Vec3* b, const Vec3* n);
int math_crossing_point(const Vec3* p, const Vec3* q, const Vec3* a, const Vec3* b, Vec3* out);
int math_line_plane_hit(const Vec3* p, const Vec3* n, const Vec3* a, const Vec3* b, Vec3* out);
int math_ray_sphere(const Vec3* p0, const Vec3* p1, const Vec3* centre, double radius, double limit,
                    double* out);
int math_spheres_touch(const Vec3* a, const Vec3* b, double ra, double rb);
int math_boxes_overlap(const float a[2][3], const float b[2][3]);

// The game's own generator: seed = seed x 1103515245 + 12345, each draw
// (seed >> 16) & 0x7FFF. Network play starts every machine from the same seed.
constexpr uint32_t MATH_NET_SEED = 6;
void math_seed_random(uint32_t seed);
uint32_t math_random_seed();
int math_rand();
// lo + rand() / 32767.0 x (hi - lo), inclusive of both ends; exactly one draw
// per call. The caller's file and line reach only the draw watcher.
double math_random(const char* file, int line, double lo, double hi);
// Tests: a function told of every draw, with the file and line of a
// math_random call (null and 0 for math_rand); null for none.
using MathDrawWatcher = void (*)(const char* file, int line, int value);
void math_watch_draws(MathDrawWatcher watcher);

// The tables: sine, cosine, arcsine and arccosine at start-up; tangent and
// arctangent only from their own builders. Lookups build what is missing.
void math_tables_init();
void math_tables_free();
void math_build_tan();
void math_build_atan();

// The behaviour that does nothing ("NULL" in the behaviour tables); it takes
// the form of whatever slot it fills: int (*slot)(World3D*, Weapon*, Bullet*) = obj_noop;
template <class... Args>
int obj_noop(Args...) {
    return 0;
}
