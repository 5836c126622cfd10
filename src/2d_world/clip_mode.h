// The sequence mode (mode 4): the opening clips, or the closing pictures that
// end the program.
#pragma once

#include <cstdint>

struct Game;

int clip_mode_enter(Game* game);
uint8_t clip_mode_frame(Game* game);
void clip_mode_transition(Game* game, uint8_t code, void (*exit)(Game*, uint8_t));
void clip_mode_exit(Game* game, uint8_t code);
