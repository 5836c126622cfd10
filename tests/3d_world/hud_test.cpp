// The heads-up display in a 320 x 200 view: the layout of the score bars,
// the reticle's glide and its target rule, the pointer arrow, the magnet
// icon's blink and the speed arrow, read from the camera's raster by the
// palette entries of the display's colours; what RACE mode and the
// transition phase leave out.
#include "3d_world/hud.h"

#include "3d_world/ball.h"
#include "3d_world/goal.h"
#include "3d_world/hud_draw.h"
#include "3d_world/magnet.h"
#include "3d_world/power.h"
#include "3d_world/sphere.h"
#include "3d_world/weapon.h"
#include "support/play_world.h"
#include "world_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

class Hud : public PlayWorld {
protected:
    static constexpr int W = 320, H = 200;

    void SetUp() override {
        PlayWorld::SetUp();
        ASSERT_EQ(g_view.view_width, W);
        ASSERT_EQ(g_view.view_height, H);
        cam = g_view.camera;
        world->goal_limit = 3;
        world->reticle_pos[0] = W / 2;
        world->reticle_pos[1] = H / 2;
        me()->obj.max_power = 1.0;
        me()->obj.power = 1.0;
        // The camera at the origin looking along +z: the kit's screen
        // rectangles of clumps placed by the tests.
        rw_camera_reset(cam);
    }
    void TearDown() override {
        for (Player& p : players) {
            mem_free(p.magnet);
            p.magnet = nullptr;
            weapon_free(p.weapon);
            p.weapon = nullptr;
            rw_clump_destroy(p.obj.clump);
            p.obj.clump = nullptr;
        }
        PlayWorld::TearDown();
    }

    Player* me() { return &players[0]; }
    uint8_t headsup(int k) const { return static_cast<uint8_t>(palette_first + 2 + world->team_count + k); }
    static uint8_t team(int t) { return static_cast<uint8_t>(palette_first + 2 + t); }

    // One display frame over a cleared view, as render_frame draws it after
    // the kit's frame.
    void draw() {
        rw_camera_begin_update(cam, 0);
        rw_camera_end_update(cam);
        uint8_t* p = rw_raster_lock(rw_camera_get_raster(cam));
        for (int y = 0; y < H; ++y) std::memset(p + y * stride(), 0, W);
        hud_draw(world);
    }
    int stride() { return rw_raster_stride(rw_camera_get_raster(cam)); }
    uint8_t at(int x, int y) { return rw_raster_lock(rw_camera_get_raster(cam))[y * stride() + x]; }
    int count(uint8_t colour) {
        int n = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) n += at(x, y) == colour;
        return n;
    }
    int drawn() {
        int n = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) n += at(x, y) != 0;
        return n;
    }

    Camera* cam = nullptr;
};

// A box clump at (x, y, z) of the camera's frame (kit units), half-width hw
// and half-height hh, as the first child of a clump of its own.
Clump* box_at(double x, double y, double z, double hw, double hh) {
    Clump* parent = rw_clump_create(1, 0);
    rw_clump_add_vertex(parent, 0, 0, 0);
    Clump* child = rw_clump_create(8, 6);
    for (int i = 0; i < 8; ++i)
        rw_clump_add_vertex(child, static_cast<float>(x + (i & 1 ? hw : -hw)), static_cast<float>(y + (i & 2 ? hh : -hh)),
                            static_cast<float>(z + (i & 4 ? 0.1 : -0.1)));
    const int faces[6][4] = {{1, 2, 4, 3}, {5, 7, 8, 6}, {1, 5, 6, 2}, {3, 4, 8, 7}, {1, 3, 7, 5}, {2, 6, 8, 4}};
    for (const auto& f : faces) rw_clump_add_polygon(child, 4, f);
    rw_clump_finish(child);
    rw_clump_finish(parent);
    rw_clump_add_child(parent, child);
    return parent;
}

