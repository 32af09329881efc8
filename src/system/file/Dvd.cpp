#include "system/file/Dvd.h"

#include "platform/paths.h"
#include "system/file/DebugPrint.h"
#include "system/file/DvdInternal.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace Hw::Dvd {

namespace {

struct Settings {
    uint32_t dirCapacity = cDvdFst::kDefaultDirCapacity;
    uint32_t fileCapacity = cDvdFst::kDefaultFileCapacity;
    uint32_t stringCapacity = cDvdFst::kDefaultNameCapacity;
    uint32_t requestCapacity = 96;
    uint32_t kitHeapSize = 2 * 1024 * 1024;
    uint32_t binderCount = 20;
};

struct Layer {
    Settings settings;
    std::string rootPath;       // system form, ends with '/'
    std::string patchRootPath;
    bool patchRootSet = false;
    bool initialized = false;
    cHeap* heap = nullptr;
    uint32_t nextBindId = 1;
    cDvdBinder binders[kBinderCount];
    cDvdBinder defaultRecord;
    std::string lastBindError;  // why the latest bind failed
};

Layer& layer()
{
    static Layer l;
    return l;
}

std::string toSystem(const char* path)
{
    std::string out = path ? path : "";
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

void freeRecord(cDvdBinder& b)
{
    if (b.binder) platform::archiveUnmount(b.binder);
    b.state = cDvdBinder::kFree;
    b.binder = 0;
    b.bindId = 0;
    b.bindStatus = cDvdBinder::kError;
    b.tag = -1;
}

cDvdBinder* firstFreeRecord()
{
    for (cDvdBinder& b : layer().binders)
        if (b.state == cDvdBinder::kFree) return &b;
    return nullptr;
}

// The system path of `path` as the absolute form uses it: relative paths
// are below the root; a path below the root that does not exist as spelt
// is looked up in the loose-file table, which folds case.
std::string systemPathOf(const char* path)
{
    Layer& l = layer();
    std::string p = toSystem(path);
    if (p.empty() || p.front() != '/') p = l.rootPath + p;
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0) return p;
    if (p.compare(0, l.rootPath.size(), l.rootPath) == 0) {
        std::string found;
        if (cDvdFst::instance().findPath(p.c_str() + l.rootPath.size(), &found)) return found;
    }
    return p;
}

// Bind (both forms): the archive file may lie loose or inside an archive
// that is already bound.
bool bindAndWait(cDvdBinder& record, const char* path, int tag, bool relative)
{
    if (record.state != cDvdBinder::kFree || record.binder) return false;
    cDvdBinder* source = findFileSource(path);
    std::string error;
    platform::ArchiveId id = 0;
    if (source && source->binder) {
        id = platform::archiveMountNested(source->binder, path, &error);
    } else if (relative) {
        std::string full;
        if (!looseFilePath(path, &full)) full = layer().rootPath + toSystem(path);
        id = platform::archiveMount(full, &error);
    } else {
        id = platform::archiveMount(systemPathOf(path), &error);
    }
    if (!id) {
        debugPrint("Hw::Dvd bind failed [%s]: %s\n", path, error.c_str());
        layer().lastBindError = error;
        freeRecord(record);
        return false;
    }
    record.state = cDvdBinder::kBound;
    record.binder = id;
    record.bindId = layer().nextBindId++;
    record.bindStatus = cDvdBinder::kAnalysing;
    record.tag = tag;
    // The archive's directory is read while it is mounted: the bind is
    // complete at once.
    record.bindStatus = cDvdBinder::kComplete;
    return true;
}

}  // namespace

void setDirCapacity(uint32_t count) { layer().settings.dirCapacity = count; }
void setFileCapacity(uint32_t count) { layer().settings.fileCapacity = count; }
void setStringCapacity(uint32_t bytes) { layer().settings.stringCapacity = bytes; }
void setRequestCapacity(uint32_t count) { layer().settings.requestCapacity = count; }
void setKitHeapSize(uint32_t bytes) { layer().settings.kitHeapSize = bytes; }
void setBinderCount(uint32_t count) { layer().settings.binderCount = count; }
uint32_t getDirCapacity() { return layer().settings.dirCapacity; }
uint32_t getFileCapacity() { return layer().settings.fileCapacity; }
uint32_t getStringCapacity() { return layer().settings.stringCapacity; }
uint32_t getRequestCapacity() { return layer().settings.requestCapacity; }
uint32_t getKitHeapSize() { return layer().settings.kitHeapSize; }
uint32_t getBinderCount() { return layer().settings.binderCount; }

