// Weapons and bullets: the weapon and bullet scripts with the behaviour
// tables and the shared bullet image; launches (one a press, alternate
// muzzles, power per shot, a bullet that cannot fly), the automatic fire,
// the charge, the target cone, the hit and the lifetime counted again from
// it, and bullets ended by a weapon whose destroy slot does nothing.
#include "3d_world/weapon.h"

#include "3d_world/object.h"
#include "core/game.h"
#include "core/res.h"
#include "match_fixture.h"
#include "platform/host/host.h"
#include "platform/kit3d/kit_internal.h"
#include "support/res_builder.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// A w x h 8-bit Windows bitmap of one colour.
std::string bmp(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    const int row = (w + 3) / 4 * 4, offset = 14 + 40 + 1024;
    std::string s = "BM";
    auto put32 = [&](uint32_t v) { ResBuilder::put32(&s, v); };
    put32(static_cast<uint32_t>(offset + row * h));
    put32(0);
    put32(offset);
    put32(40);
    put32(static_cast<uint32_t>(w));
    put32(static_cast<uint32_t>(h));
    ResBuilder::put16(&s, 1);
    ResBuilder::put16(&s, 8);
    for (int i = 0; i < 6; ++i) put32(i == 4 ? 256 : 0);
    for (int i = 0; i < 256; ++i) {
        s += static_cast<char>(i == 1 ? b : 0);
        s += static_cast<char>(i == 1 ? g : 0);
        s += static_cast<char>(i == 1 ? r : 0);
        s += '\0';
    }
    s += std::string(static_cast<size_t>(row * h), '\1');
    return s;
}

const char* const kBullet =
    "dynamics (90, 0, 0, 0, 40, 0, 0)\n"
    "dimensions (4, 4, 4, 2)\n"
    "physics (1, 0)\n"
    "bullet_params (2)\n"
    "bullet_func (NULL, NULL, move_straight, projectile_test_hit, NULL, NULL, NULL)\n"
    "image (bul.bmp, bulmask.bmp)\n"
    "ENDSCRIPT";

std::string weapon_script(int bullets, const std::string& fire = "FALSE, 0") {
    std::string s = "weapon (PROJECTILE, " + std::to_string(bullets) + ", " + fire +
                    ")\nweapon_func (fire_projectile, deactivate_standard, rapid_fire, NULL, create_standard, "
                    "destroy_standard)\n";
    for (int i = 0; i < bullets && i < 10; ++i) s += "bullet (" + std::to_string(i) + ", bul)\n";
    return s + "ENDSCRIPT";
}

class WeaponTest : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        kit = std::make_unique<KitScenes>();
        ASSERT_TRUE(kit->opened);
        ASSERT_EQ(res_init(300, 1 << 22), 1);
        std::strcpy(g_game.model_path, "models\\");
        dir().write("models/bul.bmp", bmp(4, 4, 255, 255, 255));
        dir().write("models/bulmask.bmp", bmp(4, 4, 255, 255, 255));
        MatchLayout layout;
        layout.players = 2;
        build(layout);
        // Everyone out of the way but the local cycle, at the start heading
        // north, until a test places them.
        put(cycle(0), 0.0, 0.0, 0.0);
        put(cycle(0, 1), 180.0, 0.0, 0.0);
        put(cycle(1, 0), 150.0, 30.0, 0.0);
        put(cycle(1, 1), -150.0, -30.0, 0.0);
    }
    void TearDown() override {
        for (int t = 0; t < static_cast<int>(world->team_count); ++t)
            for (int j = 0; j < 2; ++j) {
                weapon_free(cycle(t, j)->weapon);
                cycle(t, j)->weapon = nullptr;
            }
        res_shutdown();
        MatchTest::TearDown();
        kit.reset();
        g_game.model_path[0] = '\0';
    }
    // Scripts as resources of a RES file of their own.
    void resources(const std::string& weapon, const std::string& bullet = kBullet) {
        ASSERT_TRUE(add_res_file(dir(), ResBuilder().text("wpn", weapon).text("bul", bullet)));
    }
    // The player's weapon from the scripts; its muzzles placed.
    Weapon* arm(Player* p, const std::string& weapon, const std::string& bullet = kBullet) {
        resources(weapon, bullet);
        if (weapon_parse(p, "wpn") < 0) return nullptr;
        p->weapon_mounts[0] = 3, p->weapon_mounts[1] = 2, p->weapon_mounts[2] = -4;
        p->weapon_mounts[3] = -3, p->weapon_mounts[4] = 2, p->weapon_mounts[5] = -4;
        weapon_muzzles(world, p->weapon, p->weapon_mounts);
        return p->weapon;
    }
    // A cycle at a surface distance and a bearing from the local cycle, which
    // stands at (0, 0) heading north.
    void ahead(Player* p, double distance, double bearing) {
        const double deg = 180.0 / 3.141592653589793 / 500.0;
        const double el = distance * deg * std::cos(bearing / 57.29577951308232);
        const double az = -distance * deg * std::sin(bearing / 57.29577951308232);
        put(p, az, el, 0.0);
    }
    int flying(const Weapon* w) {
        int n = 0;
        for (int i = 0; i < w->bullet_count; ++i) n += weapon_bullet(w, i) && weapon_bullet(w, i)->in_flight;
        return n;
    }
    std::unique_ptr<KitScenes> kit;
};

