// The game's random generator as tests watch it: how many draws a call
// makes, and the value the next draw gives.
#pragma once

#include "3d_world/maths.h"

#include <cstdint>

namespace draws_detail {
inline int count = 0;
}

// How many draws of the generator f made.
template <class F>
int count_draws(F f) {
    draws_detail::count = 0;
    math_watch_draws([](const char*, int, int) { ++draws_detail::count; });
    f();
    math_watch_draws(nullptr);
    return draws_detail::count;
}

// The value math_rand would give next.
inline int next_rand() {
    const uint32_t seed = math_random_seed() * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) & 0x7FFF);
}
