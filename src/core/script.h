// The command-script interpreter: statements NAME (arg, ...) run against a
// table of {handler, name}.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct ScriptState;

// A handler gets the state, the argument count and the arguments (valid only
// during the call); nonzero to go on, 0 to fail the run with result 5.
using ScriptHandler = int (*)(ScriptState* state, int16_t argc, char** argv);

struct ScriptCommand {
    ScriptHandler handler;
    const char* name;
};

struct ScriptState {
    uint8_t source = 0;  // 0 file, 1 resource
    std::string resource_name;
    std::string file_name;
    const ScriptCommand* table = nullptr;
    int16_t count = 0;
    const char* text = nullptr;
    FILE* file = nullptr;
    void* user = nullptr;
    int position = 0;
    int size = 0;
    // While a handler runs: its command word and arguments, and whether a
    // number among them was refused (which fails the statement).
    const char* command = nullptr;
    char** args = nullptr;
    int16_t arg_count = 0;
    bool bad_number = false;
    // The text ends at a NUL byte found here (-1: none), which is an error.
    int nul_at = -1;
    // The file is there but cannot be read (result 2).
    bool file_unreadable = false;
};

// What went wrong in a run, for the caller's own log line.
struct ScriptError {
    std::string name;    // the file, resource or command word (the error name)
    std::string text;    // "Couldn't open file", "Invalid function", ...
    std::string detail;  // why, in words: "Permission denied", "a NUL byte at line 3"
    bool unreadable = false;  // result 2 for a file that is there but cannot be read
};

// Results of a run.
enum : uint8_t {
    SCRIPT_NOT_STARTED = 0,
    SCRIPT_OK = 1,
    SCRIPT_NO_FILE = 2,
    SCRIPT_NO_RESOURCE = 3,
    SCRIPT_INVALID_FUNCTION = 4,
    SCRIPT_COMPILE_ERROR = 5,
};

// Limits of one statement; beyond them the statement fails with result 5.
// A file holds at most SCRIPT_MAX_FILE_BYTES.
constexpr int SCRIPT_MAX_FILE_BYTES = 16 * 1024 * 1024;
constexpr int SCRIPT_MAX_ARG_CHARS = 199;
constexpr int SCRIPT_MAX_ARGS = 150;
constexpr int SCRIPT_MAX_WORD_CHARS = 255;

int script_init();
int script_shutdown();
int script_is_up();
uint8_t script_run_resource(const char* name, void* user, const ScriptCommand* table, int count,
                            ScriptError* error = nullptr);
uint8_t script_run_file(const char* path, void* user, const ScriptCommand* table, int count,
                        ScriptError* error = nullptr);
// Runs a script held in memory (tests, and scripts built at run time).
uint8_t script_run_text(const char* text, int size, void* user, const ScriptCommand* table, int count);
// A script resource by name when size is negative (a failed run logged under
// its name), else a script in memory.
uint8_t script_run_source(const char* source, int size, void* user, const ScriptCommand* table, int count);
uint8_t script_run(ScriptState* state, std::string* error_name, std::string* error_text,
                   std::string* detail = nullptr);
int script_is_true(const char* argument);
// A run's failure in one line for a log: "Invalid function: FOO (...)", with
// the name cut and its unprintable bytes shown as '?'.
std::string script_error_line(const ScriptError& error);

// Numbers of a handler's arguments. A text that is not a whole number in the
// int range (for reals: a finite number within SCRIPT_REAL_LIMIT) gives 0 and
// fails the statement once its handler returns, with a line in the log that
// names the argument. White space around the number is allowed.
constexpr double SCRIPT_REAL_LIMIT = 1e9;
int script_arg_int(const char* text);
double script_arg_real(const char* text);
// The same checks without a statement to fail: false for a bad text.
bool script_parse_int(const char* text, long long lo, long long hi, long long* out);
bool script_parse_real(const char* text, double* out);

// The caption a handler's error lines go under when it has none of its own:
// the running script's resource or file name.
const char* script_name(const ScriptState* state);
