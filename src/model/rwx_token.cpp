// Tokens and numbers of RWX model scripts.
#include "model/rwx_token.h"

#include "model/model_error.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

// Reads script text character by character from a C file stream and turns it into words, numbers
// and option masks. The number, option and scan readers all go through rwx_read_token, which stops
// in front of a line end, so a missing argument shows up as an empty token instead of being taken
// from the next line. rwx_read_word is the exception and crosses lines. The only state between
// calls is the stream position, so after a failure the characters already read stay consumed.
bool is_white(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Reads a number token; false when it is absent, a comment or cut short.
bool read_number_token(FILE* file, char* token) {
    // A clipped number would still parse, but as a different value, so an overlong token counts as
    // no number.
    int too_long = 0;
    const int r = rwx_read_token(file, token, RWX_NUMBER_SIZE, &too_long);
    return !rwx_token_ends_statement(r, token) && !too_long;
}

}  // namespace

int rwx_read_token(FILE* file, char* buffer, int size, int* too_long) {
    if (too_long) *too_long = 0;
    if (!file || !buffer || size <= 0) return -1;
    int c;
    do {
        c = std::getc(file);
    } while (c == ' ' || c == '\r' || c == '\t' || c == '\v');
    buffer[0] = '\0';
    if (c == EOF) return -1;
    int len = 0;
    bool cut = false;
    auto put = [&](int ch) {
        // The last byte is kept for the terminator; with size 4, "abcdef" is stored as "abc" and
        // the rest is still consumed.
        if (len < size - 1)
            buffer[len++] = static_cast<char>(ch);
        else
            cut = true;
    };
    if (c == '"') {
        for (;;) {
            c = std::getc(file);
            if (c == EOF || c == '"') break;  // the closing quote is consumed
            // The escaped character replaces the backslash before the line end test below, so \"
            // stores a quote, while a backslash at the end of a line cannot carry the token onto
            // the next one.
            if (c == '\\') c = std::getc(file);
            if (c == EOF) break;
            if (c == '\r' || c == '\n') {  // a line end ends an open quote and stays
                std::ungetc(c, file);
                break;
            }
            put(c);
        }
    } else {
        while (c != EOF && !is_white(c)) {
            put(c);
            c = std::getc(file);
        }
        // Putting the white space back keeps a newline in the stream, where the next call finds it
        // and returns 0.
        if (c != EOF) std::ungetc(c, file);
    }
    buffer[len] = '\0';
    if (too_long) *too_long = cut ? 1 : 0;
    return len > 0 ? 1 : 0;
}

// Quotes and '#' have no special meaning here.
int rwx_read_word(FILE* file, char* buffer, int size, int* too_long) {
    if (too_long) *too_long = 0;
    if (!file || !buffer || size <= 0) return 0;
    buffer[0] = '\0';
    int c;
    do {
        c = std::getc(file);
    } while (c != EOF && is_white(c));
    int len = 0;
    while (c != EOF && !is_white(c)) {
        if (len < size - 1)
            buffer[len++] = static_cast<char>(c);
        else if (too_long)
            *too_long = 1;
        c = std::getc(file);
    }
    if (c != EOF) std::ungetc(c, file);
    buffer[len] = '\0';
    return len > 0 ? 1 : 0;
}

// Relies on the token readers leaving the newline unread; called after it was consumed, this would
// drop the whole following line.
void rwx_skip_line(FILE* file) {
    if (!file) return;
    int c;
    while ((c = std::getc(file)) != EOF && c != '\n') {
    }
}

int rwx_read_int(FILE* file, int* out) {
    char token[RWX_NUMBER_SIZE];
    if (!out || !read_number_token(file, token)) return 0;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(token, &end, 10);
    // Both range tests are needed: ERANGE covers values beyond long, the INT limits those that fit
    // only a wider long. A numeric beginning is enough, so "3.7" gives 3.
    if (end == token || errno == ERANGE || v < INT_MIN || v > INT_MAX) return 0;
    *out = static_cast<int>(v);
    return 1;
}

