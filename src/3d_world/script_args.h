// Numbers from script arguments: integers as atoi reads them (clamped to the
// int range instead of overflowing), reals as strtod reads them.
#pragma once

#include "core/err.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

inline int arg_int(const char* text) {
    if (!text) return 0;
    const long v = std::strtol(text, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

inline double arg_real(const char* text) { return text ? std::strtod(text, nullptr) : 0.0; }

// Whether the arguments from `first` up to (not including) `last`, those
// given, read as finite numbers; the first that does not is logged under the
// caption. Positions and lengths are built from them.
inline bool arg_finite(int16_t argc, char** argv, int first, int last, const char* caption) {
    for (int i = first; i < last && i < argc; ++i)
        if (!std::isfinite(arg_real(argv[i]))) {
            err_log(caption, (std::string("not a number: ") + argv[i]).c_str());
            return false;
        }
    return true;
}
