#include "platform/paths.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::string executablePath()
{
    char buf[PATH_MAX + 1];
    ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0) return {};
    buf[n] = '\0';
    return std::string(buf, static_cast<size_t>(n));
}

std::string executableFolder()
{
    std::string path = executablePath();
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "./";
    return path.substr(0, slash + 1);
}

static std::string homeFolder()
{
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) : std::string("/tmp");
}

static std::string stripTrailingSlash(std::string s)
{
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// Reads XDG_DOCUMENTS_DIR="$HOME/..." from user-dirs.dirs.
static std::string documentsFromUserDirs(const std::string& home)
{
    const char* cfg = std::getenv("XDG_CONFIG_HOME");
    std::string file = (cfg && *cfg ? std::string(cfg) : home + "/.config") + "/user-dirs.dirs";
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_DOCUMENTS_DIR=";
        size_t at = line.find_first_not_of(" \t");
        if (at == std::string::npos || line.compare(at, key.size(), key) != 0) continue;
        std::string value = line.substr(at + key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        if (!value.empty() && value[0] == '/') return stripTrailingSlash(value);
    }
    return {};
}

std::string documentsFolder()
{
    const char* env = std::getenv("XDG_DOCUMENTS_DIR");
    if (env && *env == '/') return stripTrailingSlash(env);
    std::string home = homeFolder();
    std::string fromFile = documentsFromUserDirs(home);
    if (!fromFile.empty()) return fromFile;
    return home + "/Documents";
}

std::string runtimeFolder()
{
    const char* env = std::getenv("XDG_RUNTIME_DIR");
    if (env && *env == '/' && isDirectory(env)) return stripTrailingSlash(env);
    const char* tmp = std::getenv("TMPDIR");
    if (tmp && *tmp == '/' && isDirectory(tmp)) return stripTrailingSlash(tmp);
    return "/tmp";
}

bool isDirectory(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool fileExists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool makeDirectories(const std::string& path)
{
    if (path.empty()) return false;
    if (isDirectory(path)) return true;
    std::string trimmed = stripTrailingSlash(path);
    size_t slash = trimmed.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        if (!makeDirectories(trimmed.substr(0, slash))) return false;
    }
    if (::mkdir(trimmed.c_str(), 0755) == 0) return true;
    return errno == EEXIST && isDirectory(trimmed);
}

bool writeFileAtomic(const std::string& path, const void* data, size_t size)
{
    std::string tmp = path + ".tmp-XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) return false;
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    bool ok = true;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (ok && ::fchmod(fd, 0644) != 0) ok = false;
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    // Make the rename itself durable.
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

namespace {

std::string kindOf(const struct stat& st)
{
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISFIFO(st.st_mode)) return "a FIFO";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
    return "not a regular file";
}

bool setWhy(std::string* why, std::string text)
{
    if (why) *why = std::move(text);
    return false;
}

// Opens for reading without blocking (a FIFO with no writer, or a device,
// must not hang the caller) and only a regular file.
int openRegular(const std::string& path, struct stat& st, std::string* why, FileState* state = nullptr)
{
    FileState ignored;
    FileState& result = state ? *state : ignored;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        struct stat link;
        result = err == EACCES || err == EPERM ? FileState::Unreadable : FileState::NotRegular;
        if (err == ENOENT && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            setWhy(why, "a symbolic link to nowhere");
        else {
            if (err == ENOENT) result = FileState::Missing;
            setWhy(why, std::strerror(err));
        }
        return -1;
    }
    const bool known = ::fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        setWhy(why, known ? kindOf(st) : std::string(std::strerror(errno)));
        ::close(fd);
        result = FileState::NotRegular;
        return -1;
    }
    result = FileState::Regular;
    return fd;
}

}  // namespace

FileState inspectFile(const std::string& path, std::string* why)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return FileState::Missing;
        setWhy(why, std::strerror(errno));
        return FileState::Unreadable;
    }
    FileState state = FileState::Missing;
    const int fd = openRegular(path, st, why, &state);
    if (fd >= 0) ::close(fd);
    return state;
}

bool readWholeFile(const std::string& path, std::string& out, std::string* why, size_t limit)
{
    struct stat st;
    const int fd = openRegular(path, st, why);
    if (fd < 0) return false;
    bool ok = true;
    if (uint64_t(st.st_size) > limit) {
        ok = setWhy(why, "too large (" + std::to_string(st.st_size) + " bytes)");
    } else {
        out.resize(size_t(st.st_size));
        size_t got = 0;
        while (ok && got < out.size()) {
            const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ok = setWhy(why, std::strerror(errno));
            else if (n == 0) ok = setWhy(why, "shorter than its size");
            else got += size_t(n);
        }
    }
    ::close(fd);
    return ok;
}

bool renameAside(const std::string& path, const std::string& suffix, std::string* renamed)
{
    for (int n = 0; n < 1000; ++n) {
        const std::string target = path + suffix + (n ? "-" + std::to_string(n) : std::string());
        bool moved = ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0;
        if (!moved && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without the no-replace rename: look first.
            struct stat st;
            if (::lstat(target.c_str(), &st) == 0) continue;
            moved = ::rename(path.c_str(), target.c_str()) == 0;
        }
        if (moved) {
            if (renamed) *renamed = target;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

size_t removeStaleTemporaries(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp-";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    size_t removed = 0;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        // mkstemp's six characters follow the prefix.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        struct stat st;
        if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlinkat(::dirfd(dir), name.c_str(), 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

}  // namespace platform