void setRootPath(const char* path)
{
    std::string p = toSystem(path);
    if (p.size() > kPathLength) p.clear();
    if (!p.empty() && p.back() != '/') p += '/';
    layer().rootPath = p;
}

void setPatchRootPath(const char* path)
{
    std::string p = toSystem(path);
    if (p.size() > kPathLength) p.clear();
    if (!p.empty() && p.back() != '/') p += '/';
    layer().patchRootPath = p;
    layer().patchRootSet = true;
}

const char* getRootPath() { return layer().rootPath.c_str(); }
const char* getPatchRootPath() { return layer().patchRootPath.c_str(); }
bool hasPatchRoot() { return layer().patchRootSet; }
bool isInitialized() { return layer().initialized; }
cHeap* heap() { return layer().heap; }
cDvdFst& fst() { return cDvdFst::instance(); }

bool initialize(const char* rootPath, int /*mode*/, cHeap* heap, const char* const* excluded, int excludedCount)
{
    Layer& l = layer();
    if (l.initialized || l.defaultRecord.state != cDvdBinder::kFree) return false;

    // 1. The root, absolute, must be a folder.
    std::string root = toSystem(rootPath);
    if (root.empty() || root.size() > kPathLength) return false;
    if (root.front() != '/') root = platform::executableFolder() + root;
    if (root.back() != '/') root += '/';
    if (!platform::isDirectory(root)) return false;
    l.rootPath = root;

    // 2-3. The loose-file table.
    cDvdFst& table = cDvdFst::instance();
    table.setCapacities(l.settings.dirCapacity, l.settings.fileCapacity, l.settings.stringCapacity);
    // The patch tree is built only from a path nothing fills: it stays empty.
    if (!table.build(root.c_str(), nullptr, heap, excluded, excludedCount)) return false;

    // 4-5. The archive system and the default record.
    if (!platform::archiveSystemStart()) {
        table.destroy();
        return false;
    }
    l.defaultRecord = cDvdBinder{};
    l.defaultRecord.state = cDvdBinder::kLoose;
    l.defaultRecord.bindStatus = cDvdBinder::kComplete;
    l.heap = heap;

    // 6. The read requests.
    if (!detail::startReads(heap, l.settings.requestCapacity)) {
        l.defaultRecord = cDvdBinder{};
        platform::archiveSystemStop();
        table.destroy();
        return false;
    }
    l.initialized = true;
    return true;
}

void finalize()
{
    Layer& l = layer();
    if (!l.initialized) return;
    detail::stopReads();
    for (cDvdBinder& b : l.binders) freeRecord(b);
    freeRecord(l.defaultRecord);
    platform::archiveSystemStop();
    cDvdFst::instance().destroy();
    l.initialized = false;
    l.heap = nullptr;
}

cDvdBinder* bindArchive(const char* name, int tag)
{
    if (!name || !*name || !layer().initialized) return nullptr;
    if (cDvdFst::instance().findSize(name) == 0) {
        layer().lastBindError = std::string(name) + " is missing or empty";
        return nullptr;
    }
    cDvdBinder* record = firstFreeRecord();
    if (!record) layer().lastBindError = "no free archive record";
    if (!record || !bindAndWait(*record, name, tag, true)) return nullptr;
    return record;
}

const std::string& lastBindError() { return layer().lastBindError; }

cDvdBinder* bindArchivePath(const char* path, int tag)
{
    if (!path || !*path || !layer().initialized) return nullptr;
    cDvdBinder* record = firstFreeRecord();
    if (!record) layer().lastBindError = "no free archive record";
    if (!record || !bindAndWait(*record, path, tag, false)) return nullptr;
    return record;
}

bool bindArchiveNew(cDvdBinder** slot, const char* name)
{
    if (!slot || *slot || !name || !*name || !layer().initialized) return false;
    auto* record = new (std::nothrow) cDvdBinder();
    if (!record) return false;
    record->ownsMemory = true;
    *slot = record;
    if (!bindAndWait(*record, name, -1, true)) {
        delete record;
        *slot = nullptr;
        return false;
    }
    return true;
}

bool bindArchiveNewAndWait(cDvdBinder** slot, const char* name)
{
    if (!bindArchiveNew(slot, name)) return false;
    pollBinder(*slot);
    return true;
}

