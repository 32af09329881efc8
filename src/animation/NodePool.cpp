#include "animation/NodePool.h"

#include "animation/SequenceData.h"

#include "animation/MotionNodeBlend.h"
#include "system/file/ErrorLog.h"

namespace Animation {
namespace Motion {

namespace {
NodePool gNodePool;
ControlNodePool gControlNodePool;
}  // namespace

// ---------------------------------------------------------------- handles

bool NodeHandleTable::create(Hw::cHeap* heap)
{
    if (entries_ || !heap) return false;
    void* block = heap->allocate(sizeof(Entry) * kSize, alignof(Entry));
    if (!block) return false;
    auto* entries = static_cast<Entry*>(block);
    for (uint32_t i = 0; i < kSize; ++i) {
        new (&entries[i].handle) std::atomic<int32_t>(kNone);
        new (&entries[i].node) std::atomic<Node*>(nullptr);
    }
    entries_ = entries;
    size_ = kSize;
    used_.store(0, std::memory_order_relaxed);
    nextIndex_ = 0;
    serial_ = 0;
    cs_.initialize();
    return true;
}

void NodeHandleTable::destroy()
{
    cs_.terminate();
    Hw::deallocate(entries_);
    entries_ = nullptr;
    size_ = 0;
    used_.store(0, std::memory_order_relaxed);
    nextIndex_ = 0;
    serial_ = 0;
}

int32_t NodeHandleTable::registerNode(Node* node)
{
    Hw::ScopedLock<Hw::cCriticalSection> guard(cs_);
    if (!entries_ || !node || used() >= size_) return kNone;
    uint32_t index = nextIndex_;
    uint32_t s = serial_;
    for (uint32_t n = 0; n < size_; ++n) {
        if (index >= size_) {
            index = 0;
            s = (s + 1) & 0xFFu;
        }
        if (entries_[index].handle.load(std::memory_order_relaxed) == kNone) break;
        ++index;
    }
    if (index >= size_ || entries_[index].handle.load(std::memory_order_relaxed) != kNone) return kNone;
    auto make = [index](uint32_t serial) { return ((serial << 16) | index) << 8; };
    // Handles from 0xFFFFFF00 up would read as -1 in bits 8-31, and handle
    // 0 (index 0, serial 0) as a slot number: the serial moves past both.
    while (make(s) >= 0xFFFFFF00u || make(s) < 16u) s = (s + 1) & 0xFFu;
    const int32_t handle = static_cast<int32_t>(make(s));
    entries_[index].node.store(node, std::memory_order_release);
    entries_[index].handle.store(handle, std::memory_order_release);
    used_.fetch_add(1, std::memory_order_relaxed);
    nextIndex_ = index + 1;
    serial_ = s;
    return handle;
}

void NodeHandleTable::releaseHandle(int32_t handle)
{
    if ((static_cast<uint32_t>(handle) & 0xFFFFFF00u) == 0xFFFFFF00u) return;
    Hw::ScopedLock<Hw::cCriticalSection> guard(cs_);
    const uint32_t index = static_cast<uint32_t>(handle >> 8) & 0xFFFFu;
    if (!entries_ || index >= size_) return;
    Entry& e = entries_[index];
    if (((e.handle.load(std::memory_order_relaxed) ^ handle) & ~0xFF) != 0) return;
    e.handle.store(kNone, std::memory_order_release);
    e.node.store(nullptr, std::memory_order_release);
    used_.fetch_sub(1, std::memory_order_relaxed);
}

// ---------------------------------------------------------------- pools

bool CountedPool::initialize(Hw::cHeap* heap, uint32_t capacity)
{
    if (heap_ || !heap) return false;
    cs_.initialize();
    heap_ = heap;
    capacity_ = capacity;
    count_.store(0, std::memory_order_relaxed);
    return true;
}

void CountedPool::finalize()
{
    heap_ = nullptr;
    capacity_ = 0;
    count_.store(0, std::memory_order_relaxed);
    cs_.terminate();
}

NodePool& NodePool::instance() { return gNodePool; }

bool NodePool::initialize(Hw::cHeap* heap)
{
    if (heap_ || table_.exists() || !heap) return false;
    if (!table_.create(heap)) return false;
    return CountedPool::initialize(heap, kCapacity);
}

void NodePool::finalize()
{
    CountedPool::finalize();
    table_.destroy();
}

bool NodePool::enter(Node* node)
{
    const int32_t handle = table_.registerNode(node);
    if (handle != NodeHandleTable::kNone && node->setHandle(handle)) return true;
    table_.releaseHandle(handle);
    free(node);
    return false;
}

void NodePool::destroy(Node* node)
{
    if (!node) return;
    Hw::ScopedLock<Hw::cCriticalSection> guard(cs_);
    if (NodeBlend* blend = kindCast<NodeBlend>(node->parent())) blend->forgetEntry(node);
    node->unlinkFromParent();
    node->release();
    table_.releaseHandle(node->getHandle());
    free(node);
}

ControlNodePool& ControlNodePool::instance() { return gControlNodePool; }

uint32_t reportLiveNodes(const char* when)
{
    uint32_t live = 0;
    gNodePool.handles().forEachLive([&](int32_t handle, Node* node) {
        if (live++ == 0) Hw::cErrorLog::instance().warning("motion nodes still live at %s:", when);
        Hw::cErrorLog::instance().warning("  node %08x id %d \"%s\"", static_cast<uint32_t>(handle),
                                          node ? node->getId() : 0, node ? node->getName() : "");
    });
    return live;
}

}  // namespace Motion

namespace {
Hw::cHeapFixed gSequenceDataHeap;
}

Hw::cHeapFixed& sequenceDataHeap() { return gSequenceDataHeap; }

}  // namespace Animation

bool initializeAnimationSystem(Hw::cHeap* gameHeap)
{
    using namespace Animation;
    Motion::NodePool& pool = Motion::NodePool::instance();
    if (pool.heap() || pool.handles().exists()) return true;
    if (!gameHeap || !pool.initialize(gameHeap)) return false;
    Hw::cHeapFixed& sequenceHeap = sequenceDataHeap();
    if (!sequenceHeap.create(kSequenceDataBlockSize, kSequenceDataBlockCount, kSequenceDataAlignment, gameHeap,
                                  "FactoryFixed")) {
        pool.finalize();
        return false;
    }
    if (!Motion::ControlNodePool::instance().initialize(gameHeap)) {
        sequenceHeap.destroy();
        pool.finalize();
        return false;
    }
    return true;
}

void finalizeAnimationSystem()
{
    using namespace Animation;
    Motion::reportLiveNodes("program end");
    Hw::cHeapFixed& sequenceHeap = sequenceDataHeap();
    Motion::NodePool::instance().finalize();
    if (sequenceHeap.isCreated()) {
        // Every sequence data object goes with its block.
        void* block = sequenceHeap.getNextBlock(nullptr);
        while (block) {
            void* next = sequenceHeap.getNextBlock(block);
            SequenceData::destroy(static_cast<SequenceData*>(block));
            block = next;
        }
        sequenceHeap.destroy();
    }
    Motion::ControlNodePool::instance().finalize();
}
