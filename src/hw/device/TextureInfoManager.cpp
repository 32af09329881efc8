#include "hw/device/TextureInfoManager.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <map>
#include <memory>
#include <new>

#include "hw/device/Device.h"
#include "hw/device/Texture.h"
#include "system/mem/Heap.h"
#include "system/mem/HeapVariable.h"
#include "system/thread/CriticalSection.h"

namespace Hw::TextureInfoManager {

namespace {

struct Guard {
    explicit Guard(cCriticalSection& l) : lock(l) { lock.lockRaw(); }
    ~Guard() { lock.unlockRaw(); }
    cCriticalSection& lock;
};

// Bytes taken from the registry heap, shared by the three pools.
std::atomic<size_t> gHeapUsed{0};
// The "TextureInfoManager" heap, carved from the heap given at set-up;
// without one, pool overflow comes from the program's allocator within the
// same size.
cHeapVariable& heap()
{
    static auto* h = new cHeapVariable();
    return *h;
}

// A fixed array with a bitmap of slots in use; full, it hands out heap
// elements instead, within the registry heap's size.
template <class T, uint32_t N>
struct Pool {
    static constexpr uint32_t kWords = (N + 63) / 64;
    T slots[N];
    uint64_t used[kWords] = {};
    uint32_t inUse = 0;
    cCriticalSection lock;

