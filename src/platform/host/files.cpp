// DOS-style names onto the real file system, and safe whole-file writes.
#include "platform/host/host.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Finds the entry of dir named like name without regard to case; of several,
// the first in byte order, so the choice never depends on the directory.
bool find_folded(const std::string& dir, const std::string& name, std::string* found) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return false;
    bool ok = false;
    while (dirent* e = ::readdir(d)) {
        if (strcasecmp(e->d_name, name.c_str()) == 0 && (!ok || *found > e->d_name)) {
            *found = e->d_name;
            ok = true;
        }
    }
    ::closedir(d);
    return ok;
}

}  // namespace

namespace {

// The folder and a component joined; the root keeps its one slash.
std::string join(const std::string& folder, const std::string& part) {
    if (folder.empty()) return part;
    return folder.back() == '/' ? folder + part : folder + "/" + part;
}

// Names from scripts and model files may be absolute and may climb out with
// "..": the start script's author owns them. A confined name (one a network
// peer sent) stays below the current folder.
bool map_path(const std::string& dos_name, HostPathUse use, bool confined, std::string* real, std::string* why) {
    if (dos_name.empty()) return fail(why, "empty file name");
    if (dos_name.find('\0') != std::string::npos) return fail(why, "file name holds a NUL");
    std::string name = dos_name;
    for (char& c : name)
        if (c == '\\') c = '/';
    if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
        return fail(why, "drive letters have no meaning here: " + dos_name);
    const bool absolute = name[0] == '/';
    if (absolute && confined) return fail(why, "absolute paths are not allowed: " + dos_name);

    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos <= name.size()) {
        size_t slash = name.find('/', pos);
        if (slash == std::string::npos) slash = name.size();
        std::string part = name.substr(pos, slash - pos);
        pos = slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == ".." && confined) return fail(why, "'..' is not allowed: " + dos_name);
        parts.push_back(part);
    }
    const bool folder_only = name.back() == '/';
    std::string path = absolute ? "/" : "";  // else relative to the current folder
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        std::string candidate = join(path, parts[i]);
        if (!exists(candidate)) {
            std::string found;
            if (parts[i] != ".." && find_folded(path, parts[i], &found)) {
                candidate = join(path, found);
            } else if (!(last && use == HostPathUse::Write && !folder_only)) {
                return fail(why, "no such file or folder: " + dos_name);
            }
        }
        path = candidate;
    }
    if (path.empty()) path = ".";
    if (folder_only && path.back() != '/') path += "/";
    *real = path;
    return true;
}

}  // namespace

bool host_map_path(const std::string& dos_name, HostPathUse use, std::string* real, std::string* why) {
    return map_path(dos_name, use, false, real, why);
}

bool host_map_confined_path(const std::string& dos_name, HostPathUse use, std::string* real, std::string* why) {
    return map_path(dos_name, use, true, real, why);
}

FILE* host_fopen(const std::string& dos_name, const char* mode) {
    const bool writing = std::strpbrk(mode, "wa") != nullptr;
    std::string real;
    if (!host_map_path(dos_name, writing ? HostPathUse::Write : HostPathUse::Read, &real)) {
        errno = ENOENT;
        return nullptr;
    }
    return std::fopen(real.c_str(), mode);
}

bool host_file_exists(const std::string& dos_name) {
    std::string real;
    return host_map_path(dos_name, HostPathUse::Read, &real) && exists(real);
}

bool host_write_file(const std::string& dos_name, const void* data, size_t size) {
    std::string real;
    if (!host_map_path(dos_name, HostPathUse::Write, &real)) return false;
    std::string tmp = real + ".tmp" + std::to_string(::getpid());
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    ok = (std::fflush(f) == 0) && ok;
    ok = (::fsync(::fileno(f)) == 0 || errno == EINVAL) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (ok) ok = std::rename(tmp.c_str(), real.c_str()) == 0;
    if (!ok) std::remove(tmp.c_str());
    return ok;
}

bool host_keep_bad(const std::string& dos_name) {
    std::string real;
    if (!host_map_path(dos_name, HostPathUse::Read, &real)) return false;
    return std::rename(real.c_str(), (real + ".bad").c_str()) == 0;
}
