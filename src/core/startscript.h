// The start script "varno.scr": the RES files to open and the four folders.
#pragma once

#include <string>

// Runs the start script at path (a file, never a resource): ADDRESFILE,
// SETMODELPATH, SETVIDEOPATH, SETCONFIGPATH, SETDRIVERPATH. 1 when it ran to
// its end; 0 otherwise, with the interpreter's error (and the command) in
// *why when given.
int script_run_startup(const char* path, std::string* why = nullptr);
