// Motion nodes: handle lookups against std::unordered_map lookups of the
// same keys (`vs_unordered_map` = the map's time / ours, above 1: faster),
// and the per-frame update of 1000 small trees, with every allocation in
// the timed frame counted (game heap and C allocator).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

#include "animation/MotionNodeBlend.h"
#include "animation/NodePool.h"
#include "animation/WeightFader.h"
#include "system/mem/HeapVariable.h"
#include "bench_support.h"

// The allocation hook: every malloc of the process is counted.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* malloc(std::size_t size)
{
    animbench::mallocCount().fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

namespace {

using namespace animbench;
using Animation::Motion::Node;
using Animation::Motion::NodeParallel;
using Animation::Motion::NodePool;

void BM_HandleLookup(benchmark::State& state)
{
    gameHeap();
    NodePool& pool = NodePool::instance();
    // 1024 live nodes, and 512 handles of nodes freed on the way.
    std::vector<ClockLeaf*> live;
    std::vector<int32_t> stale;
    for (int i = 0; i < 1024; ++i) live.push_back(pool.create<ClockLeaf>());
    for (int i = 0; i < 512; ++i) {
        stale.push_back(live[i]->getHandle());
        pool.destroy(live[i]);
        live[i] = pool.create<ClockLeaf>();
    }
    std::unordered_map<uint32_t, Node*> map;
    for (ClockLeaf* n : live) map.emplace(static_cast<uint32_t>(n->getHandle()), n);
    std::mt19937 rng(7);
    std::vector<int32_t> keys(1000000);
    for (auto& k : keys) k = (rng() % 3 == 0) ? stale[rng() % stale.size()] : live[rng() % live.size()]->getHandle();

    const auto& table = pool.handles();
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        uintptr_t sumOurs = 0;
        for (int32_t k : keys) sumOurs += reinterpret_cast<uintptr_t>(table.find(k));
        benchmark::DoNotOptimize(sumOurs);
        auto t1 = Clock::now();
        uintptr_t sumMap = 0;
        for (int32_t k : keys) {
            auto it = map.find(static_cast<uint32_t>(k));
            sumMap += it == map.end() ? 0 : reinterpret_cast<uintptr_t>(it->second);
        }
        benchmark::DoNotOptimize(sumMap);
        auto t2 = Clock::now();
        if (sumOurs != sumMap) state.SkipWithError("the two lookups disagree");
        ours += seconds(t0, t1);
        theirs += seconds(t1, t2);
        state.SetIterationTime(seconds(t0, t1));
    }
    state.counters["vs_unordered_map"] = ours > 0 ? theirs / ours : 0;
    state.counters["ns_per_lookup"] = ours * 1e9 / (static_cast<double>(keys.size()) * state.iterations());
    for (ClockLeaf* n : live) pool.destroy(n);
}
BENCHMARK(BM_HandleLookup)->UseManualTime()->Unit(benchmark::kMillisecond);

// 1000 trees of a root, a parallel node and two leaves, stepped the way a
// motion unit steps its tree each frame. (The program-wide pool holds 1024
// nodes, so the trees are built beside it.)
void BM_UpdateThousandTrees(benchmark::State& state)
{
    struct Tree {
        NodeParallel root, mid;
        ClockLeaf a, b;
        Tree()
        {
            root.setup(-2, "RootNode", 0, nullptr);
            mid.setup(-1, "mid", 0, nullptr);
            a.setup(0, "a", 0, nullptr);
            b.setup(-1, "b", 0, nullptr);
            b.length = 2.0f;
            root.appendChild(&mid);
            mid.appendChild(&a);
            mid.appendChild(&b);
            a.setWeight(0.5f, nullptr);
            root.refresh();
            a.fader.fadeIn(0.5f, true);
        }
    };
    CountingHeap& heap = gameHeap();
    std::vector<std::unique_ptr<Tree>> trees;
    for (int i = 0; i < 1000; ++i) trees.push_back(std::make_unique<Tree>());
    // The hooks must see allocations, or a count of 0 would mean nothing.
    if (!allocationHooksCount(heap)) state.SkipWithError("the allocation hooks count nothing");
    uint64_t allocations = 0, frames = 0;
    double total = 0;
    for (auto _ : state) {
        const uint64_t heapBefore = heap.allocations.load(), mallocBefore = mallocCount().load();
        auto t0 = Clock::now();
        for (auto& t : trees) {
            for (Node* c = t->root.firstChild(); c; c = c->nextSibling()) benchmark::DoNotOptimize(c->isFinished());
            float length, weight;
            t->root.getSyncLength(&length, &weight);
            t->root.update(1.0f / 60.0f, -1.0f);
        }
        auto t1 = Clock::now();
        allocations += heap.allocations.load() - heapBefore + mallocCount().load() - mallocBefore;
        ++frames;
        total += seconds(t0, t1);
        state.SetIterationTime(seconds(t0, t1));
    }
    state.counters["ms_per_frame"] = total * 1e3 / static_cast<double>(frames);
    state.counters["allocations_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
}
BENCHMARK(BM_UpdateThousandTrees)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
