#pragma once
// The one environment of the system benchmarks: the global heap, a variable
// heap under it for the heaps under test, and the thread table. Set up on
// first use, torn down once at exit, so no benchmark disturbs another.
#include "system/mem/Heaps.h"

struct BenchEnvironment {
    BenchEnvironment();
    ~BenchEnvironment();
    Hw::cHeap* global() const;
    Hw::cHeapVariable parent;
};

BenchEnvironment& benchEnvironment();
