#pragma once
// The view of a loaded package (".dat"/".dtt"): up to two package blocks,
// archive 0 and archive 1, searched by index, name, part of a name,
// extension or name hash. The view does not own the memory; every lookup
// returns a pointer into the block.
//
// A file index holds the archive number in its top 4 bits and the entry's
// position in that archive in the low 28 bits; all bits set means none.
//
// A block is checked against its byte size when it is bound to the view
// (tables inside the block, names and extensions terminated within their
// width, data inside the block, hash buckets and index entries in range): a
// truncated or hostile package is refused, and a lookup never reads outside
// the block.
#include <cstddef>
#include <cstdint>
#include <string>

namespace Hw {

class cFilePackage {
public:
    static constexpr int kArchiveCount = 2;
    static constexpr uint32_t kNoFile = 0xFFFFFFFFu;
    static constexpr uint32_t kArchiveShift = 28;
    static constexpr uint32_t kEntryMask = 0x0FFFFFFFu;

    static constexpr uint32_t makeIndex(int archive, uint32_t entry)
    {
        return (uint32_t(archive) << kArchiveShift) | (entry & kEntryMask);
    }

    cFilePackage() = default;
    // A view of one or two blocks; a block that fails the check stays unbound.
    cFilePackage(const void* data0, size_t size0, const void* data1 = nullptr, size_t size1 = 0);

    // Binds `archive` (0 or 1) to a package block of `size` bytes after
    // checking it. A null block unbinds the archive and succeeds. On failure
    // the archive is left unbound and `why` (when given) says what is wrong.
    bool setArchive(int archive, const void* data, size_t size, std::string* why = nullptr);
    void clear();

    // Checks a block without binding it.
    static bool validate(const void* data, size_t size, std::string* why = nullptr);

    const void* archive(int archive) const;
    size_t archiveSize(int archive) const;
    uint32_t fileCount(int archive) const;

    // By index. Null / 0 for kNoFile, an entry at or beyond the archive's
    // count, a missing table, or (for data and size) a null archive 0.
    const void* getFileData(uint32_t index) const;
    uint32_t getFileSize(uint32_t index) const;
    const char* getFileName(uint32_t index) const;
    // Copies entry `entry`'s 4-byte extension from archive 0.
    bool getExtension(char out[4], uint32_t entry) const;

    // Find an index in one archive (kNoFile when nothing matches).
    uint32_t findFileIndexExact(int archive, const char* name) const;          // case-insensitive
    uint32_t findNthFileIndex(int archive, const char* part, int n) const;     // case-sensitive substring
    uint32_t findNthFileIndexByExtension(int archive, const char* extension, int n) const;
    uint32_t findFileIndexByHash(int archive, uint32_t hash) const;
    // The same over archive 0 then archive 1 (n counts across both).
    uint32_t findFileIndexExact(const char* name) const;
    uint32_t findNthFileIndex(const char* part, int n) const;
    uint32_t findNthFileIndexByExtension(const char* extension, int n) const;
    uint32_t findFileIndexByHash(uint32_t hash) const;

    // Find the data (null when nothing matches). An empty name or part
    // returns archive 0 itself.
    const void* findFileData(const char* part, int n) const;
    const void* findFileDataAny(const char* name) const;
    const void* findFileDataByExtension(const char* extension, int n) const;
    // The same with the file's size through `outSize`; null, and the size
    // untouched, when nothing matches.
    const void* findFileDataByExtension(const char* extension, int n, uint32_t* outSize) const;
    const void* findFileDataByName(const char* name) const;  // through the hash map
    const void* findFileDataByHash(uint32_t hash) const;
    const void* findFileDataInArchive(int archive, const char* name) const;

    // Find the size (0 when absent; a null archive 0 or an empty name gives 0).
    uint32_t findFileSizeBySubstring(const char* part, int n) const;
    uint32_t findFileSizeAny(const char* name) const;
    uint32_t findFileSizeByExtension(const char* extension, int n) const;
    uint32_t findFileSizeByName(const char* name) const;
    uint32_t findFileSizeByHash(uint32_t hash) const;
    uint32_t findFileSizeInArchive(int archive, const char* name) const;
    uint32_t findFileSizeBySubstringInArchive(int archive, const char* part, int n) const;
    uint32_t findFileSizeByExtensionInArchive(int archive, const char* extension, int n) const;
    uint32_t findFileSizeByHashInArchive(int archive, uint32_t hash) const;

    // Copies the name of the first entry of `archive` whose name contains
    // `part`; false when none or when the name does not fit (with its NUL).
    bool copyFileName(int archive, const char* part, char* out, size_t outSize) const;
    // Copies the name of the entry whose data starts at `data`.
    bool copyFileNameOfData(int archive, const void* data, char* out, size_t outSize) const;
    bool copyFileNameOfData(const void* data, char* out, size_t outSize) const;

    // Calls callback(index, user) for every entry of `archive` whose
    // extension equals `extension`; returns the last callback result (0 when
    // none was called).
    using ExtensionCallback = int (*)(uint32_t index, void* user);
    int forEachExtension(int archive, const char* extension, ExtensionCallback callback, void* user) const;

    // True when the address lies at or after the archive's start and before
    // the end of its last file that has both data and a size.
    bool containsAddress(int archive, const void* address) const;
    bool containsAddress(const void* address) const;

private:
    struct Archive {
        const uint8_t* data = nullptr;
        size_t size = 0;
    };
    const Archive* at(int archive) const;
    uint32_t nthMatch(int archive, const char* part, int& n) const;
    uint32_t nthExtension(int archive, const char* extension, int& n) const;

    Archive archives_[kArchiveCount];
};

}  // namespace Hw

// The first file of the package's archive 0 whose name contains `name`:
// its data, with its size through `outSize`; null, and the size untouched,
// for a null package, an empty name or no match.
const void* getPackageFileData(uint32_t* outSize, const Hw::cFilePackage* package, const char* name);
