#include "platform/archive.h"

#include "platform/crc32.h"

#include <physfs.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace platform {

namespace {

// ---------------------------------------------------------------------------
// Byte access and name folding

uint16_t rd16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t rd32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::string foldName(std::string_view name)
{
    std::string out(name);
    for (char& c : out) {
        if (c == '\\') c = '/';
        else if (c >= 'A' && c <= 'Z') c = char(c + 0x20);
    }
    return out;
}

bool setError(std::string* error, std::string text)
{
    if (error) *error = std::move(text);
    return false;
}

// ---------------------------------------------------------------------------
// The check of a ZIP archive and its directory

struct Entry {
    std::string name;  // as stored
    uint64_t size = 0;
    uint32_t index = 0;
    bool stored = false;
    // As the central directory gives them; every read checks the local
    // header and the bytes against these.
    uint32_t crc = 0;
    uint32_t packed = 0;
    uint32_t localOffset = 0;
    uint16_t flags = 0;
    uint16_t method = 0;
};

// What is known of an entry's bytes: a whole pass over them checked their
// CRC-32 (or found it wrong), or nothing yet.
enum Verdict : uint8_t { kUnchecked, kGood, kDamaged };

struct Directory {
    std::vector<Entry> files;
    std::unordered_map<std::string, uint32_t> byFolded;  // folded name -> files[]
    uint64_t dataLimit = 0;  // entries lie before the central directory
    std::unique_ptr<std::atomic<uint8_t>[]> verdicts;  // one per file
};

using ReadAt = std::function<bool(uint64_t offset, void* buffer, size_t length)>;

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kEndSize = 22;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagDescriptor = 0x0008;  // CRC and sizes follow the data
constexpr uint16_t kFlagStrongEncryption = 0x0040;
constexpr uint16_t kMethodAes = 99;
constexpr uint64_t kDeflateMaxRatio = 1032;

std::string methodReason(uint16_t method, const std::string& name)
{
    switch (method) {
    case 1: case 2: case 3: case 4: case 5: case 6:
        return "old compression method " + std::to_string(method) + " is not supported: " + name;
    case 9: return "Deflate64 compression is not supported: " + name;
    case 12: return "bzip2 compression is not supported: " + name;
    case 14: return "LZMA compression is not supported: " + name;
    case 93: return "Zstandard compression is not supported: " + name;
    case 95: return "XZ compression is not supported: " + name;
    case kMethodAes: return "encrypted entry (AES); encryption is not supported: " + name;
    default:
        return "unknown compression method " + std::to_string(method) + " (only stored and deflate are supported): " +
               name;
    }
}

// Reads an entry's local header and checks that it agrees with the central
// directory: same name, method, flags, checksum and sizes (a header that
// defers them to a data descriptor may hold zeros), and data that ends
// before `limit`. Gives where the entry's data begins.
bool checkLocalHeader(const Entry& e, uint64_t limit, const ReadAt& readAt, uint64_t* dataStart, std::string* error)
{
    if (uint64_t(e.localOffset) + kLocalSize + e.name.size() > limit)
        return setError(error, "entry outside the archive: " + e.name);
    std::vector<uint8_t> h(kLocalSize + e.name.size());
    if (!readAt(e.localOffset, h.data(), h.size())) return setError(error, "cannot read the entry header of " + e.name);
    if (rd32(h.data()) != kLocalSignature) return setError(error, "entry header damaged: " + e.name);
    const uint16_t flags = rd16(&h[6]), method = rd16(&h[8]);
    const uint32_t crc = rd32(&h[14]), packed = rd32(&h[18]), size = rd32(&h[22]);
    const uint16_t nameLen = rd16(&h[26]), extraLen = rd16(&h[28]);
    if (nameLen != e.name.size() || std::memcmp(&h[kLocalSize], e.name.data(), nameLen) != 0)
        return setError(error, "entry header names another file: " + e.name);
    if (method != e.method || flags != e.flags)
        return setError(error, "entry header disagrees with the directory on method or flags: " + e.name);
    if (packed == 0xFFFFFFFFu || size == 0xFFFFFFFFu)
        return setError(error, "ZIP64 entry; ZIP64 is not supported: " + e.name);
    const bool deferred = (flags & kFlagDescriptor) != 0;
    auto agrees = [deferred](uint32_t local, uint64_t central) { return local == central || (deferred && local == 0); };
    if (!agrees(crc, e.crc) || !agrees(packed, e.packed) || !agrees(size, e.size))
        return setError(error, "entry header disagrees with the directory on sizes or checksum: " + e.name);
    const uint64_t start = uint64_t(e.localOffset) + kLocalSize + nameLen + extraLen;
    if (start + e.packed > limit) return setError(error, "entry data outside the archive: " + e.name);
    *dataStart = start;
    return true;
}

// A plain relative path: no empty, "." or ".." parts, no ':', '\' or NUL.
// Directory entries end with one '/'.
bool validEntryName(std::string_view name, bool& isDirectory)
{
    isDirectory = !name.empty() && name.back() == '/';
    if (isDirectory) name.remove_suffix(1);
    if (name.empty()) return false;
    for (char c : name)
        if (c == '\0' || c == ':' || c == '\\') return false;
    size_t start = 0;
    while (true) {
        size_t end = name.find('/', start);
        std::string_view part = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

bool checkArchive(uint64_t fileSize, const ReadAt& readAt, Directory& dir, std::string* error)
{
    if (fileSize < kEndSize) return setError(error, "not an archive: too short");
    // The end record is the last one in the file, followed by its comment.
    const uint64_t tailSize = std::min<uint64_t>(fileSize, kEndSize + 0xFFFF);
    std::vector<uint8_t> tail(tailSize);
    if (!readAt(fileSize - tailSize, tail.data(), tail.size())) return setError(error, "cannot read the archive");
    int64_t at = int64_t(tailSize) - int64_t(kEndSize);
    for (; at >= 0; --at)
        if (rd32(&tail[size_t(at)]) == kEndSignature) break;
    if (at < 0) return setError(error, "not an archive: no end record");
    const uint8_t* end = &tail[size_t(at)];
    const uint64_t endPos = fileSize - tailSize + uint64_t(at);
    if (endPos + kEndSize + rd16(end + 20) != fileSize) return setError(error, "archive end record damaged");
    const uint16_t disk = rd16(end + 4), cdDisk = rd16(end + 6);
    const uint16_t entriesHere = rd16(end + 8), entries = rd16(end + 10);
    const uint32_t cdSize = rd32(end + 12), cdOffset = rd32(end + 16);
    if (disk != 0 || cdDisk != 0 || entriesHere != entries) return setError(error, "multi-part archives are not supported");
    if (entries == 0xFFFF || cdSize == 0xFFFFFFFFu || cdOffset == 0xFFFFFFFFu)
        return setError(error, "ZIP64 archives are not supported");
    // A ZIP64 archive puts its own end record and a locator before this
    // one, so its directory does not end where this record begins.
    if (endPos >= 20) {
        uint8_t sig[4];
        if (!readAt(endPos - 20, sig, 4)) return setError(error, "cannot read the archive");
        if (rd32(sig) == kZip64LocatorSignature) return setError(error, "ZIP64 archives are not supported");
    }
    if (uint64_t(cdOffset) + cdSize != endPos) return setError(error, "central directory out of place");

    std::vector<uint8_t> cd(cdSize);
    if (cdSize && !readAt(cdOffset, cd.data(), cd.size())) return setError(error, "cannot read the central directory");

    std::unordered_set<std::string> folders;
    uint64_t p = 0;
    for (uint32_t i = 0; i < entries; ++i) {
        if (p + kCentralSize > cd.size()) return setError(error, "central directory truncated");
        const uint8_t* c = &cd[p];
        if (rd32(c) != kCentralSignature) return setError(error, "central directory damaged");
        const uint16_t madeBy = rd16(c + 4), flags = rd16(c + 8), method = rd16(c + 10);
        const uint32_t packed = rd32(c + 20), size = rd32(c + 24);
        const uint16_t nameLen = rd16(c + 28), extraLen = rd16(c + 30), commentLen = rd16(c + 32);
        const uint16_t startDisk = rd16(c + 34);
        const uint32_t attributes = rd32(c + 38), localOffset = rd32(c + 42);
        const uint64_t recordSize = kCentralSize + uint64_t(nameLen) + extraLen + commentLen;
        if (p + recordSize > cd.size()) return setError(error, "central directory truncated");
        std::string name(reinterpret_cast<const char*>(c + kCentralSize), nameLen);
        p += recordSize;

        if (flags & (kFlagEncrypted | kFlagStrongEncryption))
            return setError(error, "encrypted entry; encryption is not supported: " + name);
        if (method != 0 && method != 8) return setError(error, methodReason(method, name));
        if (method == 0 && packed != size) return setError(error, "stored entry with two sizes: " + name);
        // Readers allocate the size a directory claims: it must be one the
        // packed bytes can give (deflate expands at most 1032 times).
        if (method == 8 && uint64_t(size) > uint64_t(packed) * kDeflateMaxRatio + 64)
            return setError(error, "entry claims more bytes than its compressed data can hold: " + name);
        if (packed == 0xFFFFFFFFu || size == 0xFFFFFFFFu || localOffset == 0xFFFFFFFFu)
            return setError(error, "ZIP64 entry; ZIP64 is not supported: " + name);
        if (startDisk != 0) return setError(error, "multi-part entry: " + name);
        if ((madeBy >> 8) == 3 && ((attributes >> 16) & 0170000) == 0120000)
            return setError(error, "symbolic link entry: " + name);
        bool isDirectory = false;
        if (!validEntryName(name, isDirectory)) return setError(error, "bad entry name: " + name);

        // The local header and the data must lie before the central
        // directory, and the header must describe this entry.
        Entry entry{name, size, i, method == 0, rd32(c + 16), packed, localOffset, flags, method};
        uint64_t dataStart = 0;
        if (!checkLocalHeader(entry, cdOffset, readAt, &dataStart, error)) return false;

        const std::string folded = foldName(name);
        if (isDirectory) {
            if (size != 0) return setError(error, "folder entry with data: " + name);
            folders.insert(folded.substr(0, folded.size() - 1));
            continue;
        }
        for (size_t slash = folded.find('/'); slash != std::string::npos; slash = folded.find('/', slash + 1))
            folders.insert(folded.substr(0, slash));
        if (!dir.byFolded.emplace(folded, uint32_t(dir.files.size())).second)
            return setError(error, "duplicate entry: " + name);
        dir.files.push_back(std::move(entry));
    }
    if (p != cd.size()) return setError(error, "central directory damaged");
    for (const std::string& folder : folders)
        if (dir.byFolded.count(folder)) return setError(error, "entry is also a folder: " + folder);
    dir.dataLimit = cdOffset;
    dir.verdicts.reset(new std::atomic<uint8_t>[dir.files.size()]);
    for (size_t k = 0; k < dir.files.size(); ++k) dir.verdicts[k].store(kUnchecked, std::memory_order_relaxed);
    return true;
}

// ---------------------------------------------------------------------------
// PhysicsFS i/o over a file descriptor (pread: every copy keeps its own
// position, so copies may read from different threads).

struct FdStream {
    int fd = -1;
    uint64_t position = 0;
    uint64_t size = 0;
};

bool preadAll(int fd, uint64_t offset, void* buffer, size_t length)
{
    auto* out = static_cast<uint8_t*>(buffer);
    while (length) {
        const ssize_t got = ::pread(fd, out, length, off_t(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got;
        offset += uint64_t(got);
        length -= size_t(got);
    }
    return true;
}

PHYSFS_Io* makeFdIo(int fd, uint64_t size);

PHYSFS_sint64 fdRead(PHYSFS_Io* io, void* buffer, PHYSFS_uint64 length)
{
    auto* s = static_cast<FdStream*>(io->opaque);
    const uint64_t left = s->size > s->position ? s->size - s->position : 0;
    length = std::min<uint64_t>(length, left);
    if (length && !preadAll(s->fd, s->position, buffer, size_t(length))) return -1;
    s->position += length;
    return PHYSFS_sint64(length);
}

int fdSeek(PHYSFS_Io* io, PHYSFS_uint64 offset)
{
    auto* s = static_cast<FdStream*>(io->opaque);
    if (offset > s->size) return 0;
    s->position = offset;
    return 1;
}

PHYSFS_sint64 fdTell(PHYSFS_Io* io) { return PHYSFS_sint64(static_cast<FdStream*>(io->opaque)->position); }
PHYSFS_sint64 fdLength(PHYSFS_Io* io) { return PHYSFS_sint64(static_cast<FdStream*>(io->opaque)->size); }

PHYSFS_Io* fdDuplicate(PHYSFS_Io* io)
{
    auto* s = static_cast<FdStream*>(io->opaque);
    const int fd = ::fcntl(s->fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    PHYSFS_Io* copy = makeFdIo(fd, s->size);
    if (!copy) ::close(fd);
    return copy;
}

int fdFlush(PHYSFS_Io*) { return 1; }

void fdDestroy(PHYSFS_Io* io)
{
    auto* s = static_cast<FdStream*>(io->opaque);
    ::close(s->fd);
    delete s;
    delete io;
}

PHYSFS_Io* makeFdIo(int fd, uint64_t size)
{
    auto* io = new (std::nothrow) PHYSFS_Io{};
    auto* s = new (std::nothrow) FdStream{fd, 0, size};
    if (!io || !s) {
        delete io;
        delete s;
        return nullptr;
    }
    io->version = 0;
    io->opaque = s;
    io->read = fdRead;
    io->write = nullptr;
    io->seek = fdSeek;
    io->tell = fdTell;
    io->length = fdLength;
    io->duplicate = fdDuplicate;
    io->flush = fdFlush;
    io->destroy = fdDestroy;
    return io;
}

std::string physfsError()
{
    const char* text = PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
    return text ? text : "unknown error";
}

// ---------------------------------------------------------------------------
// Mounts

struct Mount {
    ArchiveId id = 0;
    std::string mountPoint;  // "qtx-archive/<id>"
    std::string streamName;  // the unique name PhysicsFS knows the archive by
    Directory dir;
    std::shared_ptr<Mount> parent;  // the outer archive of a nested one
    bool mounted = false;
    // An archive on disk keeps a descriptor of its own: stored entries are
    // read with positioned reads at their checked offsets, so reads from
    // several threads run side by side. Compressed entries and archives
    // inside archives are read through PhysicsFS.
    int fd = -1;

    ~Mount()
    {
        // Reads hold the mount alive, so no file of it is open any more.
        if (mounted) PHYSFS_unmount(streamName.c_str());
        if (fd >= 0) ::close(fd);
    }
};

struct State {
    std::mutex mutex;
    int starts = 0;
    ArchiveId nextId = 1;
    std::unordered_map<ArchiveId, std::shared_ptr<Mount>> mounts;
};

State& state()
{
    static State s;
    return s;
}

std::shared_ptr<Mount> findMount(ArchiveId id)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.mounts.find(id);
    return it == s.mounts.end() ? nullptr : it->second;
}

const Entry* findEntry(const Mount& m, std::string_view name)
{
    auto it = m.dir.byFolded.find(foldName(name));
    return it == m.dir.byFolded.end() ? nullptr : &m.dir.files[it->second];
}

std::shared_ptr<Mount> newMount(State& s)
{
    auto m = std::make_shared<Mount>();
    m->id = s.nextId++;
    if (s.nextId == 0) s.nextId = 1;
    m->mountPoint = "qtx-archive/" + std::to_string(m->id);
    m->streamName = "qtx-archive-" + std::to_string(m->id) + ".zip";
    return m;
}

constexpr uint64_t kChunk = 256 * 1024;

// Reads [offset, offset + length) of an entry into `out` (or, with `out`
// null, through a scratch buffer), in chunks that test `stop`. `crc`, when
// given, runs over the bytes read.
ReadResult readRange(const Mount& m, const Entry& e, uint64_t offset, uint8_t* out, uint64_t length,
                     const std::atomic<bool>* stop, uint32_t* crc, std::string* error)
{
    std::vector<uint8_t> scratch(out ? 0 : size_t(std::min(length, kChunk)));
    auto consume = [&](uint8_t* bytes, uint64_t n) {
        if (crc) *crc = platform::crc32(*crc, bytes, size_t(n));
        if (out) out += n;
    };
    if (m.fd >= 0 && e.stored) {
        // Positioned reads at the offset the local header gives now.
        const int fd = m.fd;
        const uint64_t limit = m.dir.dataLimit;
        uint64_t start = 0;
        const ReadAt readAt = [fd](uint64_t at, void* buffer, size_t n) { return preadAll(fd, at, buffer, n); };
        if (!checkLocalHeader(e, limit, readAt, &start, error)) return ReadResult::Failed;
        uint64_t at = start + offset;
        while (length) {
            if (stop && stop->load(std::memory_order_acquire)) return ReadResult::Stopped;
            const uint64_t part = std::min(length, kChunk);
            uint8_t* into = out ? out : scratch.data();
            if (!preadAll(fd, at, into, size_t(part))) {
                setError(error, "cannot read " + e.name + ": " + std::strerror(errno));
                return ReadResult::Failed;
            }
            consume(into, part);
            at += part;
            length -= part;
        }
        return ReadResult::Complete;
    }
    const std::string path = m.mountPoint + "/" + e.name;
    PHYSFS_File* file = PHYSFS_openRead(path.c_str());
    if (!file) {
        setError(error, e.name + ": " + physfsError());
        return ReadResult::Failed;
    }
    ReadResult result = ReadResult::Complete;
    if (offset && !PHYSFS_seek(file, offset)) {
        setError(error, e.name + ": " + physfsError());
        result = ReadResult::Failed;
    }
    while (result == ReadResult::Complete && length) {
        if (stop && stop->load(std::memory_order_acquire)) {
            result = ReadResult::Stopped;
            break;
        }
        const uint64_t part = std::min(length, kChunk);
        uint8_t* into = out ? out : scratch.data();
        if (PHYSFS_readBytes(file, into, part) != PHYSFS_sint64(part)) {
            setError(error, "cannot read " + e.name + ": " + physfsError());
            result = ReadResult::Failed;
            break;
        }
        consume(into, part);
        length -= part;
    }
    PHYSFS_close(file);
    return result;
}

// Reads a whole entry (into `out`, or only to check it) and compares its
// CRC-32 with the directory's; remembers the verdict.
ReadResult readWholeChecked(const Mount& m, const Entry& e, uint8_t* out, const std::atomic<bool>* stop,
                            std::string* error)
{
    std::atomic<uint8_t>& verdict = m.dir.verdicts[size_t(&e - m.dir.files.data())];
    uint32_t crc = 0;
    const ReadResult r = readRange(m, e, 0, out, e.size, stop, &crc, error);
    if (r != ReadResult::Complete) return r;
    if (crc != e.crc) {
        verdict.store(kDamaged, std::memory_order_release);
        setError(error, "damaged entry (CRC-32 mismatch): " + e.name);
        return ReadResult::Failed;
    }
    verdict.store(kGood, std::memory_order_release);
    return ReadResult::Complete;
}

}  // namespace

bool archiveSystemStart()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.starts == 0 && !PHYSFS_isInit() && !PHYSFS_init(nullptr)) return false;
    ++s.starts;
    return true;
}

void archiveSystemStop()
{
    State& s = state();
    std::unordered_map<ArchiveId, std::shared_ptr<Mount>> drop;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.starts == 0) return;
        if (--s.starts > 0) return;
        drop.swap(s.mounts);
    }
    drop.clear();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.starts == 0 && PHYSFS_isInit()) PHYSFS_deinit();
}