void pollBinder(cDvdBinder* record)
{
    if (!record || record->bindStatus != cDvdBinder::kAnalysing) return;
    // Binding completes when the archive mounts; a record still analysing
    // was never completed and is released.
    releaseBinder(record);
}

void releaseBinder(cDvdBinder* record)
{
    if (!record) return;
    freeRecord(*record);
    if (record->ownsMemory) delete record;
}

bool unbindTag(int tag)
{
    for (cDvdBinder& b : layer().binders) {
        if (b.state != cDvdBinder::kFree && b.tag == tag) {
            freeRecord(b);
            return true;
        }
    }
    return false;
}

void unbindAll()
{
    for (cDvdBinder& b : layer().binders)
        if (b.state != cDvdBinder::kFree) freeRecord(b);
}

cDvdBinder* findBinderByTag(int tag)
{
    for (cDvdBinder& b : layer().binders)
        if (b.state != cDvdBinder::kFree && b.tag == tag) return &b;
    return nullptr;
}

cDvdBinder* binderAt(int i) { return (i >= 0 && i < kBinderCount) ? &layer().binders[i] : nullptr; }
cDvdBinder* defaultBinder() { return &layer().defaultRecord; }

cDvdBinder* findFileSource(const char* name)
{
    Layer& l = layer();
    if (!name || !*name) return nullptr;
    cDvdFst& table = cDvdFst::instance();
    if (table.findSize(name)) return &l.defaultRecord;
    for (cDvdBinder& b : l.binders) {
        if (b.state == cDvdBinder::kLoose && table.findSize(name)) return &b;
        if (b.state == cDvdBinder::kBound && platform::archiveFind(b.binder, name, nullptr)) return &b;
    }
    return nullptr;
}

uint32_t findFileSize(const char* name)
{
    if (!name || !*name) return 0;
    cDvdFst& table = cDvdFst::instance();
    if (uint32_t size = table.findSize(name)) return size;
    for (cDvdBinder& b : layer().binders) {
        if (b.state == cDvdBinder::kLoose) {
            if (uint32_t size = table.findSize(name)) return size;
        } else if (b.state == cDvdBinder::kBound) {
            platform::ArchiveFile info;
            // Files of 4 GiB or more are beyond the layer's 32-bit sizes.
            if (platform::archiveFind(b.binder, name, &info) && info.size && info.size <= 0xFFFFFFFFull)
                return uint32_t(info.size);
        }
    }
    return 0;
}

bool normalizeName(char* out, size_t outSize, const char* name)
{
    if (!out || !name) return false;
    const size_t length = std::strlen(name);
    if (length >= outSize) return false;
    for (size_t i = 0; i <= length; ++i) out[i] = name[i] == '/' ? '\\' : name[i];
    return true;
}

uint32_t getFileSize(const char* name)
{
    char normal[kPathLength + 1];
    if (!normalizeName(normal, sizeof(normal), name)) return 0;
    return findFileSize(normal);
}

bool fileExists(const char* name) { return getFileSize(name) != 0; }

bool getLocalizedName(char* out, size_t outSize, const char* name, int language)
{
    static const char* const kSuffix[] = {nullptr, "_us", "_gb", "_de", "_fr", "_es", "_it", "_pt"};
    char normal[kPathLength + 1];
    if (!out || !normalizeName(normal, sizeof(normal), name)) return false;
    const char* suffix = (language >= 1 && language <= 7) ? kSuffix[language] : nullptr;
    if (suffix) {
        // Drive and folder, base name, extension: the suffix goes before the
        // extension of the last path part.
        const std::string full = normal;
        const size_t slash = full.find_last_of("\\:");
        const size_t base = slash == std::string::npos ? 0 : slash + 1;
        size_t dot = full.rfind('.');
        if (dot == std::string::npos || dot < base) dot = full.size();
        const std::string localized = full.substr(0, dot) + suffix + full.substr(dot);
        // Built in a 64-character buffer: longer names keep their plain form.
        if (localized.size() < 64 && findFileSize(localized.c_str())) {
            if (localized.size() >= outSize) return false;
            std::memcpy(out, localized.c_str(), localized.size() + 1);
            return true;
        }
    }
    const size_t length = std::strlen(normal);
    if (length >= outSize) return false;
    std::memcpy(out, normal, length + 1);
    return true;
}

bool looseFilePath(const char* name, std::string* path) { return cDvdFst::instance().findPath(name, path); }

}  // namespace Hw::Dvd
