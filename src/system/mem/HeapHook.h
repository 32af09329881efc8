#pragma once
// A hook interface beside the heaps; every operation returns at once.
#include <cstdint>

namespace Hw {

class cHeapHook {
public:
    cHeapHook() = default;
    virtual ~cHeapHook() = default;
    virtual void hook1(uint32_t, uint32_t, uint32_t) {}
    virtual void hook2(uint32_t, uint32_t, uint32_t) {}
    virtual void hook3(uint32_t, uint32_t, uint32_t) {}
    virtual void hook4(uint32_t, uint32_t, uint32_t, uint32_t) {}
    virtual void hook5(uint32_t, uint32_t, uint32_t, uint32_t) {}
};

}  // namespace Hw
