/*
 * Turns a game exit into a C++ exception through the platform's exit hook, and moves the process
 * into a throwaway folder, closing the error log on the way in and out.
 */
#include "support/exit_hook.h"

#include "core/err.h"
#include "platform/host/host.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {
void throw_exit(int code) { throw ExitCalled(code); }
}  // namespace

CatchExit::CatchExit() { plat_set_exit_hook(throw_exit); }
CatchExit::~CatchExit() { plat_set_exit_hook(nullptr); }

TempDir::TempDir() {
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/varno-test-XXXXXX";
    path_ = ::mkdtemp(tmpl);
    old_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
    err_log_close();  // a fresh log in this folder
}

TempDir::~TempDir() {
    err_log_close();
    std::filesystem::current_path(old_);
    // Given an error code, remove_all reports a failed removal there instead of throwing from the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
    std::filesystem::path p = std::filesystem::path(path_) / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string TempDir::read(const std::string& name) const {
    std::ifstream f(std::filesystem::path(path_) / name, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}