ArchiveId archiveMount(const std::string& nativePath, std::string* error)
{
    State& s = state();
    const int fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        setError(error, "cannot open " + nativePath + ": " + std::strerror(errno));
        return 0;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        setError(error, nativePath + " is not a file");
        return 0;
    }
    const uint64_t size = uint64_t(st.st_size);
    Directory dir;
    std::string why;
    const bool ok = checkArchive(
        size, [fd, size](uint64_t offset, void* buffer, size_t length) {
            return offset <= size && length <= size - offset && preadAll(fd, offset, buffer, length);
        },
        dir, &why);
    if (!ok) {
        ::close(fd);
        setError(error, nativePath + ": " + why);
        return 0;
    }
    PHYSFS_Io* io = makeFdIo(fd, size);
    if (!io) {
        ::close(fd);
        setError(error, "out of memory");
        return 0;
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.starts == 0) {
        io->destroy(io);
        setError(error, "archive system not started");
        return 0;
    }
    std::shared_ptr<Mount> m = newMount(s);
    m->dir = std::move(dir);
    m->fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (m->fd < 0 || !PHYSFS_mountIo(io, m->streamName.c_str(), m->mountPoint.c_str(), 1)) {
        io->destroy(io);
        setError(error, nativePath + ": " + physfsError());
        return 0;
    }
    m->mounted = true;
    s.mounts[m->id] = m;
    return m->id;
}

