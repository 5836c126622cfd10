// DOS-style names onto the real file system, reads that never block or run
// past a file's end, and safe whole-file writes.
#include "platform/host/host.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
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

// ---- reading ----------------------------------------------------------------------------

namespace {

// A file open for reading whose reads end at the size it had when it was
// opened, so a file that grows while it is read cannot keep a reader going.
struct BoundedFile {
    int fd;
    off64_t size;
    off64_t pos;
};

ssize_t bounded_read(void* cookie, char* buf, size_t n) {
    auto* f = static_cast<BoundedFile*>(cookie);
    if (f->pos >= f->size) return 0;
    const size_t left = static_cast<size_t>(f->size - f->pos);
    if (n > left) n = left;
    ssize_t got;
    do {
        got = ::pread(f->fd, buf, n, f->pos);
    } while (got < 0 && errno == EINTR);
    if (got > 0) f->pos += got;
    return got;
}

int bounded_seek(void* cookie, off64_t* offset, int whence) {
    auto* f = static_cast<BoundedFile*>(cookie);
    const off64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->pos : whence == SEEK_END ? f->size : -1;
    if (base < 0 || (*offset > 0 && *offset > INT64_MAX - base) || base + *offset < 0) {
        errno = EINVAL;
        return -1;
    }
    f->pos = *offset = base + *offset;
    return 0;
}

int bounded_close(void* cookie) {
    auto* f = static_cast<BoundedFile*>(cookie);
    const int r = ::close(f->fd);
    delete f;
    return r;
}

// What a file that is not a regular file is, in words.
const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder";
    if (S_ISFIFO(mode)) return "it is a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device";
    if (S_ISSOCK(mode)) return "it is a socket";
    return "it is not a regular file";
}

FILE* refuse_read(HostRead* status, HostRead kind, std::string* why, const std::string& text, int error) {
    if (status) *status = kind;
    if (why) *why = text;
    errno = error;
    return nullptr;
}

HostRead status_of(int error) {
    return error == ENOENT || error == ENOTDIR ? HostRead::Missing : HostRead::Unreadable;
}

}  // namespace

FILE* host_open_read(const std::string& dos_name, HostRead* status, std::string* why) {
    std::string real, reason;
    if (!host_map_path(dos_name, HostPathUse::Read, &real, &reason))
        return refuse_read(status, HostRead::Missing, why, reason, ENOENT);
    // Looked at before it is opened: opening a FIFO or a device can block or
    // act on the device.
    struct stat st;
    if (::stat(real.c_str(), &st) != 0) {
        const int e = errno;
        return refuse_read(status, status_of(e), why, std::strerror(e), e);
    }
    if (!S_ISREG(st.st_mode)) return refuse_read(status, HostRead::Unreadable, why, kind_of(st.st_mode), EINVAL);
    const int fd = ::open(real.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        return refuse_read(status, status_of(e), why, std::strerror(e), e);
    }
    // The name may have been swapped for something else in between.
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return refuse_read(status, HostRead::Unreadable, why, "it is not a regular file", EINVAL);
    }
    auto* cookie = new BoundedFile{fd, st.st_size, 0};
    FILE* f = ::fopencookie(cookie, "r", cookie_io_functions_t{bounded_read, nullptr, bounded_seek, bounded_close});
    if (!f) {
        const int e = errno;
        bounded_close(cookie);
        return refuse_read(status, HostRead::Unreadable, why, std::strerror(e), e);
    }
    if (status) *status = HostRead::Ok;
    return f;
}

HostRead host_read_file(const std::string& dos_name, size_t max_bytes, std::string* data, std::string* why) {
    data->clear();
    HostRead status = HostRead::Ok;
    FILE* f = host_open_read(dos_name, &status, why);
    if (!f) return status;
    char buf[8192];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        if (data->size() + n > max_bytes) {
            std::fclose(f);
            data->clear();
            if (why) *why = "it is longer than " + std::to_string(max_bytes) + " bytes";
            return HostRead::TooLarge;
        }
        data->append(buf, n);
    }
    const bool failed = std::ferror(f) != 0;
    const int e = errno;
    std::fclose(f);
    if (failed) {
        data->clear();
        if (why) *why = std::strerror(e);
        return HostRead::Unreadable;
    }
    return HostRead::Ok;
}

FILE* host_fopen(const std::string& dos_name, const char* mode) {
    const bool writing = std::strpbrk(mode, "wa+") != nullptr;
    if (!writing) return host_open_read(dos_name);
    std::string real;
    if (!host_map_path(dos_name, HostPathUse::Write, &real)) {
        errno = ENOENT;
        return nullptr;
    }
    return std::fopen(real.c_str(), mode);
}

