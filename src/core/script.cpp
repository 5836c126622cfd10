// The command-script interpreter.
#include "core/script.h"

#include "core/err.h"
#include "core/mem.h"
#include "core/res.h"
#include "platform/host/host.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A slot must hold SCRIPT_MAX_ARG_CHARS characters and the NUL that read_args puts after them, so
// raising that limit means raising this one too.
constexpr int kSlotBytes = 200;
constexpr int kBlockBytes = SCRIPT_MAX_ARGS * kSlotBytes;  // 30,000

// The argument storage of one running script.
struct ScriptBuffer {
    // The one allocation behind all the slots: slots[i] points into it, so only the block and the
    // record are freed.
    char* block;
    char* slots[SCRIPT_MAX_ARGS];
    // Set from take_buffer until script_run has finished its last statement.
    int in_use;
};

// Buffers stay here after a run and are used again; only script_shutdown frees them.
struct Pool {
    PtrArray buffers;
    int started = 0;
};
Pool g_pool;

// Hands out the first idle buffer, or adds one when all are busy. A handler that runs another
// script thus gets a second buffer for it, and the outer statement's argv stays intact.
ScriptBuffer* take_buffer() {
    for (int i = 0; i < g_pool.buffers.count; ++i) {
        auto* b = array_ptr_at<ScriptBuffer>(&g_pool.buffers, i);
        if (!b->in_use) {
            b->in_use = 1;
            return b;
        }
    }
    auto* b = static_cast<ScriptBuffer*>(mem_get(sizeof(ScriptBuffer)));
    b->block = static_cast<char*>(mem_get(kBlockBytes));
    // Slots lie kSlotBytes apart: slot 3 starts at byte 600 of the block.
    for (int i = 0; i < SCRIPT_MAX_ARGS; ++i) b->slots[i] = b->block + i * kSlotBytes;
    b->in_use = 1;
    array_ptr_append(&g_pool.buffers, b);
    return b;
}

// How one statement ended. GO_ON keeps the loop in script_run turning; each other value stops it
// and is turned there into the run's result.
enum StatementEnd { GO_ON = 0, END = 1, HANDLER_FAILED = 2, NOT_IN_TABLE = 3, BAD_STATEMENT = 4 };

// The run whose handler is being called, for the number readers.
ScriptState* g_running = nullptr;

bool at_end(const ScriptState* s) { return s->position >= s->size; }
// Gives NUL past the end instead of reading beyond the text, so looking one character ahead needs
// no check of its own.
char peek(const ScriptState* s, int ahead = 0) {
    int p = s->position + ahead;
    return p < s->size ? s->text[p] : '\0';
}
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// White space and ';' comments between statements.
void skip_space_and_comments(ScriptState* s) {
    while (!at_end(s)) {
        char c = peek(s);
        if (is_space(c)) {
            ++s->position;
        } else if (c == ';') {
            while (!at_end(s) && peek(s) != '\n') ++s->position;
        } else {
            return;
        }
    }
}

// Leaves ';' alone, unlike skip_space_and_comments: from the command word to the closing
// parenthesis a ';' is ordinary text and starts no comment.
void skip_space(ScriptState* s) {
    while (!at_end(s) && is_space(peek(s))) ++s->position;
}

void limit_error(const ScriptState* s, const std::string& what, const std::string& word) {
    err_log(script_name(s), (what + " in command " + err_printable(word)).c_str());
}

int line_of(const ScriptState* s, int position) {
    int line = 1;
    for (int i = 0; i < position && i < s->size; ++i)
        if (s->text[i] == '\n') ++line;
    return line;
}

// The text stopped at a NUL byte: an error at the NUL's line.
int nul_error(const ScriptState* s, std::string* detail) {
    *detail = "a NUL byte at line " + std::to_string(line_of(s, s->nul_at));
    err_log(script_name(s), detail->c_str());
    return BAD_STATEMENT;
}

