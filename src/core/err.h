// The error log "Disp_Err.err" and the message screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Appends "Error in CAPTION: TEXT\n" to the log (the text is not a format).
void err_log(const char* caption, const char* text);
// Appends "Error in CAPTION: didn't recognize WORD" (no line end).
void err_log_unrecognized(const char* caption, const char* word);
// Outside text (a name from a file, a script word) made fit to be quoted in a
// log line: at most max characters, then "...", with '?' for every byte that
// is not printable.
std::string err_printable(const std::string& text, size_t max = 64);
// The log stays open until the program ends; tests close it to read it and to
// start a fresh log in another folder.
void err_log_close();

// The message box: 280 x 150 pixels, centred on the screen of the video mode.
constexpr int16_t ERR_BOX_WIDTH = 280;
constexpr int16_t ERR_BOX_HEIGHT = 150;

// The message screen: a modal box with a text, or message index 0..10 when
// text is null, in palette colour `colour` (-1: nearest to white). Waits for a
// key; shows nothing and returns at once without a valid text, without a
// video mode of 1 or 2, or without its font.
int err_message_screen(int16_t index, const char* text, int16_t colour);
// The text of message index 0..10, or null.
const char* err_message_text(int index);
// The palette entry (0..254) nearest to r, g, b.
uint8_t err_nearest_colour(const uint8_t* palette, int16_t r, int16_t g, int16_t b);
// Breaks text into at most 15 lines of box_width / glyph_width characters at
// its spaces (a line keeps the space it was broken at in front); a word or a
// last line wider than the box is broken again, so every line fits.
int err_wrap_text(const char* text, int16_t box_width, int16_t box_height, int16_t glyph_width,
                  int16_t glyph_height, std::vector<std::string>* lines);
// Clears the display of the current video mode.
void err_clear_screen(int unused = 0);
