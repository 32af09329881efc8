#pragma once
// The program-wide services behind the motion nodes, created once at start
// (`initializeAnimationSystem`) and destroyed at the end
// (`finalizeAnimationSystem`):
//
//  - NodeHandleTable: 1536 entries that turn a node handle into its node.
//    A handle holds the entry index in bits 8-23, a generation (serial) in
//    bits 24-31 and 0 in bits 0-7; it is never -1, never below 16 (so it is
//    never taken for a slot number) and never 0xFFFFFF00 or above.
//  - NodePool: limits and counts the live motion nodes of all kinds (1024),
//    allocates them on the game heap and registers their handles.
//  - ControlNodePool: the same count and limit (1024) for control nodes.
//  - The "FactoryFixed" heap: 1024 fixed blocks for sequence data objects.
//
// Locks: allocation and freeing run under the pool's lock, handle changes
// under the table's own lock, always taken inside the pool's. Lookups take
// no lock: each entry is a pair of atomics whose handle is written last on
// registration and first on release, and read before and after the node.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include "animation/MotionNode.h"
#include "system/mem/HeapFixed.h"
#include "system/mem/ResourceHeaps.h"
#include "system/thread/CriticalSection.h"

namespace Animation {

// The size of one sequence data object, the block size of the
// "FactoryFixed" heap (the object size rounded to 16 bytes); the sequence
// data type asserts that they agree.
constexpr std::size_t kSequenceDataBlockSize = 320;
constexpr uint32_t kSequenceDataBlockCount = 1024;
constexpr std::size_t kSequenceDataAlignment = 16;

namespace Motion {

class NodeHandleTable {
public:
    static constexpr uint32_t kSize = 1536;
    static constexpr int32_t kNone = -1;

    NodeHandleTable() = default;
    NodeHandleTable(const NodeHandleTable&) = delete;
    NodeHandleTable& operator=(const NodeHandleTable&) = delete;

    // Allocates the entries (all free) on heap and sets up the lock.
    bool create(Hw::cHeap* heap);
    void destroy();
    bool exists() const { return entries_ != nullptr; }

    // A new handle for node; -1 when the table is full or does not exist.
    int32_t registerNode(Node* node);
    // Frees the entry of a handle that is live; anything else is ignored.
    void releaseHandle(int32_t handle);
    // The node of a live handle; null for -1, for a handle never given out
    // and for one whose node was freed. Takes no lock.
    Node* find(int32_t handle) const
    {
        const uint32_t index = static_cast<uint32_t>(handle >> 8) & 0xFFFFu;
        if (index >= size_ || !entries_) return nullptr;
        // Handle, node, handle again: a node read while its entry was freed
        // or reused comes with a changed handle. No branch on the outcome,
        // so live and stale handles cost the same.
        const Entry& e = entries_[index];
        const int32_t before = e.handle.load(std::memory_order_acquire);
        Node* node = e.node.load(std::memory_order_acquire);
        const int32_t after = e.handle.load(std::memory_order_relaxed);
        const bool match = (((before ^ handle) & ~0xFF) == 0) & (after == before);
        return reinterpret_cast<Node*>(reinterpret_cast<uintptr_t>(node) & (uintptr_t(0) - uintptr_t(match)));
    }

    uint32_t size() const { return size_; }
    uint32_t used() const { return used_.load(std::memory_order_relaxed); }
    uint32_t serial() const { return serial_; }
    uint32_t nextIndex() const { return nextIndex_; }
    Hw::cCriticalSection& criticalSection() { return cs_; }
    // Test hook: where the next search starts and the serial it uses.
    void setCursorForTest(uint32_t nextIndex, uint32_t serial)
    {
        nextIndex_ = nextIndex;
        serial_ = serial & 0xFFu;
    }

