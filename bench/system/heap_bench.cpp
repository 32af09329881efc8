// Heap family against glibc malloc/free, measured in the same run. Each
// benchmark reports `vs_malloc` = malloc's time / ours (above 1: faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "bench_environment.h"
#include "system/mem/Heaps.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

BenchEnvironment& setup() { return benchEnvironment(); }

std::vector<std::size_t> mixedSizes(std::size_t n, std::size_t lo, std::size_t hi)
{
    std::mt19937 rng(42);
    std::vector<std::size_t> sizes(n);
    for (auto& s : sizes) s = lo + rng() % (hi - lo + 1);
    return sizes;
}

void report(benchmark::State& state, double ours, double theirs, std::size_t ops)
{
    state.counters["vs_malloc"] = ours > 0 ? theirs / ours : 0;
    state.counters["ns_ours"] = ours * 1e9 / static_cast<double>(ops);
    state.counters["ns_malloc"] = theirs * 1e9 / static_cast<double>(ops);
}

// Runs our round and malloc's alternately, each doing opsPerRound
// operations, and reports the ratio of their totals.
template <class Ours, class Theirs>
void alternate(benchmark::State& state, std::size_t opsPerRound, Ours ours, Theirs theirs)
{
    double oursS = 0, theirsS = 0;
    std::size_t ops = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        ours();
        auto t1 = Clock::now();
        theirs();
        auto t2 = Clock::now();
        oursS += seconds(t0, t1);
        theirsS += seconds(t1, t2);
        ops += opsPerRound;
        state.SetIterationTime(seconds(t0, t1));
    }
    report(state, oursS, theirsS, ops);
}

// 64-byte alloc/free pairs from a fixed heap.
void BM_FixedHeap64Pairs(benchmark::State& state)
{
    Hw::cHeapFixed pool;
    pool.create(64, 1024, 32, &setup().parent, "fixed");
    constexpr int kBatch = 4096;
    alternate(
        state, kBatch,
        [&] {
            for (int i = 0; i < kBatch; ++i) {
                void* p = pool.allocateBlock();
                benchmark::DoNotOptimize(p);
                pool.freeBlock(p);
            }
        },
        [&] {
            for (int i = 0; i < kBatch; ++i) {
                void* p = std::malloc(64);
                benchmark::DoNotOptimize(p);
                static_cast<char*>(p)[0] = 0;
                std::free(p);
            }
        });
    pool.destroy();
}
BENCHMARK(BM_FixedHeap64Pairs)->UseManualTime();

// Mixed sizes (16 bytes to 4 KiB) from a physical or a variable heap: a ring
// of live blocks, each step freeing the oldest and allocating the next.
template <class Heap>
void mixedRing(benchmark::State& state)
{
    const std::size_t live = static_cast<std::size_t>(state.range(0));
    Heap heap;
    heap.create(std::size_t(64) << 20, &setup().parent, "mixed");
    const std::vector<std::size_t> sizes = mixedSizes(8192, 16, 4096);
    std::vector<void*> ring(live, nullptr);
    double ours = 0, theirs = 0;
    std::size_t ops = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            void*& slot = ring[i % live];
            heap.dealloc(slot, 0);
            slot = heap.alloc(sizes[i], 16, 0, 0);
            benchmark::DoNotOptimize(slot);
        }
        for (void*& slot : ring) heap.dealloc(std::exchange(slot, nullptr), 0);
        auto t1 = Clock::now();
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            void*& slot = ring[i % live];
            std::free(slot);
            slot = std::malloc(sizes[i]);
            benchmark::DoNotOptimize(slot);
        }
        for (void*& slot : ring) std::free(std::exchange(slot, nullptr));
        auto t2 = Clock::now();
        ours += seconds(t0, t1);
        theirs += seconds(t1, t2);
        ops += sizes.size();
        state.SetIterationTime(seconds(t0, t1));
    }
    report(state, ours, theirs, ops);
    heap.destroy();
}
void BM_PhysicalMixed(benchmark::State& state) { mixedRing<Hw::cHeapPhysical>(state); }
void BM_VariableMixed(benchmark::State& state) { mixedRing<Hw::cHeapVariable>(state); }
BENCHMARK(BM_PhysicalMixed)->Arg(8)->Arg(64)->UseManualTime();
BENCHMARK(BM_VariableMixed)->Arg(8)->Arg(64)->UseManualTime();