int rwx_read_real(FILE* file, float* out) {
    char token[RWX_NUMBER_SIZE];
    if (!out || !read_number_token(file, token)) return 0;
    return rwx_token_to_real(token, out);
}

// The limit is checked on the double before narrowing: 1e39 is finite as a double but exceeds
// FLT_MAX, so it is refused and *out keeps its old value.
int rwx_token_to_real(const char* token, float* out) {
    if (!token || !out) return 0;
    char* end = nullptr;
    const double v = std::strtod(token, &end);
    // No NaN or infinity reaches a matrix, a vertex or an index.
    if (end == token || !std::isfinite(v) || std::fabs(v) > FLT_MAX) return 0;
    *out = static_cast<float>(v);
    return 1;
}

int rwx_scan(FILE* file, const char* letters, ...) {
    if (!file || !letters) return model_error(MODEL_ERR_NULL_ARG);
    va_list args;
    va_start(args, letters);
    int n = 0;
    // Values read before a failure stay stored, so "ddf" on "4 5 x" fills both ints and returns 2.
    for (const char* l = letters; *l; ++l) {
        int ok = 0;
        if (*l == 'd' || *l == 'D') {
            ok = rwx_read_int(file, va_arg(args, int*));
        } else if (*l == 'f' || *l == 'F') {
            ok = rwx_read_real(file, va_arg(args, float*));
        } else if (*l == 's' || *l == 'S') {
            // Unlike the numbers, a word beginning with '#' is accepted here, and one over 99
            // characters is clipped without notice.
            ok = rwx_read_token(file, va_arg(args, char*), RWX_SCAN_WORD_SIZE) > 0;
        } else {
            model_error(MODEL_ERR_SCAN_LETTER);
            break;
        }
        if (!ok) break;
        ++n;
    }
    va_end(args);
    return n;
}

char* rwx_lowercase(char* text) {
    if (!text) return text;
    for (char* p = text; *p; ++p)
        if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
    return text;
}

namespace {

struct OptionName {
    const char* name;
    int value;
};

constexpr OptionName kHintNames[] = {{"container", 1}, {"hs", 2}, {"editable", 4}};
constexpr OptionName kTextureModeNames[] = {{"lit", 1}, {"foreshorten", 2}, {"filter", 4}};

// The mask is written only once the whole list is accepted, so an unknown word leaves the caller's
// value alone. "Lit FILTER # note" gives 1 | 4 = 5, and repeating a word changes nothing.
template <size_t N>
int read_option_list(FILE* file, int* mask, const OptionName (&names)[N], int empty_code, int word_code) {
    if (!mask) return model_error(MODEL_ERR_NULL_ARG);
    char word[RWX_OPTION_SIZE];
    int r = rwx_read_token(file, word, sizeof word);
    if (rwx_token_ends_statement(r, word)) return model_error(empty_code);
    rwx_lowercase(word);
    if (std::strcmp(word, "null") == 0) {
        // "null" must stand alone; only a comment or the end of the statement may follow it.
        r = rwx_read_token(file, word, sizeof word);
        if (!rwx_token_ends_statement(r, word)) return model_error(word_code);
        *mask = 0;
        return 1;
    }
    int value = 0;
    while (!rwx_token_ends_statement(r, word)) {
        rwx_lowercase(word);
        int found = -1;
        for (const OptionName& o : names)
            if (std::strcmp(word, o.name) == 0) found = o.value;
        if (found < 0) return model_error(word_code);
        value |= found;
        r = rwx_read_token(file, word, sizeof word);
    }
    *mask = value;
    return 1;
}

}  // namespace

int rwx_read_hints(FILE* file, int* mask) {
    return read_option_list(file, mask, kHintNames, MODEL_ERR_HINTS_EMPTY, MODEL_ERR_HINT_WORD);
}

int rwx_read_texture_modes(FILE* file, int* mask) {
    return read_option_list(file, mask, kTextureModeNames, MODEL_ERR_TEXTURE_MODES_EMPTY,
                            MODEL_ERR_TEXTURE_MODE_WORD);
}