// Reads the parenthesised list at the position (just past its '(').
int read_args(ScriptState* s, ScriptBuffer* buf, int16_t* argc, const std::string& word, std::string* detail) {
    *argc = 0;
    // Each pass reads one argument. White space before it is dropped, white space after it is
    // kept. "()" gives one empty argument, not none, because the closing parenthesis ends an
    // argument that was already begun.
    for (;;) {
        skip_space(s);
        // Must come before the slot is taken, as slots[SCRIPT_MAX_ARGS] would lie outside the
        // array.
        if (*argc >= SCRIPT_MAX_ARGS) {
            limit_error(s, "More than 150 arguments", word);
            *detail = "more than 150 arguments";
            return BAD_STATEMENT;
        }
        char* out = buf->slots[*argc];
        int len = 0;
        bool list_ends = false;
        for (;;) {
            if (at_end(s)) {  // a cut statement must not run as if it were whole
                // script_run cuts the size at a NUL, so running out of text here may really mean
                // the NUL was reached; that cause is reported first.
                if (s->nul_at >= 0) return nul_error(s, detail);
                *detail = "its argument list is not closed";
                limit_error(s, "An argument list that is not closed", word);
                return BAD_STATEMENT;
            }
            char c = peek(s);
            // A doubled parenthesis or comma stands for one literal character: "(a))b,,c)" is the
            // single argument "a)b,c". Both characters are skipped here and c is stored once
            // below.
            if (c == ')' && peek(s, 1) == ')' && s->position + 1 < s->size) {
                s->position += 2;
            } else if (c == ',' && peek(s, 1) == ',' && s->position + 1 < s->size) {
                s->position += 2;
            } else if (c == ')') {
                ++s->position;
                list_ends = true;
                break;
            } else if (c == ',') {
                ++s->position;
                // A comma directly before the closing parenthesis adds no argument: "(a,)" has
                // one. With a space between them, "(a, )" has two, the second empty.
                if (!at_end(s) && peek(s) == ')') {
                    ++s->position;
                    list_ends = true;
                }
                break;
            } else {
                ++s->position;
            }
            // Tested before storing, so len never passes the limit and the NUL below still fits in
            // the slot.
            if (len >= SCRIPT_MAX_ARG_CHARS) {
                limit_error(s, "An argument longer than 199 characters", word);
                *detail = "an argument longer than 199 characters";
                return BAD_STATEMENT;
            }
            out[len++] = c;
        }
        out[len] = '\0';
        ++*argc;
        if (list_ends) return GO_ON;
    }
}

// Runs one command with the state set up for the number readers. False when the table row has no
// handler, the handler returns 0, or a number was refused during the call.
bool call_handler(ScriptState* s, const ScriptCommand& cmd, int16_t argc, char** argv) {
    if (!cmd.handler) return false;
    // Kept and put back afterwards because a handler may run another script; without this, the
    // outer handler's later number errors would not find their own state.
    ScriptState* outer = g_running;
    g_running = s;
    s->command = cmd.name;
    s->args = argv;
    s->arg_count = argc;
    s->bad_number = false;
    // script_arg_int and script_arg_real return 0 for bad text and the handler may carry on with
    // it, so the flag fails the statement even when the handler reports success.
    const bool ok = cmd.handler(s, argc, argv) != 0 && !s->bad_number;
    s->command = nullptr;
    s->args = nullptr;
    s->arg_count = 0;
    g_running = outer;
    return ok;
}