// Mixed sizes in a stack pattern: a batch allocated, then freed newest
// first (per-frame work).
void BM_PhysicalMixedStack(benchmark::State& state)
{
    Hw::cHeapPhysical heap;
    heap.create(std::size_t(64) << 20, &setup().parent, "physical");
    const std::vector<std::size_t> sizes = mixedSizes(64, 16, 4096);
    std::vector<void*> blocks(sizes.size());
    double ours = 0, theirs = 0;
    std::size_t ops = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int round = 0; round < 64; ++round) {
            for (std::size_t i = 0; i < sizes.size(); ++i) blocks[i] = heap.alloc(sizes[i], 16, 0, 0);
            benchmark::DoNotOptimize(blocks.data());
            for (std::size_t i = sizes.size(); i-- > 0;) heap.dealloc(blocks[i], 0);
        }
        auto t1 = Clock::now();
        for (int round = 0; round < 64; ++round) {
            for (std::size_t i = 0; i < sizes.size(); ++i) blocks[i] = std::malloc(sizes[i]);
            benchmark::DoNotOptimize(blocks.data());
            for (std::size_t i = sizes.size(); i-- > 0;) std::free(blocks[i]);
        }
        auto t2 = Clock::now();
        ours += seconds(t0, t1);
        theirs += seconds(t1, t2);
        ops += 64 * sizes.size();
        state.SetIterationTime(seconds(t0, t1));
    }
    report(state, ours, theirs, ops);
    heap.destroy();
}
BENCHMARK(BM_PhysicalMixedStack)->UseManualTime();

// A fragmented heap: 8,192 small blocks with every other one freed, then
// large blocks taken and given back, each of which fits only past all the
// small holes (the first-fit search has the whole list to pass).
void BM_PhysicalFragmented(benchmark::State& state)
{
    constexpr int kSmall = 8192, kSmallSize = 256, kLargeSize = 4096, kBatch = 256;
    Hw::cHeapPhysical heap;
    heap.create(std::size_t(16) << 20, &setup().parent, "fragmented");
    std::vector<void*> small(kSmall), theirSmall(kSmall);
    for (int i = 0; i < kSmall; ++i) {
        small[i] = heap.alloc(kSmallSize, 16, 0, 0);
        theirSmall[i] = std::malloc(kSmallSize);
    }
    for (int i = 0; i < kSmall; i += 2) {
        heap.dealloc(small[i], 0);
        std::free(theirSmall[i]);
    }
    alternate(
        state, kBatch,
        [&] {
            for (int i = 0; i < kBatch; ++i) {
                void* p = heap.alloc(kLargeSize, 16, 0, 0);
                benchmark::DoNotOptimize(p);
                heap.dealloc(p, 0);
            }
        },
        [&] {
            for (int i = 0; i < kBatch; ++i) {
                void* p = std::malloc(kLargeSize);
                benchmark::DoNotOptimize(p);
                std::free(p);
            }
        });
    for (int i = 1; i < kSmall; i += 2) {
        heap.dealloc(small[i], 0);
        std::free(theirSmall[i]);
    }
    heap.destroy();
}
BENCHMARK(BM_PhysicalFragmented)->UseManualTime();

// Five threads, each on a variable heap of its own (alloc/free pairs of 16
// to 512 bytes, a few live blocks per thread), against malloc.
void BM_VariableFiveThreadsFiveHeaps(benchmark::State& state)
{
    Hw::cHeapVariable heaps[5];
    for (Hw::cHeapVariable& heap : heaps) heap.create(std::size_t(16) << 20, &setup().parent, "variable");
    const std::vector<std::size_t> sizes = mixedSizes(4096, 16, 512);
    constexpr int kThreads = 5;
    auto run = [&](auto alloc, auto release) {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                void* held[8] = {};
                for (std::size_t i = 0; i < sizes.size(); ++i) {
                    void*& slot = held[(i + t) % 8];
                    release(t, slot);
                    slot = alloc(t, sizes[(i + t * 97) % sizes.size()]);
                    benchmark::DoNotOptimize(slot);
                }
                for (void* p : held) release(t, p);
            });
        for (auto& th : threads) th.join();
    };
    double ours = 0, theirs = 0;
    std::size_t ops = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        run([&](int t, std::size_t n) { return heaps[t].alloc(n, 16, 0, 0); }, [&](int t, void* p) { heaps[t].dealloc(p, 0); });
        auto t1 = Clock::now();
        run([](int, std::size_t n) { return std::malloc(n); }, [](int, void* p) { std::free(p); });
        auto t2 = Clock::now();
        ours += seconds(t0, t1);
        theirs += seconds(t1, t2);
        ops += kThreads * sizes.size();
        state.SetIterationTime(seconds(t0, t1));
    }
    report(state, ours, theirs, ops);
    for (Hw::cHeapVariable& heap : heaps) heap.destroy();
}
BENCHMARK(BM_VariableFiveThreadsFiveHeaps)->UseManualTime();

}  // namespace
