#pragma once
// The allocator of serializable values and parameter sets: blocks of the
// "sys::MetaParam" heap, 32-byte aligned (the interface of lib::DynamicArray:
// allocate(bytes, alignment), deallocate(block)). Without the heap every
// allocation fails.
#include <cstddef>

#include "lib/string/StringSystem.h"

namespace sys {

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
