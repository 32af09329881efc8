#include "system/file/FilePackage.h"

#include "system/hash/NameHash.h"

#include <cstring>

namespace Hw {

namespace {

constexpr size_t kHeaderSize = 28;

uint32_t rd32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t rd16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

struct Header {
    uint32_t count, dataTable, extTable, nameTable, sizeTable, hashMap;
};

Header header(const uint8_t* d)
{
    return Header{rd32(d + 4), rd32(d + 8), rd32(d + 12), rd32(d + 16), rd32(d + 20), rd32(d + 24)};
}

bool isEmpty(const char* s) { return !s || !*s; }

char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 0x20) : c; }

bool equalsNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        if (foldAscii(*a) != foldAscii(*b)) return false;
        if (!*a) return true;
    }
}

// The extension as its stored 4-byte form; false when it cannot match (over 3 characters).
bool extensionKey(const char* extension, char key[4])
{
    std::memset(key, 0, 4);
    if (!extension) return false;
    size_t len = ::strnlen(extension, 4);
    if (len > 3) return false;
    std::memcpy(key, extension, len);
    return true;
}

bool fail(std::string* why, const char* text)
{
    if (why) *why = text;
    return false;
}

// Bucket count of a hash map with shift S: name hashes have 31 bits.
uint64_t bucketCount(uint32_t shift) { return (uint64_t(0x7FFFFFFFu) >> shift) + 1; }

}  // namespace

cFilePackage::cFilePackage(const void* data0, size_t size0, const void* data1, size_t size1)
{
    setArchive(0, data0, size0);
    setArchive(1, data1, size1);
}

bool cFilePackage::validate(const void* block, size_t size, std::string* why)
{
    const auto* d = static_cast<const uint8_t*>(block);
    if (!d) return fail(why, "no package block");
    if (size < kHeaderSize) return fail(why, "package shorter than its header");
    if (size > 0xFFFFFFFFull) return fail(why, "package larger than 4 GiB");
    const Header h = header(d);
    const uint64_t n = h.count;
    if (n > kEntryMask) return fail(why, "file count out of range");
    // Every file needs its rows in the tables: the smallest is a 2-byte
    // index in the hash map, so the package's size bounds the count.
    if (n && !h.dataTable && !h.extTable && !h.nameTable && !h.sizeTable && !h.hashMap)
        return fail(why, "file count without any table");
    if (n > (size - kHeaderSize) / 2) return fail(why, "file count larger than the package can hold");
    auto fits = [size](uint64_t offset, uint64_t length) { return offset <= size && length <= size - offset; };

    if (h.dataTable && !fits(h.dataTable, n * 4)) return fail(why, "data-offset table outside the package");
    if (h.sizeTable && !fits(h.sizeTable, n * 4)) return fail(why, "size table outside the package");
    if (h.extTable) {
        if (!fits(h.extTable, n * 4)) return fail(why, "extension table outside the package");
        for (uint64_t i = 0; i < n; ++i)
            if (!std::memchr(d + h.extTable + i * 4, 0, 4)) return fail(why, "extension not terminated");
    }
    if (h.nameTable) {
        if (!fits(h.nameTable, 4)) return fail(why, "name table outside the package");
        const uint64_t width = rd32(d + h.nameTable);
        if (width == 0) return fail(why, "name record width 0");
        if (!fits(uint64_t(h.nameTable) + 4, n * width)) return fail(why, "name table outside the package");
        for (uint64_t i = 0; i < n; ++i)
            if (!std::memchr(d + h.nameTable + 4 + i * width, 0, width))
                return fail(why, "file name not terminated within its record");
    }
    if (h.dataTable) {
        for (uint64_t i = 0; i < n; ++i) {
            const uint32_t offset = rd32(d + h.dataTable + i * 4);
            if (!offset) continue;
            const uint64_t length = h.sizeTable ? rd32(d + h.sizeTable + i * 4) : 0;
            if (!fits(offset, length)) return fail(why, "file data outside the package");
        }
    }
    if (h.hashMap) {
        if (!fits(h.hashMap, 16)) return fail(why, "hash map outside the package");
        const uint8_t* m = d + h.hashMap;
        const uint32_t shift = rd32(m) & 31;
        const uint64_t buckets = bucketCount(shift);
        const uint64_t bucketTable = uint64_t(h.hashMap) + rd32(m + 4);
        const uint64_t hashList = uint64_t(h.hashMap) + rd32(m + 8);
        const uint64_t indexList = uint64_t(h.hashMap) + rd32(m + 12);
        if (!fits(bucketTable, buckets * 2)) return fail(why, "hash bucket table outside the package");
        if (!fits(hashList, n * 4)) return fail(why, "hash list outside the package");
        if (!fits(indexList, n * 2)) return fail(why, "hash index list outside the package");
        for (uint64_t b = 0; b < buckets; ++b) {
            const uint16_t first = rd16(d + bucketTable + b * 2);
            if (first != 0xFFFF && first >= n) return fail(why, "hash bucket out of range");
        }
        for (uint64_t i = 0; i < n; ++i)
            if (rd16(d + indexList + i * 2) >= n) return fail(why, "hash index out of range");
    }
    return true;
}