    T* take()
    {
        {
            Guard g(lock);
            for (uint32_t w = 0; w < kWords; ++w) {
                if (used[w] == ~uint64_t(0)) continue;  // a full word is skipped whole
                const uint32_t bit = uint32_t(__builtin_ctzll(~used[w]));
                const uint32_t i = w * 64 + bit;
                if (i >= N) break;
                used[w] |= uint64_t(1) << bit;
                ++inUse;
                slots[i] = T{};
                return &slots[i];
            }
            if (sizeof(T) > kHeapBytes - gHeapUsed.load()) return nullptr;
            gHeapUsed += sizeof(T);
        }
        T* t = heap().isCreated() ? new (static_cast<cHeap*>(&heap())) T{} : new (std::nothrow) T{};
        if (!t) {
            Guard g(lock);
            gHeapUsed -= sizeof(T);
        }
        return t;
    }
    void give(T* t)
    {
        if (!t) return;
        Guard g(lock);
        if (t >= slots && t < slots + N) {
            const size_t i = size_t(t - slots);
            used[i / 64] &= ~(uint64_t(1) << (i % 64));
            --inUse;
            return;
        }
        gHeapUsed -= sizeof(T);
        delete t;
    }
    void clear()
    {
        Guard g(lock);
        std::fill(std::begin(used), std::end(used), 0);
        inUse = 0;
    }
};

struct Node {
    TextureInfo* record = nullptr;
    Node* next = nullptr;
};

struct CachePair {
    uint32_t id = 0;
    cTextureInstance* entry = nullptr;
};

struct Registry {
    cCriticalSection lock;
    bool ready = false;
    cCriticalSection tableLock;
    Node* buckets[kBucketCount] = {};
    Pool<TextureInfo, kRecordPool> records;
    Pool<TextureInfoLink, kLinkPool> links;
    Pool<Node, kNodePool> nodes;
    int32_t created = 0;
    int32_t released = 0;
    uint32_t recordCount = 0;
    // The frame cache, under its own spin lock: pairs are written and read
    // whole.
    std::atomic_flag cacheLock = ATOMIC_FLAG_INIT;
    CachePair cache[kCachePairs];
    uint32_t ring = 0;
    uint32_t cacheFrame = 0;
};

Registry& r()
{
    static auto* registry = new Registry();
    return *registry;
}

struct CacheGuard {
    CacheGuard()
    {
        while (r().cacheLock.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~CacheGuard() { r().cacheLock.clear(std::memory_order_release); }
};

TextureInfo* findLocked(uint32_t id)
{
    if (id == 0 || !r().ready) return nullptr;
    Guard g(r().tableLock);
    for (Node* n = r().buckets[id % kBucketCount]; n; n = n->next)
        if (n->record->id == id) return n->record;
    return nullptr;
}

bool insert(TextureInfo* record)
{
    Node* node = r().nodes.take();
    if (!node) return false;
    node->record = record;
    Guard g(r().tableLock);
    // New nodes go to the end of their bucket's chain.
    Node** tail = &r().buckets[record->id % kBucketCount];
    while (*tail) tail = &(*tail)->next;
    *tail = node;
    ++r().recordCount;
    return true;
}

void freeList(TextureInfoLink* link)
{
    while (link) {
        TextureInfoLink* next = link->next;
        r().links.give(link);
        link = next;
    }
}

// Frees a record that is in no bucket, with its links.
void freeRecord(TextureInfo* record)
{
    freeList(record->primary);
    freeList(record->secondary);
    r().records.give(record);
}

bool linkValue(TextureInfo& record, cTextureInstance* value, bool secondary)
{
    TextureInfoLink* link = r().links.take();
    if (!link) return false;
    link->value = value;
    TextureInfoLink*& head = secondary ? record.secondary : record.primary;
    if (secondary) {
        record.flags |= kTextureInfoSecondary;
        if (head) record.flags |= kTextureInfoSecondaryMany;
    } else {
        record.flags |= kTextureInfoPrimary;
        if (record.flags & kTextureInfoDefaultOnly) {
            record.flags |= kTextureInfoReplaced;
            record.flags &= ~kTextureInfoDefaultOnly;
        }
        if (head) record.flags |= kTextureInfoPrimaryMany;
    }
    link->next = head;
    head = link;
    ++record.count;
    return true;
}

bool linkPlaceholder(TextureInfo& record, cTextureInstance* value)
{
    record.flags |= kTextureInfoDefaultOnly;
    return linkValue(record, value, true);
}

bool unlinkValue(TextureInfo& record, cTextureInstance* value, bool secondary)
{
    TextureInfoLink** at = secondary ? &record.secondary : &record.primary;
    while (*at && (*at)->value != value) at = &(*at)->next;
    if (!*at) return false;
    TextureInfoLink* gone = *at;
    *at = gone->next;
    r().links.give(gone);
    --record.count;
    TextureInfoLink* head = secondary ? record.secondary : record.primary;
    const uint32_t many = secondary ? kTextureInfoSecondaryMany : kTextureInfoPrimaryMany;
    const uint32_t any = secondary ? kTextureInfoSecondary : kTextureInfoPrimary;
    if (head && !head->next) record.flags &= ~many;
    if (!head) record.flags &= ~(any | many);
    return true;
}

cTextureInstance* valueOf(const TextureInfo* record)
{
    if (!record) return nullptr;
    if (record->primary) return record->primary->value;
    if (record->secondary) return record->secondary->value;
    return nullptr;
}

cTextureInstance* defaultValue() { return valueOf(findLocked(kDefaultTextureId)); }

void deleteLocked(TextureInfo* record)
{
    bool found = false;
    {
        Guard g(r().tableLock);
        for (Node** link = &r().buckets[record->id % kBucketCount]; *link; link = &(*link)->next) {
            if ((*link)->record != record) continue;
            Node* node = *link;
            *link = node->next;
            r().nodes.give(node);
            --r().recordCount;
            found = true;
            break;
        }
    }
    if (found) freeRecord(record);
}

// A placeholder whose count fell below 2 loses its default link; a record
// whose count fell below 1 goes.
void settle(TextureInfo* record)
{
    if (record->count < 2 && (record->flags & kTextureInfoPlaceholder)) {
        record->flags &= ~kTextureInfoPlaceholder;
        unlinkValue(*record, defaultValue(), true);
    }
    if (record->count < 1) deleteLocked(record);
}

TextureInfo* placeholderLocked(uint32_t id)
{
    if (id == 0) return nullptr;
    if (TextureInfo* record = findLocked(id)) return record;
    if (!findLocked(kDefaultTextureId)) return nullptr;
    ++r().created;
    TextureInfo* record = r().records.take();
    if (!record) return nullptr;
    record->id = id;
    if (!linkPlaceholder(*record, defaultValue()) || !insert(record)) {
        freeRecord(record);
        return nullptr;
    }
    record->flags |= kTextureInfoPlaceholder;
    return record;
}

// What the streaming sees of the registry: a loaded high-resolution file
// becomes a texture set, which registers its id; putting the normal image
// back releases that set.
class StreamingDevice : public HTextureStreamer::Device {
public:
    // The texture manager's lock comes first, as whenever a set is made or
    // released, so the two are always taken in one order.
    void lock() override
    {
        TextureManager::lock();
        TextureInfoManager::lock();
    }
    void unlock() override
    {
        TextureInfoManager::unlock();
        TextureManager::unlock();
    }
    TextureInfo* find(uint32_t id) override { return TextureInfoManager::find(id); }
    void forEachInBucket(uint32_t bucket, void (*visit)(void*, TextureInfo&), void* context) override
    {
        TextureInfoManager::forEachInBucket(bucket, visit, context);
    }
    void releaseReference(TextureInfo& record) override { TextureInfoManager::releaseReference(&record); }
    void revert(TextureInfo& record) override
    {
        auto it = staged_.find(record.id);
        if (it == staged_.end()) return;
        // The set's link carried the record's last count; the streamer
        // releases that reference itself right after this.
        ++record.count;
        if (TextureSetRecord* set = TextureManager::findSet(it->second->image()))
            TextureManager::releaseSet(set);
        it->second->reset();
        staged_.erase(it);
    }
    uint32_t createdCount() override { return uint32_t(TextureInfoManager::createdCount()); }
    uint32_t releasedCount() override { return uint32_t(TextureInfoManager::releasedCount()); }
    void resetCreatedCount() override { TextureInfoManager::resetCreatedCount(); }
    void resetReleasedCount() override { TextureInfoManager::resetReleasedCount(); }
    void releaseStaging() override {}
    bool createStaging(uint32_t id, const void* data, uint32_t size) override
    {
        if (staged_.count(id)) return false;
        auto texture = std::make_unique<cTexture>();
        if (!texture->createFromWtb(data, size)) return false;
        staged_.emplace(id, std::move(texture));
        return true;
    }
    void clear()
    {
        for (auto& [id, texture] : staged_) {
            if (TextureSetRecord* set = TextureManager::findSet(texture->image())) TextureManager::releaseSet(set);
            texture->reset();
        }
        staged_.clear();
    }

private:
    std::map<uint32_t, std::unique_ptr<cTexture>> staged_;
};

StreamingDevice& streaming()
{
    static auto* device = new StreamingDevice();
    return *device;
}

}  // namespace

bool initialize(cHeap* parent)
{
    Registry& g = r();
    Guard guard(g.lock);
    if (g.ready) return false;
    if (parent && !heap().create(kHeapBytes + kHeapBytes / 4, parent, "TextureInfoManager")) return false;
    std::fill(std::begin(g.buckets), std::end(g.buckets), nullptr);
    g.records.clear();
    g.links.clear();
    g.nodes.clear();
    g.created = g.released = 0;
    g.recordCount = 0;
    g.ready = true;
    {
        CacheGuard cache;
        std::fill(std::begin(g.cache), std::end(g.cache), CachePair{});
        g.ring = 0;
        g.cacheFrame = 0;
    }
    g.lock.initialize();
    return true;
}

void finalize()
{
    Registry& g = r();
    {
        TextureManager::lock();
        Guard guard(g.lock);
        streaming().clear();
        for (Node*& head : g.buckets) {
            while (head) {
                Node* next = head->next;
                freeRecord(head->record);
                g.nodes.give(head);
                head = next;
            }
        }
        g.recordCount = 0;
        g.created = g.released = 0;
        g.ready = false;
        if (heap().isCreated()) heap().destroy();
        {
            CacheGuard cache;
            std::fill(std::begin(g.cache), std::end(g.cache), CachePair{});
        }
        TextureManager::unlock();
    }
}

bool isInitialized()
{
    Guard guard(r().lock);
    return r().ready;
}

void lock() { r().lock.lockRaw(); }
void unlock() { r().lock.unlockRaw(); }

TextureInfo* find(uint32_t id)
{
    Guard guard(r().lock);
    return findLocked(id);
}

cTextureInstance* resolve(uint32_t id)
{
    Guard guard(r().lock);
    return valueOf(findLocked(id));
}

cTextureInstance* lookup(uint32_t id, uint32_t frame)
{
    if (id == 0) return nullptr;
    Registry& g = r();
    {
        CacheGuard cache;
        if (g.cacheFrame == frame)
            for (const CachePair& pair : g.cache)
                if (pair.id == id) return pair.entry;
    }
    // Resolved and cached under the registry lock, so a set's release
    // (which drops its ids' pairs under that lock) cannot slip between.
    Guard guard(g.lock);
    cTextureInstance* entry = valueOf(findLocked(id));
    CacheGuard cache;
    g.cache[g.ring % kCachePairs] = CachePair{id, entry};
    ++g.ring;
    return entry;
}

void resetFrameCache()
{
    const uint32_t frame = getFrameCounter();
    Registry& g = r();
    CacheGuard cache;
    g.cacheFrame = frame;
    std::fill(std::begin(g.cache), std::end(g.cache), CachePair{});
    g.ring = 0;
}

void forgetCached(uint32_t id)
{
    if (id == 0) return;
    CacheGuard cache;
    for (CachePair& pair : r().cache)
        if (pair.id == id) pair = CachePair{};
}

bool registerInstance(cTextureInstance* entry, uint32_t id)
{
    if (!entry || id == 0) return false;
    Registry& g = r();
    Guard guard(g.lock);
    if (!g.ready) return false;
    const bool secondary = (entry->flags & kTextureRowSecondary) != 0;
    if (TextureInfo* record = findLocked(id)) {
        entry->id = id;
        return linkValue(*record, entry, secondary);
    }
    ++g.created;
    TextureInfo* record = g.records.take();
    if (!record) return false;
    record->id = id;
    if (!linkValue(*record, entry, secondary) || !insert(record)) {
        freeRecord(record);
        return false;
    }
    entry->id = id;
    return true;
}

bool unregisterInstance(cTextureInstance* entry)
{
    if (!entry) return false;
    if (!(entry->flags & kTextureRowRegister)) return true;
    Registry& g = r();
    Guard guard(g.lock);
    TextureInfo* record = findLocked(entry->id);
    if (!record) return false;
    // An entry that is not linked (withdrawn already) changes nothing.
    if (!unlinkValue(*record, entry, (entry->flags & kTextureRowSecondary) != 0)) return false;
    if (record->count < 2) ++g.released;
    settle(record);
    return true;
}

TextureInfo* createPlaceholder(uint32_t id)
{
    Guard guard(r().lock);
    return placeholderLocked(id);
}

TextureInfo* acquire(uint32_t id)
{
    Guard guard(r().lock);
    if (id == 0 || !r().ready) return nullptr;
    TextureInfo* record = findLocked(id);
    if (!record) record = placeholderLocked(id);
    if (record) ++record->count;
    return record;
}

void releaseReference(TextureInfo* record)
{
    Guard guard(r().lock);
    if (!record || !r().ready) return;
    --record->count;
    if (record->flags & 0x700000u) ++r().released;
    settle(record);
}

void deleteRecord(TextureInfo* record)
{
    Guard guard(r().lock);
    if (!record || !r().ready) return;
    deleteLocked(record);
}

void forEachInBucket(uint32_t bucket, void (*visit)(void*, TextureInfo&), void* context)
{
    Guard guard(r().lock);
    if (bucket >= kBucketCount || !r().ready) return;
    for (Node* n = r().buckets[bucket]; n;) {
        Node* next = n->next;  // the visit may free n
        visit(context, *n->record);
        n = next;
    }
}

int32_t createdCount()
{
    Guard guard(r().lock);
    return r().created;
}

int32_t releasedCount()
{
    Guard guard(r().lock);
    return r().released;
}

void resetCreatedCount()
{
    Guard guard(r().lock);
    r().created = 0;
}

void resetReleasedCount()
{
    Guard guard(r().lock);
    r().released = 0;
}

uint32_t recordCount()
{
    Guard guard(r().lock);
    return r().recordCount;
}

PoolUse poolUse()
{
    Guard guard(r().lock);
    PoolUse use;
    use.records = r().records.inUse;
    use.links = r().links.inUse;
    use.nodes = r().nodes.inUse;
    use.heapBytes = gHeapUsed.load();
    return use;
}

HTextureStreamer::Device* streamingDevice() { return &streaming(); }

}  // namespace Hw::TextureInfoManager
