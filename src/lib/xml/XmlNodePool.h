#pragma once
// Memory for what a parse creates: the nodes, their names and values, the
// attribute records and their strings. Blocks are taken from the document's
// heap and carved in order; they all go back to the heap together, when the
// document goes. Nothing carved from the pool is freed on its own: the
// strings and arrays that use it borrow it (cContainerVector::borrow), and a
// node made in it is marked so that destroying it leaves its memory alone.
//
// When the heap cannot supply a block the pool answers null, and the parser
// allocates that item on its own from the heap, so a parse still fails only
// where the heap cannot hold the item itself.
#include <cstddef>
#include <cstdint>

#include "system/mem/Heap.h"

class cXmlNodePool {
public:
    explicit cXmlNodePool(Hw::cHeap* heap) : heap_(heap) {}
    cXmlNodePool(const cXmlNodePool&) = delete;
    cXmlNodePool& operator=(const cXmlNodePool&) = delete;
    ~cXmlNodePool() { release(); }

    // Before a parse of about `textLength` bytes: sizes the next block and
    // tries the heap again after an earlier refusal.
    void prepare(size_t textLength);

    // size bytes at an 8-byte boundary; null when the item is too large for
    // a block or the heap refused a new one.
    void* take(size_t size)
    {
        size = (size + 7) & ~size_t(7);
        if (size <= size_t(end_ - cursor_)) {
            void* p = cursor_;
            cursor_ += size;
            return p;
        }
        return takeFromNewBlock(size);
    }

    // Gives every block back to the heap.
    void release();

    // Blocks held (for tests).
    size_t blockCount() const { return blockCount_; }

    static constexpr size_t kMinBlock = 512;
    static constexpr size_t kMaxBlock = 64 * 1024;

private:
    void* takeFromNewBlock(size_t size);

    struct Block {
        Block* next;
    };

    Hw::cHeap* heap_;
    Block* blocks_ = nullptr;
    char* cursor_ = nullptr;
    char* end_ = nullptr;
    size_t nextBlock_ = kMinBlock;
    size_t blockCount_ = 0;
    bool refused_ = false;
};
