#pragma once
// Writer of ".dat"/".dtt" packages: one little-endian block with a header,
// a data-offset table, an extension table, a name table, a size table, a
// hash map over the name hashes, and the file data.
//
//   0  "DAT\0"             16 offset of the name table (u32 width W, N x W)
//   4  file count N        20 offset of the size table (N x u32)
//   8  offset of the data-offset table (N x u32, 0 = no data)
//  12  offset of the extension table (N x 4 bytes)
//  24  offset of the hash map: shift S, offsets (from the map) of the bucket
//      table (u16 per bucket, 0xFFFF empty), the sorted hash list (N x u32)
//      and the index list (N x u16)
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qtxtools {

struct PackageOptions {
    bool sizeTable = true;       // write the size table (offset 0 when off)
    bool hashMap = true;         // write the hash map (offset 0 when off)
    bool extensionTable = true;  // write the extension table
    bool nameTable = true;       // write the name table
    uint32_t dataAlignment = 16; // alignment of each file's data in the block
};

class PackageWriter {
public:
    // Most files a package can hold: bucket values are 16-bit, 0xFFFF is empty.
    static constexpr size_t kMaxFiles = 0xFFFF;
    // Names hash to 0 from 128 bytes on, so they must stay shorter.
    static constexpr size_t kMaxNameLength = 127;

    explicit PackageWriter(PackageOptions options = {}) : options_(options) {}

    // Adds a file. The extension is the part after the name's last '.', at
    // most 3 characters (a longer one must be given explicitly). Names must
    // be unique without regard to case. False (with a reason) when refused.
    bool add(std::string_view name, std::string_view data, std::string* error = nullptr);
    bool addWithExtension(std::string_view name, std::string_view extension, std::string_view data,
                          std::string* error = nullptr);
    // An entry whose data offset is 0 (it has no data).
    bool addWithoutData(std::string_view name, std::string* error = nullptr);

    size_t fileCount() const { return entries_.size(); }

    bool build(std::vector<uint8_t>& out, std::string* error = nullptr) const;
    bool writeFile(const std::string& path, std::string* error = nullptr) const;

private:
    struct Entry {
        std::string name;
        std::string extension;
        std::string data;
        bool hasData = true;
    };
    bool addEntry(Entry entry, std::string* error);

    PackageOptions options_;
    std::vector<Entry> entries_;
};

}  // namespace qtxtools
