#include "hw/device/Texture.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "hw/device/Device.h"
#include "hw/device/TextureInfoManager.h"
#include "system/mem/Heap.h"
#include "system/mem/HeapVariable.h"
#include "system/objread/ObjReadRelease.h"
#include "system/thread/CriticalSection.h"

namespace Hw {

namespace {


uint32_t rd32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// [offset, offset + length) lies inside a block of `size` bytes.
bool fits(size_t size, uint64_t offset, uint64_t length) { return offset <= size && length <= size - offset; }

bool refuse(std::string* why, const char* text)
{
    if (why) *why = text;
    return false;
}

// A channel of a 32-bit pixel by its mask, scaled to 8 bits.
uint32_t channel(uint32_t value, uint32_t mask, uint32_t fallback)
{
    if (!mask) return fallback;
    uint32_t shift = 0, bits = 0;
    while (!((mask >> shift) & 1u)) ++shift;
    while (shift + bits < 32 && ((mask >> (shift + bits)) & 1u)) ++bits;
    const uint32_t v = (value & mask) >> shift;
    return bits >= 8 ? v >> (bits - 8) : (v * 255u) / ((1u << bits) - 1u);
}

// The image texture of a parsed DDS: the used levels copied as they are,
// 32-bit colour reordered to A8R8G8B8.
std::unique_ptr<DeviceTexture> makeImageTexture(const uint8_t* dds, const DdsImage& layout)
{
    auto t = std::make_unique<DeviceTexture>();
    t->format = layout.format;
    t->width = layout.width;
    t->height = layout.height;
    t->faces = layout.faces;
    t->levels = layout.levels;
    size_t total = 0;
    for (const DdsLevel& l : layout.level) total += l.size;
    t->image.resize(total);
    t->level.reserve(layout.level.size());
    size_t at = 0;
    for (const DdsLevel& l : layout.level) {
        std::memcpy(t->image.data() + at, dds + l.offset, l.size);
        t->level.push_back(DdsLevel{at, l.size, l.width, l.height});
        at += l.size;
    }
    if (layout.swizzled) {
        for (size_t i = 0; i + 4 <= t->image.size(); i += 4) {
            const uint32_t v = rd32(&t->image[i]);
            const uint32_t argb = channel(v, layout.masks[3], 255) << 24 | channel(v, layout.masks[0], 0) << 16 |
                                  channel(v, layout.masks[1], 0) << 8 | channel(v, layout.masks[2], 0);
            std::memcpy(&t->image[i], &argb, 4);
        }
    }
    return t;
}

bool createImage(cTextureInstance& entry, const void* image, size_t size, uint32_t levels, bool cube,
                 std::string* why)
{
    entry.release();
    DdsImage layout;
    if (!parseDds(image, size, levels, cube, layout, why)) return false;
    std::unique_ptr<DeviceTexture> t = makeImageTexture(static_cast<const uint8_t*>(image), layout);
    entry.width = layout.width;
    entry.height = layout.height;
    entry.mipLevels = layout.levels;
    entry.dataSize = static_cast<uint32_t>(size);
    entry.type = cube ? kTextureTypeCube : kTextureType2d;
    entry.owned = 1;
    entry.multiSample = 0;
    entry.texture = t.release();
    return true;
}

// ---- The texture manager ----

struct Manager {
    cCriticalSection lock;
    TextureSetRecord sets[TextureManager::kSetCount];
    std::atomic<uint32_t> changed{1};
    size_t heapUsed = 0;
    // The "TextureManager" heap, carved from the heap given at set-up;
    // without one, entry arrays come from the program's allocator within
    // the same size.
    cHeapVariable heap;
};

Manager& m()
{
    static Manager manager;
    return manager;
}

struct ManagerGuard {
    ManagerGuard() { m().lock.lockRaw(); }
    ~ManagerGuard() { m().lock.unlockRaw(); }
};

void markChanged() { m().changed.exchange(1, std::memory_order_acq_rel); }

cTextureInstance* allocateEntries(uint32_t count)
{
    const size_t bytes = size_t(count) * sizeof(cTextureInstance);
    if (bytes > TextureManager::kHeapBytes - m().heapUsed) return nullptr;
    cTextureInstance* entries = m().heap.isCreated() ? new (static_cast<cHeap*>(&m().heap)) cTextureInstance[count]
                                                      : new (std::nothrow) cTextureInstance[count];
    if (entries) m().heapUsed += bytes;
    return entries;
}

void freeEntries(cTextureInstance* entries, uint32_t count)
{
    if (!entries) return;
    delete[] entries;
    m().heapUsed -= size_t(count) * sizeof(cTextureInstance);
}

// The entries' ids leave the registry and its frame cache, both under the
// registry lock: a lookup (which resolves and caches under that lock) then
// cannot cache an entry between its unregistration and the cache's clean-up.
void withdrawIds(cTextureInstance* entries, uint32_t count, bool unregister)
{
    TextureInfoManager::lock();
    for (uint32_t i = 0; i < count; ++i) {
        if (unregister) TextureInfoManager::unregisterInstance(&entries[i]);
        TextureInfoManager::forgetCached(entries[i].id);
    }
    TextureInfoManager::unlock();
}

TextureSetRecord* findLocked(const void* key)
{
    if (!key) return nullptr;
    for (TextureSetRecord& r : m().sets)
        if (r.key == key) return &r;
    return nullptr;
}

void releaseLocked(TextureSetRecord* record)
{
    if (!record) return;
    markChanged();
    withdrawIds(record->entries, record->count, record->idsUnregistered == 0);
    freeEntries(record->entries, record->count);
    *record = TextureSetRecord{};
}

}  // namespace

DeviceTexture::~DeviceTexture() { detail::forgetDeviceTexture(this); }

// ---- Entries ----

cTextureInstance::~cTextureInstance() { release(); }

void cTextureInstance::release()
{
    if (owned && texture) delete texture;
    texture = nullptr;
    width = height = mipLevels = dataSize = type = flags = 0;
    owned = 1;
    multiSample = nullFormat = id = 0;
}

bool cTextureInstance::createFromDds(const void* image, size_t size, bool fullMip, std::string* why)
{
    return createImage(*this, image, size, fullMip ? 0 : 1, false, why);
}

bool cTextureInstance::createCubeFromDds(const void* image, size_t size, std::string* why)
{
    return createImage(*this, image, size, 0, true, why);
}

// ---- Handles ----

cTexture::~cTexture() = default;

void cTexture::referToOwnEntry()
{
    clearReference();
    entries_ = &own_;
    count_ = 1;
}

void cTexture::clearReference()
{
    image_ = nullptr;
    tableImage_ = nullptr;
    entries_ = nullptr;
    count_ = 0;
    idMode_ = 0;
    lastLookupFrame_.store(0, std::memory_order_relaxed);
}

const cTextureInstance* cTexture::getEntry(uint32_t key) const { return const_cast<cTexture*>(this)->getEntry(key); }

cTextureInstance* cTexture::getEntry(uint32_t key)
{
    if (!idMode_) return key < count_ ? &entries_[key] : nullptr;
    const uint32_t frame = getFrameCounter();
    // The frame after a registry answer searches the set's own entries.
    if (frame - lastLookupFrame_.load(std::memory_order_relaxed) == 1)
        for (uint32_t i = 0; i < count_; ++i)
            if (entries_[i].id == key) return &entries_[i];
    cTextureInstance* found = TextureInfoManager::lookup(key, frame);
    if (found) lastLookupFrame_.store(frame, std::memory_order_relaxed);
    return found;
}

void cTexture::reset()
{
    own_.release();
    clearReference();
}

void cTexture::referTo(const cTexture& other)
{
    if (&other == this) return;
    reset();
    image_ = other.image_;
    entries_ = other.entries_;
    count_ = other.count_;
    idMode_ = other.idMode_;
    lastLookupFrame_.store(other.lastLookupFrame(), std::memory_order_relaxed);
    tableImage_ = other.tableImage_;
}

bool cTexture::createFromWtb(const void* image, size_t size, std::string* why)
{
    return takeSet(image, image, size, image, size, false, why);
}

bool cTexture::createFromWtaWtp(const void* table, size_t tableSize, const void* pixels, size_t pixelsSize,
                                std::string* why)
{
    if (!pixels) {
        pixels = table;
        pixelsSize = tableSize;
    }
    return takeSet(table, table, tableSize, pixels, pixelsSize, true, why);
}

bool cTexture::takeSet(const void* key, const void* table, size_t tableSize, const void* base, size_t baseSize,
                       bool pair, std::string* why)
{
    if (entries_) return refuse(why, "the texture handle refers to a set already");
    if (!table || !base) return refuse(why, "no data");
    const auto* p = static_cast<const uint8_t*>(table);
    const auto* images = static_cast<const uint8_t*>(base);
    constexpr size_t kHeaderBytes = 28;
    if (tableSize < kHeaderBytes) return refuse(why, "texture package too short");
    const uint32_t idMode = rd32(p + 4);
    const uint64_t count = rd32(p + 8);
    const uint32_t dataTable = rd32(p + 12), sizeTable = rd32(p + 16), flagTable = rd32(p + 20),
                   idTable = rd32(p + 24);
    if (!fits(tableSize, dataTable, count * 4) || !fits(tableSize, sizeTable, count * 4) ||
        !fits(tableSize, flagTable, count * 4) || !fits(tableSize, idTable, count * 4))
        return refuse(why, "texture tables lie outside the package");
    const uint32_t n = static_cast<uint32_t>(count);

    ManagerGuard guard;
    TextureSetRecord* record = findLocked(key);
    if (!record) {
        TextureSetRecord* free = nullptr;
        for (TextureSetRecord& r : m().sets)
            if (!r.key) {
                free = &r;
                break;
            }
        if (!free) return refuse(why, "every texture set is in use");
        if (!pair) markChanged();
        cTextureInstance* entries = allocateEntries(n);
        if (!entries) return refuse(why, "no memory for the texture entries");
        if (pair) markChanged();
        bool ok = true;
        for (uint32_t i = 0; i < n && ok; ++i) {
            cTextureInstance& e = entries[i];
            const uint32_t flags = rd32(p + flagTable + 4 * i);
            if (flags & kTextureRowSkipped) {
                e.flags = flags;
                continue;
            }
            if (flags & kTextureRowInvalid) {
                ok = refuse(why, "texture marked invalid");
                break;
            }
            const uint32_t offset = rd32(p + dataTable + 4 * i), bytes = rd32(p + sizeTable + 4 * i);
            if (!fits(baseSize, offset, bytes)) {
                ok = refuse(why, "texture image lies outside the package");
                break;
            }
            ok = (flags & kTextureRowCube) ? e.createCubeFromDds(images + offset, bytes, why)
                                           : e.createFromDds(images + offset, bytes, !(flags & kTextureRowOneLevel), why);
            e.flags = flags;
            if (ok && (flags & kTextureRowRegister))
                TextureInfoManager::registerInstance(&e, rd32(p + idTable + 4 * i));
        }
        if (!ok) {
            // Ids that earlier rows registered go before their entries.
            withdrawIds(entries, n, true);
            freeEntries(entries, n);
            return false;
        }
        free->key = key;
        free->entries = entries;
        free->count = n;
        free->idMode = idMode;
        free->idsUnregistered = 0;
        record = free;
    }
    image_ = base;
    entries_ = record->entries;
    count_ = record->count;
    idMode_ = record->idMode != 0;
    tableImage_ = pair ? table : nullptr;
    return true;
}

// ---- The texture manager ----

namespace TextureManager {

void lock() { m().lock.lockRaw(); }
void unlock() { m().lock.unlockRaw(); }

bool initialize(cHeap* parent)
{
    ManagerGuard guard;
    if (m().lock.isInitialized()) return false;
    // The heap's own block headers come out of its size: some room for them.
    if (parent && !m().heap.create(kHeapBytes + kHeapBytes / 4, parent, "TextureManager")) return false;
    m().lock.initialize();
    for (TextureSetRecord& r : m().sets) releaseLocked(&r);
    markChanged();
    // Sets made from a file buffer go before the object read system frees it.
    Hw::ObjReadRelease::install(Hw::ObjReadRelease::kTextures,
                                [](const void* address, uint32_t size) { releaseSetsInRange(address, size); });
    return true;
}

void finalize()
{
    Hw::ObjReadRelease::install(Hw::ObjReadRelease::kTextures, nullptr);
    ManagerGuard guard;
    for (TextureSetRecord& r : m().sets)
        if (r.key) releaseLocked(&r);
    if (m().heap.isCreated()) m().heap.destroy();
    m().lock.terminate();
}

TextureSetRecord* findSet(const void* image)
{
    ManagerGuard guard;
    return findLocked(image);
}

void releaseSet(TextureSetRecord* record)
{
    ManagerGuard guard;
    releaseLocked(record);
}

void unregisterSetIds(TextureSetRecord* record)
{
    if (!record) return;
    ManagerGuard guard;
    markChanged();
    if (record->idsUnregistered) return;
    TextureInfoManager::lock();
    for (uint32_t i = 0; i < record->count; ++i)
        if (!(record->entries[i].flags & kTextureRowSkipped)) {
            TextureInfoManager::unregisterInstance(&record->entries[i]);
            TextureInfoManager::forgetCached(record->entries[i].id);
        }
    TextureInfoManager::unlock();
    record->idsUnregistered = 1;
}

void releaseSetsInRange(const void* start, size_t size)
{
    ManagerGuard guard;
    const auto from = reinterpret_cast<uintptr_t>(start);
    for (TextureSetRecord& r : m().sets) {
        const auto key = reinterpret_cast<uintptr_t>(r.key);
        if (r.key && key >= from && key - from < size) releaseLocked(&r);
    }
}

void clearChanged() { m().changed.store(0, std::memory_order_release); }
bool isChanged() { return m().changed.load(std::memory_order_acquire) != 0; }

bool isInitialized() { return m().lock.isInitialized(); }

uint32_t setCount()
{
    ManagerGuard guard;
    uint32_t n = 0;
    for (const TextureSetRecord& r : m().sets) n += r.key != nullptr;
    return n;
}

size_t heapUsed()
{
    ManagerGuard guard;
    return m().heapUsed;
}

}  // namespace TextureManager

}  // namespace Hw
