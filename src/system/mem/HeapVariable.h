#pragma once
// General-purpose heaps, each over a private heap of its own, with byte
// accounting against a nominal size. Nothing enforces the nominal size: the
// free count may go below zero.
//
// `cHeapGlobal` is the process-wide root (one instance); `cHeapVariable` is a
// named child heap whose private heap its parent hands out.
#include "system/mem/Heap.h"

namespace Hw {

class cHeapVariableBase : public cHeap {
public:
    // Block header: older and newer block of the live list, start of the
    // private-heap allocation, its size (bits 0-61) with the memory kind
    // (bits 62-63), then the owner.
    struct Header {
        Header* older;
        Header* newer;
        void* rawStart;
        uint64_t sizeAndKind;
        cHeap* owner;
    };
    static constexpr std::size_t kHeaderSize = sizeof(Header);
    static constexpr int kKindShift = 62;
    static constexpr uint64_t kSizeMask = (uint64_t(1) << kKindShift) - 1;

    ~cHeapVariableBase() override;

    bool isCreated() const override { return privateHeap_ != nullptr; }
    std::size_t getTotalSize() const override;
    std::size_t getUsedSize() const override;
    // The free count, 0 when below the header size (or negative).
    std::size_t getFreeSize() const override;
    void* getNextBlock(void* block) override;
    std::size_t getBlockSize(const void* block) const override;
    std::size_t getHeaderSize() const override { return kHeaderSize; }
    std::size_t getChildHeapsSize() const override;
    bool createChildArea(PrivateHeap** handle, std::size_t size) override;
    void releaseChildArea(PrivateHeap** handle, std::size_t size) override;
    void* alloc(std::size_t size, std::size_t alignment, uint32_t memoryKind, uint32_t flags) override;
    void dealloc(void* block, uint32_t flags) override;

    // The signed free count (below zero when the heap is over its size).
    int64_t getFreeBytes() const;
    // The private heap under this heap.
    PrivateHeap* getHeapArea() const { return privateHeap_; }

    static uint64_t headerSize(const Header* h) { return h->sizeAndKind & kSizeMask; }
    static uint32_t headerKind(const Header* h) { return static_cast<uint32_t>(h->sizeAndKind >> kKindShift); }
    static void setHeaderSize(Header* h, uint64_t size) { h->sizeAndKind = (h->sizeAndKind & ~kSizeMask) | (size & kSizeMask); }
    static void setHeaderKind(Header* h, uint32_t kind)
    {
        h->sizeAndKind = (h->sizeAndKind & kSizeMask) | (uint64_t(kind & 3) << kKindShift);
    }

protected:
    static Header* headerOf(const void* block)
    {
        return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(block)) - kHeaderSize);
    }
    static void* userOf(Header* h) { return reinterpret_cast<char*>(h) + kHeaderSize; }

    void setUp(std::size_t size, const char* name);
    void clear();
    void appendBlock(Header* h);
    void unlinkBlock(Header* h);
    // Gives the private heap back through the parent without unlinking from
    // the parent's child list.
    void releaseArea();

    PrivateHeap* privateHeap_ = nullptr;
    Header* oldest_ = nullptr;
    Header* newest_ = nullptr;
    std::size_t total_ = 0;
    int64_t free_ = 0;
    std::size_t childBytes_ = 0;
};

class cHeapGlobal : public cHeapVariableBase {
public:
    // The single instance: constructed on first call, destroyed at exit.
    static cHeapGlobal& GetInstance();
    // False when already created or the lock cannot be set up.
    static bool create(std::size_t size, const char* name);

    ~cHeapGlobal() override;
    void destroy() override;

private:
    cHeapGlobal() = default;
};

class cHeapVariable : public cHeapVariableBase {
public:
    cHeapVariable() = default;
    ~cHeapVariable() override;

    // False when already created, the lock cannot be set up or the parent
    // refuses a child area.
    bool create(std::size_t size, cHeap* parent, const char* name);
    // Room for exactly one block of that size and alignment.
    bool createForBlock(std::size_t size, std::size_t alignment, cHeap* parent, const char* name);
    static std::size_t sizeForBlock(std::size_t size, std::size_t alignment);

    void destroy() override;
};

}  // namespace Hw
