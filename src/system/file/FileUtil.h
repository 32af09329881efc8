#pragma once
// Plain file helpers of the engine. Paths may use "\" or "/"; a relative
// path is relative to the process's current folder. Buffers handed out are
// given back with Hw::FileMemory::release.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace Hw {
class cHeap;

namespace FileUtil {

// Turns the program's "\" separators into the system's.
std::string toSystemPath(const char* path);

// True when the file can be opened for reading.
bool exists(const char* path);

struct FileTime {
    uint16_t year, month, day, hour, minute, second, milliseconds;
};
// The file's creation time in local time (its last change where the file
// system keeps no creation time).
bool getCreationTime(const char* path, FileTime* out);

// Reads a whole file into a block of its size from `heap` with `alignment`.
// An empty file gives a null buffer and size 0, with success.
bool readWholeFile(const char* path, cHeap* heap, size_t alignment, void** outBuffer, size_t* outSize);
// Reads a whole file into the caller's buffer; fails when the file is larger.
bool readIntoBuffer(const char* path, void* buffer, size_t bufferSize, size_t* outSize);
// Writes the buffer as the whole file (replaced atomically); true only when
// every byte was written.
bool writeWholeFile(const char* path, const void* data, size_t size);
// Copies a file, overwriting the target.
bool copyFile(const char* from, const char* to);
// Removes an empty folder or deletes a file.
bool deletePath(const char* path);
// Creates the folder and every missing parent.
bool makeDirectories(const char* path);

// The log folder: where "message_box.txt" and the log files go. By default
// the executable's folder; a relative path given to the setter is taken
// relative to the executable's folder. Ends with a separator.
void setLogFolder(const char* path);
std::string logFolder();

// Creates (write-only, truncated) the file `name` in the log folder.
std::FILE* createLogFile(const char* name);
// Formats up to 4096 characters into an open file; returns the bytes written
// or -1.
[[gnu::format(printf, 2, 3)]] int printToFile(std::FILE* file, const char* format, ...);

}  // namespace FileUtil
}  // namespace Hw
