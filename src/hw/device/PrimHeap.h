#pragma once
// Frame memory for immediate primitives: a linear heap for the primitive
// objects, a vertex-buffer heap and an index-buffer heap, each handed out by
// one compare-and-swap on its used counter so any thread allocates at once.
// On a heap of at least 64 blocks a thread takes a block at a time and
// serves its small allocations from it without touching the shared counter;
// `used` then counts the blocks taken (the tail of a thread's last block is
// given back when it is the heap's top).
// `PrimHeapPair` holds two sets: one is built into during a frame while the
// other, built the frame before, is drawn; `swap` changes their roles once a
// frame. The buffer heaps write into CPU copies; unlocking a heap (at the
// swap) sends the range used to its device buffer.
#include "hw/device/LinearBuffer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Hw {

class cHeap;
class cVertexBuffer;
class cIndexBuffer;

// Gives a heap a number never used before: the blocks threads hold of it
// from earlier rounds are forgotten.
void newRound(std::atomic<uint64_t>& round);

class cPrimHeap {
public:
    cPrimHeap() = default;
    virtual ~cPrimHeap() { release(); }
    cPrimHeap(const cPrimHeap&) = delete;
    cPrimHeap& operator=(const cPrimHeap&) = delete;

    // A block of `bytes` (32-byte aligned) from `heap`, or the C allocator
    // without one.
    bool create(uint32_t bytes, cHeap* heap);
    void release();
    void reset()
    {
        base_ = memory_;
        used_.store(0, std::memory_order_release);
        newRound(round_);
    }

    std::byte* memory() const { return memory_; }
    std::byte* base() const { return base_; }
    uint32_t size() const { return size_; }
    uint32_t used() const { return used_.load(std::memory_order_acquire); }

private:
    friend struct LinearBuffer;
    std::byte* memory_ = nullptr;
    std::byte* base_ = nullptr;
    uint32_t size_ = 0;
    alignas(64) std::atomic<uint32_t> used_{0};
    std::atomic<uint64_t> round_{0};
    bool fromHeap_ = false;
};

class cVertexBufferHeap {
public:
    cVertexBufferHeap() = default;
    ~cVertexBufferHeap() { release(); }
    cVertexBufferHeap(const cVertexBufferHeap&) = delete;
    cVertexBufferHeap& operator=(const cVertexBufferHeap&) = delete;

    // A device buffer of `size` bytes and its CPU copy; false when one
    // exists already, without a device, or when the device refuses.
    bool create(uint32_t size, cHeap* heap);
    // Fills `record` with a window of stride x count bytes (rounded up to 4);
    // false while unlocked or when it does not fit.
    bool alloc(cVertexBuffer* record, uint32_t stride, uint32_t count);
    // Windows of `count` vertices for several streams, back to back, taken
    // at once; false (no record touched) when they do not fit.
    bool alloc(cVertexBuffer* const* records, const uint32_t* strides, uint32_t streams, uint32_t count);
    // Opens the CPU copy for allocations.
    bool lock();
    // Sends the used range to the device buffer and closes the copy.
    void unlock();
    void reset()
    {
        used_.store(0, std::memory_order_release);
        newRound(round_);
    }
    void release();

    uint32_t buffer() const { return buffer_; }
    uint32_t size() const { return size_; }
    uint32_t used() const { return used_.load(std::memory_order_acquire); }
    std::byte* locked() const { return locked_; }
    // Bytes sent to device buffers by all unlocks so far.
    static uint64_t uploadedBytes();

private:
    uint32_t buffer_ = 0;
    uint32_t owned_ = 0;
    uint32_t generation_ = 0;
    uint32_t size_ = 0;
    alignas(64) std::atomic<uint32_t> used_{0};
    std::atomic<uint64_t> round_{0};
    std::unique_ptr<std::byte[]> copy_;
    std::byte* locked_ = nullptr;
};

class cIndexBufferHeap {
public:
    cIndexBufferHeap() = default;
    virtual ~cIndexBufferHeap() { release(); }
    cIndexBufferHeap(const cIndexBufferHeap&) = delete;
    cIndexBufferHeap& operator=(const cIndexBufferHeap&) = delete;

    // `count` indices of `indexSize` bytes (2 or 4).
    bool create(uint32_t indexSize, uint32_t count, cHeap* heap);
    // A window of `count` indices; an odd 16-bit count takes one slot more.
    bool alloc(cIndexBuffer* record, uint32_t count);
    bool lock();
    void unlock();
    void reset()
    {
        used_.store(0, std::memory_order_release);
        newRound(round_);
    }
    void release();

    uint32_t buffer() const { return buffer_; }
    uint32_t indexSize() const { return indexSize_; }
    uint32_t capacity() const { return capacity_; }
    uint32_t used() const { return used_.load(std::memory_order_acquire); }
    std::byte* locked() const { return locked_; }

private:
    uint32_t buffer_ = 0;
    uint32_t owned_ = 0;
    uint32_t generation_ = 0;
    uint32_t indexSize_ = 0;
    uint32_t capacity_ = 0;
    alignas(64) std::atomic<uint32_t> used_{0};
    std::atomic<uint64_t> round_{0};
    std::unique_ptr<std::byte[]> copy_;
    std::byte* locked_ = nullptr;
};

struct PrimHeapPair {
    PrimHeapPair() = default;
    ~PrimHeapPair();
    PrimHeapPair(const PrimHeapPair&) = delete;
    PrimHeapPair& operator=(const PrimHeapPair&) = delete;

    // Two sets of primBytes/2 object bytes, vertexBytes/2 vertex bytes and
    // indexParam/2 16-bit indices; the set with index 1 is current after.
    bool initialize(uint32_t primBytes, uint32_t vertexBytes, uint32_t indexParam, cHeap* heap);
    void release();
    void swap();
    void swapPrimHeaps();
    void swapBufferHeaps();

    cPrimHeap* currentPrim = nullptr;
    cVertexBufferHeap* currentVertex = nullptr;
    cIndexBufferHeap* currentIndex = nullptr;
    cPrimHeap* previousPrim = nullptr;
    cVertexBufferHeap* previousVertex = nullptr;
    cIndexBufferHeap* previousIndex = nullptr;
    uint32_t primSelector = 0;
    uint32_t bufferSelector = 0;
    cPrimHeap prim[2];
    cVertexBufferHeap vertex[2];
    cIndexBufferHeap index[2];
};

extern PrimHeapPair g_PrimHeapPair;

// The start-up sizes of the global pair.
inline constexpr uint32_t kPrimHeapBytes = 2621440;
inline constexpr uint32_t kPrimVertexBytes = 3448832;
inline constexpr uint32_t kPrimIndexParam = 2142208;

}  // namespace Hw
