// Reading a widget line's kind arguments in the builders: every read is
// checked against the count, and a name that does not fit its field marks
// the line bad, so the command fails instead of overrunning a record;
// numbers are the interpreter's checked ones.
#pragma once

#include "2d_world/scr_script.h"
#include "core/script.h"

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
    int integer(int i) { return script_arg_int(at(i)); }
    int16_t i16(int i) { return static_cast<int16_t>(std::clamp(integer(i), -32768, 32767)); }
    // Reals stay within a million, so layouts never turn a huge value into
    // a position (what is no number fails the line, as every script's does).
    float real(int i) { return static_cast<float>(std::clamp(script_arg_real(at(i)), -1e6, 1e6)); }
    // A count of names that follow at `first`: at least 0 and at most `most`;
    // the line must hold them all.
    int count(int i, int most, int first) {
        const int n = std::clamp(integer(i), 0, most);
        if (first + n > argc) ok = false;
        return n;
    }
};
