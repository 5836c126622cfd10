// Screen-description scripts: the list of screens of a 2D world (SCREENS) and
// each screen's pointer, palette, song and widgets, one widget a line.
#pragma once

#include "core/script.h"

#include <cstdint>

struct Widget;
struct World2D;

constexpr int SCR_COMMAND_COUNT = 18;
constexpr int SCR_HEADER_ARGS = 12;  // the common header of every widget line

extern const ScriptCommand scr_commands[SCR_COMMAND_COUNT];

// Runs the named script resource with the World2D as its user record:
// screen commands write into the world's current screen. 1 on success.
uint8_t scr_load(World2D* world, const char* name);
// Fills a cleared widget's common fields from the 12 header arguments; 12,
// or 0 when the line is too short or a name too long.
int scr_widget_header(Widget* widget, int16_t argc, char** argv);
void scr_upcase(char* text);
// Copies a name argument into a field of `size` bytes; false (nothing
// copied) when it does not fit.
bool scr_copy_name(char* field, int size, const char* text);
