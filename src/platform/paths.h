#pragma once
// Where things live on this machine: the executable, the user's documents,
// the runtime folder; and whole-file writes that never leave a half file.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Full path of the running executable ("" when it cannot be read).
std::string executablePath();
// Folder of the running executable, ending in '/'.
std::string executableFolder();

// The user's documents folder: $XDG_DOCUMENTS_DIR, else the XDG_DOCUMENTS_DIR
// line of ~/.config/user-dirs.dirs, else ~/Documents. No trailing '/'.
std::string documentsFolder();
// $XDG_RUNTIME_DIR, else the temporary folder. No trailing '/'.
std::string runtimeFolder();

// Creates the folder and every missing parent. True when it exists afterwards.
bool makeDirectories(const std::string& path);
bool isDirectory(const std::string& path);
bool fileExists(const std::string& path);

// Writes `size` bytes to `path` through a temporary file in the same folder:
// write, flush to disk, rename over the target. On failure the old file is
// untouched, the temporary is removed and false is returned.
bool writeFileAtomic(const std::string& path, const void* data, size_t size);

// What lies at a path the program would read: nothing, a regular file it
// may read, something else (a folder, a FIFO, a device, a symbolic link to
// nowhere), or a file it may not read.
enum class FileState { Missing, Regular, NotRegular, Unreadable };
// `why` (when given) says what is wrong, for a state other than Regular.
FileState inspectFile(const std::string& path, std::string* why = nullptr);

// Reads a whole regular file of at most `limit` bytes. The file is opened
// without blocking and read only when it is a regular file: a FIFO,
// folder or device is refused at once. False when it cannot be opened or
// read completely, with the reason in `why`.
bool readWholeFile(const std::string& path, std::string& out, std::string* why = nullptr,
                   size_t limit = size_t(1) << 30);

// Renames `path` to `path` + `suffix`, or, when that name is taken, to the
// same with "-1", "-2", ... appended; never replaces a file. The new path
// goes to `renamed`.
bool renameAside(const std::string& path, const std::string& suffix, std::string* renamed = nullptr);

// Removes the temporaries that writeFileAtomic left for `path` when the
// process died mid-write ("<path>.tmp-XXXXXX", regular files only).
// Returns how many were removed.
size_t removeStaleTemporaries(const std::string& path);

}  // namespace platform
