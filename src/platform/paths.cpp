#include "platform/paths.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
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

bool readWholeFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    std::streamoff len = in.tellg();
    if (len < 0) return false;
    in.seekg(0, std::ios::beg);
    out.resize(static_cast<size_t>(len));
    if (len > 0 && !in.read(out.data(), len)) return false;
    return true;
}

}  // namespace platform