bool cFilePackage::setArchive(int archive, const void* data, size_t size, std::string* why)
{
    if (archive < 0 || archive >= kArchiveCount) return fail(why, "no such archive");
    archives_[archive] = Archive{};
    if (!data) return true;
    if (!validate(data, size, why)) return false;
    archives_[archive] = Archive{static_cast<const uint8_t*>(data), size};
    return true;
}

void cFilePackage::clear()
{
    for (Archive& a : archives_) a = Archive{};
}

const cFilePackage::Archive* cFilePackage::at(int archive) const
{
    if (archive < 0 || archive >= kArchiveCount || !archives_[archive].data) return nullptr;
    return &archives_[archive];
}

const void* cFilePackage::archive(int archive) const
{
    const Archive* a = at(archive);
    return a ? a->data : nullptr;
}

size_t cFilePackage::archiveSize(int archive) const
{
    const Archive* a = at(archive);
    return a ? a->size : 0;
}

uint32_t cFilePackage::fileCount(int archive) const
{
    const Archive* a = at(archive);
    return a ? header(a->data).count : 0;
}

const void* cFilePackage::getFileData(uint32_t index) const
{
    if (index == kNoFile || !archives_[0].data) return nullptr;
    const Archive* a = at(int(index >> kArchiveShift));
    if (!a) return nullptr;
    const Header h = header(a->data);
    const uint32_t entry = index & kEntryMask;
    if (entry >= h.count || !h.dataTable) return nullptr;
    const uint32_t offset = rd32(a->data + h.dataTable + uint64_t(entry) * 4);
    return offset ? a->data + offset : nullptr;
}

uint32_t cFilePackage::getFileSize(uint32_t index) const
{
    if (index == kNoFile || !archives_[0].data) return 0;
    const Archive* a = at(int(index >> kArchiveShift));
    if (!a) return 0;
    const Header h = header(a->data);
    const uint32_t entry = index & kEntryMask;
    if (entry >= h.count || !h.sizeTable) return 0;
    return rd32(a->data + h.sizeTable + uint64_t(entry) * 4);
}

const char* cFilePackage::getFileName(uint32_t index) const
{
    if (index == kNoFile) return nullptr;
    const Archive* a = at(int(index >> kArchiveShift));
    if (!a) return nullptr;
    const Header h = header(a->data);
    const uint32_t entry = index & kEntryMask;
    if (entry >= h.count || !h.nameTable) return nullptr;
    const uint64_t width = rd32(a->data + h.nameTable);
    return reinterpret_cast<const char*>(a->data + h.nameTable + 4 + entry * width);
}

bool cFilePackage::getExtension(char out[4], uint32_t entry) const
{
    const Archive* a = at(0);
    if (!a) return false;
    const Header h = header(a->data);
    if (entry >= h.count || !h.extTable) return false;
    std::memcpy(out, a->data + h.extTable + uint64_t(entry) * 4, 4);
    return true;
}

uint32_t cFilePackage::findFileIndexExact(int archive, const char* name) const
{
    const Archive* a = at(archive);
    if (!a || !name) return kNoFile;
    const uint32_t n = header(a->data).count;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t index = makeIndex(archive, i);
        const char* entryName = getFileName(index);
        if (!entryName) return kNoFile;
        if (equalsNoCase(entryName, name)) return index;
    }
    return kNoFile;
}

uint32_t cFilePackage::nthMatch(int archive, const char* part, int& n) const
{
    const Archive* a = at(archive);
    if (!a || !part) return kNoFile;
    const uint32_t count = header(a->data).count;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t index = makeIndex(archive, i);
        const char* entryName = getFileName(index);
        if (!entryName) return kNoFile;
        if (std::strstr(entryName, part) && n-- == 0) return index;
    }
    return kNoFile;
}

uint32_t cFilePackage::nthExtension(int archive, const char* extension, int& n) const
{
    const Archive* a = at(archive);
    char key[4];
    if (!a || !extensionKey(extension, key)) return kNoFile;
    const Header h = header(a->data);
    if (!h.extTable) return kNoFile;
    for (uint32_t i = 0; i < h.count; ++i) {
        const char* ext = reinterpret_cast<const char*>(a->data + h.extTable + uint64_t(i) * 4);
        if (std::strcmp(ext, key) == 0 && n-- == 0) return makeIndex(archive, i);
    }
    return kNoFile;
}