    // Calls fn (handle, node) for every live entry, under the table's lock.
    template <class Fn>
    void forEachLive(Fn&& fn)
    {
        Hw::ScopedLock<Hw::cCriticalSection> guard(cs_);
        if (!entries_) return;
        for (uint32_t i = 0; i < size_; ++i) {
            const int32_t h = entries_[i].handle.load(std::memory_order_relaxed);
            if (h != kNone) fn(h, entries_[i].node.load(std::memory_order_relaxed));
        }
    }

private:
    struct Entry {
        std::atomic<int32_t> handle;
        std::atomic<Node*> node;
    };

    uint32_t size_ = 0;
    std::atomic<uint32_t> used_{0};
    uint32_t nextIndex_ = 0;
    uint32_t serial_ = 0;
    Entry* entries_ = nullptr;
    Hw::cCriticalSection cs_;
};

// The lock, heap, limit and count that both node pools keep.
class CountedPool {
public:
    // False when already set up or without a heap.
    bool initialize(Hw::cHeap* heap, uint32_t capacity);
    void finalize();

    Hw::cHeap* heap() const { return heap_; }
    uint32_t capacity() const { return capacity_; }
    uint32_t count() const { return count_.load(std::memory_order_relaxed); }
    Hw::cCriticalSection& criticalSection() { return cs_; }

protected:
    // A new T counted against the limit; null when the pool is not set up
    // or full, or the heap has no block. The caller holds the lock.
    template <class T>
    T* construct()
    {
        if (!heap_ || count() >= capacity_) return nullptr;
        T* object = new (heap_) T();
        if (object) count_.fetch_add(1, std::memory_order_relaxed);
        return object;
    }
    // Deletes an object of the pool; the caller holds the lock.
    template <class T>
    void free(T* object)
    {
        delete object;
        count_.fetch_sub(1, std::memory_order_relaxed);
    }

    Hw::cCriticalSection cs_;
    Hw::cHeap* heap_ = nullptr;
    uint32_t capacity_ = 0;
    std::atomic<uint32_t> count_{0};
};

class NodePool : public CountedPool {
public:
    static constexpr uint32_t kCapacity = 1024;

    static NodePool& instance();

    bool initialize(Hw::cHeap* heap);
    void finalize();

    // A new node of kind T with its handle; null when the pool is not set
    // up or full, when the heap has no block, or when the handle table is
    // full (nothing is left behind then).
    template <class T>
    T* create()
    {
        Hw::ScopedLock<Hw::cCriticalSection> guard(cs_);
        T* node = construct<T>();
        return node && enter(node) ? node : nullptr;
    }
    // Unlinks the node, releases it (its subtree is freed the same way),
    // drops its handle and deletes it.
    void destroy(Node* node);

    NodeHandleTable& handles() { return table_; }

private:
    // Registers a just-built node; on failure frees it again.
    bool enter(Node* node);

    NodeHandleTable table_;
};

// The pool of control-tree nodes: a count and a limit over blocks of the
// game heap.
class ControlNodePool : public CountedPool {
public:
    static constexpr uint32_t kCapacity = 1024;

    static ControlNodePool& instance();

    bool initialize(Hw::cHeap* heap) { return CountedPool::initialize(heap, kCapacity); }

    template <class T>
    T* create()
    {
        Hw::ScopedLock<Hw::cCriticalSection> guard(cs_);
        return construct<T>();
    }
    template <class T>
    void destroy(T* node)
    {
        if (!node) return;
        Hw::ScopedLock<Hw::cCriticalSection> guard(cs_);
        free(node);
    }
};

// Writes one line per live motion node (handle, slot id, name) to the
// error log, headed by `when`; returns how many are live.
uint32_t reportLiveNodes(const char* when);

}  // namespace Motion

// The sequence data heap ("FactoryFixed"); not created outside the
// animation system's lifetime.
Hw::cHeapFixed& sequenceDataHeap();

}  // namespace Animation

// Once at program start, on the game heap: the handle table, the node pool,
// the sequence data heap and the control node pool. Does nothing (true)
// when already done; false, with nothing left behind, when an allocation
// fails.
bool initializeAnimationSystem(Hw::cHeap* gameHeap = &g_GlobalHeap);
// Once at program end; any node still live is reported first.
void finalizeAnimationSystem();
