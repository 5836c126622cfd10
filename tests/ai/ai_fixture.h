// Computer players on the small ball game of the match tests: every cycle
// has a plan, scripts come from RES files the test writes, and power beams
// can be set up where a test wants them.
#pragma once

#include "3d_world/match_fixture.h"
#include "3d_world/power.h"
#include "ai/ai.h"
#include "core/res.h"
#include "support/draws.h"
#include "support/res_builder.h"

#include <string>
#include <vector>

class AiTest : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        res_init(300, 1 << 20);
        ai_forget_failures();
        math_seed_random(1234);
    }
    void TearDown() override {
        for (Player* p : planned_) {
            mem_free(p->obj.ai_state);
            p->obj.ai_state = nullptr;
        }
        planned_.clear();
        res_shutdown();
        MatchTest::TearDown();
    }

    // The match with a zeroed plan for every cycle.
    void build_ai(const MatchLayout& layout = {}) {
        build(layout);
        for (int t = 0; t < layout.teams; ++t)
            for (int j = 0; j < layout.players; ++j) {
                cycle(t, j)->obj.ai_state = mem_get(sizeof(AiPlan));
                planned_.push_back(cycle(t, j));
            }
    }
    AiPlan* plan(Player* p) { return static_cast<AiPlan*>(p->obj.ai_state); }

    // A script for the player in a RES file of its own.
    void give_script(Player* p, const std::string& text) {
        const std::string name = "ai" + std::to_string(scripts_++);
        dir().write(name + ".res", ResBuilder().text(name, text).build());
        ASSERT_EQ(res_add_file((name + ".res").c_str()), 1);
        std::snprintf(p->ai_script, sizeof p->ai_script, "%s", name.c_str());
    }
    // One run of a script for a player: its action code, the record in *out.
    uint8_t run(Player* p, const std::string& text, AiState* out = nullptr) {
        give_script(p, text + "\nENDSCRIPT\n");
        AiState state{};
        state.world = world;
        state.player = p;
        const uint8_t code = ai_run_script(&state);
        if (out) *out = state;
        return code;
    }

    template <class F>
    int draws(F f) {
        return count_draws(f);
    }

    // A power source of one connected beam whose end lies on the sphere at
    // (azimuth, elevation): its map location as the shape makes it.
    PowerBeam* connected_beam(double azimuth, double elevation) {
        if (!world->power_sources) {
            world->power_count = 1;
            world->power_sources = static_cast<PowerSource**>(mem_get(sizeof(PowerSource*)));
            PowerSource* source = static_cast<PowerSource*>(mem_get(sizeof(PowerSource)));
            source->beam_count = 5;
            source->beams = static_cast<PowerBeam*>(mem_get(5 * static_cast<int>(sizeof(PowerBeam))));
            world->power_sources[0] = source;
            power_create_beam_locs(world, source);
        }
        PowerSource* source = world->power_sources[0];
        PowerBeam* beam = &source->beams[source->live_beams++];
        WorldObject& at = place(SPHERE_SPH0, azimuth, elevation, 0.0);
        beam->live = beam->connected = 1;
        beam->growth = 1.0;
        beam->end = at.position;
        beam->root = {0, 0, 0};
        world->shape_ops.copy_loc(beam->end_loc, at.loc);
        return beam;
    }

private:
    int scripts_ = 0;
    std::vector<Player*> planned_;
};
