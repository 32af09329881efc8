#pragma once
// Allocators (the interface of lib::DynamicArray: allocate(bytes, alignment),
// deallocate(block)) over the two heaps of the string system.
#include <cstddef>

#include "lib/string/StringSystem.h"

namespace sys {

// Character arrays of the archives on the "sys::String" heap (4-byte aligned
// blocks, enough for characters).
struct StringArrayAllocator {
    void* allocate(std::size_t bytes, std::size_t alignment = 4) const
    {
        (void)alignment;
        return StringSystem::instance().allocateString(bytes);
    }
    void deallocate(void* block) const { StringSystem::instance().freeString(block); }
};

// Serializable values and parameter sets on the "sys::MetaParam" heap
// (32-byte aligned blocks).
struct MetaParamSystem {
    struct Allocator {
        void* allocate(std::size_t bytes, std::size_t alignment = 32) const
        {
            (void)alignment;
            return StringSystem::instance().allocateMetaParam(bytes);
        }
        void deallocate(void* block) const { StringSystem::instance().freeMetaParam(block); }
    };
};

}  // namespace sys
