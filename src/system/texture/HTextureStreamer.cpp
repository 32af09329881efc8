#include "system/texture/HTextureStreamer.h"

#include <cstdio>
#include <cstring>

#include "system/container/PooledList.h"
#include "system/file/Dvd.h"
#include "system/mem/ResourceHeaps.h"
#include "system/objread/ObjReadSystem.h"

namespace HTextureStreamer {

namespace {

constexpr uint32_t kNameSize = 32;
constexpr uint32_t kModelKindWithFlag = 2;
constexpr uint32_t kNeverTakenKind = 99;
constexpr uint32_t kFlaggedOnlyKind = 2;
constexpr int32_t kTargetedCountdown = 3;

struct Slot {
    uint32_t readId;     // 0 = free
    uint32_t textureId;  // -1 = none
    uint32_t targeted;   // 0: started by the scan, 1: a targeted read
};

struct ModelEntry {
    const void* model = nullptr;
    uint32_t flag = 0;
};

struct IdEntry {
    uint32_t id = 0;
    uint32_t value = 0;
};

struct Streamer {
    uint32_t state = kShutDown;
    int32_t countdown = 0;
    Slot slots[kSlotCount];
    uint32_t* ids = nullptr;  // kIdCapacity entries
    uint32_t idCount = 0;
    lib::PooledList<ModelEntry> models;
    lib::PooledList<IdEntry> idList;
    uint32_t gathered = 0;
    uint32_t hold = 0;
    Device* device = nullptr;
    MaterialTableFn materials = nullptr;
};

Streamer& s()
{
    static Streamer streamer;
    return streamer;
}

ObjReadSystem& reads() { return ObjReadSystem::instance(); }

void clearSlot(Slot& slot) { slot = Slot{0, 0xFFFFFFFFu, 0}; }

int32_t freeSlot()
{
    for (uint32_t i = 0; i < kSlotCount; ++i)
        if (s().slots[i].readId == 0) return int32_t(i);
    return -1;
}

// Starts the read of a texture's high-resolution file into a slot. A texture
// whose file is missing, or whose read cannot start, is marked never to be
// tried again.
bool requestTexture(Hw::TextureInfo& record, uint32_t slot, uint32_t kind, uint32_t targeted)
{
    char name[kNameSize];
    formatFileName(name, sizeof name, record.id);
    uint32_t readId = 0;
    if (Hw::Dvd::fileExists(name)) readId = reads().request(kind, name, &g_EnemyBgVHeap, 0, nullptr);
    if (readId == 0) {
        record.flags |= Hw::kTextureInfoNoHighRes | Hw::kTextureInfoPrimary;
        return false;
    }
    record.flags |= Hw::kTextureInfoStreamPending;
    s().slots[slot] = Slot{readId, record.id, targeted};
    return true;
}

// Drops a texture's high-resolution version.
void releaseTexture(Hw::TextureInfo& record)
{
    char name[kNameSize];
    formatFileName(name, sizeof name, record.id);
    s().device->revert(record);
    s().device->releaseReference(record);  // the record may be gone now
    reads().releaseByName(name);
}

bool releasable(const Hw::TextureInfo& r)
{
    return !(r.flags & Hw::kTextureInfoSecondary) && (r.flags & Hw::kTextureInfoStreamed) &&
           !(r.flags & Hw::kTextureInfoStreamPending) && r.count == 1;
}

// Turns finished reads into textures.
void finishReads()
{
    Device& d = *s().device;
    for (Slot& slot : s().slots) {
        if (slot.readId == 0 || !reads().isLoaded(slot.readId)) continue;
        const ObjReadSystem::FileReadWork* work = reads().findRecord(slot.readId);
        const void* data = reads().getData(slot.readId);
        const uint32_t size = work ? work->size : 0;
        Hw::TextureInfo* record = d.find(slot.textureId);
        if (record && data) {
            record->flags |= Hw::kTextureInfoStreamed;
            record->flags &= ~Hw::kTextureInfoStreamPending;
            d.releaseStaging();
            if (!d.createStaging(slot.textureId, data, size)) {
                // An image the device cannot use counts as a missing file.
                record->flags &= ~Hw::kTextureInfoStreamed;
                record->flags |= Hw::kTextureInfoNoHighRes | Hw::kTextureInfoPrimary;
                reads().release(slot.readId);
            }
        } else {
            if (record) {
                // The file went away while it was read.
                record->flags &= ~Hw::kTextureInfoStreamPending;
                record->flags |= Hw::kTextureInfoNoHighRes | Hw::kTextureInfoPrimary;
            } else {
                d.releaseStaging();
            }
            reads().release(slot.readId);
        }
        clearSlot(slot);
    }
}

void gather()
{
    Streamer& st = s();
    for (auto* n = st.models.first(); n && n != st.models.endNode();) {
        const uint32_t* pairs = nullptr;
        const uint32_t count = st.materials ? st.materials(n->element.model, &pairs) : 0;
        for (uint32_t i = 0; pairs && i < count; ++i) {
            const uint32_t kind = pairs[2 * i];
            const uint32_t id = pairs[2 * i + 1];
            if (kind == kNeverTakenKind || (kind == kFlaggedOnlyKind && !n->element.flag)) continue;
            if (st.idCount < kIdCapacity) {
                st.ids[st.idCount++] = id;
                st.gathered = 1;
            }
        }
        n = st.models.remove(n);
    }
}

void countdownStep()
{
    Streamer& st = s();
    if (isAnySlotBusy()) return;
    if (--st.countdown <= 0) {
        st.countdown = 0;
        st.state = kScanning;
    }
}

void targetedRequests()
{
    Streamer& st = s();
    Device& d = *st.device;
    bool started = false;
    bool freeThroughout = true;
    while (st.idCount > 0) {
        const int32_t slot = freeSlot();
        if (slot < 0) {
            freeThroughout = false;
            break;
        }
        const uint32_t id = st.ids[0];
        std::memmove(st.ids, st.ids + 1, (st.idCount - 1) * sizeof(uint32_t));
        --st.idCount;
        Hw::TextureInfo* record = d.find(id);
        if (record && !(record->flags & kSkipFlags) &&
            requestTexture(*record, uint32_t(slot), kTargetedReadKind, 1)) {
            started = true;
            st.countdown = kTargetedCountdown;
        }
    }
    if (st.idCount == 0 && !started && freeThroughout) countdownStep();
}

struct ScanContext {
    bool requesting = true;
};

void scanVisit(void* context, Hw::TextureInfo& record)
{
    auto* c = static_cast<ScanContext*>(context);
    if (!(record.flags & kSkipFlags)) {
        if (!c->requesting) return;
        const int32_t slot = freeSlot();
        if (slot < 0) {
            c->requesting = false;
            return;
        }
        requestTexture(record, uint32_t(slot), kScanReadKind, 0);
    } else if (releasable(record)) {
        releaseTexture(record);
    }
}

void releaseVisit(void*, Hw::TextureInfo& record)
{
    if (releasable(record)) releaseTexture(record);
}

struct DeviceLock {
    explicit DeviceLock(Device& d) : device(d) { device.lock(); }
    ~DeviceLock() { device.unlock(); }
    Device& device;
};

void releaseSlots()
{
    Streamer& st = s();
    for (Slot& slot : st.slots) {
        if (slot.readId != 0) {
            // A texture that keeps its record may be requested again later.
            if (st.device)
                if (Hw::TextureInfo* r = st.device->find(slot.textureId))
                    r->flags &= ~Hw::kTextureInfoStreamPending;
            reads().release(slot.readId);
        }
        clearSlot(slot);
    }
}

}  // namespace

void setDevice(Device* device) { s().device = device; }
Device* device() { return s().device; }
void setMaterialTableReader(MaterialTableFn reader) { s().materials = reader; }

bool initialize()
{
    Streamer& st = s();
    if (st.state != kShutDown || st.ids) return false;
    st.ids = static_cast<uint32_t*>(g_GlobalHeap.allocate(kIdCapacity * sizeof(uint32_t), 32));
    if (!st.ids || !st.models.setup(int32_t(kListCapacity), &g_GlobalHeap) ||
        !st.idList.setup(int32_t(kListCapacity), &g_GlobalHeap)) {
        if (st.ids) Hw::deallocate(st.ids);
        st.ids = nullptr;
        st.models.release();
        st.idList.release();
        return false;
    }
    st.idCount = 0;
    st.gathered = 0;
    st.hold = 0;
    st.countdown = 0;
    for (Slot& slot : st.slots) clearSlot(slot);
    st.state = kReset;
    return true;
}

void update()
{
    Streamer& st = s();
    if (!st.device || st.state <= kReset) return;
    DeviceLock guard(*st.device);
    switch (st.state) {
    case kSettling:
        if (st.hold) return;
        finishReads();
        gather();
        if (st.idCount == 0)
            countdownStep();
        else
            targetedRequests();
        break;
    case kScanning: {
        finishReads();
        ScanContext context;
        for (uint32_t b = 0; b < kBucketCount; ++b) st.device->forEachInBucket(b, &scanVisit, &context);
        if (isAnySlotBusy()) return;
        st.device->resetCreatedCount();
        st.device->resetReleasedCount();
        st.state = kIdle;
        break;
    }
    case kReleasing:
        for (uint32_t b = 0; b < kBucketCount; ++b) st.device->forEachInBucket(b, &releaseVisit, nullptr);
        st.device->resetReleasedCount();
        st.state = kIdle;
        break;
    case kIdle:
        if (st.device->releasedCount() != 0)
            st.state = kReleasing;
        else if (st.device->createdCount() != 0)
            st.state = kScanning;
        break;
    default: break;
    }
}

void startScene()
{
    s().countdown = 0;
    s().state = kSettling;
}

void endScene()
{
    if (Device* d = s().device) {
        DeviceLock guard(*d);
        releaseSlots();
    } else {
        releaseSlots();
    }
    s().state = kReset;
}

void finalize()
{
    Streamer& st = s();
    endScene();
    st.state = kShutDown;
    if (st.ids) Hw::deallocate(st.ids);
    st.ids = nullptr;
    st.idCount = 0;
    st.models.release();
    st.idList.release();
}

bool isIdle()
{
    return s().state == kIdle || (s().state == kScanning && !isAnySlotBusy());
}

bool isStateIdle() { return s().state == kIdle; }

bool isAnySlotBusy()
{
    for (const Slot& slot : s().slots)
        if (slot.readId != 0) return true;
    return false;
}

void startWithCountdown(int32_t countdown)
{
    s().countdown = countdown;
    s().state = kSettling;
}

void startWithCountdownThree() { startWithCountdown(kTargetedCountdown); }

bool formatFileName(char* buffer, size_t size, uint32_t id)
{
    const int n = std::snprintf(buffer, size, "HTextures/%08x.wtb", id);
    return n > 0 && size_t(n) < size;
}

bool addModel(const void* model, uint8_t streamingFlags, uint32_t kind)
{
    Streamer& st = s();
    if (!model || (streamingFlags & 3) != 0) return false;
    auto* node = st.models.take();
    if (!node) return false;
    node->element = ModelEntry{model, kind == kModelKindWithFlag ? 1u : 0u};
    st.models.linkBefore(node, st.models.endNode());
    return true;
}

bool addId(uint32_t id, uint32_t value)
{
    Streamer& st = s();
    if (id == 0xFFFFFFFFu) return false;
    auto* node = st.idList.take();
    if (!node) return false;
    node->element = IdEntry{id, value};
    st.idList.linkBefore(node, st.idList.endNode());
    return true;
}

void clearHold() { s().hold = 0; }

uint32_t state() { return s().state; }
int32_t countdown() { return s().countdown; }

uint32_t busySlots()
{
    uint32_t n = 0;
    for (const Slot& slot : s().slots) n += slot.readId != 0;
    return n;
}

uint32_t pendingIds() { return s().idCount; }

}  // namespace HTextureStreamer
