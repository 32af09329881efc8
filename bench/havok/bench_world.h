#pragma once
// The game's physics world for the benchmarks: the heaps it lives in, the
// thread environment and the five main job workers, set up once per process
// and torn down (world before heaps) at exit.
#include <cstdlib>

#include "havok/world/HavokWorld.h"
#include "system/job/WorkerGroup.h"
#include "system/mem/Heaps.h"
#include "system/mem/ResourceHeaps.h"
#include "system/thread/Thread.h"

namespace benchworld {

inline void ensureGameWorld()
{
    static bool done = [] {
        auto& global = Hw::cHeapGlobal::GetInstance();
        if (!global.isCreated()) Hw::cHeapGlobal::create(std::size_t(512) << 20, "ALL RESOURCE");
        if (!g_HavokHeap.isCreated()) g_HavokHeap.create(std::size_t(64) << 20, &global, "HAVOK");
        if (!g_HavokUdHeap.isCreated()) g_HavokUdHeap.create(314572, &global, "HAVOKUD");
        if (!g_HavokSmallHeap.isCreated()) g_HavokSmallHeap.create(std::size_t(16) << 20, &global, "HAVOKSMALL");
        if (!g_GlobalHeap.isCreated()) g_GlobalHeap.create(std::size_t(64) << 20, &global, "GLOBAL");
        if (!g_ThreadWorkHeap[0].isCreated()) g_ThreadWorkHeap[0].create(102400, &global, "THREADWORK");
        Hw::ThreadEnvironment::initialize(16);
        if (!Hw::mainJobs.isInitialized())
            Hw::JobManager::initialize(&Hw::mainJobs, 5, nullptr, &global, nullptr, nullptr, nullptr, nullptr);
        const bool ok = HavokWorld::getWorld() || (HavokWorld::initialize() && HavokWorld::startScene());
        std::atexit([] {
            if (!HavokWorld::getWorld()) return;
            HavokWorld::stopScene();
            HavokWorld::finalize();
        });
        return ok;
    }();
    if (!done) std::abort();
}

}  // namespace benchworld
