// 10^6 inserts and erases in a two-word intrusive hook set against the same
// work on std::multimap (entries keyed the same way, erased through their
// iterators). vs_multimap = multimap's time / ours (above 1: we are faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <algorithm>
#include <random>
#include <vector>

#include "lib/message/HookSet.h"

namespace {

struct Item : lib::SetHook<2> {};
using Set = lib::HookSet<lib::TwoWordOrder, Item>;
using Key = std::pair<int32_t, uint32_t>;

constexpr size_t kCount = 1000000;

void BM_HookSetInsertErase(benchmark::State& state)
{
    std::mt19937 rng(5);
    std::vector<Key> keys(kCount);
    for (Key& k : keys) k = {int32_t(rng()), uint32_t(rng() % 16)};
    std::vector<uint32_t> order(kCount);
    for (size_t i = 0; i < kCount; ++i) order[i] = uint32_t(i);
    std::shuffle(order.begin(), order.end(), rng);
    std::vector<Item> items(kCount);
    std::vector<std::multimap<Key, size_t>::iterator> where(kCount);

    using Clock = std::chrono::steady_clock;
    Clock::duration ours{}, peer{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        {
            Set set;
            for (size_t i = 0; i < kCount; ++i) {
                items[i].key[0] = uint32_t(keys[i].first);
                items[i].key[1] = keys[i].second;
                set.insert(&items[i]);
            }
            for (uint32_t i : order) set.erase(&items[i]);
            benchmark::DoNotOptimize(set.count());
        }
        auto t1 = Clock::now();
        {
            std::multimap<Key, size_t> map;
            for (size_t i = 0; i < kCount; ++i) where[i] = map.emplace(keys[i], i);
            for (uint32_t i : order) map.erase(where[i]);
            benchmark::DoNotOptimize(map.size());
        }
        auto t2 = Clock::now();
        ours += t1 - t0;
        peer += t2 - t1;
    }
    state.counters["vs_multimap"] = double(peer.count()) / double(ours.count());
    state.counters["ours_ms"] = benchmark::Counter(std::chrono::duration<double, std::milli>(ours).count(),
                                                   benchmark::Counter::kAvgIterations);
    state.counters["multimap_ms"] = benchmark::Counter(std::chrono::duration<double, std::milli>(peer).count(),
                                                       benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HookSetInsertErase)->Unit(benchmark::kMillisecond);

}  // namespace
