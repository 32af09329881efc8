// The object registry against common peers, both sides alternated in each
// iteration (vs_<peer> = peer time / ours; above 1 we are faster):
//  - find over every exact id of the table against
//    std::unordered_map<uint32_t, const BehaviorClassRecord*>::find on the
//    same ids;
//  - creating and destroying 2,048 actors of the table's stand-in rows
//    through createBehavior on the scene heap against new/delete of the same
//    class.
#include <benchmark/benchmark.h>

#include <chrono>
#include <unordered_map>
#include <vector>

#include "behavior/BehaviorClassTable.h"
#include "behavior/Entity.h"
#include "game_bench_heaps.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_ClassTableFind(benchmark::State& state)
{
    size_t count = 0;
    const BehaviorClassRecord* rows = BehaviorClassTable::exactRows(&count);
    std::vector<uint32_t> ids;
    std::unordered_map<uint32_t, const BehaviorClassRecord*> peerMap;
    for (size_t i = 0; i < count; ++i) {
        ids.push_back(rows[i].objId);
        peerMap.emplace(rows[i].objId, &rows[i]);
    }
    Clock::duration ours{}, peer{};
    for (auto _ : state) {
        uintptr_t sumOurs = 0, sumPeer = 0;
        const auto t0 = Clock::now();
        for (int rep = 0; rep < 1000; ++rep)
            for (uint32_t id : ids) sumOurs += uintptr_t(BehaviorClassTable::find(id)->priority);
        const auto t1 = Clock::now();
        for (int rep = 0; rep < 1000; ++rep)
            for (uint32_t id : ids) sumPeer += uintptr_t(peerMap.find(id)->second->priority);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(sumOurs);
        benchmark::DoNotOptimize(sumPeer);
        if (sumOurs != sumPeer) state.SkipWithError("the two sides disagree");
        ours += t1 - t0;
        peer += t2 - t1;
    }
    state.counters["vs_unordered_map"] = double(peer.count()) / double(ours.count());
}
BENCHMARK(BM_ClassTableFind)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ClassTableCreateDestroy(benchmark::State& state)
{
    gamebench::ensureHeaps();
    Entity entity;
    constexpr int kActors = 2048;
    std::vector<Behavior*> actors(kActors);
    Clock::duration ours{}, peer{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kActors; ++i)
            actors[i] = BehaviorClassTable::createBehavior(&entity, 0x20048, &g_SceneWorkHeap, nullptr);
        for (Behavior* b : actors) b->deleteThis(1);
        const auto t1 = Clock::now();
        for (int i = 0; i < kActors; ++i) actors[i] = new Behavior;
        for (Behavior* b : actors) delete b;
        const auto t2 = Clock::now();
        ours += t1 - t0;
        peer += t2 - t1;
    }
    state.counters["vs_new"] = double(peer.count()) / double(ours.count());
}
BENCHMARK(BM_ClassTableCreateDestroy)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
