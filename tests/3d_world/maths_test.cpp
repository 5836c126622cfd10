/*
 * Checks the maths library in layers: the exact functions against the standard library, the degree
 * tables against the exact functions, and then the square root, vectors, rotations, coordinate
 * conversions, geometric tests and random numbers built for the game. Many results are compared
 * with EXPECT_EQ, so they fix the precise table entry, guard value or draw and not just a good
 * approximation. The tables and the random seed are shared state, so the lookup tests call
 * math_tables_init first and the random tests set their own seed.
 */
#include "3d_world/maths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// One table step in radians: 180 / 2048 degrees times pi / 180, both rounded to a few digits. The
// rounding has to stay, because the lookup tests compare for equality and a more precise step
// would give slightly different entries.
constexpr double kStep = 0.08789063 * 0.01745329;

TEST(MathExact, AgreesWithTheLibraryToRounding) {
    // Forty radians is more than six full turns each way, so reduction of the angle is tested as
    // well as the first period.
    for (double x = -40.0; x <= 40.0; x += 0.0137) {
        EXPECT_NEAR(math_exact_sin(x), std::sin(x), 4e-16) << x;
        EXPECT_NEAR(math_exact_cos(x), std::cos(x), 4e-16) << x;
    }
    for (double x = -1.0; x <= 1.0; x += 0.00731) {
        EXPECT_NEAR(math_exact_asin(x), std::asin(x), 1e-15) << x;
        EXPECT_NEAR(math_exact_acos(x), std::acos(x), 1e-15) << x;
        EXPECT_NEAR(math_exact_atan(x * 7.0), std::atan(x * 7.0), 4e-16) << x;
    }
    // The pairs reach each quadrant, both axes and the origin, where atan2 has to choose by sign
    // instead of dividing.
    const double ys[] = {-3.0, -0.5, 0.0, 0.25, 2.0};
    const double xs[] = {-2.0, -0.1, 0.0, 0.3, 5.0};
    for (double y : ys)
        for (double x : xs) EXPECT_NEAR(math_exact_atan2(y, x), std::atan2(y, x), 1e-15) << y << " " << x;
    EXPECT_TRUE(std::isnan(math_exact_sin(std::numeric_limits<double>::infinity())));
}

TEST(MathTables, LookupsTruncateAndWrap) {
    math_tables_init();
    // 190 wraps to -170: minus entry trunc(170 / 180 x 2048) = 1934.
    EXPECT_EQ(math_sin_deg(190.0), -math_exact_sin(1934 * kStep));
    // 180 degrees is entry 2048, the last one. Below, -540 wraps to -180, whose sine is that same
    // entry negated.
    EXPECT_EQ(math_cos_deg(180.0), math_exact_cos(2048 * kStep));
    EXPECT_EQ(math_sin_deg(-540.0), -math_exact_sin(2048 * kStep));
    // Truncation: 0.1 degrees is index 1 (0.0879 degrees), not 0.1.
    EXPECT_EQ(math_sin_deg(0.1), math_exact_sin(1 * kStep));
    EXPECT_EQ(math_acos_deg(-1.0), 180.0);
    EXPECT_EQ(math_acos_deg(1.0), 0.0);
    EXPECT_EQ(math_asin_deg(1.0), 90.0);
    EXPECT_EQ(math_asin_deg(0.0), 0.0);
    EXPECT_NEAR(math_acos_deg(0.5), 60.0, 1e-6);
    EXPECT_NEAR(math_asin_deg(-0.5), -30.0, 1e-6);
}

TEST(MathTables, HostileArgumentsStayInTheTables) {
    math_tables_init();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // An angle that is not finite answers as angle 0 does: sine 0, cosine 1.
    EXPECT_EQ(math_sin_deg(nan), 0.0);
    EXPECT_EQ(math_cos_deg(inf), 1.0);
    // Huge angles wrap in one step, as the repeated steps would have.
    EXPECT_EQ(math_sin_deg(360.0 * 1e12 + 90.0), math_sin_deg(90.0));
    // Neighbouring doubles near 1e300 are much further apart than 360, so no particular angle can
    // be expected, just a finite result.
    EXPECT_TRUE(std::isfinite(math_sin_deg(1e300)));
    // The inverse functions clamp: 1.5 reads entry 2048, not 3072 modulo 2049.
    EXPECT_EQ(math_acos_deg(1.5), 0.0);
    EXPECT_EQ(math_acos_deg(-7.0), 180.0);
    EXPECT_EQ(math_asin_deg(1e300), 90.0);
    EXPECT_EQ(math_acos_deg(nan), math_acos_deg(0.0));
    // The arctangent clamps its argument too: 3.0 reads as 1.0, hence 45 degrees and not 71.6.
    EXPECT_NEAR(math_atan_deg(3.0), 45.0, 1e-6);
    EXPECT_NEAR(math_tan_deg(45.0), 1.0, 2e-3);
}

