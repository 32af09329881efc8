#pragma once
// Aligned blocks carved from one caller-supplied buffer. Blocks are kept in a
// singly linked list in address order, each behind an 8-byte header inside
// the buffer: the offset of the next header from the buffer's start (all
// ones after the last block, kNotLinked for a block that was freed) and the
// requested size. A new block takes the first gap after an existing block
// that is large enough; the space below the lowest block is used only while
// the arena is empty. The arena owns no memory.
#include <cstddef>
#include <cstdint>

namespace lib {

// (value + alignment - 1) rounded down to a multiple of the alignment, a
// power of two.
inline uintptr_t alignUp(uintptr_t value, uintptr_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

class BlockArena {
public:
    static constexpr uint32_t kEnd = 0xFFFFFFFFu;        // list end marker
    static constexpr uint32_t kNotLinked = 0xFFFFFFFEu;  // next of a freed header
    static constexpr size_t kHeaderSize = 8;
    // Offsets are 32-bit: larger buffers are refused.
    static constexpr size_t kMaxBufferSize = 0xFFFFFFF0u;

    BlockArena() = default;
    BlockArena(const BlockArena&) = delete;
    BlockArena& operator=(const BlockArena&) = delete;

    // Unlinks every block of a buffer attached before, then attaches this
    // one. Returns the buffer, or null (nothing attached) for a null buffer
    // or one larger than kMaxBufferSize.
    void* attach(void* buffer, size_t size);
    // Unlinks every block and detaches the buffer.
    void reset();

    // At least `size` bytes aligned to max(alignment, 4); null without a
    // buffer, without room, or for an alignment that is not a power of two.
    void* allocate(size_t size, size_t alignment);
    // False without a buffer, for an address outside it, or when no linked
    // block starts there (a second free of the same block).
    bool free(void* memory);
    bool contains(const void* memory) const;
    bool blockSize(const void* memory, size_t& size) const;

    uint32_t count() const;
    // Sum of (size + 8) over the blocks; alignment gaps are not counted.
    size_t usedBytes() const;
    // The largest gap between the end of a block's memory and the next block
    // (or the buffer's end); the buffer size when there is no block.
    size_t largestGap() const;

    uint8_t* base() const { return base_; }
    size_t size() const { return size_; }
    uint8_t* end() const { return base_ + size_; }
    static void* headerOf(void* memory) { return static_cast<uint8_t*>(memory) - kHeaderSize; }

private:
    uint32_t nextOf(uint32_t header) const;
    uint32_t sizeOf(uint32_t header) const;
    void setNext(uint32_t header, uint32_t next);
    void setSize(uint32_t header, uint32_t size);
    // The next header in the list after `header` (kEnd after the last); a
    // link that does not move forward inside the buffer ends the walk.
    uint32_t step(uint32_t header) const;
    void unlinkAll();
    // Offset of the header of the linked block whose memory is `memory`, or
    // kEnd.
    uint32_t findBlock(const void* memory) const;

    uint32_t head_ = kEnd;
    uint8_t* base_ = nullptr;
    size_t size_ = 0;
};

}  // namespace lib
