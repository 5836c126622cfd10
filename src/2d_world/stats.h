// The statistics screens: the triad's games and the totals since the game
// began ("2dw_StatsScreen"), and the game just played on the expert screen's
// arena ("2dw_ExpStatScreen"). Each figure fills its text once, when its
// screen is created.
#pragma once

#include "2d_world/ui_screen.h"

#include <cstdint>

// An elapsed time in seconds as minutes and seconds ("1:05"); times below 0
// or not a number show as 0:00.
void stats_elapsed_text(double seconds, char* out, int size);
// Whether the triad slot n (0..2) shows figures: a level the game has, and a
// game of the triad already played.
bool stats_slot_played(int n);

uint8_t stats_text_well(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t stats_picture_well(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t stats_main_button(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t stats_back_button(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t stats_play_solo(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