TEST(MathSqrt, NewtonWithItsToleranceAndABound) {
    // Small arguments give exactly 0, although the true root here is about 0.0095. Negative ones
    // give 0 as well, not NaN.
    EXPECT_EQ(math_sqrt(0.00009), 0.0);
    EXPECT_EQ(math_sqrt(-4.0), 0.0);
    EXPECT_NEAR(math_sqrt(4.0), 2.0, 0.0001);
    // For huge arguments the ratio to the true root is checked, since an absolute tolerance means
    // nothing at this size.
    EXPECT_NEAR(math_sqrt(1e300) / 1e150, 1.0, 1e-12);
    EXPECT_NEAR(math_sqrt(3.7e25) / std::sqrt(3.7e25), 1.0, 1e-12);
    EXPECT_EQ(math_sqrt_nonneg(-1.0), 0.0);
}

TEST(MathNormalize, TwoGuards) {
    Vec3 zero = {0, 0, 0};
    // A vector without a usable length returns -1 and is left as it was; the NaN case below takes
    // the same way out.
    EXPECT_EQ(math_normalize(&zero), -1.0);
    EXPECT_EQ(zero.x, 0.0);
    Vec3 tiny = {0.005, 0, 0};
    // The Newton variant signals a too short vector with 0, not -1, and already refuses a length
    // of 0.005.
    EXPECT_EQ(math_normalize_newton(&tiny), 0.0);
    EXPECT_EQ(tiny.x, 0.005);
    Vec3 v = {3, 0, 4};
    EXPECT_EQ(math_normalize(&v), 5.0);
    EXPECT_DOUBLE_EQ(v.z, 0.8);
    Vec3 nan = {std::nan(""), 0, 0};
    EXPECT_EQ(math_normalize(&nan), -1.0);
}

TEST(MathRotate, OrthonormalWithDeterminantOne) {
    math_seed_random(99);
    for (int i = 0; i < 200; ++i) {
        // The axis is not of unit length, so both rotation functions have to normalise it
        // themselves.
        const Vec3 axis = {math_random(__FILE__, __LINE__, -1, 1), math_random(__FILE__, __LINE__, -1, 1),
                           math_random(__FILE__, __LINE__, -1, 1)};
        const double angle = math_random(__FILE__, __LINE__, -720, 720);
        Mat3 r[2];
        mat3_rotate_deg(angle, &axis, &r[0]);
        mat3_rotate_table(angle, &axis, &r[1]);
        for (const Mat3& m : r) {
            Mat3 t, p;
            mat3_transpose(&m, &t);
            mat3_multiply(&m, &t, &p);
            // Indices 0, 4 and 8 are the diagonal, so the product with the transpose must be the
            // identity. The determinant then rules out a reflection, which would pass this check.
            for (int k = 0; k < 9; ++k) EXPECT_NEAR(p.m[k], k % 4 == 0 ? 1.0 : 0.0, 1e-12);
            EXPECT_NEAR(mat3_determinant(&m), 1.0, 1e-12);
        }
        // The axis itself is left where it is.
        Vec3 a = axis;
        // Source and destination are the same vector, so mat3_apply must not overwrite a component
        // it still has to read.
        mat3_apply(&a, &a, &r[0]);
        EXPECT_NEAR(vec3_length(a - axis), 0.0, 1e-12);
    }
    // Right-handed: a quarter turn about y takes z to x.
    const Vec3 y = {0, 1, 0};
    Mat3 q;
    mat3_rotate_rad(1.5707963267948966, &y, &q);
    Vec3 v = {0, 0, 1};
    mat3_apply(&v, &v, &q);
    EXPECT_NEAR(v.x, 1.0, 1e-15);
    EXPECT_NEAR(v.z, 0.0, 1e-15);
}

TEST(MathCoordinates, SphericalConversions) {
    double r, az, el;
    const Vec3 a = {500, 0, 0};
    math_to_spherical(&a, &r, &az, &el);
    EXPECT_EQ(r, 500.0);
    EXPECT_EQ(az, 0.0);
    EXPECT_EQ(el, 0.0);
    const Vec3 o = {0, 0, 0};
    math_to_spherical(&o, &r, &az, &el);
    EXPECT_EQ(r, 0.0);
    EXPECT_EQ(az, 0.0);
    EXPECT_EQ(el, 0.0);
    const Vec3 up = {0, 7, 0};
    math_to_spherical(&up, &r, &az, &el);
    EXPECT_EQ(az, 0.0);
    EXPECT_NEAR(el, 90.0, 1e-6);
    // Azimuth runs from +x towards +z, which puts -z at -90.
    const Vec3 south = {0, 0, -500};
    math_to_spherical(&south, &r, &az, &el);
    EXPECT_NEAR(az, -90.0, 1e-6);
    Vec3 back;
    math_from_spherical(500.0, 30.0, 40.0, &back);
    math_to_spherical(&back, &r, &az, &el);
    EXPECT_NEAR(r, 500.0, 1e-9);
    EXPECT_NEAR(az, 30.0, 1e-5);
    EXPECT_NEAR(el, 40.0, 1e-5);
    double polar;
    const Vec3 down = {0, -3, 0};
    // The polar angle is measured from +y, so straight down is 180. The caller supplies the
    // radius, and a radius of 0 gives 0 instead of a division by zero.
    math_to_polar(&down, 3.0, &az, &polar);
    EXPECT_EQ(polar, 180.0);
    math_to_polar(&down, 0.0, &az, &polar);
    EXPECT_EQ(polar, 0.0);
}

