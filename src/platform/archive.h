#pragma once
// Packed archives over PhysicsFS. Each mounted archive gets a mount point of
// its own, so a lookup or a read asks exactly one archive. Archives are ZIP
// files; an archive may lie inside another mounted archive.
//
// Every archive is checked before PhysicsFS sees it: the end record, the
// central directory and each entry's local header must lie inside the file,
// each local header must agree with the directory (name, method, flags,
// checksum, sizes), entry names must be plain relative paths (unique without
// regard to case), and ZIP64, encryption, symbolic links and methods other
// than stored or deflate are refused with that reason. A truncated or
// hostile archive fails to mount.
//
// Reads check what they deliver: a read of a whole entry runs the entry's
// CRC-32 over the bytes as they stream; a read of part of an entry first
// checks the whole entry once (the verdict is kept for the mount). A
// mismatch fails the read with a reason; no read delivers other bytes.
//
// Names are looked up with case and separators folded ("\" and "/" are
// equal, A-Z equal a-z). An entry's index is its position in the archive's
// central directory.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Starts and stops PhysicsFS (reference-counted; the last stop unmounts
// every archive still mounted).
bool archiveSystemStart();
void archiveSystemStop();

using ArchiveId = uint32_t;  // 0 = none

struct ArchiveFile {
    uint64_t size = 0;   // bytes of a whole-file read
    uint32_t index = 0;  // position in the archive's central directory
};

// Mounts an archive file from disk. 0 on failure, with the reason in `error`.
ArchiveId archiveMount(const std::string& nativePath, std::string* error = nullptr);
// Mounts the archive stored as entry `name` of a mounted archive. The outer
// archive stays mounted underneath for as long as the inner one needs it.
ArchiveId archiveMountNested(ArchiveId parent, std::string_view name, std::string* error = nullptr);
// Unmounts; reads that are running finish first on their own handles.
void archiveUnmount(ArchiveId id);
size_t archiveMountedCount();

bool archiveFind(ArchiveId id, std::string_view name, ArchiveFile* out);
size_t archiveFileCount(ArchiveId id);

enum class ReadResult { Complete, Stopped, Failed };

// Reads `length` bytes at `offset` of an archive entry. `stop` (when given) is
// tested between chunks; a read that sees it set ends with Stopped. A failed
// read gives its reason in `error`.
ReadResult archiveRead(ArchiveId id, std::string_view name, uint64_t offset, void* buffer, uint64_t length,
                       const std::atomic<bool>* stop = nullptr, std::string* error = nullptr);
// The same for a regular file on disk.
ReadResult nativeRead(const std::string& path, uint64_t offset, void* buffer, uint64_t length,
                      const std::atomic<bool>* stop = nullptr);

// Checks an archive image held in memory exactly as a mount checks a file.
bool archiveCheckImage(const void* data, size_t size, std::string* error = nullptr);

}  // namespace platform
