#include "system/container/AllocatorProxy.h"

#include <new>
#include <utility>

namespace lib {

namespace detail {

void SharedCoreImplBase::releaseUse()
{
    if (use_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    dispose();
    if (weak_.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy();
}

}  // namespace detail

namespace helper {

AllocatorProxy::AllocatorProxy(const AllocatorProxy& other) : core_(other.core_), control_(other.control_)
{
    if (control_) control_->addUse();
}

AllocatorProxy& AllocatorProxy::operator=(const AllocatorProxy& other)
{
    if (this != &other) {
        if (other.control_) other.control_->addUse();
        release();
        core_ = other.core_;
        control_ = other.control_;
    }
    return *this;
}

AllocatorProxy::AllocatorProxy(AllocatorProxy&& other) noexcept
    : core_(std::exchange(other.core_, nullptr)), control_(std::exchange(other.control_, nullptr))
{
}

AllocatorProxy& AllocatorProxy::operator=(AllocatorProxy&& other) noexcept
{
    if (this != &other) {
        release();
        core_ = std::exchange(other.core_, nullptr);
        control_ = std::exchange(other.control_, nullptr);
    }
    return *this;
}

void AllocatorProxy::release()
{
    detail::SharedCoreImplBase* control = std::exchange(control_, nullptr);
    core_ = nullptr;
    if (control) control->releaseUse();
}

AllocatorProxy AllocatorProxy::forHeap(Hw::cHeap* heap)
{
    AllocatorProxy proxy;
    if (!heap) return proxy;
    using HeapCore = CoreT<sys::AllocatorByHeap>;
    void* coreMemory = heap->allocate(sizeof(HeapCore), 32, Hw::kMemoryNormal, 0);
    void* controlMemory = heap->allocate(sizeof(detail::SharedCoreImpl), 32, Hw::kMemoryNormal, 0);
    if (!coreMemory || !controlMemory) {
        Hw::deallocate(coreMemory, 0);
        Hw::deallocate(controlMemory, 0);
        return proxy;
    }
    auto* core = new (coreMemory) HeapCore(sys::AllocatorByHeap(heap));
    proxy.control_ = new (controlMemory) detail::SharedCoreImpl(core, heap);
    proxy.core_ = core;
    return proxy;
}

}  // namespace helper

}  // namespace lib
