#pragma once
// Things that can stand where the program expects a regular file: a folder,
// a FIFO, a symbolic link to nowhere and a file without read permission
// (which root may read anyway, so tests skip that case as root).
#include "support/temp_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

enum class OddFile { Folder, Fifo, DanglingLink, Unreadable };

inline const char* oddFileName(OddFile kind)
{
    switch (kind) {
    case OddFile::Folder: return "a folder";
    case OddFile::Fifo: return "a FIFO";
    case OddFile::DanglingLink: return "a symbolic link to nowhere";
    default: return "an unreadable file";
    }
}

// The kinds that can be tested by this user.
inline std::vector<OddFile> oddFileKinds()
{
    std::vector<OddFile> kinds = {OddFile::Folder, OddFile::Fifo, OddFile::DanglingLink};
    if (::geteuid() != 0) kinds.push_back(OddFile::Unreadable);
    return kinds;
}

// Puts one at `path` (whose folder exists).
inline bool makeOddFile(const std::string& path, OddFile kind)
{
    switch (kind) {
    case OddFile::Folder: return ::mkdir(path.c_str(), 0755) == 0 && writeFile(path + "/inside", "x");
    case OddFile::Fifo: return ::mkfifo(path.c_str(), 0644) == 0;
    case OddFile::DanglingLink: return ::symlink((path + ".nowhere").c_str(), path.c_str()) == 0;
    default: return writeFile(path, "secret") && ::chmod(path.c_str(), 0) == 0;
    }
}

// What lies at `path`, in enough detail to see that nobody touched it.
inline std::string describeFile(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "missing";
    std::string d = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_ino) +
                    " " + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    if (S_ISLNK(st.st_mode)) d += " -> " + std::filesystem::read_symlink(path).string();
    if (S_ISDIR(st.st_mode))
        for (const auto& e : std::filesystem::directory_iterator(path)) d += " " + e.path().filename().string();
    return d;
}

// Undoes makeOddFile so the temporary folder can go.
inline void removeOddFile(const std::string& path)
{
    ::chmod(path.c_str(), 0644);
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

}  // namespace testsupport
