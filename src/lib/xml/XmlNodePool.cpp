#include "lib/xml/XmlNodePool.h"

namespace {

// Parsed trees take about four times the bytes of their text.
constexpr size_t kBytesPerTextByte = 4;

}  // namespace

void cXmlNodePool::prepare(size_t textLength)
{
    refused_ = false;
    size_t want = textLength > kMaxBlock ? kMaxBlock : textLength * kBytesPerTextByte + sizeof(Block);
    if (want < kMinBlock) want = kMinBlock;
    if (want > kMaxBlock) want = kMaxBlock;
    if (want > nextBlock_) nextBlock_ = want;
}

void* cXmlNodePool::takeFromNewBlock(size_t size)
{
    // Large items get blocks of their own from the heap (so does everything
    // once the heap has refused a block).
    if (refused_ || heap_ == nullptr || size > kMaxBlock / 4) return nullptr;
    size_t blockSize = nextBlock_;
    if (blockSize < size + sizeof(Block)) blockSize = size + sizeof(Block);
    void* memory = heap_->allocate(blockSize, 32);
    if (memory == nullptr) {
        refused_ = true;
        return nullptr;
    }
    Block* block = static_cast<Block*>(memory);
    block->next = blocks_;
    blocks_ = block;
    ++blockCount_;
    cursor_ = reinterpret_cast<char*>(block) + sizeof(Block);
    end_ = reinterpret_cast<char*>(block) + blockSize;
    if (nextBlock_ < kMaxBlock) nextBlock_ = nextBlock_ * 2 < kMaxBlock ? nextBlock_ * 2 : kMaxBlock;
    void* p = cursor_;
    cursor_ += size;
    return p;
}

void cXmlNodePool::release()
{
    while (blocks_ != nullptr) {
        Block* next = blocks_->next;
        Hw::deallocate(blocks_);
        blocks_ = next;
    }
    cursor_ = end_ = nullptr;
    blockCount_ = 0;
    nextBlock_ = kMinBlock;
}
