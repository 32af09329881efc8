#pragma once
// Objects the actor's member services make on the behaviour heap (see
// BehaviorHeaps.h): constructed in place, destroyed and freed together.
#include <atomic>
#include <new>
#include <utility>

#include "behavior/BehaviorHeaps.h"
#include "system/mem/ResourceHeaps.h"

// Test hook: the next n objects made here fail as if the heap were empty.
inline std::atomic<int> gBehaviorHeapFailuresForTest{0};

template <class T, class... Args>
T* newOnBehaviorHeap(Args&&... args)
{
    if (gBehaviorHeapFailuresForTest.load(std::memory_order_relaxed) > 0 &&
        gBehaviorHeapFailuresForTest.fetch_sub(1, std::memory_order_relaxed) > 0)
        return nullptr;
    void* block = allocateFrom(g_SceneWorkHeap, sizeof(T), alignof(T) < 16 ? 16 : alignof(T));
    return block != nullptr ? new (block) T(std::forward<Args>(args)...) : nullptr;
}

// Destroys and frees; clears the pointer. Nothing for null.
template <class T>
void deleteOnBehaviorHeap(T*& object)
{
    if (object == nullptr) return;
    object->~T();
    Hw::deallocate(object, 0);
    object = nullptr;
}