ArchiveId archiveMountNested(ArchiveId parentId, std::string_view name, std::string* error)
{
    std::shared_ptr<Mount> parent = findMount(parentId);
    if (!parent) {
        setError(error, "outer archive not mounted");
        return 0;
    }
    const Entry* entry = findEntry(*parent, name);
    if (!entry) {
        setError(error, std::string(name) + " not found in the outer archive");
        return 0;
    }
    // The inner archive is read through the outer entry: one pass checks it.
    if (readWholeChecked(*parent, *entry, nullptr, nullptr, error) != ReadResult::Complete) return 0;
    const std::string path = parent->mountPoint + "/" + entry->name;
    PHYSFS_File* file = PHYSFS_openRead(path.c_str());
    if (!file) {
        setError(error, std::string(name) + ": " + physfsError());
        return 0;
    }
    const uint64_t size = entry->size;
    Directory dir;
    std::string why;
    const bool ok = checkArchive(
        size, [file, size](uint64_t offset, void* buffer, size_t length) {
            if (offset > size || length > size - offset) return false;
            if (!PHYSFS_seek(file, offset)) return false;
            return PHYSFS_readBytes(file, buffer, length) == PHYSFS_sint64(length);
        },
        dir, &why);
    if (!ok || !PHYSFS_seek(file, 0)) {
        PHYSFS_close(file);
        setError(error, std::string(name) + ": " + (ok ? physfsError() : why));
        return 0;
    }
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::shared_ptr<Mount> m = newMount(s);
    m->dir = std::move(dir);
    m->parent = parent;
    if (!PHYSFS_mountHandle(file, m->streamName.c_str(), m->mountPoint.c_str(), 1)) {
        PHYSFS_close(file);
        setError(error, std::string(name) + ": " + physfsError());
        return 0;
    }
    m->mounted = true;
    s.mounts[m->id] = m;
    return m->id;
}