TEST_F(WeaponTest, TheScriptsFillTheRecordsAndTheirSlots) {
    Weapon* w = arm(cycle(0), "weapon (BEAM, 2, TRUE, 4)\n"
                              "weapon_func (fire_projectile, NOSUCH, rapid_fire, rapid_fire, create_standard, NULL)\n"
                              "sound (HUM, ZAP, SPARE)\n"
                              "bullet (0, bul)\nbullet (1, bul)\nENDSCRIPT");
    ASSERT_NE(w, nullptr) << log();
    EXPECT_EQ(w->owner, cycle(0));
    EXPECT_EQ(w->kind, WEAPON_BEAM);
    EXPECT_EQ(w->auto_fire, 1);
    EXPECT_DOUBLE_EQ(w->interval, 0.25);
    EXPECT_EQ(w->bullet_count, 2);
    EXPECT_EQ(w->fire, &fire_projectile);
    EXPECT_EQ(w->deactivate, static_cast<WeaponBehaviour>(obj_noop));  // a name of no row: left as it was
    EXPECT_EQ(w->rapid, &rapid_fire);
    EXPECT_EQ(w->idle, static_cast<WeaponBehaviour>(obj_noop));  // rapid_fire is no idle behaviour
    EXPECT_EQ(w->destroy, static_cast<WeaponBehaviour>(obj_noop));
    EXPECT_STREQ(w->shot_sound, "ZAP");
    EXPECT_EQ(w->charge_rate, 0.005);
    const Bullet* b = weapon_bullet(w, 1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->weapon, w);
    EXPECT_EQ(b->lifetime, 2.0);
    EXPECT_EQ(b->obj.max_speed, 90.0);
    EXPECT_EQ(b->move, &move_straight);
    EXPECT_EQ(b->test_hit, &projectile_test_hit);
    EXPECT_NE(b->obj.clump, nullptr);
    EXPECT_EQ(log(), "");
    // Counts beyond 1..10 give a weapon without bullets, which fires nothing.
    for (int count : {0, 11}) {
        Weapon* none = arm(cycle(1), "weapon (PROJECTILE, " + std::to_string(count) +
                                         ", FALSE, 0)\nweapon_func (fire_projectile, NULL, NULL, NULL, "
                                         "create_standard, NULL)\nENDSCRIPT");
        ASSERT_NE(none, nullptr) << count;
        EXPECT_EQ(none->bullet_count, 0);
        none->fire(world, none, nullptr);
        EXPECT_EQ(cycle(1)->obj.power, 1.0);
    }
}

