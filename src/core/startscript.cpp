// The start script and the folder paths of the game record.
#include "core/startscript.h"

#include "core/err.h"
#include "core/game.h"
#include "core/res.h"
#include "core/script.h"

#include <cstdio>
#include <cstring>

namespace {

// Runs a script file against a table of five commands that open resource files and fill the folder
// paths in g_game. script_run_startup sets up the interpreter's state, and script_run calls a
// handler for a matching statement. A handler's 0 fails the run, and nothing here undoes what
// earlier statements have already opened or copied.
int add_res_file(ScriptState*, int16_t argc, char** argv) {
    if (argc < 1) return 0;
    if (res_add_file(argv[0])) return 1;
    std::printf("Error opening RES file %s.\n", argv[0]);
    return 0;
}

// A folder is a prefix that file names are appended to; it must fit the
// game record's 80-character buffer with its terminator.
int set_folder(ScriptState* s, int16_t argc, char** argv, char* folder) {
    if (argc < 1) return 0;
    const size_t length = std::strlen(argv[0]);
    // The terminator needs a byte too: with an 80-byte buffer, 79 characters pass and copy 80
    // bytes, while 80 are refused and leave the folder as it was.
    if (length >= GAME_PATH_CHARS) {
        err_log(script_name(s), ("A folder path of " + std::to_string(length) + " characters is too long (at most " +
                                 std::to_string(GAME_PATH_CHARS - 1) + "): " + argv[0])
                                    .c_str());
        return 0;
    }
    std::memcpy(folder, argv[0], length + 1);
    return 1;
}

// A ScriptHandler has no parameter for the target buffer, so each folder command gets its own thin
// wrapper around set_folder.
int set_model_path(ScriptState* s, int16_t argc, char** argv) { return set_folder(s, argc, argv, g_game.model_path); }
int set_video_path(ScriptState* s, int16_t argc, char** argv) { return set_folder(s, argc, argv, g_game.video_path); }
int set_config_path(ScriptState* s, int16_t argc, char** argv) {
    return set_folder(s, argc, argv, g_game.config_path);
}
int set_driver_path(ScriptState* s, int16_t argc, char** argv) {
    return set_folder(s, argc, argv, g_game.driver_path);
}

const ScriptCommand kStartCommands[] = {
    {add_res_file, "ADDRESFILE"},     {set_model_path, "SETMODELPATH"},   {set_video_path, "SETVIDEOPATH"},
    {set_config_path, "SETCONFIGPATH"}, {set_driver_path, "SETDRIVERPATH"},
};

}  // namespace

int script_run_startup(const char* path, std::string* why) {
    ScriptState s;
    s.source = 0;
    // A std::string can't be built from a null pointer, so a null path becomes an empty name.
    s.file_name = path ? path : "";
    s.table = kStartCommands;
    s.count = static_cast<int16_t>(std::size(kStartCommands));
    std::string error_name, error_text, detail;
    const uint8_t result = script_run(&s, &error_name, &error_text, &detail);
    if (result == SCRIPT_OK) return 1;
    if (why) {
        if (result == SCRIPT_NOT_STARTED)
            *why = "the script interpreter is not started";
        else
            *why = script_error_line(ScriptError{error_name, error_text, detail, s.file_unreadable});
    }
    return 0;
}