bool host_file_exists(const std::string& dos_name) {
    std::string real;
    return host_map_path(dos_name, HostPathUse::Read, &real) && exists(real);
}

// ---- writing ------------------------------------------------------------------------------

namespace {

bool write_failed(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

std::string base_name(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

// Tests make writes fail as a full disk or a read-only folder would
// (VARNO_WRITE_FAULT=full|readonly) and kill the game inside the moment of
// replacing a file (VARNO_WRITE_KILL=NAME, just before the new file takes
// NAME's place).
int write_fault() {
    const char* fault = host_setting("VARNO_WRITE_FAULT");
    if (!fault) return 0;
    if (std::strcmp(fault, "full") == 0) return ENOSPC;
    if (std::strcmp(fault, "readonly") == 0) return EROFS;
    return 0;
}

void kill_point(const std::string& real) {
    const char* name = host_setting("VARNO_WRITE_KILL");
    if (name && *name && strcasecmp(name, base_name(real).c_str()) == 0) ::raise(SIGKILL);
}

std::string temp_name(const std::string& real) { return real + ".tmp" + std::to_string(::getpid()); }

// Writes data to a new file at path and makes it durable.
bool write_new(const std::string& path, const void* data, size_t size, std::string* why) {
    const int fault = write_fault();
    if (fault == EROFS) return write_failed(why, std::strerror(EROFS));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return write_failed(why, std::strerror(errno));
    int error = fault == ENOSPC ? ENOSPC : 0;
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t left = size; left > 0 && error == 0;) {
        const ssize_t put = ::write(fd, p, left);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            error = put < 0 ? errno : ENOSPC;
            break;
        }
        p += put;
        left -= static_cast<size_t>(put);
    }
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0) return true;
    ::unlink(path.c_str());
    return write_failed(why, std::strerror(error));
}

}  // namespace

bool host_write_file(const std::string& dos_name, const void* data, size_t size, std::string* why) {
    std::string real, reason;
    if (!host_map_path(dos_name, HostPathUse::Write, &real, &reason)) return write_failed(why, reason);
    const std::string tmp = temp_name(real);
    if (!write_new(tmp, data, size, why)) return false;
    kill_point(real);
    if (std::rename(tmp.c_str(), real.c_str()) != 0) {
        const int e = errno;
        ::unlink(tmp.c_str());
        return write_failed(why, std::strerror(e));
    }
    return true;
}

bool host_keep_bad(const std::string& dos_name, std::string* why) {
    std::string real, reason;
    if (!host_map_path(dos_name, HostPathUse::Read, &real, &reason)) return write_failed(why, reason);
    const std::string bad = real + ".bad";
    const std::string tmp = temp_name(bad);
    ::unlink(tmp.c_str());
    // A second name for the same bytes needs no room on the disk; where the
    // file system has no links, a copy.
    if (::link(real.c_str(), tmp.c_str()) != 0) {
        std::string bytes;
        std::string read_why;
        if (host_read_file(dos_name, SIZE_MAX, &bytes, &read_why) != HostRead::Ok)
            return write_failed(why, read_why);
        if (!write_new(tmp, bytes.data(), bytes.size(), why)) return false;
    }
    const bool renamed = std::rename(tmp.c_str(), bad.c_str()) == 0;
    const int e = errno;
    ::unlink(tmp.c_str());  // left when NAME.bad already was this very file
    return renamed ? true : write_failed(why, std::strerror(e));
}

int host_remove_stale_temps(const std::string& dos_name) {
    std::string real;
    if (!host_map_path(dos_name, HostPathUse::Write, &real)) return 0;
    const std::string folder = folder_of(real);
    const std::string base = base_name(real);
    DIR* d = ::opendir(folder.c_str());
    if (!d) return 0;
    int removed = 0;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        size_t digits = std::string::npos;
        for (const std::string& prefix : {base + ".tmp", base + ".bad.tmp"})
            if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) digits = prefix.size();
        if (digits == std::string::npos || digits + 9 < name.size() ||
            name.find_first_not_of("0123456789", digits) != std::string::npos)
            continue;
        // Only a file whose writer is gone: another game in this folder may be
        // writing its own.
        const long pid = std::strtol(name.c_str() + digits, nullptr, 10);
        if (pid <= 0 || pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        const std::string path = folder + name;
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0) ++removed;
    }
    ::closedir(d);
    return removed;
}
