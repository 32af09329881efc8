// The actor framework's hot paths against common peers, both sides
// alternated in each iteration (vs_<peer> = peer time / ours; above 1 we are
// faster):
//  - 10^7 resolutions of live entity handles against std::unordered_map::find
//    on the same handle values;
//  - one emission of a signal to 512 slots against Boost.Signals2;
//  - 2000 stub entities created and then destroyed by the release pass.
#include <benchmark/benchmark.h>

#include <boost/signals2.hpp>
#include <chrono>
#include <random>
#include <unordered_map>
#include <vector>

#include "animation/NodePool.h"
#include "behavior/Behavior.h"
#include "behavior/BehaviorSystem.h"
#include "behavior/Entity.h"
#include "behavior/Signal.h"
#include "game_bench_heaps.h"
#include "system/mem/Heaps.h"
#include "system/mem/ResourceHeaps.h"

namespace {

using Clock = std::chrono::steady_clock;

using gamebench::ensureHeaps;

void BM_HandleResolve(benchmark::State& state)
{
    ensureHeaps();
    constexpr uint32_t kLive = 2048;
    constexpr uint32_t kLookups = 10000000;
    EntityHandleTable& table = EntityHandleTable::instance();
    std::vector<Entity*> entities(kLive);
    std::vector<uint32_t> handles(kLive);
    std::unordered_map<uint32_t, Entity*> map;
    for (uint32_t i = 0; i < kLive; ++i) {
        entities[i] = reinterpret_cast<Entity*>(uintptr_t(i + 1) * 64);
        handles[i] = table.allocate(entities[i]);
        map.emplace(handles[i], entities[i]);
    }
    // A random walk over the live handles, the same for both sides.
    std::vector<EntityHandle> order(1 << 12);
    std::mt19937 rng(7);
    for (auto& h : order) h = EntityHandle(handles[rng() % kLive]);
    const uint32_t mask = uint32_t(order.size() - 1);

    Clock::duration ours{}, peer{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        uintptr_t sum = 0;
        for (uint32_t i = 0; i < kLookups; ++i) sum += reinterpret_cast<uintptr_t>(order[i & mask].getEntity());
        benchmark::DoNotOptimize(sum);
        auto t1 = Clock::now();
        uintptr_t sum2 = 0;
        for (uint32_t i = 0; i < kLookups; ++i) {
            auto it = map.find(order[i & mask].value());
            sum2 += reinterpret_cast<uintptr_t>(it == map.end() ? nullptr : it->second);
        }
        benchmark::DoNotOptimize(sum2);
        auto t2 = Clock::now();
        if (sum != sum2) state.SkipWithError("the two sides disagree");
        ours += t1 - t0;
        peer += t2 - t1;
    }
    for (uint32_t h : handles) table.release(h);
    state.counters["vs_unordered_map"] = double(peer.count()) / double(ours.count());
}
BENCHMARK(BM_HandleResolve)->Unit(benchmark::kMillisecond)->Iterations(5);

struct CountSlot : Slot {
    uint64_t* total;
    explicit CountSlot(uint64_t* t) : total(t) {}
    void onConnected() override {}
    void onDisconnected() override {}
    void onReceive(uint32_t id, SignalContext*) override { *total += id; }
};

void BM_SignalEmit512(benchmark::State& state)
{
    ensureHeaps();
    createSignalManager();
    constexpr uint32_t kSlots = 512;
    constexpr uint32_t kId = 22;  // a signal with room for 512 slots
    constexpr int kEmits = 2000;
    uint64_t ourTotal = 0, peerTotal = 0;
    std::vector<CountSlot> slots(kSlots, CountSlot(&ourTotal));
    for (auto& s : slots) connectSlot(kId, &s);
    Signal* signal = getSignalManager()->findSignal(kId);
    boost::signals2::signal<void(uint32_t)> peerSignal;
    for (uint32_t i = 0; i < kSlots; ++i) peerSignal.connect([&peerTotal](uint32_t id) { peerTotal += id; });

    Clock::duration ours{}, peer{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < kEmits; ++i) signal->emit();
        auto t1 = Clock::now();
        for (int i = 0; i < kEmits; ++i) peerSignal(kId);
        auto t2 = Clock::now();
        ours += t1 - t0;
        peer += t2 - t1;
    }
    if (ourTotal != peerTotal) state.SkipWithError("the two sides disagree");
    for (auto& s : slots) disconnectSlot(kId, &s);
    destroySignalManager();
    state.counters["vs_signals2"] = double(peer.count()) / double(ours.count());
}
BENCHMARK(BM_SignalEmit512)->Unit(benchmark::kMillisecond);

bool stubLoad(uint32_t, uint32_t, Hw::cFilePackage& out)
{
    out = Hw::cFilePackage();
    return true;
}

// 2000 plain scene objects through the whole creation path, then three
// release passes that destroy them.
void BM_CreateDestroy2000(benchmark::State& state)
{
    ensureHeaps();
    createSignalManager();
    SceneBehaviorSystem::initialize();
    EntitySystem& system = EntitySystem::instance();
    system.initialize();
    EntitySystem::setDataLoader(&stubLoad);
    constexpr int kEntities = 2000;
    std::vector<Entity*> made(kEntities);
    for (auto _ : state) {
        for (int i = 0; i < kEntities; ++i) made[i] = system.createEntity(nullptr, 0x90010u, nullptr);
        for (Entity* e : made) e->requestRelease();
        for (int pass = 0; pass < 3; ++pass) system.processReleases();
        if (system.activeCount() != 0) state.SkipWithError("entities were left");
    }
    EntitySystem::setDataLoader(nullptr);
    system.finalize();
    SceneBehaviorSystem::finalize();
    destroySignalManager();
}
BENCHMARK(BM_CreateDestroy2000)->Unit(benchmark::kMillisecond);

}  // namespace