uint32_t cFilePackage::findNthFileIndex(int archive, const char* part, int n) const
{
    if (n < 0) return kNoFile;
    return nthMatch(archive, part, n);
}

uint32_t cFilePackage::findNthFileIndexByExtension(int archive, const char* extension, int n) const
{
    if (n < 0) return kNoFile;
    return nthExtension(archive, extension, n);
}

uint32_t cFilePackage::findFileIndexByHash(int archive, uint32_t hash) const
{
    const Archive* a = at(archive);
    if (!a) return kNoFile;
    const Header h = header(a->data);
    if (!h.hashMap) return kNoFile;
    const uint8_t* m = a->data + h.hashMap;
    const uint32_t shift = rd32(m) & 31;
    const uint64_t bucket = hash >> shift;
    if (bucket >= bucketCount(shift)) return kNoFile;
    const uint8_t* buckets = a->data + h.hashMap + rd32(m + 4);
    const uint8_t* hashes = a->data + h.hashMap + rd32(m + 8);
    const uint8_t* indices = a->data + h.hashMap + rd32(m + 12);
    const uint16_t first = rd16(buckets + bucket * 2);
    if (first == 0xFFFF) return kNoFile;
    const uint32_t firstKey = rd32(hashes + uint64_t(first) * 4) >> shift;
    for (uint32_t pos = first; pos < h.count; ++pos) {
        const uint32_t entry = rd32(hashes + uint64_t(pos) * 4);
        if ((entry >> shift) != firstKey) break;
        if (entry == hash) return makeIndex(archive, rd16(indices + uint64_t(pos) * 2));
    }
    return kNoFile;
}

uint32_t cFilePackage::findFileIndexExact(const char* name) const
{
    for (int a = 0; a < kArchiveCount; ++a) {
        const uint32_t index = findFileIndexExact(a, name);
        if (index != kNoFile) return index;
    }
    return kNoFile;
}

uint32_t cFilePackage::findNthFileIndex(const char* part, int n) const
{
    if (n < 0) return kNoFile;
    for (int a = 0; a < kArchiveCount; ++a) {
        const uint32_t index = nthMatch(a, part, n);
        if (index != kNoFile) return index;
    }
    return kNoFile;
}

uint32_t cFilePackage::findNthFileIndexByExtension(const char* extension, int n) const
{
    if (n < 0) return kNoFile;
    for (int a = 0; a < kArchiveCount; ++a) {
        const uint32_t index = nthExtension(a, extension, n);
        if (index != kNoFile) return index;
    }
    return kNoFile;
}

uint32_t cFilePackage::findFileIndexByHash(uint32_t hash) const
{
    for (int a = 0; a < kArchiveCount; ++a) {
        const uint32_t index = findFileIndexByHash(a, hash);
        if (index != kNoFile) return index;
    }
    return kNoFile;
}

const void* cFilePackage::findFileData(const char* part, int n) const
{
    if (!archives_[0].data) return nullptr;
    if (isEmpty(part)) return archives_[0].data;
    return getFileData(findNthFileIndex(part, n));
}

const void* cFilePackage::findFileDataAny(const char* name) const
{
    if (!archives_[0].data) return nullptr;
    if (isEmpty(name)) return archives_[0].data;
    return getFileData(findFileIndexExact(name));
}

const void* cFilePackage::findFileDataByExtension(const char* extension, int n) const
{
    return getFileData(findNthFileIndexByExtension(extension, n));
}

const void* cFilePackage::findFileDataByExtension(const char* extension, int n, uint32_t* outSize) const
{
    const uint32_t index = findNthFileIndexByExtension(extension, n);
    const void* data = getFileData(index);
    if (data && outSize) *outSize = getFileSize(index);
    return data;
}

const void* cFilePackage::findFileDataByName(const char* name) const
{
    if (!archives_[0].data) return nullptr;
    if (isEmpty(name)) return archives_[0].data;
    return getFileData(findFileIndexByHash(NameHash(name)));
}

const void* cFilePackage::findFileDataByHash(uint32_t hash) const
{
    return getFileData(findFileIndexByHash(hash));
}

const void* cFilePackage::findFileDataInArchive(int archive, const char* name) const
{
    if (!archives_[0].data) return nullptr;
    if (isEmpty(name)) return archives_[0].data;
    return getFileData(findFileIndexExact(archive, name));
}

uint32_t cFilePackage::findFileSizeBySubstring(const char* part, int n) const
{
    if (!archives_[0].data || isEmpty(part)) return 0;
    return getFileSize(findNthFileIndex(part, n));
}

