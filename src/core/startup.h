// Start-up and shut-down of every module, in their fixed orders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Raster;

// Free memory below this stops the game at the second check.
constexpr int64_t STARTUP_MEMORY_FLOOR = 1500000;

// 0 when the game can run, -1 when start-up failed.
int game_startup();
// Stops every module once; later calls do nothing.
void game_shutdown();
// Tests: allow a fresh start-up and shut-down in the same process.
void game_shutdown_reset();

// The first memory check: a shortfall is logged and printed, the game goes on;
// the free memory is printed in every case.
void startup_memory_check(int64_t free_bytes);
// The second check and the resource manager's budget of (3 x free) / 4: a
// shortfall, or resources already loaded beyond the budget, show the message
// screen, shut down and exit with -1.
void startup_set_budget(int64_t free_bytes);
// The ball-marker mask read at start-up, or null.
Raster* startup_ball_mask();
// The module calls the last start-up and shut-down made, by name, in order
// (tests).
const std::vector<std::string>& startup_trace();
