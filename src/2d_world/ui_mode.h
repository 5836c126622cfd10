// The 2D world mode (mode 1): the menus.
#pragma once

#include <cstdint>

struct Game;

int ui_mode_enter(Game* game);
uint8_t ui_mode_frame(Game* game);
void ui_mode_exit(Game* game, uint8_t code);
// 1 while the menus are the running mode (a message screen then redraws them).
extern int ui_mode_active;
// Redraws the current menu screen (after a message screen covered it).
void ui_refresh_current();
