#include "system/file/FileUtil.h"

#include "platform/paths.h"
#include "system/file/FileMemory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <ctime>
#include <filesystem>
#include <mutex>

namespace Hw::FileUtil {

namespace {

std::mutex gFolderMutex;
std::string gLogFolder;  // empty: the executable's folder

bool readAll(std::FILE* f, void* buffer, size_t size)
{
    return size == 0 || std::fread(buffer, 1, size, f) == size;
}

// Opens for reading and measures; null when not a readable regular file.
// Opens a regular file only; a FIFO or device is refused without waiting.
std::FILE* openSized(const std::string& path, size_t* size)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat st {};
    std::FILE* f = nullptr;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !(f = ::fdopen(fd, "rb"))) {
        ::close(fd);
        return nullptr;
    }
    *size = size_t(st.st_size);
    return f;
}

}  // namespace

std::string toSystemPath(const char* path)
{
    std::string out = path ? path : "";
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

bool exists(const char* path)
{
    std::FILE* f = std::fopen(toSystemPath(path).c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

bool getCreationTime(const char* path, FileTime* out)
{
    const std::string p = toSystemPath(path);
    struct statx sx {};
    struct timespec when {};
    if (::statx(AT_FDCWD, p.c_str(), 0, STATX_BTIME | STATX_MTIME, &sx) != 0) return false;
    if (sx.stx_mask & STATX_BTIME) {
        when.tv_sec = sx.stx_btime.tv_sec;
        when.tv_nsec = sx.stx_btime.tv_nsec;
    } else {
        when.tv_sec = sx.stx_mtime.tv_sec;
        when.tv_nsec = sx.stx_mtime.tv_nsec;
    }
    std::tm local{};
    if (!::localtime_r(&when.tv_sec, &local)) return false;
    *out = FileTime{uint16_t(local.tm_year + 1900), uint16_t(local.tm_mon + 1), uint16_t(local.tm_mday),
                    uint16_t(local.tm_hour),        uint16_t(local.tm_min),     uint16_t(local.tm_sec),
                    uint16_t(when.tv_nsec / 1000000)};
    return true;
}

bool readWholeFile(const char* path, cHeap* heap, size_t alignment, void** outBuffer, size_t* outSize)
{
    if (outBuffer) *outBuffer = nullptr;
    if (outSize) *outSize = 0;
    if (!outBuffer) return false;
    size_t size = 0;
    std::FILE* f = openSized(toSystemPath(path), &size);
    if (!f) return false;
    if (size == 0) {
        std::fclose(f);
        return true;
    }
    void* buffer = FileMemory::allocate(heap, size, alignment, path);
    const bool ok = buffer && readAll(f, buffer, size);
    std::fclose(f);
    if (!ok) {
        FileMemory::release(buffer);
        return false;
    }
    *outBuffer = buffer;
    if (outSize) *outSize = size;
    return true;
}

bool readIntoBuffer(const char* path, void* buffer, size_t bufferSize, size_t* outSize)
{
    if (outSize) *outSize = 0;
    size_t size = 0;
    std::FILE* f = openSized(toSystemPath(path), &size);
    if (!f) return false;
    const bool ok = size <= bufferSize && (size == 0 || buffer) && readAll(f, buffer, size);
    std::fclose(f);
    if (ok && outSize) *outSize = size;
    return ok;
}

bool writeWholeFile(const char* path, const void* data, size_t size)
{
    if (!data && size) return false;
    return platform::writeFileAtomic(toSystemPath(path), data, size);
}

bool copyFile(const char* from, const char* to)
{
    std::string bytes;
    if (!platform::readWholeFile(toSystemPath(from), bytes)) return false;
    return platform::writeFileAtomic(toSystemPath(to), bytes.data(), bytes.size());
}

bool deletePath(const char* path)
{
    std::error_code ec;
    return std::filesystem::remove(toSystemPath(path), ec) && !ec;
}

bool makeDirectories(const char* path) { return platform::makeDirectories(toSystemPath(path)); }

void setLogFolder(const char* path)
{
    std::string folder = toSystemPath(path);
    if (!folder.empty() && folder.front() != '/') folder = platform::executableFolder() + folder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    std::lock_guard<std::mutex> lock(gFolderMutex);
    gLogFolder = folder;
}

std::string logFolder()
{
    {
        std::lock_guard<std::mutex> lock(gFolderMutex);
        if (!gLogFolder.empty()) return gLogFolder;
    }
    return platform::executableFolder();
}

std::FILE* createLogFile(const char* name)
{
    const std::string path = logFolder() + toSystemPath(name);
    return std::fopen(path.c_str(), "wb");
}

int printToFile(std::FILE* file, const char* format, ...)
{
    if (!file) return -1;
    char text[4097];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (n < 0) return -1;
    const size_t length = std::min<size_t>(size_t(n), 4096);
    return std::fwrite(text, 1, length, file) == length ? int(length) : -1;
}

}  // namespace Hw::FileUtil
