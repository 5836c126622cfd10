// The end-of-triad picture ("2dw_TriadEndScreen": won or lost, and any click
// or key leads on to the triad's statistics) and the information screen
// ("2dw_InfoScreen": five pages, forward and back).
#pragma once

#include "2d_world/ui_screen.h"

#include <cstdint>

constexpr int INFO_PAGES = 5;

// The prefix and the two digits of the team the player moves to after the
// triad ("Win03"), in one buffer that each call overwrites.
const char* end_picture_name(const char* prefix);
// The information page shown (1..5).
int info_page();

uint8_t triad_end_bitmap(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t info_page_picture(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t info_ahead(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t info_back(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