TEST_F(Hud, ScoreBarsOfThreeActiveTeams) {
    Team third;
    third.active = 1;
    third.slot = third.game_index = 2;
    mem_free(world->teams);
    world->teams = static_cast<Team**>(mem_get(3 * sizeof(Team*)));
    world->teams[0] = &teams[0];
    world->teams[1] = &teams[1];
    world->teams[2] = &third;
    world->team_count = world->active_teams = 3;
    level.score.goals_against[1] = 2;
    level.score.goals_against[2] = 3;
    draw();
    // Bars 64 wide at x = 32, 128 and 224, from y = 16 to 26, outlined in
    // headsup colour 0 and filled in the team's colour by goals against of
    // the goal limit (2 of 3 fill 42 columns).
    for (int x0 : {32, 128, 224}) {
        EXPECT_EQ(at(x0, 16), headsup(0)) << x0;
        EXPECT_EQ(at(x0 + 63, 16), headsup(0)) << x0;
        EXPECT_EQ(at(x0 + 64, 20), headsup(0)) << x0;  // the right edge
        EXPECT_EQ(at(x0 + 64, 26), headsup(0)) << x0;  // the bottom edge reaches x0 + w
        EXPECT_EQ(at(x0 + 65, 20), 0) << x0;
        EXPECT_EQ(at(x0, 15), 0) << x0;
        EXPECT_EQ(at(x0, 27), 0) << x0;
    }
    EXPECT_EQ(at(40, 20), 0);  // team 0: nothing let in
    EXPECT_EQ(at(128 + 41, 20), team(1));
    EXPECT_EQ(at(128 + 42, 20), 0);
    EXPECT_EQ(at(224 + 63, 20), team(2));
    // A team out of the match leaves the row to the others: two bars of 112.
    third.active = 0;
    draw();
    EXPECT_EQ(at(32 + 112, 20), headsup(0));
    EXPECT_EQ(at(176, 20), headsup(0));
    EXPECT_EQ(at(176 + 73, 20), team(1));  // 2 of 3 of 112
    EXPECT_EQ(at(176 + 74, 20), 0);
}

TEST_F(Hud, TheReticleGlidesToTheDefaultBoxAndSettles) {
    draw();
    // From (160, 100, 0, 0) by steps of 7 and 4: the box (144, 104, 32, 20)
    // is reached in parts.
    EXPECT_EQ(world->reticle_pos[0], 153.0);
    EXPECT_EQ(world->reticle_pos[1], 104.0);
    EXPECT_EQ(world->reticle_size[0], 7.0);
    EXPECT_EQ(world->reticle_size[1], 4.0);
    EXPECT_EQ(at(153, 104), headsup(1));  // the top-left corner while it glides
    int frames = 1;
    while (world->reticle_size[0] != 32.0 && frames < 20) {
        draw();
        ++frames;
    }
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(world->reticle_pos[0], 144.0);
    EXPECT_EQ(world->reticle_size[1], 20.0);
    EXPECT_EQ(at(144, 104), headsup(2));  // settled
    EXPECT_EQ(at(160, 114), headsup(2));  // the cross at the centre
}

TEST_F(Hud, ATargetOfTenPixelsDrawsNoBoxAndTheArrowStays) {
    // The local cycle on the sphere heading north, the other one 100 ahead:
    // in the weapon's cone, so the reticle takes it.
    Player& other = players[1];
    sphere_put(world, &me()->obj, 0.0, 0.0);
    sphere_put(world, &other.obj, 0.0, 100.0 / 500.0 * 57.29577951308232);
    me()->weapon = static_cast<Weapon*>(mem_get(sizeof(Weapon)));
    weapon_init(me(), me()->weapon);
    // Where a tall box ahead is first exactly 10 wide, and first wider.
    double ten = 0.0, wider = 0.0;
    draw();  // makes the camera current
    for (double z = 40.0; z > 2.0 && !wider; z -= 0.01) {
        Clump* probe = box_at(0.0, 0.0, z, 0.16, 1.0);
        RwRect r{};
        rw_clump_screen_rect(rw_clump_get_first_child(probe), &r);
        if (r.h > 10 && r.w == 10 && !ten) ten = z;
        if (r.h > 10 && r.w > 10 && ten) wider = z;
        rw_clump_destroy(probe);
    }
    ASSERT_GT(ten, 0.0);
    ASSERT_GT(wider, 0.0);
    other.obj.clump = box_at(0.0, 0.0, ten, 0.16, 1.0);
    world->reticle_pos[0] = W / 2, world->reticle_pos[1] = H / 2;
    world->reticle_size[0] = world->reticle_size[1] = 0.0;
    draw();
    EXPECT_EQ(me()->weapon->target, &other);
    EXPECT_EQ(world->reticle_pos[0], W / 2);  // the stored box stays
    EXPECT_EQ(world->reticle_size[0], 0.0);
    EXPECT_EQ(count(headsup(1)) + count(headsup(2)), count(headsup(1)));  // nothing settled
    EXPECT_GT(count(headsup(1)), 0);  // the pointer arrow is drawn
    rw_clump_destroy(other.obj.clump);
    other.obj.clump = box_at(0.0, 0.0, wider, 0.16, 1.0);
    draw();
    EXPECT_NE(world->reticle_size[0], 0.0);  // now the box glides toward it
}

