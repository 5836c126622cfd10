#include "3d_world/collide.h"

#include "3d_world/object.h"
#include "3d_world/sphere.h"
#include "world_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A body on the floor of a sphere of radius 500 (up is +y there), facing along x.
WorldObject body(double x, double facing, double speed, double spin) {
    WorldObject b;
    obj_init(&b);
    b.position = {x, -500, 0};
    b.forward = {facing, 0, 0};
    b.speed = speed;
    b.spin = spin;
    b.mass = 10.0;
    b.max_speed = 40.0;
    b.max_tilt = 30.0;
    b.length = 10.0;
    b.width = 4.0;
    b.height_dim = 2.0;
    collide_box_inertia(&b);
    return b;
}

TEST(Collide, BoxInertiaDiagonal) {
    WorldObject b = body(0, 1, 0, 0);
    EXPECT_DOUBLE_EQ(b.inv_inertia.m[0], 1.0 / 104.0);
    EXPECT_DOUBLE_EQ(b.inv_inertia.m[4], 1.0 / 116.0);
    EXPECT_DOUBLE_EQ(b.inv_inertia.m[8], 1.0 / 20.0);
    for (int k : {1, 2, 3, 5, 6, 7}) EXPECT_EQ(b.inv_inertia.m[k], 0.0);
    // A body without size keeps the identity rather than dividing by 0.
    b.length = b.width = b.height_dim = 0.0;
    collide_box_inertia(&b);
    EXPECT_EQ(b.inv_inertia.m[0], 1.0);
}

TEST(Collide, HeadOnBothReverse) {
    WorldObject a = body(-5, 1, 5.0, 0.5), b = body(5, -1, 5.0, 0.5);
    a.turn = 2.0;
    b.turn = -1.0;
    const Vec3 c = {0, -500, 0}, n = {1, 0, 0};
    double impact = -1.0;
    collide_impulse(nullptr, &a, &b, &c, &n, &impact);
    // Collinear: vn = 10, j = -1.0001 x 10 / (1/10 + 1/10).
    EXPECT_NEAR(impact, 50.005 / 250.0, 1e-12);
    EXPECT_LT(a.speed, 0.0);
    EXPECT_LT(b.speed, 0.0);
    // The impulse is clamped to the larger speed limit, 40: (50 + 40) / 10 x spin.
    EXPECT_NEAR(a.speed, -4.5, 1e-9);
    EXPECT_NEAR(b.speed, a.speed, 1e-9);
    // Turn rates grow by the spin (B's by A's growth too), then change sign:
    // A's 2 grows and becomes negative, B's -1 grows towards 0 and becomes positive.
    EXPECT_LT(a.turn, -2.0);
    EXPECT_GT(b.turn, 0.0);
    EXPECT_LT(b.turn, 1.0);
}

TEST(Collide, ImpactValueIsCappedAndAbsurdImpulsesSkip) {
    // Unit masses, B at rest: |j| = 1.0001 x vn / 2.
    struct Case {
        double speed;
        double impact;
    };
    for (const Case& k : {Case{250.0 / 1.0001, 0.5}, Case{600.0 / 1.0001, 1.0}}) {
        WorldObject a = body(-5, 1, k.speed, 0), b = body(5, -1, 0, 0);
        a.mass = b.mass = 1.0;
        const Vec3 c = {0, -500, 0}, n = {1, 0, 0};
        double impact = -1.0;
        collide_impulse(nullptr, &a, &b, &c, &n, &impact);
        EXPECT_NEAR(impact, k.impact, 1e-12);
    }
    for (double vn : {20000.0, -20000.0}) {
        WorldObject a = body(-5, 1, vn, 1), b = body(5, -1, 0, 1);
        const Vec3 c = {0, -500, 0}, n = {1, 0, 0};
        double impact = -1.0;
        collide_impulse(nullptr, &a, &b, &c, &n, &impact);
        EXPECT_EQ(impact, -1.0);
        EXPECT_EQ(a.speed, vn);
        EXPECT_EQ(b.speed, 0.0);
    }
    // A massless body is refused rather than divided by.
    WorldObject a = body(-5, 1, 5, 1), b = body(5, -1, 5, 1);
    b.mass = 0.0;
    const Vec3 c = {0, -500, 0}, n = {1, 0, 0};
    double impact = -1.0;
    collide_impulse(nullptr, &a, &b, &c, &n, &impact);
    EXPECT_EQ(impact, -1.0);
}

TEST(Collide, SpinZeroChangesNothing) {
    WorldObject a = body(-5, 1, 5.0, 0.0), b = body(5, -1, 3.0, 0.0);
    a.turn = 1.5;
    b.turn = -0.5;
    const Vec3 c = {0, -500, 1}, n = {1, 0, 0};
    double impact = -1.0;
    collide_impulse(nullptr, &a, &b, &c, &n, &impact);
    EXPECT_GT(impact, 0.0);
    EXPECT_EQ(a.speed, 5.0);
    EXPECT_EQ(b.speed, 3.0);
    EXPECT_EQ(a.turn, 1.5);
    EXPECT_EQ(b.turn, -0.5);
}

// Outline corners about c: dir and side are half the length and width.
void outline(const Vec3& c, const Vec3& dir, const Vec3& side, Vec3 out[4]) {
    out[0] = c + dir - side;
    out[1] = c + dir + side;
    out[2] = c - dir + side;
    out[3] = c - dir - side;
}

