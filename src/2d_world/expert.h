// The expert screen ("2dw_ExpertScreen": the three teams, the arena, a goal
// or time limit and which opponents take part, for a single match) and the
// practice screen ("2dw_PracticeScreen": a level of the current triad with
// each opponent on or off, or the computer driving the player's cycle).
#pragma once

#include "2d_world/ui_screen.h"

#include <cstdint>

constexpr int EXPERT_TEAM_NAMES = 12;
extern const char* const expert_team_names[EXPERT_TEAM_NAMES];

// The next free team number for row r (0..2) in the direction of step (+1 or
// -1), wrapping within the game's teams; the row's number as it is when no
// other is free.
int expert_clamp(int row, int step);
int expert_level_goal_limit();
int expert_level_time_limit();

// The screens' state, for the tests.
struct ExpertState {
    int16_t arena;
    int16_t goal_limit;
    int16_t time_limit;
    int opponent_one, opponent_two;
    int first_creation;
    int16_t practice_slot;
    int practice_one, practice_two;
};
const ExpertState* expert_state();
// Tests: the state back to the program's start.
void expert_reset();

uint8_t expert_stats_button(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t expert_arena(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t expert_limit_box(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t expert_toggle(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t expert_up_arrow(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t expert_down_arrow(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t expert_compete_button(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t practice_arena(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t practice_arrow(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t practice_button(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
