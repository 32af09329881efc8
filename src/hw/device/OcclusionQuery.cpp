#include "hw/device/OcclusionQuery.h"

#include <memory>
#include <new>

#include "hw/device/Device.h"
#include "hw/device/TargetTexture.h"
#include "platform/gfx.h"
#include "system/mem/Heap.h"
#include "system/thread/LFFreeList.h"

namespace Hw {

namespace OcclusionQueryManager {

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

// The system allocator as a heap, for pools made without one.
class cSystemHeap final : public cHeap {
public:
    void destroy() override {}
    bool isCreated() const override { return true; }
    std::size_t getTotalSize() const override { return 0; }
    std::size_t getUsedSize() const override { return 0; }
    std::size_t getFreeSize() const override { return 0; }
    bool createChildArea(PrivateHeap**, std::size_t) override { return false; }
    void releaseChildArea(PrivateHeap**, std::size_t) override {}
    void* alloc(std::size_t size, std::size_t alignment, uint32_t, uint32_t) override
    {
        return systemAllocate(size, alignment);
    }
    void dealloc(void* block, uint32_t flags) override { deallocate(block, flags); }
};
cSystemHeap& systemHeap()
{
    static auto* heap = new cSystemHeap();
    return *heap;
}

struct Pool {
    cHwLFFreeListTemp<_QUERY_WORK> records;
    std::unique_ptr<uint32_t[]> queries;  // the query objects' handles
    uint32_t count = 0;
    // The new-record stack: top index and change tag in one word.
    alignas(8) std::atomic<uint64_t> fresh{kNone};
    std::atomic<int32_t> freshCount{0};
    _QUERY_WORK* inUse = nullptr;
};
Pool& pool()
{
    static auto* p = new Pool();
    return *p;
}

constexpr uint64_t pack(uint32_t index, uint32_t tag) { return uint64_t(tag) << 32 | index; }

// The record of an index whose query is held, else null.
_QUERY_WORK* held(int32_t index)
{
    Pool& p = pool();
    if (index < 0 || static_cast<uint32_t>(index) >= p.count) return nullptr;
    _QUERY_WORK* w = p.records.getRecord(static_cast<uint32_t>(index));
    return w && w->query.load(std::memory_order_acquire) ? w : nullptr;
}

void releaseQueries()
{
    Pool& p = pool();
    platform::GraphicsBackend* backend = Device::backend();
    for (uint32_t i = 0; i < p.count; ++i) {
        uint32_t& slot = p.queries[i];
        DeviceResourceRegistry::removeSlot(&slot);
        if (!slot) continue;
        if (backend) backend->destroyQuery(slot);
        slot = 0;
    }
    p.queries.reset();
    p.records.reset();
    // The records hold no resources: the block goes as it is.
    p.records.~cHwLFFreeListTemp<_QUERY_WORK>();
    new (&p.records) cHwLFFreeListTemp<_QUERY_WORK>();
    p.count = 0;
    p.fresh.store(kNone, std::memory_order_relaxed);
    p.freshCount.store(0, std::memory_order_relaxed);
    p.inUse = nullptr;
}

}  // namespace

bool initialize(uint32_t count, cHeap* heap)
{
    Pool& p = pool();
    if (p.count) releaseQueries();
    platform::GraphicsBackend* backend = Device::backend();
    if (!backend || count == 0) return false;
    // 1
    if (!p.records.initialize(count, heap ? heap : &systemHeap())) return false;
    for (uint32_t i = 0; i < count; ++i) new (p.records.getRecord(i)) _QUERY_WORK();
    // 2
    p.queries.reset(new (std::nothrow) uint32_t[count]());
    p.count = count;
    if (!p.queries) {
        releaseQueries();
        return false;
    }
    // 3
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t& slot = p.queries[i];
        slot = backend->createQuery();
        if (!slot || !DeviceResourceRegistry::add(slot, kResourceQuery, &slot, 0, 0, 0, 0, 0, nullptr, 0)) {
            if (slot) backend->destroyQuery(slot);
            slot = 0;
            releaseQueries();
            return false;
        }
    }
    // 4
    p.inUse = nullptr;
    return true;
}

void finalize()
{
    if (!pool().count) return;
    poll();
    releaseQueries();
}

