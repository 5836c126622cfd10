/*
 * Follows a player's cycle from its script to the end of a level: reading the commands, joining a
 * world, leaving play and being reset. The base fixture packs script text as the resource "cyc",
 * opens it and initializes a player from it; the derived one adds a world record with the fields
 * that joining needs. A player has to be initialized before the other operations, since they work
 * on its model, magnet and plan. The local player, the view and the decided flag are globals, so
 * tests that set the local player or the flag put them back.
 */
#include "3d_world/player.h"

#include "3d_world/camera.h"
#include "3d_world/goal.h"
#include "3d_world/world.h"
#include "3d_world/world_mode.h"
#include "ai/ai.h"
#include "cycle_fixture.h"
#include "platform/kit3d/rw.h"

namespace {

class PlayerTest : public CycleTest {
protected:
    Player* player = nullptr;
    void TearDown() override {
        // The player is freed before the base fixture takes down what it was built on.
        player_free(player);
        CycleTest::TearDown();
    }
    // May be called repeatedly in one test: the previous player is freed first, and on the first
    // call that pointer is null. A player whose script failed stays in the field and is freed by
    // the next call or by the teardown.
    int init(const std::string& script) {
        res.text("cyc", script);
        open_res();
        player_free(player);
        player = static_cast<Player*>(mem_get(sizeof(Player)));
        // The 2 is the team index, which the defaults test reads back.
        return player_init_cycle(player, 2, 0, "cyc");
    }
};

TEST_F(PlayerTest, ACycleWithoutAPowerCommandKeepsTheDefaults) {
    ASSERT_EQ(init(cycle_script()), 0) << log();
    EXPECT_EQ(player->obj.max_power, 1.0);
    EXPECT_EQ(player->obj.power, 1.0);
    // These values are present although the script has no power, jump or sound command, so they
    // are set apart from the parsing.
    EXPECT_EQ(player->min_power, 0.2);
    EXPECT_EQ(player->drain_rate, 0.01);
    EXPECT_EQ(player->jump_cost, 0.05);
    EXPECT_EQ(player->target_range, 200.0);
    EXPECT_EQ(player->target_bearing, 15.0);
    EXPECT_STREQ(player->engine_sound, "nosound");
    EXPECT_EQ(player->active, 1);
    EXPECT_EQ(player->control, CONTROL_COMPUTER);
    EXPECT_EQ(player->team_index, 2);
    EXPECT_EQ(player->weapon, nullptr);  // no weapon command: no weapon
    ASSERT_NE(player->obj.clump, nullptr);
    EXPECT_NE(player->obj.matrix, nullptr);
    EXPECT_NE(player->obj.ai_state, nullptr);
    EXPECT_NE(player->magnet, nullptr);
    EXPECT_EQ(player->ball_offsets[0], 12.0);
    EXPECT_EQ(player->weapon_mounts[5], -4.0);
    EXPECT_EQ(player->obj.max_speed, 30.0);
}

TEST_F(PlayerTest, EveryCommandReadsItsValues) {
    // The values differ from the defaults checked above, so a match proves that they were read. In
    // order, power gives the minimum, the drain rate, a value not checked here and the maximum;
    // the magnet's launch is the last of its seven.
    ASSERT_EQ(init(cycle_script("power (0.3, 0.02, 9, 2.5)\nsound (ENGINE_HUM)\n"
                                "magnet (0.1, 0.2, 0.01, 2, 100, 30, 40)\njump (11, 0.07)\nhit_effects (5, 6, 0.5)\n")),
              0)
        << log();
    EXPECT_EQ(player->min_power, 0.3);
    EXPECT_EQ(player->drain_rate, 0.02);
    EXPECT_EQ(player->obj.max_power, 2.5);
    EXPECT_EQ(player->obj.power, 2.5);  // starts full
    EXPECT_STREQ(player->engine_sound, "ENGINE_HUM");
    EXPECT_EQ(player->magnet->launch, 40.0);
    EXPECT_EQ(player->jump_strength, 11.0);
    EXPECT_EQ(player->jump_cost, 0.07);
    // The second and third values of hit_effects; the first, 5, is not checked.
    EXPECT_EQ(player->gadget_loss_impact, 6.0);
    EXPECT_EQ(player->impact_power_rate, 0.5);
}

TEST_F(PlayerTest, ShortCommandsAndMissingModels) {
    struct Case {
        const char* statement;
        const char* line;
    };
    // Power, magnet, jump and hit_effects are each one value short of the full commands in the
    // test above. The last case has enough arguments, but no resource named laser exists to read.
    const Case cases[] = {
        {"locs (1, 2, 3, 4, 5, 6, 7, 8, 9)\n", "Error in cycle script file: not enough args in locs command\n"},
        {"power (1, 2, 3)\n", "Error in cycle script file: not enough args in power command\n"},
        {"sound\n", "Error in cycle script file: not enough args in sound command\n"},
        {"weapon\n", "Error in cycle script file: not enough args in weapons command\n"},
        {"magnet (1, 2, 3, 4, 5, 6)\n", "Error in cycle script file: not enough args in cycle_magnet command\n"},
        {"jump (1)\n", "Error in cycle script file: not enough args in jump command\n"},
        {"hit_effects (1, 2)\n", "Error in cycle script file: not enough args in hit_effects command\n"},
        {"weapon (laser)\n", "Error in weapon script: Couldn't read laser: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        // A new builder drops the previous case's script, so that "cyc" names only the current
        // one.
        res = ResBuilder();
        EXPECT_EQ(init(cycle_script(c.statement)), -1);
        EXPECT_NE(log().find(c.line), std::string::npos);
    }
    res = ResBuilder();
    // Written out in full because the fixture's script brings a model with it. Here the commands
    // are accepted and the missing model is what fails.
    EXPECT_EQ(init("dimensions (20, 8, 6, 10)\nENDSCRIPT"), -1);
    EXPECT_NE(log().find("Error in cycle: cycle clump not loaded\n"), std::string::npos);
}

// A world record with what the players' operations read.
class PlayerWorldTest : public PlayerTest {
protected:
    World3D* world = nullptr;
    void SetUp() override {
        PlayerTest::SetUp();
        world = static_cast<World3D*>(mem_get(sizeof(World3D)));
        // The two scene numbers differ so that a test can tell whether a cycle was put in the slot
        // for the local player or in the one for the others.
        world->cycle_scene = 1;
        world->my_cycle_scene = 2;
        // With one team, only team index 0 is inside the list.
        world->team_count = 1;
    }
    void TearDown() override {
        // The global must not keep pointing at a player that the base teardown is about to free.
        if (local_player == player) local_player = nullptr;
        mem_free(world);
        PlayerTest::TearDown();
    }
};

// Reads the ambient light of the part with this tag. Each polygon visited overwrites the result,
// and -1 remains if none is visited, which matches neither a lit nor a dark part.
RwReal ambient_of(Clump* c, int tag) {
    Clump* part = rw_clump_find_by_tag(c, tag);
    RwReal a = -1;
    rw_clump_for_all_polygons_data(part, [](Polygon* p, void* out) {
        *static_cast<RwReal*>(out) = rw_polygon_get_ambient(p);
        return p;
    }, &a);
    return a;
}

TEST_F(PlayerWorldTest, JoiningAWorld) {
    ASSERT_EQ(init(cycle_script()), 0);
    EXPECT_GT(ambient_of(player->obj.clump, 2), 0.0f);
    // Everything set from here to the view angles is left-over state that joining has to clear.
    player->active = 0;
    auto* plan = static_cast<AiPlan*>(player->obj.ai_state);
    plan->action = AI_SEEK;
    plan->steps = 9;
    player->magnet->on = 1;
    g_view.view_tilt = 10.0f;  // the last level's look up, left and rolled
    g_view.view_pan = -20.0f;
    g_view.view_revolve = 5.0f;
    // The last two arguments are the team and the slot within it. The view is levelled here even
    // though this is not the local player.
    ASSERT_EQ(player_join_world(world, player, 0, 1), 0);
    EXPECT_EQ(g_view.view_tilt, 0.0f);
    EXPECT_EQ(g_view.view_pan, 0.0f);
    EXPECT_EQ(g_view.view_revolve, 0.0f);
    EXPECT_EQ(player->active, 1);
    EXPECT_EQ(player->world, world);
    EXPECT_EQ(player->team_slot, 1);
    EXPECT_EQ(plan->action, AI_STEER);
    EXPECT_EQ(plan->steps, 0);
    EXPECT_EQ(player->obj.scene, 1);  // not the local player: the cycles' slot
    EXPECT_EQ(player->magnet->on, 0);
    EXPECT_EQ(ambient_of(player->obj.clump, 2), 0.0f);  // the magnet shows as off
    // A team past the world's team list is not entered.
    player->obj.scene = 7;
    ASSERT_EQ(player_join_world(world, player, 1, 0), 0);
    // The call still returns 0, but the scene keeps the marker 7, which shows that nothing was
    // assigned.
    EXPECT_EQ(player->obj.scene, 7);
}

TEST_F(PlayerWorldTest, LeavingPlay) {
    ASSERT_EQ(init(cycle_script()), 0);
    world_decided = 0;
    player_leave_play(world, player);
    EXPECT_EQ(player->active, 0);
    EXPECT_EQ(world_decided, 0);  // not the local player: the game goes on
    // An inactive local player changes nothing, but still ends the game.
    local_player = player;
    // The call above has already made the player inactive, so this covers leaving play a second
    // time, now as the local player.
    player_leave_play(world, player);
    EXPECT_EQ(player->active, 0);
    EXPECT_EQ(world_decided, 1);
    // Initialization set CONTROL_COMPUTER, so this value comes from leaving play.
    EXPECT_EQ(player->control, CONTROL_LOCAL);
    // The flag is global and would otherwise carry over into other tests.
    world_decided = 0;
}

TEST_F(PlayerWorldTest, ResetAtTheLevelEnd) {
    ASSERT_EQ(init(cycle_script()), 0);
    player->obj.position = {1, 2, 3};
    player->obj.speed = 5;
    player->obj.power = 0.1;
    // A plain block is enough, since only the pointer is checked. The reset clears it, so the test
    // does not free it.
    player->obj.loc = static_cast<MapLoc*>(mem_get(16));
    player_reset(player);
    EXPECT_EQ(player->obj.loc, nullptr);  // the next placement gives a new one
    EXPECT_EQ(player->obj.position.x, 0.0);
    EXPECT_EQ(player->obj.speed, 0.0);
    // Position and speed go to 0, but power is refilled from 0.1 to the cycle's maximum, which is
    // 1 by default.
    EXPECT_EQ(player->obj.power, 1.0);
}

}  // namespace
