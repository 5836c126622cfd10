// Tokens and numbers of RWX model scripts. A statement is one line: the
// token reader never consumes a newline, so a statement cannot run into the
// next one.
#pragma once

#include <cstdio>

constexpr int RWX_KEYWORD_SIZE = 25;       // a keyword of up to 24 characters
constexpr int RWX_NAME_SIZE = 32;          // prototype names
constexpr int RWX_FILE_NAME_SIZE = 512;    // include file names
constexpr int RWX_TEXTURE_NAME_SIZE = 1023;
constexpr int RWX_OPTION_SIZE = 24;        // option words (hints, texture modes)
constexpr int RWX_NUMBER_SIZE = 128;       // number tokens
constexpr int RWX_SCAN_WORD_SIZE = 100;    // 's' of rwx_scan
constexpr int RWX_SURFACE_WORD_SIZE = 512; // the first word of surface

// The next token of the statement into buffer (size characters with its
// terminator). Spaces, tabs, vertical tabs and carriage returns before it are
// skipped. A token starting with '"' runs to the next '"' not escaped by a
// backslash (the backslash is dropped), or to the line's end; any other runs
// to the next white space. Characters past size - 1 are read and dropped;
// *too_long (when given) tells whether that happened. Returns 1 for a
// non-empty token, 0 for an empty one (the statement has ended), -1 at the
// end of the file.
int rwx_read_token(FILE* file, char* buffer, int size, int* too_long = nullptr);
// A word as the C scan "%s" reads one: white space before it is skipped, line
// ends included, so it may come from a later line. 1 for a word, 0 at the end
// of the file; *too_long as for rwx_read_token.
int rwx_read_word(FILE* file, char* buffer, int size, int* too_long = nullptr);
// Skips the rest of the line, its newline included.
void rwx_skip_line(FILE* file);
// The next token as "%d" / "%lf" (a 32-bit real); 0 when missing, a comment
// ('#'), not a number, out of range or not finite.
int rwx_read_int(FILE* file, int* out);
int rwx_read_real(FILE* file, float* out);
// The token as "%lf" (a numeric beginning is enough); 0 when it is not a
// finite number.
int rwx_token_to_real(const char* token, float* out);
// One value per letter: d/D int*, f/F float*, s/S char[RWX_SCAN_WORD_SIZE].
// Returns how many were read, stopping at the first that fails; another
// letter records error 80.
int rwx_scan(FILE* file, const char* letters, ...);
// ASCII capitals to small letters, in place; returns text.
char* rwx_lowercase(char* text);
// 1 when a token is a comment or absent: it ends the optional part of a
// statement.
inline bool rwx_token_ends_statement(int result, const char* token) {
    return result <= 0 || token[0] == '#';
}

// The rest of the statement as hint names (container 1, hs 2, editable 4) or
// texture mode names (lit 1, foreshorten 2, filter 4), ORed into *mask; the
// single word "null" is the empty set. 1, or 0 with error 58 / 59 (no word)
// or 53 / 57 (a word that is not a name).
int rwx_read_hints(FILE* file, int* mask);
int rwx_read_texture_modes(FILE* file, int* mask);