TEST(MathTests, PlanesRaysAndOrientation) {
    const Vec3 p = {0, 0, 0}, n = {0, 1, 0};
    Vec3 out;
    const Vec3 a = {0, -1, 0}, b = {0, -0.5, 0};
    EXPECT_EQ(math_line_plane_hit(&p, &n, &a, &b, &out), 1);  // t = 2.0 accepted
    EXPECT_DOUBLE_EQ(out.y, 0.0);
    const Vec3 c = {0, 0, 0}, d = {0, 1, 0};
    EXPECT_EQ(math_line_plane_hit(&p, &n, &c, &d, &out), 0);  // t = 0.0 refused
    const Vec3 e = {1, 0, 0}, f = {2, 0, 0};
    EXPECT_EQ(math_line_plane_hit(&p, &n, &e, &f, &out), 0);  // parallel

    const Vec3 q0 = {-1, 0, -1}, q1 = {1, 0, 1}, r0 = {-1, 0, 1}, r1 = {1, 0, -1};
    EXPECT_EQ(math_segments_cross(&q0, &q1, &r0, &r1, &n), 1);
    const Vec3 s0 = {2, 0, 2}, s1 = {3, 0, 2};
    EXPECT_EQ(math_segments_cross(&q0, &q1, &s0, &s1, &n), 0);
    // Two points of equal x speed never share their x: no crossing point.
    const Vec3 m0 = {0, 0, 0}, m1 = {1, 0, 0}, k0 = {5, 0, 0}, k1 = {6, 0, 0};
    EXPECT_EQ(math_crossing_point(&m0, &m1, &k0, &k1, &out), -1);

    const Vec3 tri[3] = {{0, 0, 0}, {4, 0, 0}, {0, 0, 4}};
    // The slanted edge is x + z = 4: the first point sums to 2, the second to 10.
    const Vec3 in = {1, 0, 1}, outside = {5, 0, 5};
    EXPECT_EQ(math_point_in_triangle(&in, &tri[0], &tri[1], &tri[2]), 1);
    EXPECT_EQ(math_point_in_triangle(&outside, &tri[0], &tri[1], &tri[2]), 0);

    const Vec3 r_from = {-10, 0, 0}, r_to = {-9, 0, 0}, centre = {0, 0, 0};
    double t;
    // The ray advances one unit per t from x = -10 and meets the sphere at x = -2, so t = 8. A
    // limit of 9 admits it, a limit of exactly 8 does not.
    EXPECT_EQ(math_ray_sphere(&r_from, &r_to, &centre, 2.0, 9.0, &t), 1);
    EXPECT_DOUBLE_EQ(t, 8.0);
    EXPECT_EQ(math_ray_sphere(&r_from, &r_to, &centre, 2.0, 8.0, &t), 0);
    // The centres are 10 apart: radii adding up to exactly 10 touch, 9.9 falls short.
    EXPECT_EQ(math_spheres_touch(&r_from, &centre, 6.0, 4.0), 1);
    EXPECT_EQ(math_spheres_touch(&r_from, &centre, 6.0, 3.9), 0);

    // The corners of a box may come in either order, as the y values 1 and 0.5 show. The first two
    // boxes share just the plane x = 1, and that counts as overlap; the third starts at x = 1.5.
    const float b1[2][3] = {{0, 0, 0}, {1, 1, 1}}, b2[2][3] = {{1, 1, 1}, {2, 0.5f, 2}},
                b3[2][3] = {{1.5f, 0, 0}, {2, 1, 1}};
    EXPECT_EQ(math_boxes_overlap(b1, b2), 1);
    EXPECT_EQ(math_boxes_overlap(b1, b3), 0);
}

TEST(MathRandom, TheGamesOwnGenerator) {
    math_seed_random(MATH_NET_SEED);
    // seed 6 x 1103515245 + 12345 = 2326136519 (mod 2^32); >> 16 = 35494; & 0x7FFF = 2726.
    const int expected[] = {2726, 25515, 10742, 27276, 4978};
    for (int value : expected) EXPECT_EQ(math_rand(), value);
    // The state after five draws: shifted right by 16 it is 37746, and masked with 0x7FFF it gives
    // the last value, 4978.
    EXPECT_EQ(math_random_seed(), 2473740387u);

    math_seed_random(MATH_NET_SEED);
    EXPECT_EQ(math_random("x.cpp", 1, 2.0, 2.0), 2.0);  // still one draw
    EXPECT_EQ(math_random_seed(), 2326136519u);
    // Over a range of 0 to 32767 the draw comes back unscaled, so this is the second value of the
    // sequence above.
    EXPECT_DOUBLE_EQ(math_random("y.cpp", 9, 0.0, 32767.0), 25515.0);
}

}  // namespace
