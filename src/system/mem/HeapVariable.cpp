#include "system/mem/HeapVariable.h"

#include <cstring>

#include "system/mem/PrivateHeap.h"

namespace Hw {

cHeapVariableBase::~cHeapVariableBase() = default;

std::size_t cHeapVariableBase::getTotalSize() const
{
    QueryGuard guard(queryLock());
    return total_;
}

std::size_t cHeapVariableBase::getUsedSize() const
{
    QueryGuard guard(queryLock());
    return static_cast<std::size_t>(static_cast<int64_t>(total_) - free_);
}

std::size_t cHeapVariableBase::getFreeSize() const
{
    QueryGuard guard(queryLock());
    return free_ < static_cast<int64_t>(kHeaderSize) ? 0 : static_cast<std::size_t>(free_);
}

int64_t cHeapVariableBase::getFreeBytes() const
{
    QueryGuard guard(queryLock());
    return free_;
}

std::size_t cHeapVariableBase::getChildHeapsSize() const
{
    QueryGuard guard(queryLock());
    return childBytes_;
}

void* cHeapVariableBase::getNextBlock(void* block)
{
    ScopedLock<cHeapVariableBase> guard(*this);
    Header* h = block ? headerOf(block)->newer : oldest_;
    return h ? userOf(h) : nullptr;
}

std::size_t cHeapVariableBase::getBlockSize(const void* block) const
{
    return block ? headerSize(headerOf(block)) : 0;
}

bool cHeapVariableBase::createChildArea(PrivateHeap** handle, std::size_t size)
{
    if (!handle) return false;
    ScopedLock<cHeapVariableBase> guard(*this);
    // A heap that has no memory of its own has none to hand out.
    if (!privateHeap_) return false;
    PrivateHeap* child = new (std::nothrow) PrivateHeap();
    if (!child) return false;
    *handle = child;
    free_ -= static_cast<int64_t>(size);
    childBytes_ += size;
    return true;
}

void cHeapVariableBase::releaseChildArea(PrivateHeap** handle, std::size_t size)
{
    if (!handle || !*handle) return;
    {
        ScopedLock<cHeapVariableBase> guard(*this);
        childBytes_ -= size;
        free_ += static_cast<int64_t>(size);
    }
    delete *handle;
    *handle = nullptr;
}

void* cHeapVariableBase::alloc(std::size_t size, std::size_t alignment, uint32_t memoryKind, uint32_t)
{
    const std::size_t a = alignWord(alignment);
    if (memoryKind > kMemoryDeviceFilled || (memoryKind != kMemoryNormal && a != 4096)) return nullptr;
    if (size > kMaxRequest || a > kMaxRequest) return nullptr;
    const std::size_t userSize = align4(size);
    const std::size_t rawSize = userSize + a + kHeaderSize - 1;
    void* raw;
    char* user;
    {
        ScopedLock<cHeapVariableBase> guard(*this);
        if (!privateHeap_) return nullptr;
        raw = privateHeap_->alloc(rawSize);
        if (!raw) return nullptr;
        user = reinterpret_cast<char*>(roundUp(reinterpret_cast<std::uintptr_t>(raw) + kHeaderSize, a));
        if (user + userSize > static_cast<char*>(raw) + rawSize) {
            privateHeap_->free(raw);
            debugPrint("[%s] ヒープのアドレス検証に失敗。", getName());
            return nullptr;
        }
        Header* h = headerOf(user);
        h->rawStart = raw;
        h->sizeAndKind = 0;
        setHeaderSize(h, rawSize);
        setHeaderKind(h, memoryKind);
        h->owner = this;
        appendBlock(h);
        free_ -= static_cast<int64_t>(rawSize);
    }
    if (memoryKind == kMemoryNormal || memoryKind == kMemoryDeviceFilled) std::memset(user, kFillAllocated, userSize);
    return user;
}

void cHeapVariableBase::dealloc(void* block, uint32_t)
{
    if (!block || !checkOwner(block)) return;
    Header* h = headerOf(block);
    char* raw = static_cast<char*>(h->rawStart);
    const std::size_t rawSize = headerSize(h);
    const bool fill = !PrivateHeap::returnsToSystem(raw);
    // The user part and what follows belong to the caller until the block
    // leaves the list; the header is shared with its list neighbours.
    if (fill) std::memset(block, kFillFreed, static_cast<std::size_t>(raw + rawSize - static_cast<char*>(block)));
    ScopedLock<cHeapVariableBase> guard(*this);
    free_ += static_cast<int64_t>(rawSize);
    unlinkBlock(h);
    if (fill) std::memset(raw, kFillFreed, static_cast<std::size_t>(static_cast<char*>(block) - raw));
    if (privateHeap_) privateHeap_->free(raw);
}

void cHeapVariableBase::setUp(std::size_t size, const char* name)
{
    oldest_ = newest_ = nullptr;
    total_ = size;
    free_ = static_cast<int64_t>(size);
    childBytes_ = 0;
    name_ = name;
}

void cHeapVariableBase::clear()
{
    oldest_ = newest_ = nullptr;
    total_ = 0;
    free_ = 0;
    childBytes_ = 0;
}

void cHeapVariableBase::appendBlock(Header* h)
{
    h->older = newest_;
    h->newer = nullptr;
    if (newest_) newest_->newer = h;
    else oldest_ = h;
    newest_ = h;
}

void cHeapVariableBase::unlinkBlock(Header* h)
{
    if (h->older) h->older->newer = h->newer;
    else oldest_ = h->newer;
    if (h->newer) h->newer->older = h->older;
    else newest_ = h->older;
    h->older = h->newer = nullptr;
}

void cHeapVariableBase::releaseArea()
{
    if (!privateHeap_) return;
    if (parent_) parent_->releaseChildArea(&privateHeap_, total_);
    else delete privateHeap_;
    privateHeap_ = nullptr;
    parent_ = nullptr;
    nextSibling_ = nullptr;
    firstChild_ = nullptr;
}

// Global heap.

cHeapGlobal& cHeapGlobal::GetInstance()
{
    static cHeapGlobal instance;
    return instance;
}

bool cHeapGlobal::create(std::size_t size, const char* name)
{
    cHeapGlobal& self = GetInstance();
    if (self.privateHeap_ || !self.cs_.initialize(true)) return false;
    if (!win32HeapCreate(&self.privateHeap_)) {
        self.cs_.terminate();
        return false;
    }
    self.parent_ = nullptr;
    self.setUp(size, name);
    return true;
}

cHeapGlobal::~cHeapGlobal()
{
    cHeapGlobal::destroy();
    clearLinks();
    cs_.terminate();
}

void cHeapGlobal::destroy()
{
    if (!privateHeap_) return;
    if (!checkNoChildren()) return;
    win32HeapDestroy(privateHeap_);
    privateHeap_ = nullptr;
    clear();
    cs_.terminate();
}

// Named variable heaps.

bool cHeapVariable::create(std::size_t size, cHeap* parent, const char* name)
{
    if (privateHeap_ || !parent || !cs_.initialize(true)) return false;
    PrivateHeap* area = nullptr;
    if (!parent->createChildArea(&area, size)) {
        cs_.terminate();
        return false;
    }
    privateHeap_ = area;
    appendToParent(parent);
    setUp(size, name);
    return true;
}

std::size_t cHeapVariable::sizeForBlock(std::size_t size, std::size_t alignment)
{
    return align4(size) + alignWord(alignment) + kHeaderSize - 1;
}

bool cHeapVariable::createForBlock(std::size_t size, std::size_t alignment, cHeap* parent, const char* name)
{
    return create(sizeForBlock(size, alignment), parent, name);
}

cHeapVariable::~cHeapVariable()
{
    cHeapVariable::destroy();
    clearLinks();
    cs_.terminate();
}

void cHeapVariable::destroy()
{
    if (!privateHeap_) return;
    if (!checkNoChildren()) return;
    unlinkFromParent();
    releaseArea();
    clear();
    cs_.terminate();
}

}  // namespace Hw
