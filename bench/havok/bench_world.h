#pragma once
// The game's physics world for the benchmarks: the heaps it lives in, the
// thread environment and the five main job workers, set up once per process
// and torn down (world before heaps) at exit.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "havok/world/HavokWorld.h"
#include "system/job/WorkerGroup.h"
#include "system/mem/Heaps.h"
#include "system/mem/ResourceHeaps.h"
#include "system/thread/Thread.h"

namespace benchworld {

// The heaps the physics world lives in.
inline void ensurePhysicsHeaps()
{
    auto& global = Hw::cHeapGlobal::GetInstance();
    if (!global.isCreated()) Hw::cHeapGlobal::create(std::size_t(512) << 20, "ALL RESOURCE");
    if (!g_HavokHeap.isCreated()) g_HavokHeap.create(std::size_t(64) << 20, &global, "HAVOK");
    if (!g_HavokUdHeap.isCreated()) g_HavokUdHeap.create(314572, &global, "HAVOKUD");
    if (!g_HavokSmallHeap.isCreated()) g_HavokSmallHeap.create(std::size_t(16) << 20, &global, "HAVOKSMALL");
    if (!g_GlobalHeap.isCreated()) g_GlobalHeap.create(std::size_t(64) << 20, &global, "GLOBAL");
    if (!g_ThreadWorkHeap[0].isCreated()) g_ThreadWorkHeap[0].create(102400, &global, "THREADWORK");
}

// The world on its heaps, started once per process and stopped at exit;
// with jobWorkers the thread environment and the five main job workers too
// (otherwise everything runs on the calling thread).
inline void ensureGameWorld(bool jobWorkers = true)
{
    ensurePhysicsHeaps();
    if (jobWorkers && !Hw::mainJobs.isInitialized()) {
        Hw::ThreadEnvironment::initialize(16);
        Hw::JobManager::initialize(&Hw::mainJobs, 5, nullptr, &Hw::cHeapGlobal::GetInstance(), nullptr, nullptr,
                                   nullptr, nullptr);
    }
    static bool done = [] {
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

// Runs our side and the peer's once per iteration, alternating which goes
// first, and reports our time as the iteration time. The summed times.
struct AlternatedTimes {
    double oursNs = 0.0;
    double peerNs = 0.0;
    uint64_t runs = 0;
};
template <class Ours, class Peer>
AlternatedTimes alternate(benchmark::State& state, Ours ours, Peer peer)
{
    using Clock = std::chrono::steady_clock;
    AlternatedTimes t;
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            const bool oursNow = (side == 0) == (t.runs % 2 == 0);
            const auto t0 = Clock::now();
            oursNow ? ours() : peer();
            (oursNow ? t.oursNs : t.peerNs) += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
        }
        ++t.runs;
        state.SetIterationTime(t.oursNs / double(t.runs) * 1e-9);
    }
    return t;
}

}  // namespace benchworld
