#include "lib/arena/BlockArena.h"

#include <cstring>

namespace lib {

uint32_t BlockArena::nextOf(uint32_t header) const
{
    uint32_t v;
    std::memcpy(&v, base_ + header, 4);
    return v;
}

uint32_t BlockArena::sizeOf(uint32_t header) const
{
    uint32_t v;
    std::memcpy(&v, base_ + header + 4, 4);
    return v;
}

void BlockArena::setNext(uint32_t header, uint32_t next) { std::memcpy(base_ + header, &next, 4); }
void BlockArena::setSize(uint32_t header, uint32_t size) { std::memcpy(base_ + header + 4, &size, 4); }

uint32_t BlockArena::step(uint32_t header) const
{
    uint32_t next = nextOf(header);
    if (next == kEnd) return kEnd;
    // Headers lie in increasing order inside the buffer; anything else is a
    // damaged header and ends the list rather than leading outside it.
    if (next <= header || uint64_t(next) + kHeaderSize > size_) return kEnd;
    return next;
}

void BlockArena::unlinkAll()
{
    uint32_t h = head_;
    while (h != kEnd) {
        uint32_t next = step(h);
        setNext(h, kNotLinked);
        h = next;
    }
    head_ = kEnd;
}

void* BlockArena::attach(void* buffer, size_t size)
{
    if (buffer == nullptr || size > kMaxBufferSize) return nullptr;
    if (base_ != nullptr) unlinkAll();
    base_ = static_cast<uint8_t*>(buffer);
    size_ = size;
    head_ = kEnd;
    return buffer;
}

void BlockArena::reset()
{
    if (base_ == nullptr) return;
    unlinkAll();
    base_ = nullptr;
    size_ = 0;
}

void* BlockArena::allocate(size_t size, size_t alignment)
{
    if (base_ == nullptr) return nullptr;
    if (alignment < 4) alignment = 4;
    if ((alignment & (alignment - 1)) != 0) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(base_);
    const uintptr_t limitAll = start + size_;
    // Room between a candidate address and a limit, when it holds the block.
    auto fits = [&](uintptr_t candidate, uintptr_t limit) {
        return candidate < limit && limit - candidate >= size;
    };
    if (head_ == kEnd) {
        uintptr_t memory = alignUp(start + kHeaderSize, alignment);
        if (memory < start || !fits(memory, limitAll)) return nullptr;
        uint32_t h = uint32_t(memory - kHeaderSize - start);
        setNext(h, kEnd);
        setSize(h, uint32_t(size));
        head_ = h;
        return base_ + h + kHeaderSize;
    }
    for (uint32_t h = head_; h != kEnd;) {
        uint32_t next = step(h);
        uintptr_t candidate = alignUp(start + h + kHeaderSize + sizeOf(h) + kHeaderSize, alignment);
        uintptr_t limit = next == kEnd ? limitAll : start + next;
        if (candidate > start + h && fits(candidate, limit)) {
            uint32_t n = uint32_t(candidate - kHeaderSize - start);
            setNext(n, next);
            setSize(n, uint32_t(size));
            setNext(h, n);
            return base_ + n + kHeaderSize;
        }
        h = next;
    }
    return nullptr;
}

uint32_t BlockArena::findBlock(const void* memory) const
{
    if (base_ == nullptr) return kEnd;
    const auto* p = static_cast<const uint8_t*>(memory);
    if (p < base_ + kHeaderSize || p >= base_ + size_) return kEnd;
    uint32_t target = uint32_t(p - base_ - kHeaderSize);
    for (uint32_t h = head_; h != kEnd; h = step(h)) {
        if (h == target) return h;
        if (h > target) break;
    }
    return kEnd;
}

bool BlockArena::free(void* memory)
{
    uint32_t h = findBlock(memory);
    if (h == kEnd) return false;
    uint32_t next = step(h);
    if (head_ == h) {
        head_ = next;
    } else {
        uint32_t prev = head_;
        while (step(prev) != h) prev = step(prev);
        setNext(prev, next);
    }
    setNext(h, kNotLinked);
    return true;
}

bool BlockArena::contains(const void* memory) const { return findBlock(memory) != kEnd; }

bool BlockArena::blockSize(const void* memory, size_t& size) const
{
    uint32_t h = findBlock(memory);
    if (h == kEnd) return false;
    size = sizeOf(h);
    return true;
}

uint32_t BlockArena::count() const
{
    uint32_t n = 0;
    if (base_ == nullptr) return 0;
    for (uint32_t h = head_; h != kEnd; h = step(h)) ++n;
    return n;
}

size_t BlockArena::usedBytes() const
{
    size_t used = 0;
    if (base_ == nullptr) return 0;
    for (uint32_t h = head_; h != kEnd; h = step(h)) used += size_t(sizeOf(h)) + kHeaderSize;
    return used;
}

size_t BlockArena::largestGap() const
{
    if (base_ == nullptr || head_ == kEnd) return size_;
    size_t largest = 0;
    for (uint32_t h = head_; h != kEnd;) {
        uint32_t next = step(h);
        uint64_t endOfBlock = uint64_t(h) + kHeaderSize + sizeOf(h);
        uint64_t limit = next == kEnd ? size_ : next;
        if (limit > endOfBlock && limit - endOfBlock > largest) largest = size_t(limit - endOfBlock);
        h = next;
    }
    return largest;
}

}  // namespace lib
