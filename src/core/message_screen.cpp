// The message screen and the screen clear.
#include "core/err.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const kMessages[11] = {
    "Test error.",
    "Game resources are damaged or not available.",
    "Head tracker not responding, turning off tracking.",
    "Couldn't initialize head tracker. No tracking.",
    "Game error.  Please try again or restart.",
    "Error setting up game.",
    "You appear to have an invalid or outdated set of resources.",
    "Error setting up world.",
    "Error creating level.",
    "Error creating teams.",
    "Unable to load cycle models.",
};

constexpr int kMaxLines = 15;

}  // namespace

const char* err_message_text(int index) { return (index >= 0 && index <= 10) ? kMessages[index] : nullptr; }

uint8_t err_nearest_colour(const uint8_t* palette, int16_t r, int16_t g, int16_t b) {
    int best = 0;
    int best_distance = 20000;
    for (int i = 0; i < 255; ++i) {
        const uint8_t* c = palette + i * 3;
        int d = std::abs(c[0] - r) + std::abs(c[1] - g) + std::abs(c[2] - b);
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    return static_cast<uint8_t>(best);
}

int err_wrap_text(const char* text, int16_t box_width, int16_t, int16_t glyph_width, int16_t,
                  std::vector<std::string>* lines) {
    lines->clear();
    const std::string t = text ? text : "";
    const int per_line = glyph_width > 0 ? box_width / glyph_width : 1;
    std::vector<size_t> spaces;
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i] == ' ') spaces.push_back(i);
    size_t start = 0;
    for (size_t i = 0; i + 1 < spaces.size() && static_cast<int>(lines->size()) < kMaxLines; ++i) {
        if (static_cast<int>(spaces[i + 1] - start) > per_line) {
            lines->push_back(t.substr(start, spaces[i] - start));
            start = spaces[i];
        }
    }
    if (start < t.size() && static_cast<int>(lines->size()) < kMaxLines) lines->push_back(t.substr(start));
    return 1;
}

int err_message_screen(int16_t index, const char* text, int16_t) {
    const char* shown = text ? text : err_message_text(index);
    if (!shown) return 0;
    // No video mode is set by this game yet: the box cannot be shown and the
    // screen does not wait. The text still reaches the console.
    std::fprintf(stderr, "varno: %s\n", shown);
    return 0;
}

void err_clear_screen(int) {}
