#include "lib/qtxtools/ZipWriter.h"

#include "lib/qtxtools/ByteOut.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace qtxtools {

namespace {

bool fail(std::string* error, std::string text)
{
    if (error) *error = std::move(text);
    return false;
}

std::string folded(std::string_view s)
{
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

constexpr uint16_t kDosDate1980 = (0 << 9) | (1 << 5) | 1;  // 1980-01-01

}  // namespace

std::string zipEntryName(std::string_view name)
{
    std::string out(name);
    std::replace(out.begin(), out.end(), '\\', '/');
    if (out.empty() || out.size() > 0xFFFF) return {};
    if (out.find_first_of(std::string_view(":\0", 2)) != std::string::npos) return {};
    size_t start = 0;
    while (start <= out.size()) {
        size_t end = out.find('/', start);
        if (end == std::string::npos) end = out.size();
        std::string_view part(out.data() + start, end - start);
        if (part.empty() || part == "." || part == "..") return {};
        start = end + 1;
    }
    return out;
}

bool ZipWriter::add(std::string_view name, std::string_view data, std::string* error)
{
    std::string entry = zipEntryName(name);
    if (entry.empty()) return fail(error, "not a valid archive entry name: " + std::string(name));
    if (entries_.size() >= kMaxEntries) return fail(error, "too many entries (at most 65535)");
    if (data.size() >= 0xFFFFFFFFull) return fail(error, "entry of 4 GiB or more: " + entry);
    const std::string key = folded(entry);
    for (const Entry& e : entries_) {
        const std::string other = folded(e.name);
        if (other == key) return fail(error, "duplicate entry name: " + entry);
        // A file cannot also be a folder of another entry.
        if (other.size() > key.size() && other.compare(0, key.size(), key) == 0 && other[key.size()] == '/')
            return fail(error, "entry is also a folder: " + entry);
        if (key.size() > other.size() && key.compare(0, other.size(), other) == 0 && key[other.size()] == '/')
            return fail(error, "entry is also a folder: " + e.name);
    }
    entries_.push_back(Entry{std::move(entry), std::string(data)});
    return true;
}

bool ZipWriter::build(std::vector<uint8_t>& out, std::string* error) const
{
    ByteOut b;
    std::vector<uint32_t> localOffsets;
    std::vector<uint32_t> crcs;
    for (const Entry& e : entries_) {
        localOffsets.push_back(static_cast<uint32_t>(b.size()));
        const uint32_t crc = crc32(e.data.data(), e.data.size());
        crcs.push_back(crc);
        b.u32(0x04034b50);
        b.u16(10);  // version needed: stored
        b.u16(0);   // flags
        b.u16(0);   // method: stored
        b.u16(0);   // time
        b.u16(kDosDate1980);
        b.u32(crc);
        b.u32(static_cast<uint32_t>(e.data.size()));
        b.u32(static_cast<uint32_t>(e.data.size()));
        b.u16(static_cast<uint16_t>(e.name.size()));
        b.u16(0);  // extra length
        b.bytes(e.name.data(), e.name.size());
        b.bytes(e.data.data(), e.data.size());
        if (b.size() >= 0xFFFFFFFFull) return fail(error, "archive of 4 GiB or more");
    }
    const size_t cdOffset = b.size();
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        b.u32(0x02014b50);
        b.u16(20);  // made by: MS-DOS host, version 2.0
        b.u16(10);  // version needed
        b.u16(0);
        b.u16(0);
        b.u16(0);
        b.u16(kDosDate1980);
        b.u32(crcs[i]);
        b.u32(static_cast<uint32_t>(e.data.size()));
        b.u32(static_cast<uint32_t>(e.data.size()));
        b.u16(static_cast<uint16_t>(e.name.size()));
        b.u16(0);  // extra
        b.u16(0);  // comment
        b.u16(0);  // disk
        b.u16(0);  // internal attributes
        b.u32(0);  // external attributes
        b.u32(localOffsets[i]);
        b.bytes(e.name.data(), e.name.size());
    }
    const size_t cdSize = b.size() - cdOffset;
    if (b.size() >= 0xFFFFFFFFull) return fail(error, "archive of 4 GiB or more");
    b.u32(0x06054b50);
    b.u16(0);
    b.u16(0);
    b.u16(static_cast<uint16_t>(entries_.size()));
    b.u16(static_cast<uint16_t>(entries_.size()));
    b.u32(static_cast<uint32_t>(cdSize));
    b.u32(static_cast<uint32_t>(cdOffset));
    b.u16(0);
    out = b.take();
    return true;
}

bool ZipWriter::writeFile(const std::string& path, std::string* error) const
{
    std::vector<uint8_t> bytes;
    if (!build(bytes, error)) return false;
    return writeBytes(path, bytes, error);
}

bool ZipWriter::addFolder(const std::string& folder, std::string* error)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<std::pair<std::string, fs::path>> files;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        files.emplace_back(fs::relative(it->path(), folder, ec).generic_string(), it->path());
    }
    if (ec) return fail(error, "cannot list " + folder + ": " + ec.message());
    std::sort(files.begin(), files.end());
    for (auto& [name, path] : files) {
        std::ifstream in(path, std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) return fail(error, "cannot read " + path.string());
        if (!add(name, data, error)) return false;
    }
    return true;
}

}  // namespace qtxtools
