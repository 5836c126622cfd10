// Computer players: resetting plans.
#include "ai/ai.h"

#include "3d_world/player.h"
#include "3d_world/team.h"
#include "3d_world/world.h"

void ai_reset(Player* player) {
    if (!player) return;
    auto* plan = static_cast<AiPlan*>(player->obj.ai_state);
    if (!plan) return;
    plan->action = AI_STEER;
    // Zero counts as used up, so ai_control_cycle clears ai_ready after driving the cycle and the
    // following frame decides anew; ai_ready itself is not touched here.
    plan->steps = 0;
    plan->speed = 0.0;
    plan->turn = 0.0;
}

void ai_reset_all(World3D* world) {
    if (!world || !world->teams) return;
    for (uint32_t t = 0; t < world->team_count; ++t) {
        Team* team = world->teams[t];
        if (!team || !team->active) continue;
        for (uint32_t j = 0; j < team->player_count; ++j) {
            // The slot may yield null, and cycles not under computer control keep their plan as it
            // is.
            Player* p = team_player(team, j);
            if (p && p->control == CONTROL_COMPUTER) ai_reset(p);
        }
    }
}

void ai_control_all(World3D*) {}
