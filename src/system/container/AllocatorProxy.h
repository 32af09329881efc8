#pragma once
// A copyable handle on an allocator: the allocator core and a shared control
// block, both on the heap the handle was made for. The last copy to go frees
// both.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "system/container/Allocators.h"

namespace lib {

namespace detail {

// Control block of shared ownership.
class SharedCoreImplBase {
public:
    SharedCoreImplBase() = default;
    virtual ~SharedCoreImplBase() = default;
    SharedCoreImplBase(const SharedCoreImplBase&) = delete;
    SharedCoreImplBase& operator=(const SharedCoreImplBase&) = delete;

    // Destroys the owned core and returns its memory.
    virtual void dispose() = 0;
    // Destroys the control block itself and returns its memory.
    virtual void destroy() = 0;

    void addUse() { use_.fetch_add(1, std::memory_order_relaxed); }
    // Use count - 1; at 0 dispose, then weak count - 1; at 0 destroy.
    void releaseUse();
    int32_t useCount() const { return use_.load(std::memory_order_acquire); }
    int32_t weakCount() const { return weak_.load(std::memory_order_acquire); }

private:
    std::atomic<int32_t> use_{1};
    std::atomic<int32_t> weak_{1};
};

// Deletes through an allocator: destroys the object, then frees its block.
template <class Allocator>
struct DeleterByAllocator {
    Allocator allocator;
    template <class U>
    void operator()(U* object) const
    {
        if (!object) return;
        object->~U();
        allocator.deallocate(object);
    }
};

}  // namespace detail

namespace helper {

class AllocatorProxy {
public:
    // Interface of an allocator core.
    class Core {
    public:
        virtual ~Core() = default;
        virtual void* allocate(std::size_t bytes) = 0;
        virtual void deallocate(void* block) = 0;
    };

    template <class Allocator>
    class CoreT;

    AllocatorProxy() = default;
    AllocatorProxy(const AllocatorProxy& other);
    AllocatorProxy& operator=(const AllocatorProxy& other);
    AllocatorProxy(AllocatorProxy&& other) noexcept;
    AllocatorProxy& operator=(AllocatorProxy&& other) noexcept;
    ~AllocatorProxy() { release(); }

    // A handle for the heap, its core and control block allocated from that
    // heap (alignment 32); empty when either cannot be allocated.
    static AllocatorProxy forHeap(Hw::cHeap* heap);

    bool empty() const { return core_ == nullptr; }
    // Null when the handle is empty or the allocator cannot supply.
    void* allocate(std::size_t bytes) const { return core_ ? core_->allocate(bytes) : nullptr; }
    void deallocate(void* block) const
    {
        if (core_) core_->deallocate(block);
        else Hw::deallocate(block, 0);
    }
    int32_t useCount() const { return control_ ? control_->useCount() : 0; }
    // Lets go of this copy.
    void release();

private:
    Core* core_ = nullptr;
    detail::SharedCoreImplBase* control_ = nullptr;
};

// The core over a heap allocator: 32-byte aligned blocks, nothing without a
// heap.
template <>
class AllocatorProxy::CoreT<sys::AllocatorByHeap> : public AllocatorProxy::Core {
public:
    explicit CoreT(sys::AllocatorByHeap allocator) : allocator_(allocator) {}
    void* allocate(std::size_t bytes) override
    {
        return allocator_.getHeap() ? allocator_.allocate(bytes, 32) : nullptr;
    }
    void deallocate(void* block) override { Hw::deallocate(block, 0); }

private:
    sys::AllocatorByHeap allocator_;
};

}  // namespace helper

namespace detail {

// The control block that owns a heap allocator's core: the core, the heap of
// its deleter and the heap of the allocator.
class SharedCoreImpl : public SharedCoreImplBase {
public:
    SharedCoreImpl(helper::AllocatorProxy::Core* core, Hw::cHeap* heap)
        : core_(core), deleter_{sys::AllocatorByHeap(heap)}, allocator_(heap)
    {
    }
    void dispose() override
    {
        deleter_(core_);
        core_ = nullptr;
    }
    void destroy() override
    {
        this->~SharedCoreImpl();
        Hw::deallocate(this, 0);
    }
    helper::AllocatorProxy::Core* core() const { return core_; }

private:
    helper::AllocatorProxy::Core* core_;
    DeleterByAllocator<sys::AllocatorByHeap> deleter_;
    sys::AllocatorByHeap allocator_;
};

}  // namespace detail

}  // namespace lib
