// The video world mode (mode 3): a clip shown as a world of a level.
#pragma once

#include <cstdint>

struct Game;

int mode_video_enter(Game* game);
uint8_t mode_video_update(Game* game);
void mode_video_exit(Game* game, uint8_t code);
