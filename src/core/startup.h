// Start-up and shut-down of every module, in their fixed orders.
#pragma once

// 0 when the game can run, -1 when start-up failed.
int game_startup();
// Stops every module once; later calls do nothing.
void game_shutdown();
// Tests: allow a fresh start-up and shut-down in the same process.
void game_shutdown_reset();
