#include "hw/device/TextureInfoManager.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "system/thread/CriticalSection.h"

namespace Hw::TextureInfoManager {

namespace {

// A record and its chain link. The record comes first, so a TextureInfo of
// this registry is also its Entry.
struct Entry {
    TextureInfo info;
    Entry* next = nullptr;
    const void* image = nullptr;  // the high-resolution image, when one is in place
    uint32_t imageSize = 0;
};

struct Registry {
    cCriticalSection lock;
    bool ready = false;
    Entry* buckets[kBucketCount] = {};
    int32_t created = 0;
    int32_t released = 0;
    uint32_t records = 0;
};

Registry& r()
{
    static Registry registry;
    return registry;
}

Entry* entryOf(TextureInfo* info) { return reinterpret_cast<Entry*>(info); }

struct Guard {
    Guard() { r().lock.lock(); }
    ~Guard() { r().lock.unlock(); }
};

Entry* findEntry(uint32_t id)
{
    if (id == 0 || !r().ready) return nullptr;
    for (Entry* e = r().buckets[id % kBucketCount]; e; e = e->next)
        if (e->info.id == id) return e;
    return nullptr;
}

// What the streaming sees of the registry; the staging texture is the
// high-resolution image registered under the loaded file's id.
class StreamingDevice : public HTextureStreamer::Device {
public:
    void lock() override { TextureInfoManager::lock(); }
    void unlock() override { TextureInfoManager::unlock(); }
    TextureInfo* find(uint32_t id) override { return TextureInfoManager::find(id); }
    void forEachInBucket(uint32_t bucket, void (*visit)(void*, TextureInfo&), void* context) override
    {
        TextureInfoManager::forEachInBucket(bucket, visit, context);
    }
    void releaseReference(TextureInfo& record) override { TextureInfoManager::releaseReference(&record); }
    void revert(TextureInfo& record) override { TextureInfoManager::revert(&record); }
    uint32_t createdCount() override { return uint32_t(TextureInfoManager::createdCount()); }
    uint32_t releasedCount() override { return uint32_t(TextureInfoManager::releasedCount()); }
    void resetCreatedCount() override { TextureInfoManager::resetCreatedCount(); }
    void resetReleasedCount() override { TextureInfoManager::resetReleasedCount(); }
    void releaseStaging() override {}
    bool createStaging(uint32_t id, const void* data, uint32_t size) override
    {
        return registerHighResolution(id, data, size);
    }
};

}  // namespace

bool initialize(cHeap*)
{
    Registry& g = r();
    g.lock.initialize();
    Guard guard;
    if (g.ready) return false;
    std::fill(std::begin(g.buckets), std::end(g.buckets), nullptr);
    g.created = g.released = 0;
    g.records = 0;
    g.ready = true;
    return true;
}

void finalize()
{
    Registry& g = r();
    {
        Guard guard;
        for (Entry*& head : g.buckets) {
            while (head) {
                Entry* next = head->next;
                delete head;
                head = next;
            }
        }
        g.records = 0;
        g.created = g.released = 0;
        g.ready = false;
    }
}

bool isInitialized() { return r().ready; }

void lock() { r().lock.lock(); }
void unlock() { r().lock.unlock(); }

TextureInfo* find(uint32_t id)
{
    Guard guard;
    Entry* e = findEntry(id);
    return e ? &e->info : nullptr;
}

TextureInfo* acquire(uint32_t id)
{
    Guard guard;
    Registry& g = r();
    if (id == 0 || !g.ready) return nullptr;
    if (Entry* e = findEntry(id)) {
        ++e->info.count;
        return &e->info;
    }
    ++g.created;
    auto* e = new (std::nothrow) Entry();
    if (!e) return nullptr;
    e->info.id = id;
    e->info.count = 1;
    // New records go to the end of their bucket's chain.
    Entry** tail = &g.buckets[id % kBucketCount];
    while (*tail) tail = &(*tail)->next;
    *tail = e;
    ++g.records;
    return &e->info;
}

void deleteRecord(TextureInfo* record)
{
    Guard guard;
    Registry& g = r();
    if (!record || !g.ready) return;
    Entry* target = entryOf(record);
    for (Entry** link = &g.buckets[record->id % kBucketCount]; *link; link = &(*link)->next) {
        if (*link != target) continue;
        *link = target->next;
        delete target;
        --g.records;
        return;
    }
}

void releaseReference(TextureInfo* record)
{
    Guard guard;
    if (!record || !r().ready) return;
    --record->count;
    if (record->flags & 0x700000u) ++r().released;
    if (record->count < 1) deleteRecord(record);
}

void forEachInBucket(uint32_t bucket, void (*visit)(void*, TextureInfo&), void* context)
{
    Guard guard;
    if (bucket >= kBucketCount || !r().ready) return;
    for (Entry* e = r().buckets[bucket]; e;) {
        Entry* next = e->next;  // the visit may free e
        visit(context, e->info);
        e = next;
    }
}

int32_t createdCount()
{
    Guard guard;
    return r().created;
}

int32_t releasedCount()
{
    Guard guard;
    return r().released;
}

void resetCreatedCount()
{
    Guard guard;
    r().created = 0;
}

void resetReleasedCount()
{
    Guard guard;
    r().released = 0;
}

uint32_t recordCount()
{
    Guard guard;
    return r().records;
}

bool registerHighResolution(uint32_t id, const void* data, uint32_t size)
{
    Guard guard;
    Entry* e = findEntry(id);
    if (!e || !data || size == 0) return false;
    if (!e->image) ++e->info.count;  // the high-resolution texture's own reference
    e->image = data;
    e->imageSize = size;
    return true;
}

void revert(TextureInfo* record)
{
    Guard guard;
    if (!record) return;
    Entry* e = entryOf(record);
    e->image = nullptr;
    e->imageSize = 0;
}

const void* highResolutionImage(uint32_t id)
{
    Guard guard;
    Entry* e = findEntry(id);
    return e ? e->image : nullptr;
}

HTextureStreamer::Device* streamingDevice()
{
    static StreamingDevice device;
    return &device;
}

}  // namespace Hw::TextureInfoManager
