#pragma once
// The heaps and the entity handle table the game benchmarks run on, made
// once per program.
#include "behavior/Behavior.h"
#include "behavior/EntityHandle.h"
#include "system/mem/Heaps.h"
#include "system/mem/ResourceHeaps.h"

namespace gamebench {

inline void ensureHeaps()
{
    static bool done = [] {
        auto& global = Hw::cHeapGlobal::GetInstance();
        if (!global.isCreated()) Hw::cHeapGlobal::create(std::size_t(256) << 20, "ALL RESOURCE");
        if (!g_GlobalHeap.isCreated()) g_GlobalHeap.create(std::size_t(32) << 20, &global, "GLOBAL");
        if (!g_SceneWorkHeap.isCreated()) g_SceneWorkHeap.create(std::size_t(64) << 20, &global, "SCENE");
        if (!g_SignalHeap.isCreated()) g_SignalHeap.create(std::size_t(1) << 20, &global, "SIGNAL");
        installEntityHooks();
        EntityHandleTable::instance().initialize();
        return true;
    }();
    (void)done;
}

}  // namespace gamebench
