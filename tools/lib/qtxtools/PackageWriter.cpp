#include "lib/qtxtools/PackageWriter.h"

#include "lib/qtxtools/ByteOut.h"
#include "system/hash/NameHash.h"

#include <algorithm>
#include <cctype>
#include <fstream>

namespace qtxtools {

namespace {

bool fail(std::string* error, std::string text)
{
    if (error) *error = std::move(text);
    return false;
}

bool sameFolded(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

bool PackageWriter::add(std::string_view name, std::string_view data, std::string* error)
{
    std::string_view ext;
    size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) ext = name.substr(dot + 1);
    return addWithExtension(name, ext, data, error);
}

bool PackageWriter::addWithExtension(std::string_view name, std::string_view extension,
                                     std::string_view data, std::string* error)
{
    return addEntry(Entry{std::string(name), std::string(extension), std::string(data), true}, error);
}

bool PackageWriter::addWithoutData(std::string_view name, std::string* error)
{
    std::string_view ext;
    size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) ext = name.substr(dot + 1);
    return addEntry(Entry{std::string(name), std::string(ext), {}, false}, error);
}

bool PackageWriter::addEntry(Entry entry, std::string* error)
{
    if (entry.name.empty()) return fail(error, "empty file name");
    if (entry.name.size() > kMaxNameLength)
        return fail(error, "file name longer than 127 bytes: " + entry.name);
    if (entry.name.find('\0') != std::string::npos) return fail(error, "file name holds a NUL byte");
    if (entry.extension.size() > 3 || entry.extension.find('\0') != std::string::npos)
        return fail(error, "extension must be at most 3 characters: " + entry.name);
    if (entries_.size() >= kMaxFiles) return fail(error, "too many files (at most 65535)");
    for (const Entry& e : entries_)
        if (sameFolded(e.name, entry.name)) return fail(error, "duplicate file name: " + entry.name);
    entries_.push_back(std::move(entry));
    return true;
}

bool PackageWriter::build(std::vector<uint8_t>& out, std::string* error) const
{
    const uint32_t n = static_cast<uint32_t>(entries_.size());
    uint32_t align = options_.dataAlignment ? options_.dataAlignment : 1;
    if (align & (align - 1)) return fail(error, "data alignment must be a power of two");

    size_t width = 4;
    for (const Entry& e : entries_) width = std::max(width, e.name.size() + 1);
    width = (width + 3) & ~size_t(3);

    ByteOut b;
    b.bytes("DAT", 4);
    b.u32(n);
    const size_t headerFields = b.size();
    for (int i = 0; i < 5; ++i) b.u32(0);  // table offsets, patched below

    const size_t dataTable = b.size();
    for (uint32_t i = 0; i < n; ++i) b.u32(0);  // patched once the data is placed

    size_t extTable = 0;
    if (options_.extensionTable) {
        extTable = b.size();
        for (const Entry& e : entries_) {
            char ext[4] = {0, 0, 0, 0};
            std::copy(e.extension.begin(), e.extension.end(), ext);
            b.bytes(ext, 4);
        }
    }

    size_t nameTable = 0;
    if (options_.nameTable) {
        nameTable = b.size();
        b.u32(static_cast<uint32_t>(width));
        for (const Entry& e : entries_) {
            b.bytes(e.name.data(), e.name.size());
            b.zeros(width - e.name.size());
        }
    }

    size_t sizeTable = 0;
    if (options_.sizeTable) {
        sizeTable = b.size();
        for (const Entry& e : entries_) b.u32(static_cast<uint32_t>(e.data.size()));
    }

    size_t hashMap = 0;
    if (options_.hashMap && n > 0) {
        // Buckets: the smallest power of two that holds every file.
        uint32_t buckets = 1, bits = 0;
        while (buckets < n) buckets <<= 1, ++bits;
        const uint32_t shift = 31 - bits;
        struct Item {
            uint32_t hash;
            uint16_t index;
        };
        std::vector<Item> items;
        for (uint32_t i = 0; i < n; ++i) items.push_back({NameHash(entries_[i].name.c_str()), uint16_t(i)});
        std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& c) { return a.hash < c.hash; });
        std::vector<uint16_t> bucketTable(buckets, 0xFFFF);
        for (uint32_t pos = n; pos-- > 0;) bucketTable[items[pos].hash >> shift] = uint16_t(pos);

        b.align(4);
        hashMap = b.size();
        const uint32_t bucketOff = 16;
        const uint32_t listOff = (bucketOff + buckets * 2 + 3) & ~3u;
        const uint32_t indexOff = listOff + n * 4;
        b.u32(shift);
        b.u32(bucketOff);
        b.u32(listOff);
        b.u32(indexOff);
        for (uint16_t v : bucketTable) b.u16(v);
        b.align(4);
        for (const Item& it : items) b.u32(it.hash);
        for (const Item& it : items) b.u16(it.index);
    }

    std::vector<uint32_t> dataOffsets(n, 0);
    for (uint32_t i = 0; i < n; ++i) {
        if (!entries_[i].hasData) continue;
        b.align(align);
        dataOffsets[i] = static_cast<uint32_t>(b.size());
        b.bytes(entries_[i].data.data(), entries_[i].data.size());
        if (b.size() > 0xFFFFFFFFull) return fail(error, "package larger than 4 GiB");
    }
    b.align(4);

    b.patch32(headerFields + 0, static_cast<uint32_t>(dataTable));
    b.patch32(headerFields + 4, static_cast<uint32_t>(extTable));
    b.patch32(headerFields + 8, static_cast<uint32_t>(nameTable));
    b.patch32(headerFields + 12, static_cast<uint32_t>(sizeTable));
    b.patch32(headerFields + 16, static_cast<uint32_t>(hashMap));
    for (uint32_t i = 0; i < n; ++i) b.patch32(dataTable + i * 4, dataOffsets[i]);
    out = b.take();
    return true;
}

bool PackageWriter::writeFile(const std::string& path, std::string* error) const
{
    std::vector<uint8_t> bytes;
    if (!build(bytes, error)) return false;
    return writeBytes(path, bytes, error);
}

}  // namespace qtxtools
