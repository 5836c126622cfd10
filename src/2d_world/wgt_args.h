// Reading a widget line's kind arguments in the builders: every read is
// checked against the count, and a name that does not fit its field marks
// the line bad, so the command fails instead of overrunning a record.
#pragma once

#include "2d_world/scr_script.h"
#include "3d_world/script_args.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

struct WgtArgs {
    int16_t argc;
    char** argv;
    bool ok = true;

    const char* at(int i) {
        if (i < 0 || i >= argc) {
            ok = false;
            return "";
        }
        return argv[i];
    }
    void name(char* field, int size, int i) {
        if (!scr_copy_name(field, size, at(i))) ok = false;
    }
    int integer(int i) { return arg_int(at(i)); }
    int16_t i16(int i) { return static_cast<int16_t>(std::clamp(integer(i), -32768, 32767)); }
    // Reals: what is not a finite number counts as 0, and the rest stays
    // within a million, so layouts never turn a huge value into a position.
    float real(int i) {
        const double v = arg_real(at(i));
        return std::isfinite(v) ? static_cast<float>(std::clamp(v, -1e6, 1e6)) : 0.0f;
    }
    // A count of names that follow at `first`: at least 0 and at most `most`;
    // the line must hold them all.
    int count(int i, int most, int first) {
        const int n = std::clamp(integer(i), 0, most);
        if (first + n > argc) ok = false;
        return n;
    }
};