uint32_t cFilePackage::findFileSizeAny(const char* name) const
{
    if (!archives_[0].data || isEmpty(name)) return 0;
    return getFileSize(findFileIndexExact(name));
}

uint32_t cFilePackage::findFileSizeByExtension(const char* extension, int n) const
{
    if (!archives_[0].data || isEmpty(extension)) return 0;
    return getFileSize(findNthFileIndexByExtension(extension, n));
}

uint32_t cFilePackage::findFileSizeByName(const char* name) const
{
    if (!archives_[0].data || isEmpty(name)) return 0;
    return getFileSize(findFileIndexByHash(NameHash(name)));
}

uint32_t cFilePackage::findFileSizeByHash(uint32_t hash) const
{
    if (!archives_[0].data) return 0;
    return getFileSize(findFileIndexByHash(hash));
}

uint32_t cFilePackage::findFileSizeInArchive(int archive, const char* name) const
{
    if (!archives_[0].data || isEmpty(name)) return 0;
    return getFileSize(findFileIndexExact(archive, name));
}

uint32_t cFilePackage::findFileSizeBySubstringInArchive(int archive, const char* part, int n) const
{
    if (!archives_[0].data || isEmpty(part)) return 0;
    return getFileSize(findNthFileIndex(archive, part, n));
}

uint32_t cFilePackage::findFileSizeByExtensionInArchive(int archive, const char* extension, int n) const
{
    if (!archives_[0].data || isEmpty(extension)) return 0;
    return getFileSize(findNthFileIndexByExtension(archive, extension, n));
}

uint32_t cFilePackage::findFileSizeByHashInArchive(int archive, uint32_t hash) const
{
    if (!archives_[0].data) return 0;
    return getFileSize(findFileIndexByHash(archive, hash));
}

bool cFilePackage::copyFileName(int archive, const char* part, char* out, size_t outSize) const
{
    const char* name = getFileName(findNthFileIndex(archive, part, 0));
    if (!name || !out) return false;
    const size_t len = std::strlen(name);
    if (len >= outSize) return false;
    std::memcpy(out, name, len + 1);
    return true;
}

bool cFilePackage::copyFileNameOfData(int archive, const void* data, char* out, size_t outSize) const
{
    const Archive* a = at(archive);
    if (!a || !data || !out) return false;
    const Header h = header(a->data);
    if (!h.dataTable || !h.nameTable) return false;
    for (uint32_t i = 0; i < h.count; ++i) {
        const uint32_t offset = rd32(a->data + h.dataTable + uint64_t(i) * 4);
        if (!offset || a->data + offset != data) continue;
        const char* name = getFileName(makeIndex(archive, i));
        const size_t len = std::strlen(name);
        if (len >= outSize) return false;
        std::memcpy(out, name, len + 1);
        return true;
    }
    return false;
}

bool cFilePackage::copyFileNameOfData(const void* data, char* out, size_t outSize) const
{
    for (int a = 0; a < kArchiveCount; ++a)
        if (copyFileNameOfData(a, data, out, outSize)) return true;
    return false;
}

int cFilePackage::forEachExtension(int archive, const char* extension, ExtensionCallback callback,
                                   void* user) const
{
    const Archive* a = at(archive);
    char key[4];
    if (!a || !callback || !extensionKey(extension, key)) return 0;
    const Header h = header(a->data);
    if (!h.extTable) return 0;
    int result = 0;
    for (uint32_t i = 0; i < h.count; ++i)
        if (std::memcmp(a->data + h.extTable + uint64_t(i) * 4, key, 4) == 0)
            result = callback(makeIndex(archive, i), user);
    return result;
}

bool cFilePackage::containsAddress(int archive, const void* address) const
{
    const Archive* a = at(archive);
    if (!a) return false;
    const Header h = header(a->data);
    if (!h.dataTable || !h.sizeTable) return false;
    const auto p = reinterpret_cast<uintptr_t>(address);
    const auto start = reinterpret_cast<uintptr_t>(a->data);
    if (p < start) return false;
    for (uint32_t i = h.count; i-- > 0;) {
        const uint32_t offset = rd32(a->data + h.dataTable + uint64_t(i) * 4);
        const uint32_t size = rd32(a->data + h.sizeTable + uint64_t(i) * 4);
        if (offset && size) return p < start + offset + size;
    }
    return false;
}

bool cFilePackage::containsAddress(const void* address) const
{
    return containsAddress(0, address) || containsAddress(1, address);
}

}  // namespace Hw

const void* getPackageFileData(uint32_t* outSize, const Hw::cFilePackage* package, const char* name)
{
    if (!package || !name || !*name) return nullptr;
    const uint32_t index = package->findNthFileIndex(0, name, 0);
    const void* data = package->getFileData(index);
    if (data && outSize) *outSize = package->getFileSize(index);
    return data;
}
