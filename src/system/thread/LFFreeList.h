#pragma once
// A lock-free pool of `count` records of type T in one block, with a stack of
// the free ones. Any number of threads may pop and push at once.
//
// The stack head packs the index of the top record (32 bits) with a change
// tag (32 bits) into one 64-bit word; every pop bumps the tag, so a pop that
// raced with a pop-push pair of the same record fails and retries. The links
// of the free stack live in an index array beside the records, so owners may
// use every byte of a record they hold.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include "system/mem/Heap.h"

namespace Hw {

template <class T>
class cHwLFFreeListTemp {
public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    cHwLFFreeListTemp() = default;
    virtual ~cHwLFFreeListTemp() { release(); }
    cHwLFFreeListTemp(const cHwLFFreeListTemp&) = delete;
    cHwLFFreeListTemp& operator=(const cHwLFFreeListTemp&) = delete;

    // Takes room for `count` records from `heap` (alignment 32) and puts all
    // of them on the stack. Frees an existing block first. False when the
    // heap cannot supply the block.
    bool initialize(uint32_t count, cHeap* heap)
    {
        release();
        if (!heap || count == 0 || count == kNone) return false;
        const std::size_t recordBytes = (static_cast<std::size_t>(count) * sizeof(T) + 31) & ~std::size_t(31);
        const std::size_t bytes = recordBytes + static_cast<std::size_t>(count) * (sizeof(Link));
        void* block = heap->allocate(bytes, 32, kMemoryNormal, 0);
        if (!block) return false;
        block_ = static_cast<T*>(block);
        links_ = reinterpret_cast<Link*>(static_cast<char*>(block) + recordBytes);
        for (uint32_t i = 0; i < count; ++i) new (&links_[i]) Link();
        count_ = count;
        heap_ = heap;
        reset();
        return true;
    }

    // Empties the stack and pushes every record in index order, so the last
    // record is on top and is handed out first. Not thread-safe.
    void reset()
    {
        head_.store(pack(kNone, 0), std::memory_order_relaxed);
        onStack_.store(0, std::memory_order_relaxed);
        for (uint32_t i = 0; i < count_; ++i) {
            links_[i].next.store(i == 0 ? kNone : i - 1, std::memory_order_relaxed);
            links_[i].free.store(1, std::memory_order_relaxed);
        }
        if (count_) head_.store(pack(count_ - 1, 0), std::memory_order_release);
        onStack_.store(static_cast<int32_t>(count_), std::memory_order_release);
    }

    // A free record, or null when none is left.
    T* pop()
    {
        uint64_t head = head_.load(std::memory_order_acquire);
        for (;;) {
            const uint32_t top = indexOf(head);
            if (top == kNone) return nullptr;
            const uint32_t next = links_[top].next.load(std::memory_order_relaxed);
            const uint64_t desired = pack(next, tagOf(head) + 1);
            if (head_.compare_exchange_weak(head, desired, std::memory_order_acq_rel, std::memory_order_acquire)) {
                links_[top].free.store(0, std::memory_order_relaxed);
                onStack_.fetch_sub(1, std::memory_order_relaxed);
                return &block_[top];
            }
        }
    }

    // Gives a record back. False, and nothing pushed, for a record that is
    // not one of this pool's or that is already free.
    bool push(T* record)
    {
        const uint32_t index = indexOfRecord(record);
        if (index == kNone) return false;
        if (links_[index].free.exchange(1, std::memory_order_relaxed) != 0) return false;
        uint64_t head = head_.load(std::memory_order_relaxed);
        for (;;) {
            links_[index].next.store(indexOf(head), std::memory_order_relaxed);
            const uint64_t desired = pack(index, tagOf(head));
            if (head_.compare_exchange_weak(head, desired, std::memory_order_release, std::memory_order_relaxed))
                break;
        }
        onStack_.fetch_add(1, std::memory_order_relaxed);
        return true;
    }

    // Record i, or null outside 0..count - 1.
    T* getRecord(uint32_t index) const { return index < count_ ? &block_[index] : nullptr; }
    // The index of a record of this pool, or kNone for any other address.
    uint32_t indexOfRecord(const T* record) const
    {
        if (!block_ || !record) return kNone;
        const auto at = reinterpret_cast<std::uintptr_t>(record);
        const auto base = reinterpret_cast<std::uintptr_t>(block_);
        if (at < base || at >= base + static_cast<std::uintptr_t>(count_) * sizeof(T)) return kNone;
        if ((at - base) % sizeof(T) != 0) return kNone;
        return static_cast<uint32_t>((at - base) / sizeof(T));
    }
    bool contains(const T* record) const { return indexOfRecord(record) != kNone; }

    uint32_t getCount() const { return count_; }
    // Records on the stack; advisory while other threads pop and push.
    int32_t getFreeCount() const { return onStack_.load(std::memory_order_relaxed); }
    T* getBlock() const { return block_; }
    cHeap* getHeap() const { return heap_; }

private:
    struct Link {
        std::atomic<uint32_t> next{kNone};
        std::atomic<uint32_t> free{0};
    };

    static constexpr uint64_t pack(uint32_t index, uint32_t tag) { return uint64_t(tag) << 32 | index; }
    static constexpr uint32_t indexOf(uint64_t head) { return static_cast<uint32_t>(head); }
    static constexpr uint32_t tagOf(uint64_t head) { return static_cast<uint32_t>(head >> 32); }

    void release()
    {
        if (block_) deallocate(block_, 0);
        block_ = nullptr;
        links_ = nullptr;
        count_ = 0;
        heap_ = nullptr;
        head_.store(pack(kNone, 0), std::memory_order_relaxed);
        onStack_.store(0, std::memory_order_relaxed);
    }

    alignas(8) std::atomic<uint64_t> head_{pack(kNone, 0)};
    std::atomic<int32_t> onStack_{0};
    T* block_ = nullptr;
    Link* links_ = nullptr;
    uint32_t count_ = 0;
    cHeap* heap_ = nullptr;
};

}  // namespace Hw
