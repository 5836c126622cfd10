// Numbers from script arguments: integers as atoi reads them (clamped to the
// int range instead of overflowing), reals as strtod reads them.
#pragma once

#include <climits>
#include <cstdlib>

inline int arg_int(const char* text) {
    if (!text) return 0;
    const long v = std::strtol(text, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

inline double arg_real(const char* text) { return text ? std::strtod(text, nullptr) : 0.0; }