TEST_F(WeaponTest, BadStatementsFailWithTheirMessages) {
    struct Case {
        std::string weapon, bullet, line;
    };
    const std::string ok_bullet = kBullet;
    const Case cases[] = {
        {"weapon (PROJECTILE, 2, FALSE)\nENDSCRIPT", ok_bullet, "Error in weapon script: not enough args in weapon command"},
        {"weapon (LASER, 2, FALSE, 0)\nENDSCRIPT", ok_bullet, "Error in weapon script: didn't recognize LASER"},
        {"weapon_func (a, b, c, d, e)\nENDSCRIPT", ok_bullet,
         "Error in weapon script: not enough args in weapon_func command"},
        {"sound (a, b)\nENDSCRIPT", ok_bullet, "Error in weapon script: not enough args in sound command"},
        {"sound (a, " + std::string(50, 'z') + ", c)\nENDSCRIPT", ok_bullet,
         "Error in weapon script: sound name longer than 49 characters"},
        {"weapon (PROJECTILE, 1, FALSE, 0)\nbullet (1, bul)\nENDSCRIPT", ok_bullet,
         "Error in weapon script: bad bullet index"},
        {"weapon (PROJECTILE, 1, FALSE, 0)\nbullet (-1, bul)\nENDSCRIPT", ok_bullet,
         "Error in weapon script: bad bullet index"},
        {weapon_script(1), "bullet_params\nENDSCRIPT", "Error in bullet script: not enough args in bullet_params command"},
        {weapon_script(1), "bullet_func (a, b, c, d, e, f)\nENDSCRIPT",
         "Error in bullet script: not enough args in bullet_func command"},
        {weapon_script(1), "image (bul.bmp)\nENDSCRIPT", "Error in bullet script: not enough args in bullet_image command"},
        {weapon_script(1), "image (none.bmp, bulmask.bmp)\nENDSCRIPT", "Error in bullet: Couldn't read bul_texture"},
        {weapon_script(1), "image (bul.bmp, none.bmp)\nENDSCRIPT", "Error in bullet: Couldn't read bul_mask"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(arm(cycle(0), c.weapon, c.bullet), nullptr);
        EXPECT_EQ(cycle(0)->weapon, nullptr);
        EXPECT_NE(log().find(c.line), std::string::npos);
    }
    // A rate of 0 fires single shots, and says so.
    Weapon* w = arm(cycle(0), weapon_script(1, "TRUE, 0"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->auto_fire, 0);
    EXPECT_NE(log().find("a rate of 0 or less in weapon command fires single shots"), std::string::npos);
}

int live_textures() {
    int n = 0;
    for (const Texture* t = kit_textures().head; t; t = t->list_next) ++n;
    return n;
}

TEST_F(WeaponTest, EveryBulletSharesOneImageUntilTheLastGoes) {
    const int before = live_textures();
    Weapon* a = arm(cycle(0), weapon_script(3));
    Weapon* b = arm(cycle(1), weapon_script(2));
    ASSERT_TRUE(a && b) << log();
    EXPECT_EQ(live_textures(), before + 1);
    weapon_free(a);  // three bullets go; two still show the image
    cycle(0)->weapon = nullptr;
    EXPECT_EQ(live_textures(), before + 1);
    a = arm(cycle(0), weapon_script(1));  // and a new bullet shows the same one
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(live_textures(), before + 1);
    weapon_free(a);
    cycle(0)->weapon = nullptr;
    b->fire(world, b, nullptr);  // a sprite still draws
    EXPECT_EQ(flying(b), 1);
    weapon_free(b);
    cycle(1)->weapon = nullptr;
    EXPECT_EQ(live_textures(), before);
    // And the next image command reads it again.
    ASSERT_NE(arm(cycle(0), weapon_script(1)), nullptr);
    EXPECT_EQ(live_textures(), before + 1);
}

TEST_F(WeaponTest, OneShotAPressFromAlternateMuzzlesEachTakingPower) {
    Weapon* w = arm(cycle(0), weapon_script(3));
    ASSERT_NE(w, nullptr);
    cycle(0)->obj.power = 0.5;
    const Vec3 a = w->muzzle_a, b = w->muzzle_b;
    EXPECT_GT(vec3_length(a - b), 5.0);
    for (int press = 1; press <= 4; ++press) {
        w->fire(world, w, nullptr);
        EXPECT_EQ(w->released, 1);
        EXPECT_EQ(flying(w), std::min(press, 3)) << press;
    }
    EXPECT_TRUE(near3(weapon_bullet(w, 0)->obj.position, a, 1e-9));
    EXPECT_TRUE(near3(weapon_bullet(w, 1)->obj.position, b, 1e-9));
    EXPECT_TRUE(near3(weapon_bullet(w, 2)->obj.position, a, 1e-9));
    EXPECT_DOUBLE_EQ(cycle(0)->obj.power, 0.5 - 3 * 0.005);  // the fourth press found no bullet
    // Straight along the cycle's heading while nobody is in the cone.
    EXPECT_TRUE(near3(weapon_bullet(w, 0)->obj.forward, cycle(0)->obj.forward, 1e-9));
    // At zero power a shot still flies and takes what there is.
    weapon_end_bullets(world, w);
    cycle(0)->obj.power = 0.0;
    w->fire(world, w, nullptr);
    EXPECT_EQ(flying(w), 1);
    EXPECT_EQ(cycle(0)->obj.power, 0.0);
}

TEST_F(WeaponTest, ABulletThatCannotFlyTakesNoPower) {
    Weapon* w = arm(cycle(0), weapon_script(1));
    ASSERT_NE(w, nullptr);
    Bullet* b = weapon_bullet(w, 0);
    rw_clump_destroy(b->obj.clump);
    b->obj.clump = nullptr;
    w->fire(world, w, nullptr);
    EXPECT_EQ(b->in_flight, 0);
    EXPECT_EQ(cycle(0)->obj.power, 1.0);
    EXPECT_EQ(b->obj.loc, nullptr);
}

TEST_F(WeaponTest, AutomaticFireEveryIntervalAndTheCharge) {
    Weapon* w = arm(cycle(0), weapon_script(5, "TRUE, 5"));
    ASSERT_NE(w, nullptr);
    cycle(0)->obj.power = 0.5;
    world->dt = 0.1;
    w->fire(world, w, nullptr);  // the first at once
    EXPECT_EQ(w->released, 0);
    EXPECT_EQ(flying(w), 1);
    std::vector<int> shots;
    for (int frame = 0; frame < 6; ++frame) {
        weapon_step(world, w);
        shots.push_back(flying(w));
    }
    EXPECT_EQ(shots, (std::vector<int>{1, 2, 2, 3, 3, 4}));  // every 0.2 s
    // Firing drains the charge by the power missing; released, it refills
    // toward the power, never above its maximum.
    const double power = cycle(0)->obj.power;
    EXPECT_DOUBLE_EQ(power, 0.5 - 4 * 0.005);
    w->charge = 1.0;
    w->fire_timer = 0.0;
    weapon_step(world, w);
    EXPECT_DOUBLE_EQ(w->charge, 1.0 - (1.0 - power) * 0.005);
    w->deactivate(world, w, nullptr);
    EXPECT_EQ(w->released, 1);
    w->charge = 0.4;
    weapon_step(world, w);
    EXPECT_DOUBLE_EQ(w->charge, 0.4 + 0.005 * power);
    cycle(0)->obj.power = 1.0;
    w->charge = 0.999;
    weapon_step(world, w);
    EXPECT_DOUBLE_EQ(w->charge, 1.0);
}

TEST_F(WeaponTest, TheTargetIsTheNearestOpponentInTheConeAndRange) {
    Weapon* w = arm(cycle(0), weapon_script(1));
    ASSERT_NE(w, nullptr);
    Player* other = cycle(1);
    struct Case {
        double distance, bearing;
        bool chosen;
    };
    const Case cases[] = {{150, 0, true}, {150, 14, true}, {150, -14, true}, {150, 16, false},
                          {150, 180, false}, {195, 0, true}, {210, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << " at " << c.bearing);
        ahead(other, c.distance, c.bearing);
        weapon_find_target(world, w, cycle(0));
        EXPECT_EQ(w->target, c.chosen ? other : nullptr);
    }
    // A team-mate is never chosen; of two opponents the nearer is.
    ahead(cycle(0, 1), 50, 0);
    ahead(cycle(1, 0), 150, 5);
    ahead(cycle(1, 1), 100, -5);
    weapon_find_target(world, w, cycle(0));
    EXPECT_EQ(w->target, cycle(1, 1));
    cycle(1, 1)->active = 0;  // out of play
    weapon_find_target(world, w, cycle(0));
    EXPECT_EQ(w->target, cycle(1, 0));
    world->teams[1]->active = 0;  // a team out of the match
    weapon_find_target(world, w, cycle(0));
    EXPECT_EQ(w->target, nullptr);
    world->teams[1]->active = 1;
    cycle(1, 1)->active = 1;
}

TEST_F(WeaponTest, AShotAtATargetHitsItAndLingersItsLifetimeFromTheHit) {
    Player* target = cycle(1);
    ahead(target, 120, 0);
    Weapon* w = arm(cycle(0), weapon_script(1));
    ASSERT_NE(w, nullptr);
    world->dt = 0.125;
    w->fire(world, w, nullptr);
    Bullet* b = weapon_bullet(w, 0);
    ASSERT_EQ(w->target, target);
    Vec3 to = target->obj.position - b->obj.position;
    math_normalize(&to);
    EXPECT_TRUE(near3(b->obj.forward, to, 1e-9));  // straight at it
    const double speed_before = target->obj.speed = 10.0;
    int frames = 0;
    for (; frames < 20 && !b->hit; ++frames) {
        obj_physics_step(world, 1);
        weapon_step(world, w);
    }
    ASSERT_EQ(b->hit, 1);
    EXPECT_EQ(b->target, target);
    EXPECT_LT(target->obj.speed, speed_before);  // the hit slows it
    EXPECT_LT(target->obj.power, 1.0);
    // Back at the contact, its length short of the target's surface.
    EXPECT_NEAR(vec3_length(b->obj.position - target->obj.position), target->obj.radius + b->obj.length, 0.5);
    // The age counts again from the hit: spent for its 2 s of lifetime.
    EXPECT_EQ(b->age, 0.125);
    for (int f = 0; f < 15; ++f) weapon_step(world, w);
    EXPECT_EQ(b->in_flight, 1);
    weapon_step(world, w);
    EXPECT_EQ(b->in_flight, 0);
    EXPECT_EQ(b->obj.loc, nullptr);
}

TEST_F(WeaponTest, TheRaySphereTestAlongTheMove) {
    Weapon* w = arm(cycle(0), weapon_script(1));
    ASSERT_NE(w, nullptr);
    Bullet* b = weapon_bullet(w, 0);
    Player* target = cycle(1);
    target->obj.position = {0, 0, 0};
    target->obj.radius = 10.0;
    struct Case {
        Vec3 from;
        double d;
        bool hit;
    };
    // Moving along +z by d to the point reached; the limit is d + length (4).
    const Case cases[] = {{{0, 0, -40}, 27.0, true},    // the surface 30 on, within 27 + 4
                          {{0, 0, -40}, 25.0, false},   // not within 25 + 4
                          {{9, 0, -30}, 30.0, true},    // grazing
                          {{11, 0, -30}, 30.0, false}};  // passing by
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.x << ", " << c.d);
        b->hit = 0;
        b->obj.position = c.from;
        b->obj.forward = {0, 0, 1};
        b->move(world, w, b, c.d);
        double impact = -1.0;
        EXPECT_EQ(projectile_test_hit(world, w, b, target, c.d, &impact), c.hit ? 1 : 0);
    }
}

TEST_F(WeaponTest, EndingBulletsPutsEveryOneAwayWhateverTheDestroySlot) {
    Weapon* w = arm(cycle(0), "weapon (PROJECTILE, 2, FALSE, 0)\n"
                              "weapon_func (fire_projectile, NULL, NULL, NULL, create_standard, NULL)\n"
                              "bullet (0, bul)\nbullet (1, bul)\nENDSCRIPT");
    ASSERT_NE(w, nullptr);
    w->fire(world, w, nullptr);
    w->fire(world, w, nullptr);
    ASSERT_EQ(flying(w), 2);
    EXPECT_EQ(weapon_end_bullets(world, w), 0);
    EXPECT_EQ(flying(w), 0);
    EXPECT_EQ(weapon_bullet(w, 0)->obj.loc, nullptr);
    EXPECT_EQ(weapon_end_bullets(nullptr, w), -1);
    EXPECT_EQ(weapon_end_bullets(world, nullptr), -1);
}

}  // namespace