// Reads and runs one statement: a word, an optional argument list, then the table lookup. The word
// ends only at white space, so "RES (a)" calls RES while "RES(a)" is looked up whole as a command
// name.
int statement(ScriptState* s, ScriptBuffer* buf, std::string* error_name, std::string* detail) {
    skip_space_and_comments(s);
    if (at_end(s)) {  // a text without ENDSCRIPT ends after its last statement
        if (s->nul_at < 0) return END;
        *error_name = script_name(s);
        return nul_error(s, detail);
    }
    std::string word;
    while (!at_end(s) && !is_space(peek(s))) {
        if (static_cast<int>(word.size()) >= SCRIPT_MAX_WORD_CHARS) {
            limit_error(s, "A command word longer than 255 characters", word);
            *error_name = word.substr(0, 99);
            *detail = "a command word longer than 255 characters";
            return BAD_STATEMENT;
        }
        word += peek(s);
        ++s->position;
    }
    // Nothing after ENDSCRIPT is read, and since this comes before the NUL test, a NUL behind it
    // does not fail the run.
    if (word == "ENDSCRIPT") return END;
    *error_name = word.substr(0, 99);
    // A word that runs into the NUL may be only the start of a longer one, so it is not looked up.
    if (at_end(s) && s->nul_at >= 0) return nul_error(s, detail);
    // Every slot starts empty, so a handler reading past its count finds no
    // earlier statement's text.
    for (char* slot : buf->slots) slot[0] = '\0';
    int16_t argc = 0;
    skip_space(s);
    if (!at_end(s) && peek(s) == '(') {
        ++s->position;
        if (read_args(s, buf, &argc, word, detail) != GO_ON) return BAD_STATEMENT;
    }
    // The first row with exactly this name wins, case included. The arguments are already read by
    // now, so a malformed list is reported even for an unknown command.
    for (int i = 0; i < s->count; ++i) {
        const ScriptCommand& cmd = s->table[i];
        if (cmd.name && word == cmd.name) return call_handler(s, cmd, argc, buf->slots) ? GO_ON : HANDLER_FAILED;
    }
    return NOT_IN_TABLE;
}

// The argument a number reader was given, counted from 1; 0 when unknown.
int arg_number(const ScriptState* s, const char* text) {
    // Compares pointers, not characters, so two arguments with equal text are told apart. A copy,
    // or a pointer into the middle of an argument, gives 0.
    for (int i = 0; s->args && i < s->arg_count; ++i)
        if (s->args[i] == text) return i + 1;
    return 0;
}

// Marks the running statement as failed and logs only its first bad number. Outside a handler
// there is no state to mark, and nothing is logged.
void refuse_number(const char* text, const char* what) {
    ScriptState* s = g_running;
    if (!s) return;
    if (!s->bad_number) {
        const int n = arg_number(s, text);
        std::string line = n ? "argument " + std::to_string(n) : std::string("an argument");
        line += std::string(" of ") + (s->command ? s->command : "a command") + " is not " + what + ": '" +
                err_printable(text ? text : "") + "'";
        err_log(script_name(s), line.c_str());
    }
    s->bad_number = true;
}

// Whether only white space follows a number.
bool only_space(const char* p) {
    while (*p && is_space(*p)) ++p;
    return *p == '\0';
}

}  // namespace

// Accepts a decimal number with white space around it and nothing else: " 12 " passes, "12x" and
// "" do not. *out is written only on success.
bool script_parse_int(const char* text, long long lo, long long hi, long long* out) {
    if (!text) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (end == text || errno == ERANGE || !only_space(end) || v < lo || v > hi) return false;
    *out = v;
    return true;
}

bool script_parse_real(const char* text, double* out) {
    if (!text) return false;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // strtod also reads "inf" and "nan" and turns an overflow into infinity; isfinite refuses them
    // all.
    if (end == text || !only_space(end) || !std::isfinite(v) || std::fabs(v) > SCRIPT_REAL_LIMIT) return false;
    *out = v;
    return true;
}

// For use inside a handler: a 0 returned for bad text looks like a real 0, but call_handler then
// fails the statement.
int script_arg_int(const char* text) {
    long long v = 0;
    if (script_parse_int(text, INT_MIN, INT_MAX, &v)) return static_cast<int>(v);
    refuse_number(text, "a whole number in range");
    return 0;
}

double script_arg_real(const char* text) {
    double v = 0.0;
    if (script_parse_real(text, &v)) return v;
    refuse_number(text, "a finite number in range");
    return 0.0;
}