int32_t allocate()
{
    Pool& p = pool();
    // 1-2
    _QUERY_WORK* w = p.records.pop();
    if (!w) return -1;
    // 3
    const uint32_t index = p.records.indexOfRecord(w);
    if (index == kNone) return -1;
    w->state = w->polled = w->valid = 0;
    w->result = 0;
    w->previous = w->next = nullptr;
    w->query.store(&p.queries[index], std::memory_order_release);
    // 4
    uint64_t head = p.fresh.load(std::memory_order_relaxed);
    for (;;) {
        w->link.store(static_cast<uint32_t>(head), std::memory_order_relaxed);
        if (p.fresh.compare_exchange_weak(head, pack(index, static_cast<uint32_t>(head >> 32) + 1),
                                          std::memory_order_release, std::memory_order_relaxed))
            break;
    }
    p.freshCount.fetch_add(1, std::memory_order_relaxed);
    return static_cast<int32_t>(index);
}

bool free(int32_t index)
{
    _QUERY_WORK* w = held(index);
    if (!w) return false;
    w->query.store(nullptr, std::memory_order_release);
    return true;
}

namespace {
// Issues the begin or the end of a held query; state |= bit.
bool issue(int32_t index, bool begin)
{
    _QUERY_WORK* w = held(index);
    platform::GraphicsBackend* backend = Device::backend();
    if (!w || !backend || !backend->issueQuery(*w->query.load(std::memory_order_relaxed), begin)) return false;
    w->state |= begin ? 1 : 2;
    return true;
}
}  // namespace

bool begin(int32_t index) { return issue(index, true); }
bool end(int32_t index) { return issue(index, false); }

bool getResult(uint32_t* out, int32_t index)
{
    if (out) *out = 0;
    _QUERY_WORK* w = held(index);
    if (!w || !w->polled) return false;
    if (out) *out = w->result;
    return true;
}

bool getValidResult(uint32_t* out, int32_t index)
{
    if (out) *out = 0;
    _QUERY_WORK* w = held(index);
    if (!w || !w->polled || !w->valid) return false;
    if (out) *out = w->result;
    return true;
}

_QUERY_WORK* getWork(int32_t index) { return held(index); }
uint32_t getCount() { return pool().count; }
uint32_t getUsedCount()
{
    Pool& p = pool();
    return p.count - static_cast<uint32_t>(p.records.getFreeCount());
}

void poll()
{
    Pool& p = pool();
    if (!p.count) return;
    // 1: the whole new-record stack at once.
    uint64_t head = p.fresh.load(std::memory_order_relaxed);
    while (!p.fresh.compare_exchange_weak(head, pack(kNone, static_cast<uint32_t>(head >> 32) + 1),
                                          std::memory_order_acquire, std::memory_order_relaxed)) {
    }
    for (uint32_t i = static_cast<uint32_t>(head); i != kNone;) {
        _QUERY_WORK* w = p.records.getRecord(i);
        if (!w) break;
        i = w->link.load(std::memory_order_relaxed);
        w->link.store(kNone, std::memory_order_relaxed);
        w->previous = nullptr;
        w->next = p.inUse;
        if (p.inUse) p.inUse->previous = w;
        p.inUse = w;
        p.freshCount.fetch_sub(1, std::memory_order_relaxed);
    }
    // 2
    platform::GraphicsBackend* backend = Device::backend();
    for (_QUERY_WORK* w = p.inUse; w;) {
        _QUERY_WORK* next = w->next;
        if (uint32_t* query = w->query.load(std::memory_order_acquire)) {
            w->polled = w->valid = 0;
            w->result = 0;
            if (w->state == 3) {
                uint32_t samples = 0;
                if (backend && backend->getQueryData(*query, samples) == platform::QueryStatus::Ok) {
                    w->result = samples;
                    w->valid = 1;
                }
                w->polled = 1;
            }
            w->state = 0;
        } else {
            (w->previous ? w->previous->next : p.inUse) = w->next;
            if (w->next) w->next->previous = w->previous;
            w->previous = w->next = nullptr;
            p.records.push(w);
        }
        w = next;
    }
}

}  // namespace OcclusionQueryManager

}  // namespace Hw