TEST_F(Hud, ThePointerArrowWithASingleGoalPointsUpInHeadsupColourZero) {
    // Straight up: its tip at (160, 150), its body just under it.
    draw();
    EXPECT_EQ(at(160, 152), headsup(1));  // no ball carried, none in play
    // The one goal is another team's: still no arrow toward it.
    Ball ball{};
    me()->held_ball = &ball;
    me()->team_index = 1;
    Player spot;  // a place on the sphere, off to one side ahead
    sphere_put(world, &spot.obj, 20.0, 10.0);
    Goal goal{};
    goal.position = spot.obj.position;
    goal.loc = spot.obj.loc;
    Goal* goals[1] = {&goal};
    world->goals = goals;
    world->goal_count = 1;
    draw();
    world->goals = nullptr;
    world->goal_count = 0;
    me()->held_ball = nullptr;
    me()->team_index = 0;
    obj_free_maploc(&spot.obj);
    EXPECT_EQ(at(160, 152), headsup(0));
    EXPECT_EQ(at(160, 150), headsup(0));  // the tip
    EXPECT_EQ(at(160, 147), 0);
}

TEST_F(Hud, TheMagnetIconBlinksBelowAQuarterOfItsCharge) {
    me()->magnet = magnet_new();
    Magnet* m = me()->magnet;
    m->on = 0;
    m->charge = 1.0;
    draw();
    EXPECT_EQ(count(headsup(3)), 0);  // off: nothing, whatever the charge
    m->on = 1;
    m->charge = 0.25;
    magnet_blink = 0;
    for (int i = 0; i < 3; ++i) {
        set_time(20.0 + i * 0.05);
        draw();
        EXPECT_GT(count(headsup(3)), 0) << i;  // steady
    }
    EXPECT_EQ(magnet_blink, 0);
    m->charge = 0.2;
    std::vector<int> shown;
    for (int i = 0; i < 6; ++i) {
        set_time(30.0 + i * 0.07);
        draw();
        shown.push_back(count(headsup(3)) > 0);
    }
    // It changes when more than 0.1 s has passed since its last change.
    EXPECT_EQ(shown, (std::vector<int>{1, 1, 0, 0, 1, 1}));
}

TEST_F(Hud, TheSpeedArrowAtFullLengthBackwardsAndWithoutLimits) {
    // Centre (280, 129); a full arrow reaches 25 up, or 25 down in reverse.
    Player* p = me();
    const double top = power_scale(p->obj.max_speed, power_effective(p));
    p->obj.speed = top;
    draw();
    const int full = count(team(0));
    EXPECT_EQ(at(280, 110), team(0));
    EXPECT_EQ(at(280, 103), 0);
    p->obj.speed = 1000.0;  // beyond the top speed: the same full length
    draw();
    EXPECT_EQ(count(team(0)), full);
    p->obj.speed = top / 2;
    draw();
    EXPECT_LT(count(team(0)), full);
    EXPECT_EQ(at(280, 110), 0);
    p->obj.speed = -1000.0;
    draw();
    EXPECT_EQ(at(280, 150), team(0));
    EXPECT_EQ(at(280, 155), 0);
    EXPECT_EQ(at(280, 110), 0);
    // A cycle without a top speed is always at full length.
    p->obj.max_speed = 0.0;
    p->obj.speed = 5.0;
    draw();
    EXPECT_EQ(count(team(0)), full);
    // Values that are not numbers draw what they draw, and nothing else.
    p->obj.speed = std::numeric_limits<double>::quiet_NaN();
    p->obj.turn = std::numeric_limits<double>::quiet_NaN();
    p->obj.max_power = 0.0;
    draw();
    EXPECT_GT(drawn(), 0);
}

TEST_F(Hud, RaceModeAndTheTransition) {
    world->mode = WORLD_MODE_GAME;
    draw();
    EXPECT_EQ(at(32, 16), headsup(0));  // a score bar
    EXPECT_EQ(at(160, 152), headsup(1));  // the pointer arrow
    world->mode = WORLD_MODE_RACE;
    draw();
    EXPECT_EQ(at(32, 16), 0);
    EXPECT_EQ(at(160, 152), 0);
    EXPECT_GT(count(headsup(0)), 0);  // the power gauge's outline
    world->transition = 1;
    draw();
    EXPECT_EQ(drawn(), 0);
}

}  // namespace
