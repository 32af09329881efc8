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

// Reads a whole file. False when it cannot be opened or read completely.
bool readWholeFile(const std::string& path, std::string& out);

}  // namespace platform
