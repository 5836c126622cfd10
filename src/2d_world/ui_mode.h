// The 2D world mode (mode 1): the menus. It owns the list of the world's
// screen names and the screen being shown, carries out the screen switches
// that handlers request, and turns each frame's pointer and keys into one
// step of the current screen.
#pragma once

#include "2d_world/ui_screen.h"

#include <cstdint>

struct Game;

constexpr int UI_SCREEN_NAME_CHARS = 50;  // screen names hold at most 49 characters
constexpr float UI_FADE_SECONDS = 0.3f;
// Frames of the menus come at least this many clock ticks apart.
constexpr int32_t UI_FRAME_TICKS = 2;

struct World2D {
    Screen* current;
    char** names;  // count names of UI_SCREEN_NAME_CHARS bytes, in script order
    int16_t count;
};

int ui_mode_enter(Game* game);
uint8_t ui_mode_frame(Game* game);
void ui_mode_exit(Game* game, uint8_t code);

bool ui_world_init(World2D* world, const char* script, void* user);
int ui_world_free(World2D* world);
uint8_t ui_world_step(World2D* world, const UiInput* input);
bool ui_request_screen(int16_t index);
bool ui_goto_screen(World2D* world, const char* name);
int ui_leave();
bool ui_switch_screen(World2D* world, int16_t index);
bool ui_switch_screen_by_name(World2D* world, const char* name);
bool ui_open_screen(World2D* world, const char* name);
int ui_close_screen(World2D* world);
int ui_screen_delete(Screen* screen);
bool ui_refresh_current();
bool ui_show_error_text(const char* text);

// 1 while the menus are the running mode (a message screen then redraws them).
extern int ui_mode_active;
// The World2D of this stay in the menus, or null.
World2D* ui_world();
// The index of a name in the world's list, or -1.
int16_t ui_screen_index(const World2D* world, const char* name);
int16_t ui_current_index();
int16_t ui_pending_index();

// The host setting VARNO_START=level: the menus hand straight over to play
// (the triad's levels one after another) and quit after the triad.
bool ui_start_at_level();
// Tests: the module state back to the program's start (the first entry shows
// the roster again).
void ui_mode_reset();
