// Platform services: free memory, the configuration folder hook, the mouse and
// joystick readings of the input poll.
#pragma once

#include <cstddef>
#include <cstdint>

// Free memory, capped so the budget arithmetic stays within what the game's
// 32-bit counts can hold.
int64_t plat_free_memory();
constexpr int64_t PLAT_FREE_MEMORY_CAP = 256ll * 1024 * 1024;
// Tests: report this much free memory instead (negative: the real figure).
void plat_set_free_memory(int64_t bytes);
int plat_config_dir(char* folder, size_t size);
void plat_swap_bytes(void* data, int size);
void plat_poll_idle();
