#pragma once
// Helpers shared by the heap tests.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "system/mem/Heaps.h"

namespace heaptest {

// Creates the global heap for the length of a test and destroys it after.
class GlobalHeapScope {
public:
    explicit GlobalHeapScope(std::size_t size = std::size_t(1) << 30)
    {
        Hw::cHeapGlobal::GetInstance().destroy();
        ok_ = Hw::cHeapGlobal::create(size, "ALL RESOURCE");
    }
    ~GlobalHeapScope() { Hw::cHeapGlobal::GetInstance().destroy(); }
    bool ok() const { return ok_; }
    Hw::cHeapGlobal& heap() const { return Hw::cHeapGlobal::GetInstance(); }

private:
    bool ok_;
};

// Collects what the heaps report through the error handler.
class ErrorCapture {
public:
    ErrorCapture()
    {
        messages().clear();
        Hw::setHeapErrorHandler([](const char* m) { messages().push_back(m); });
    }
    ~ErrorCapture() { Hw::setHeapErrorHandler(nullptr); }
    static std::vector<std::string>& messages()
    {
        static std::vector<std::string> list;
        return list;
    }
};

inline bool allBytesAre(const void* p, std::size_t n, uint8_t value)
{
    const auto* b = static_cast<const uint8_t*>(p);
    for (std::size_t i = 0; i < n; ++i)
        if (b[i] != value) return false;
    return true;
}

inline bool isAligned(const void* p, std::size_t a) { return reinterpret_cast<std::uintptr_t>(p) % a == 0; }

}  // namespace heaptest