// Builds "text: name (detail)", leaving out the parts that are empty. An unknown command FOO gives
// "Invalid function: FOO".
std::string script_error_line(const ScriptError& error) {
    std::string line = error.text;
    if (!error.name.empty()) line += ": " + err_printable(error.name);
    if (!error.detail.empty()) line += " (" + error.detail + ")";
    return line;
}

// 1 when this call started the pool, 0 when it was already up. Until then script_run refuses to
// run anything.
int script_init() {
    if (g_pool.started) return 0;
    array_ptr_init(&g_pool.buffers);
    g_pool.started = 1;
    return 1;
}

// Frees every buffer without looking at in_use, so it must not be called while a script is
// running.
int script_shutdown() {
    if (!g_pool.started) return 0;
    for (int i = 0; i < g_pool.buffers.count; ++i) {
        auto* b = array_ptr_at<ScriptBuffer>(&g_pool.buffers, i);
        mem_free(b->block);
        mem_free(b);
    }
    array_ptr_free(&g_pool.buffers);
    g_pool.started = 0;
    return 1;
}

int script_is_up() { return g_pool.started; }

// Only the exact text "TRUE" counts; "true", "1", "TRUE " and null are all false.
int script_is_true(const char* argument) { return argument && std::strcmp(argument, "TRUE") == 0; }

// The pointer belongs to the state's own string and lasts no longer than that string stays
// unchanged.
const char* script_name(const ScriptState* state) {
    if (!state) return "script";
    return state->source == 1 ? state->resource_name.c_str() : state->file_name.c_str();
}

namespace {

// Reads a script file whole; result 2 when it cannot (a missing file, or one
// that is there but cannot be read, *unreadable then set).
uint8_t read_file(ScriptState* s, std::string* bytes, std::string* error_name, std::string* error_text,
                  std::string* detail, bool* unreadable) {
    std::string why;
    const HostRead got = host_read_file(s->file_name, SCRIPT_MAX_FILE_BYTES, bytes, &why);
    if (got == HostRead::Ok) return SCRIPT_OK;
    *error_name = s->file_name.substr(0, 99);
    *error_text = "Couldn't open file";
    *unreadable = got != HostRead::Missing;
    // A missing file needs no reason beyond the error text; the detail is filled only for one that
    // could not be read.
    if (*unreadable) *detail = why;
    return SCRIPT_NO_FILE;
}

// Where the text holds a NUL byte, it ends there (and running into it is an
// error); a resource's own terminator at its end is no part of the text.
void find_nul(ScriptState* s, bool resource) {
    if (resource)
        while (s->size > 0 && s->text[s->size - 1] == '\0') --s->size;
    const void* nul = s->size > 0 ? std::memchr(s->text, '\0', static_cast<size_t>(s->size)) : nullptr;
    s->nul_at = nul ? static_cast<int>(static_cast<const char*>(nul) - s->text) : -1;
}

uint8_t run_state(ScriptState* s, ScriptError* error) {
    std::string error_name, error_text, detail;
    const uint8_t result = script_run(s, &error_name, &error_text, &detail);
    if (result != SCRIPT_OK && error) {
        error->name = error_name;
        error->text = error_text;
        error->detail = detail;
        error->unreadable = s->file_unreadable;
    }
    return result;
}

}  // namespace

