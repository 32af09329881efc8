#pragma once
// A one-time heap: blocks are placed one after another and their space comes
// back only when the whole heap is reset (`initialize`).
#include "system/mem/Heap.h"

namespace Hw {

class cHeapOneTime : public cHeap {
public:
    // Block header: previous and next live block, block size (the user size
    // rounded up to a multiple of 4, plus the header), then the owner.
    struct Header {
        Header* prev;
        Header* next;
        std::size_t blockSize;
        cHeap* owner;
    };
    static constexpr std::size_t kHeaderSize = sizeof(Header);

    cHeapOneTime() = default;
    ~cHeapOneTime() override;

    // False without a message when already created or the lock cannot be set
    // up; false when neither the parent nor its fallback can supply the area.
    bool create(std::size_t size, cHeap* parent, const char* name);

    // The reset: every block handed out before is forgotten.
    void initialize() override;
    void destroy() override;
    bool isCreated() const override { return area_ != nullptr; }
    std::size_t getTotalSize() const override;
    // Alignment gaps and freed blocks count as used until the reset.
    std::size_t getUsedSize() const override;
    // The free bytes, 0 when below the header size.
    std::size_t getFreeSize() const override;
    void* getNextBlock(void* block) override;
    bool createChildArea(PrivateHeap** handle, std::size_t size) override;
    void releaseChildArea(PrivateHeap** handle, std::size_t size) override;
    void* alloc(std::size_t size, std::size_t alignment, uint32_t memoryKind, uint32_t flags) override;
    void dealloc(void* block, uint32_t flags) override;

    const void* getCursor() const { return cursor_; }

private:
    static Header* headerOf(void* block) { return reinterpret_cast<Header*>(static_cast<char*>(block) - kHeaderSize); }
    static void* userOf(Header* h) { return reinterpret_cast<char*>(h) + kHeaderSize; }

    char* area_ = nullptr;
    char* areaEnd_ = nullptr;
    std::size_t areaSize_ = 0;
    char* cursor_ = nullptr;
    Header* firstBlock_ = nullptr;
    Header* lastBlock_ = nullptr;
    std::size_t free_ = 0;
};

}  // namespace Hw
