// What the fuzz targets share: a folder of their own under the system's
// temporary folder, made the current folder, and removed with everything in
// it when the fuzzer exits.
#pragma once

#include "core/err.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

class FuzzFolder {
public:
    explicit FuzzFolder(const char* name) : path_(std::string("/tmp/varno-") + name + "-XXXXXX") {
        if (!::mkdtemp(path_.data()) || ::chdir(path_.c_str()) != 0) std::abort();
    }
    ~FuzzFolder() {
        err_log_close();
        std::error_code ec;
        std::filesystem::current_path("/", ec);
        std::filesystem::remove_all(path_, ec);
    }
    FuzzFolder(const FuzzFolder&) = delete;
    FuzzFolder& operator=(const FuzzFolder&) = delete;

    // Writes a file in the folder (the folders of its name made first).
    static void write(const std::string& name, const std::string& bytes) {
        const std::filesystem::path p(name);
        if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
        FILE* f = std::fopen(name.c_str(), "wb");
        if (!f) std::abort();
        if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
        std::fclose(f);
    }
    // Empties the error log now and then, so a long run keeps it small.
    static void trim_log() {
        static unsigned runs = 0;
        if (++runs % 512) return;
        err_log_close();
        std::remove("Disp_Err.err");
    }

private:
    std::string path_;
};