TEST(Collide, ContactSearch) {
    const Vec3 n = {0, 1, 0};
    Vec3 a[4], b[4];
    outline({0, 0, 0}, {0, 0, 5}, {2, 0, 0}, a);
    const Vec3 s0 = {0, 0, -5}, s1 = {0, 0, 5}, d = {1, 0, 0};
    // B overlaps A's front, offset to the side. A's front edge meets B's left
    // side at (-1, 0, 5), projected along d onto (0, 0, 5): 10 from the rear
    // end. A's centre line meets B's rear edge where the two moving points
    // share their x: (0, 0, 2.5), 7.5 from the rear end, which wins.
    outline({1, 0, 8}, {0, 0, 5}, {2, 0, 0}, b);
    Vec3 contact = {9, 9, 9}, edge = {9, 9, 9};
    double best = 121.0;
    ASSERT_EQ(collide_contact(a, b, &n, &s0, &s1, &d, &contact, &edge, &best), 1);
    EXPECT_DOUBLE_EQ(best, 7.5);
    EXPECT_TRUE(near3(contact, {0, 0, 2.5}, 1e-12));
    EXPECT_TRUE(near3(edge, {0, 0, -10}, 1e-12));
    // A crossing whose candidate is not nearer than the limit still counts.
    contact = {9, 9, 9};
    best = 25.0;
    ASSERT_EQ(collide_contact(a, b, &n, &s0, &s1, &d, &contact, &edge, &best), 1);
    EXPECT_EQ(best, 5.0);
    EXPECT_EQ(contact.x, 9.0);
    // Apart: nothing crosses and nothing is written.
    outline({0, 0, 30}, {0, 0, 5}, {2, 0, 0}, b);
    best = 36.0;
    EXPECT_EQ(collide_contact(a, b, &n, &s0, &s1, &d, &contact, &edge, &best), 0);
    EXPECT_EQ(best, 36.0);
    // One box wholly inside the other, the centre line crossing no edge.
    outline({0, 0, 0}, {0, 0, 20}, {10, 0, 0}, b);
    EXPECT_EQ(collide_contact(a, b, &n, &s0, &s1, &d, &contact, &edge, &best), 0);
}

TEST(Collide, ACrossingWithoutACrossingPointIsNoCandidate) {
    // A is a unit square turned 45 degrees: its centre line and its cross
    // vector have the same x, so projecting a crossing onto the centre line
    // has no solution (c = 0). B touches only A's edges.
    const Vec3 n = {0, 1, 0};
    const double h = std::sqrt(0.5);
    Vec3 a[4], b[4];
    outline({0, 0, 0}, {h * 0.5, 0, h * 0.5}, {h * 0.5, 0, -h * 0.5}, a);
    outline({1.0, 0, -0.3}, {0, 0, 0.3}, {0.3, 0, 0}, b);
    const Vec3 s0 = {-h * 0.5, 0, -h * 0.5}, s1 = {h * 0.5, 0, h * 0.5}, d = {h, 0, -h};
    Vec3 contact = {7, 7, 7}, edge = {7, 7, 7};
    double best = 4.0;
    EXPECT_EQ(collide_contact(a, b, &n, &s0, &s1, &d, &contact, &edge, &best), 1);
    EXPECT_EQ(best, 2.0);
    EXPECT_EQ(contact.x, 7.0);
    EXPECT_EQ(edge.x, 7.0);
}

class SphereCollide : public WorldTest {};

TEST_F(SphereCollide, TwoCyclesMeetOnTheSphereAndInTheTube) {
    sphere_world(500.0, "map (TRUE, 500, 60, 200)");
    for (uint8_t region : {SPHERE_SPH0, SPHERE_TUBE}) {
        const double at = region == SPHERE_TUBE ? 100.0 : 10.0;
        WorldObject& a = place(region, at, region == SPHERE_TUBE ? 30.0 : 20.0, 0.0);
        const double gap = region == SPHERE_TUBE ? 8.0 : 8.0 * world->deg_per_unit;
        WorldObject& b = place(region, at + gap, region == SPHERE_TUBE ? 30.0 : 20.0, 180.0);
        for (WorldObject* o : {&a, &b}) {
            o->length = 10.0;
            o->width = 4.0;
            o->height_dim = 2.0;
            o->radius = 10.0;
            o->max_speed = 40.0;
            o->max_tilt = 30.0;
            o->spin = 0.5;
            collide_box_inertia(o);
        }
        if (region == SPHERE_SPH0) {
            // Side by side along the same parallel, facing each other: east and west.
            sphere_loc(a.loc)->heading = -90.0;
            sphere_loc(b.loc)->heading = 90.0;
            for (WorldObject* o : {&a, &b})
                world->shape_ops.loc_to_frame(world, &o->position, &o->forward, &o->up, &o->centre, o->loc);
        }
        a.ahead = a.position + a.forward;
        b.ahead = b.position + b.forward;
        a.speed = 6.0;
        b.speed = 4.0;
        double impact = -1.0;
        ASSERT_EQ(obj_collide_pair(world, &a, &b, &impact), 1) << int(region);
        EXPECT_GE(impact, 0.0);
        EXPECT_LE(impact, 1.0);
        // The faster one was taken back along its heading.
        EXPECT_LT(a.speed, 0.0);
    }
    // Different regions never collide.
    WorldObject& a = place(SPHERE_TUBE, 0.5, 0.0, 0.0);
    WorldObject& b = place(SPHERE_SPH0, 0.0, 60.0, 0.0);
    a.radius = b.radius = 100.0;
    double impact = -1.0;
    EXPECT_EQ(world->shape_ops.collide(world, &a, &b, &impact), 0);
}

}  // namespace
