// The sequence mode (mode 4): the opening clips, the closing pictures that
// end the program, and the won-game sequence; the credits clip.
#pragma once

#include <cstdint>

struct Game;

int clip_mode_enter(Game* game);
uint8_t clip_mode_frame(Game* game);
void clip_mode_transition(Game* game, uint8_t code, void (*exit)(Game*, uint8_t));
void clip_mode_exit(Game* game, uint8_t code);

// The stages of a sequence: its first part, its second part, done.
constexpr int16_t CLIP_STAGE_FIRST = 0;
constexpr int16_t CLIP_STAGE_SECOND = 1;
constexpr int16_t CLIP_STAGE_DONE = 2;
int16_t clip_stage();

// The opening: "SPLASH.CLP" at 640x480, then "TITLE.CLP" at 320x200; a key
// or a mouse button during the first skips both.
void clip_start_intro(Game* game);
uint8_t clip_intro_frame(Game* game);
void clip_clear_skip();
// The won game: the "WonGameBitmap" picture, then "WIN1.CLP" (not
// skippable).
void clip_start_won(Game* game);
uint8_t clip_won_frame(Game* game);
void clip_end_won(Game* game);
// The credits clip "Credits.Clp".
void clip_start_credits(Game* game);
uint8_t clip_credits_frame(Game* game);
// Shuts the game down and exits with 0.
[[noreturn]] void clip_quit();
// The closing pictures "Order" and "CreditsBitmap", then clip_quit.
[[noreturn]] void clip_show_end_pictures(Game* game);
