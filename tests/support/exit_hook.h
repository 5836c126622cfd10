// Catching the game's exits in tests: plat_exit throws ExitCalled instead of
// ending the test process.
#pragma once

#include <stdexcept>
#include <string>

struct ExitCalled : std::runtime_error {
    int code;
    explicit ExitCalled(int c) : std::runtime_error("plat_exit(" + std::to_string(c) + ")"), code(c) {}
};

// Installs the throwing hook for the life of the object.
class CatchExit {
public:
    CatchExit();
    ~CatchExit();
};

// A fresh temporary folder that becomes the current folder for the life of the
// object; the old folder is restored and the temporary one removed after.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;

private:
    std::string path_;
    std::string old_;
};
