#include "hw/device/PrimHeap.h"

#include "hw/device/Device.h"
#include "hw/device/VertexBuffer.h"
#include "platform/gfx.h"
#include "system/mem/Heap.h"

#include <cstring>
#include <new>

namespace Hw {

PrimHeapPair g_PrimHeapPair;

namespace {

std::atomic<uint64_t> gUploaded{0};

// One compare-and-swap loop: the offset of `size` units aligned to
// `alignment` within `capacity`, or false when it does not fit.
bool bump(std::atomic<uint32_t>& used, uint64_t size, uint64_t alignment, uint64_t capacity, uint32_t& offset)
{
    uint32_t seen = used.load(std::memory_order_relaxed);
    for (;;) {
        const uint64_t start = (uint64_t(seen) + alignment - 1) & ~(alignment - 1);
        if (start + size > capacity) return false;
        if (used.compare_exchange_weak(seen, uint32_t(start + size), std::memory_order_acq_rel,
                                       std::memory_order_relaxed)) {
            offset = uint32_t(start);
            return true;
        }
    }
}

std::atomic<uint64_t> gRounds{0};

// Block sizes of the three heaps (bytes, bytes, indices).
constexpr uint32_t kPrimBlock = 16u << 10, kVertexBlock = 16u << 10, kIndexBlock = 4096;
constexpr uint64_t kBlocksForReservation = 64;

// A thread's block of one heap round: [next, end) is still free.
struct ThreadBlock {
    uint64_t round = 0;
    uint32_t next = 0, end = 0;
};
constexpr int kThreadBlocks = 8;
thread_local ThreadBlock tBlocks[kThreadBlocks];
thread_local int tNextBlock = 0, tLastBlock = 0;

ThreadBlock& blockOf(uint64_t round)
{
    if (tBlocks[tLastBlock].round == round) return tBlocks[tLastBlock];
    for (int i = 0; i < kThreadBlocks; ++i)
        if (tBlocks[i].round == round) {
            tLastBlock = i;
            return tBlocks[i];
        }
    tLastBlock = tNextBlock;
    ThreadBlock& b = tBlocks[tNextBlock];
    tNextBlock = (tNextBlock + 1) % kThreadBlocks;
    b = ThreadBlock{round, 0, 0};
    return b;
}

// `size` units aligned to `alignment`: from the calling thread's block of
// the heap when it has room, else from a new block (the old block's tail
// given back when it is the heap's top), else taken exactly. Large requests
// and small heaps always take exactly.
bool take(std::atomic<uint32_t>& used, const std::atomic<uint64_t>& roundOf, uint64_t size, uint64_t alignment,
          uint64_t capacity, uint32_t block, uint32_t& offset)
{
    if (capacity < kBlocksForReservation * block) return bump(used, size, alignment, capacity, offset);
    ThreadBlock& b = blockOf(roundOf.load(std::memory_order_acquire));
    const bool small = size * 4 <= block;
    const uint64_t start = (uint64_t(b.next) + alignment - 1) & ~(alignment - 1);
    if (small && b.end && start + size <= b.end) {
        b.next = uint32_t(start + size);
        offset = uint32_t(start);
        return true;
    }
    if (b.end) {
        uint32_t top = b.end;
        used.compare_exchange_strong(top, b.next, std::memory_order_acq_rel, std::memory_order_relaxed);
        b.next = b.end = 0;
    }
    uint32_t first;
    if (small && bump(used, block, alignment, capacity, first)) {
        b.next = uint32_t(first + size);
        b.end = first + block;
        offset = first;
        return true;
    }
    return bump(used, size, alignment, capacity, offset);
}

// Sends `bytes` of `copy` to the device buffer.
void upload(uint32_t buffer, uint32_t generation, const std::byte* copy, uint32_t bytes)
{
    platform::GraphicsBackend* b = Device::backend();
    if (!bytes || !buffer || !b || generation != Device::generation()) return;
    void* target = b->lockBuffer(buffer, 0, bytes);
    if (!target) return;
    std::memcpy(target, copy, bytes);
    b->unlockBuffer(buffer);
    gUploaded.fetch_add(bytes, std::memory_order_relaxed);
}

void destroyDeviceBuffer(uint32_t& buffer, uint32_t owned, uint32_t generation)
{
    platform::GraphicsBackend* b = Device::backend();
    if (buffer && owned && b && generation == Device::generation()) b->destroyBuffer(buffer);
    buffer = 0;
}

// A device buffer of `bytes` and its CPU copy; 0 (nothing held) on failure.
uint32_t createBufferWithCopy(platform::BufferKind kind, uint64_t bytes, std::unique_ptr<std::byte[]>& copy)
{
    platform::GraphicsBackend* b = Device::backend();
    if (!b || bytes == 0 || bytes > 0xFFFFFFFFu) return 0;
    uint32_t buffer = b->createBuffer(kind, uint32_t(bytes), nullptr);
    if (!buffer) return 0;
    copy.reset(new (std::nothrow) std::byte[bytes]);
    if (!copy) destroyDeviceBuffer(buffer, 1, Device::generation());
    return buffer;
}

}  // namespace

void newRound(std::atomic<uint64_t>& round)
{
    round.store(gRounds.fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_release);
}

// ---- Object heap ----

bool cPrimHeap::create(uint32_t bytes, cHeap* heap)
{
    release();
    if (bytes == 0) return false;
    void* block = heap ? heap->allocate(bytes, 32) : ::operator new(bytes, std::align_val_t(32), std::nothrow);
    if (!block) return false;
    memory_ = base_ = static_cast<std::byte*>(block);
    fromHeap_ = heap != nullptr;
    size_ = bytes;
    used_.store(0, std::memory_order_release);
    newRound(round_);
    return true;
}

void cPrimHeap::release()
{
    if (memory_) {
        if (fromHeap_)
            Hw::deallocate(memory_);
        else
            ::operator delete(memory_, std::align_val_t(32));
    }
    memory_ = base_ = nullptr;
    size_ = 0;
    used_.store(0, std::memory_order_release);
    newRound(round_);
}

void* LinearBuffer::alloc(cPrimHeap* heap, size_t size, size_t alignment)
{
    if (!heap || !heap->memory_ || alignment == 0 || (alignment & (alignment - 1)) || size > heap->size_)
        return nullptr;
    uint32_t offset;
    if (!take(heap->used_, heap->round_, size, alignment, heap->size_, kPrimBlock, offset)) return nullptr;
    return heap->base_ + offset;
}

// ---- Vertex-buffer heap ----

uint64_t cVertexBufferHeap::uploadedBytes() { return gUploaded.load(std::memory_order_relaxed); }

bool cVertexBufferHeap::create(uint32_t size, cHeap*)
{
    if (buffer_ || copy_) return false;
    const uint32_t buffer = createBufferWithCopy(platform::BufferKind::Vertex, size, copy_);
    if (!buffer) return false;
    buffer_ = buffer;
    owned_ = 1;
    generation_ = Device::generation();
    size_ = size;
    used_.store(0, std::memory_order_release);
    newRound(round_);
    locked_ = nullptr;
    return true;
}

bool cVertexBufferHeap::alloc(cVertexBuffer* record, uint32_t stride, uint32_t count)
{
    return alloc(&record, &stride, 1, count);
}

bool cVertexBufferHeap::alloc(cVertexBuffer* const* records, const uint32_t* strides, uint32_t streams,
                              uint32_t count)
{
    std::byte* locked = locked_;
    if (!records || !strides || !locked) return false;
    uint64_t bytes = 0;
    for (uint32_t i = 0; i < streams; ++i) {
        if (!records[i]) return false;
        bytes += (uint64_t(strides[i]) * count + 3) & ~uint64_t(3);
    }
    if (bytes > size_) return false;
    uint32_t offset;
    if (!take(used_, round_, bytes, 1, size_, kVertexBlock, offset)) return false;
    // The windows belong to the heap's own buffer and live as long as it.
    const uint32_t generation = generation_;
    for (uint32_t i = 0; i < streams; ++i) {
        records[i]->setWindow(buffer_, this, locked + offset, offset, strides[i], count, generation);
        offset += uint32_t((uint64_t(strides[i]) * count + 3) & ~uint64_t(3));
    }
    return true;
}

bool cVertexBufferHeap::lock()
{
    if (!buffer_ || !copy_) return false;
    locked_ = copy_.get();
    return true;
}

void cVertexBufferHeap::unlock()
{
    if (!locked_) return;
    locked_ = nullptr;
    upload(buffer_, generation_, copy_.get(), used());
}

void cVertexBufferHeap::release()
{
    locked_ = nullptr;
    destroyDeviceBuffer(buffer_, owned_, generation_);
    owned_ = 0;
    copy_.reset();
    size_ = 0;
    used_.store(0, std::memory_order_release);
    newRound(round_);
}

// ---- Index-buffer heap ----

bool cIndexBufferHeap::create(uint32_t indexSize, uint32_t count, cHeap*)
{
    if (buffer_ || (indexSize != 2 && indexSize != 4)) return false;
    const uint32_t buffer = createBufferWithCopy(
        indexSize == 2 ? platform::BufferKind::Index16 : platform::BufferKind::Index32, uint64_t(indexSize) * count, copy_);
    if (!buffer) return false;
    buffer_ = buffer;
    owned_ = 1;
    generation_ = Device::generation();
    indexSize_ = indexSize;
    capacity_ = count;
    used_.store(0, std::memory_order_release);
    newRound(round_);
    locked_ = nullptr;
    return true;
}

bool cIndexBufferHeap::alloc(cIndexBuffer* record, uint32_t count)
{
    std::byte* locked = locked_;
    if (!record || !buffer_ || !locked) return false;
    const uint64_t slots = ((uint64_t(indexSize_) * count + 3) & ~uint64_t(3)) / indexSize_;
    uint32_t first;
    if (!take(used_, round_, slots, 1, capacity_, kIndexBlock, first)) return false;
    record->setWindow(buffer_, this, locked + size_t(first) * indexSize_, first, indexSize_, count);
    return true;
}

bool cIndexBufferHeap::lock()
{
    if (!buffer_ || !copy_) return false;
    locked_ = copy_.get();
    return true;
}

void cIndexBufferHeap::unlock()
{
    if (!locked_) return;
    locked_ = nullptr;
    upload(buffer_, generation_, copy_.get(), used() * indexSize_);
}

void cIndexBufferHeap::release()
{
    locked_ = nullptr;
    destroyDeviceBuffer(buffer_, owned_, generation_);
    owned_ = 0;
    copy_.reset();
    capacity_ = 0;
    used_.store(0, std::memory_order_release);
    newRound(round_);
}

// ---- The pair ----

PrimHeapPair::~PrimHeapPair()
{
    for (int i = 0; i < 2; ++i) {
        prim[i].release();
        vertex[i].release();
        index[i].release();
    }
}

bool PrimHeapPair::initialize(uint32_t primBytes, uint32_t vertexBytes, uint32_t indexParam, cHeap* heap)
{
    bool ok = true;
    for (int i = 0; ok && i < 2; ++i) ok = prim[i].create(primBytes / 2, heap);
    for (int i = 0; ok && i < 2; ++i) ok = vertex[i].create(vertexBytes / 2, heap);
    for (int i = 0; ok && i < 2; ++i) ok = index[i].create(2, indexParam / 2, heap);
    if (!ok) {
        release();
        return false;
    }
    currentPrim = previousPrim = nullptr;
    currentVertex = previousVertex = nullptr;
    currentIndex = previousIndex = nullptr;
    primSelector = bufferSelector = 0;
    swap();
    return true;
}

void PrimHeapPair::release()
{
    for (int i = 0; i < 2; ++i) {
        prim[i].release();
        vertex[i].release();
        index[i].release();
    }
    currentPrim = previousPrim = nullptr;
    currentVertex = previousVertex = nullptr;
    currentIndex = previousIndex = nullptr;
}

void PrimHeapPair::swapPrimHeaps()
{
    const uint32_t old = primSelector, next = 1 - old;
    previousPrim = &prim[old];
    currentPrim = &prim[next];
    primSelector = next;
    prim[next].reset();
}

void PrimHeapPair::swapBufferHeaps()
{
    const uint32_t old = bufferSelector, next = 1 - old;
    previousVertex = &vertex[old];
    previousIndex = &index[old];
    bufferSelector = next;
    currentVertex = &vertex[next];
    currentIndex = &index[next];
    previousVertex->unlock();
    previousIndex->unlock();
    if (currentVertex->buffer() && !currentVertex->locked()) currentVertex->lock();
    if (currentIndex->buffer() && !currentIndex->locked()) currentIndex->lock();
    currentVertex->reset();
    currentIndex->reset();
}

void PrimHeapPair::swap()
{
    swapPrimHeaps();
    swapBufferHeaps();
}

}  // namespace Hw
