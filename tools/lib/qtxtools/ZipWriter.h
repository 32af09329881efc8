#pragma once
// Writer of the game's packed archives ("data000.cpk" and so on): ZIP files
// with stored (uncompressed) entries, in the order the entries were added.
// The entry's index in the central directory is its position in the archive.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qtxtools {

class ZipWriter {
public:
    static constexpr size_t kMaxEntries = 0xFFFF;  // no ZIP64

    // Adds a file. "\" separators become "/"; the name must be a plain
    // relative path (no empty, "." or ".." parts, no ':'), unique without
    // regard to case, and no file may also be a folder of another entry.
    bool add(std::string_view name, std::string_view data, std::string* error = nullptr);
    size_t entryCount() const { return entries_.size(); }

    bool build(std::vector<uint8_t>& out, std::string* error = nullptr) const;
    bool writeFile(const std::string& path, std::string* error = nullptr) const;

    // Adds every file below `folder` (sorted, names relative to it).
    bool addFolder(const std::string& folder, std::string* error = nullptr);

private:
    struct Entry {
        std::string name;
        std::string data;
    };
    std::vector<Entry> entries_;
};

// The entry name that `add` would store, or "" when the name is not valid.
std::string zipEntryName(std::string_view name);

}  // namespace qtxtools
