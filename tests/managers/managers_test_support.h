#pragma once
// The "GLOBAL" heap the managers' singletons live on, made once for the
// test program.
#include <cstddef>

#include "system/mem/HeapVariable.h"
#include "system/mem/ResourceHeaps.h"

inline void ensureGlobalHeap()
{
    auto& global = Hw::cHeapGlobal::GetInstance();
    if (!global.isCreated()) Hw::cHeapGlobal::create(std::size_t(256) << 20, "ALL RESOURCE");
    if (!g_GlobalHeap.isCreated()) g_GlobalHeap.create(std::size_t(32) << 20, &global, "GLOBAL");
}