void archiveUnmount(ArchiveId id)
{
    std::shared_ptr<Mount> m;
    State& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        auto it = s.mounts.find(id);
        if (it == s.mounts.end()) return;
        m = std::move(it->second);
        s.mounts.erase(it);
    }
    // Dropped here, or by the last running read or nested archive.
}

size_t archiveMountedCount()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.mounts.size();
}

bool archiveFind(ArchiveId id, std::string_view name, ArchiveFile* out)
{
    std::shared_ptr<Mount> m = findMount(id);
    if (!m) return false;
    const Entry* e = findEntry(*m, name);
    if (!e) return false;
    if (out) *out = ArchiveFile{e->size, e->index};
    return true;
}

size_t archiveFileCount(ArchiveId id)
{
    std::shared_ptr<Mount> m = findMount(id);
    return m ? m->dir.files.size() : 0;
}

ReadResult archiveRead(ArchiveId id, std::string_view name, uint64_t offset, void* buffer, uint64_t length,
                       const std::atomic<bool>* stop, std::string* error)
{
    std::shared_ptr<Mount> m = findMount(id);
    if (!m) {
        setError(error, "archive not mounted");
        return ReadResult::Failed;
    }
    const Entry* e = findEntry(*m, name);
    if (!e) {
        setError(error, std::string(name) + " is not in the archive");
        return ReadResult::Failed;
    }
    if (offset > e->size || length > e->size - offset) {
        setError(error, "read past the end of " + e->name);
        return ReadResult::Failed;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    // A whole read checks the bytes it delivers. A part is delivered only
    // from an entry that one whole pass has found good.
    if (offset == 0 && length == e->size) return readWholeChecked(*m, *e, out, stop, error);
    const uint8_t verdict = m->dir.verdicts[size_t(e - m->dir.files.data())].load(std::memory_order_acquire);
    if (verdict == kDamaged) {
        setError(error, "damaged entry (CRC-32 mismatch): " + e->name);
        return ReadResult::Failed;
    }
    if (verdict == kUnchecked) {
        const ReadResult r = readWholeChecked(*m, *e, nullptr, stop, error);
        if (r != ReadResult::Complete) return r;
    }
    return readRange(*m, *e, offset, out, length, stop, nullptr, error);
}

ReadResult nativeRead(const std::string& path, uint64_t offset, void* buffer, uint64_t length,
                      const std::atomic<bool>* stop)
{
    // Non-blocking open: a FIFO in the data tree must not hang the reader.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return ReadResult::Failed;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ReadResult::Failed;
    }
    ReadResult result = ReadResult::Complete;
    auto* out = static_cast<uint8_t*>(buffer);
    while (length) {
        if (stop && stop->load(std::memory_order_acquire)) {
            result = ReadResult::Stopped;
            break;
        }
        const uint64_t part = std::min(length, kChunk);
        if (!preadAll(fd, offset, out, size_t(part))) {
            result = ReadResult::Failed;
            break;
        }
        out += part;
        offset += part;
        length -= part;
    }
    ::close(fd);
    return result;
}

bool archiveCheckImage(const void* data, size_t size, std::string* error)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    Directory dir;
    return checkArchive(
        size, [bytes, size](uint64_t offset, void* buffer, size_t length) {
            if (offset > size || length > size - offset) return false;
            std::memcpy(buffer, bytes + offset, length);
            return true;
        },
        dir, error);
}

}  // namespace platform