// Gets the text from a resource, a file or the caller, then runs statements until one returns
// something other than GO_ON. The error strings matter only when the result is not SCRIPT_OK,
// since error_name is also set by statements that succeed.
uint8_t script_run(ScriptState* s, std::string* error_name, std::string* error_text, std::string* detail) {
    std::string no_detail;
    if (!detail) detail = &no_detail;
    detail->clear();
    if (!g_pool.started) return SCRIPT_NOT_STARTED;
    ResEntry* entry = nullptr;
    std::string file_text;
    bool from_file = false;
    if (s->source == 1) {
        void* data = res_open(s->resource_name.c_str(), &entry);
        // Only the raw-byte types hold text; another type's loaded form is a
        // record, not entry->size bytes.
        if (data && entry && entry->type != RES_TEXT && entry->type != RES_COPY) {
            // The return below skips the release at the end of the run, so the refused entry is
            // given back here.
            res_release_entry(entry);
            data = nullptr;
            *detail = "it is not a text resource";
        }
        if (!data || !entry) {
            // Said under the resource's name, and then why it is not there.
            const char* caption = s->resource_name.empty() ? "Script" : s->resource_name.c_str();
            err_log(caption, "Couldn't open resource for Script.");
            if (detail->empty()) *detail = res_missing_detail(s->resource_name.c_str());
            err_log(caption, detail->c_str());
            *error_name = s->resource_name.substr(0, 99);
            *error_text = "Couldn't open resource";
            return SCRIPT_NO_RESOURCE;
        }
        s->text = static_cast<const char*>(data);
        s->size = static_cast<int>(entry->size);
    } else if (!s->text) {
        const uint8_t got = read_file(s, &file_text, error_name, error_text, detail, &s->file_unreadable);
        if (got != SCRIPT_OK) return got;
        from_file = true;
        // The text only borrows file_text, a local string, which is why it is set back to null
        // after the run.
        s->text = file_text.data();
        s->size = static_cast<int>(file_text.size());
    }
    find_nul(s, s->source == 1);
    // From here on at_end is true at the NUL, and nul_at lets the parser tell that from a real
    // end.
    if (s->nul_at >= 0) s->size = s->nul_at;
    // Taken after the last early return, so a text that cannot be opened leaves no buffer marked
    // busy.
    ScriptBuffer* buf = take_buffer();
    s->position = 0;
    int end = GO_ON;
    while (end == GO_ON) end = statement(s, buf, error_name, detail);
    // Only now may the resource go, because the statements were read straight from its data.
    if (entry) res_release_entry(entry);
    if (from_file) s->text = nullptr;
    buf->in_use = 0;
    switch (end) {
    case END: return SCRIPT_OK;
    case NOT_IN_TABLE: *error_text = "Invalid function"; return SCRIPT_INVALID_FUNCTION;
    default: *error_text = "Error compiling function"; return SCRIPT_COMPILE_ERROR;
    }
}

uint8_t script_run_resource(const char* name, void* user, const ScriptCommand* table, int count,
                            ScriptError* error) {
    ScriptState s;
    s.source = 1;
    s.resource_name = name ? name : "";
    s.user = user;
    s.table = table;
    s.count = static_cast<int16_t>(count);
    return run_state(&s, error);
}

uint8_t script_run_file(const char* path, void* user, const ScriptCommand* table, int count, ScriptError* error) {
    ScriptState s;
    s.source = 0;
    s.file_name = path ? path : "";
    s.user = user;
    s.table = table;
    s.count = static_cast<int16_t>(count);
    return run_state(&s, error);
}

// A negative size means source is a resource name, and a failure is then logged here under that
// name. Otherwise source is the text itself, size bytes long.
uint8_t script_run_source(const char* source, int size, void* user, const ScriptCommand* table, int count) {
    if (size >= 0) return script_run_text(source, size, user, table, count);
    ScriptError error;
    const uint8_t result = script_run_resource(source, user, table, count, &error);
    if (result != SCRIPT_OK) err_log(source, script_error_line(error).c_str());
    return result;
}

uint8_t script_run_text(const char* text, int size, void* user, const ScriptCommand* table, int count) {
    ScriptState s;
    s.source = 0;
    s.file_name = "script";
    // Null becomes an empty text, which runs as a script with no statements. A null left in place
    // would make script_run look for a file called "script".
    s.text = text ? text : "";
    s.size = text ? size : 0;
    s.user = user;
    s.table = table;
    s.count = static_cast<int16_t>(count);
    return run_state(&s, nullptr);
}
