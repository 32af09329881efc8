#pragma once
// Under LeakSanitizer, memory that the GL and windowing drivers keep for the
// life of the process (and that they free, if at all, from code unloaded at
// exit) is not ours to report. Wrap calls into those drivers in this scope.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace platform {

class ScopedDriverAllocations {
public:
#if defined(__SANITIZE_ADDRESS__)
    ScopedDriverAllocations() { __lsan_disable(); }
    ~ScopedDriverAllocations() { __lsan_enable(); }
#else
    // User-provided, so a guard that does nothing is not an unused variable.
    ScopedDriverAllocations() {}
    ~ScopedDriverAllocations() {}
#endif
    ScopedDriverAllocations(const ScopedDriverAllocations&) = delete;
    ScopedDriverAllocations& operator=(const ScopedDriverAllocations&) = delete;
};

}  // namespace platform
