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
constexpr int SCRIPT_MAX_ARG_CHARS = 199;
constexpr int SCRIPT_MAX_ARGS = 150;
constexpr int SCRIPT_MAX_WORD_CHARS = 255;

int script_init();
int script_shutdown();
int script_is_up();
uint8_t script_run_resource(const char* name, void* user, const ScriptCommand* table, int count);
uint8_t script_run_file(const char* path, void* user, const ScriptCommand* table, int count);
// Runs a script held in memory (tests, and scripts built at run time).
uint8_t script_run_text(const char* text, int size, void* user, const ScriptCommand* table, int count);
// A script resource by name when size is negative, else a script in memory.
uint8_t script_run_source(const char* source, int size, void* user, const ScriptCommand* table, int count);
uint8_t script_run(ScriptState* state, std::string* error_name, std::string* error_text);
int script_is_true(const char* argument);

// The caption a handler's error lines go under when it has none of its own:
// the running script's resource or file name.
const char* script_name(const ScriptState* state);
