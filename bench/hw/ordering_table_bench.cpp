// One frame of the ordering table: 81,920 registrations from five job
// workers, then sortWork over the same five workers, against sorting the
// same (key, slot) pairs with one-thread std::sort (vs_std_sort) and with
// tbb::parallel_sort on five threads (vs_tbb). The three run alternately in
// every iteration; a counter is the peer's total time / ours (above 1: the
// table is faster).
#include "hw/device/OtManager.h"
#include "system/job/WorkerGroup.h"
#include "system/mem/HeapVariable.h"
#include "system/thread/Thread.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

// tbb_sort_reference.cpp
void tbbParallelSort(uint64_t* first, uint64_t* last, int threads);

namespace {

constexpr int kWorkers = 5;
constexpr uint32_t kItems = 81920;
constexpr uint32_t kPerWorker = kItems / kWorkers;

class Table : public Hw::cOtManagerBase {
public:
    uint32_t isLayerMasked(uint32_t, uint32_t) override { return 0; }
};

struct Registration {
    uint8_t layer, subLayer, pass;
    uint32_t priority;
};

void noDraw(Hw::_OT_INFO*, void*) {}

struct Frame {
    Table table;
    Hw::WorkerGroup group;
    std::vector<Registration> items;
    bool ready = false;

    Frame()
    {
        Hw::cHeapGlobal& heap = Hw::cHeapGlobal::GetInstance();
        if (!heap.isCreated() && !Hw::cHeapGlobal::create(std::size_t(256) << 20, "ALL RESOURCE")) return;
        const Hw::_OT_DESC desc{1, kItems + 1, 2, 108};
        if (!table.create(&desc, &heap)) return;
        if (!Hw::ThreadEnvironment::initialize(16)) return;
        if (!Hw::JobManager::initialize(&group, kWorkers, nullptr, &heap, nullptr, nullptr, nullptr, nullptr))
            return;
        uint32_t x = 2024;
        for (uint32_t i = 0; i < kItems; ++i) {
            x = x * 1664525u + 1013904223u;
            uint32_t y = x ^ (x >> 15);
            items.push_back({uint8_t(y >> 31), uint8_t((y >> 16) % 108), uint8_t((y >> 8) % 3),
                             (x >> 3) % Hw::cOtManagerBase::kPriorityLimit});
        }
        ready = true;
    }
    ~Frame()
    {
        group.terminate();
        Hw::ThreadEnvironment::terminate();
    }

    static void registerJob(uint32_t, uintptr_t argument)
    {
        auto* self = reinterpret_cast<Frame*>(argument);
        const uint32_t first = uint32_t(self->group.currentWorkerIndex()) * kPerWorker;
        for (uint32_t i = first; i < first + kPerWorker; ++i) {
            const Registration& r = self->items[i];
            self->table.OtAddWork(r.layer, r.subLayer, r.pass, r.priority, &noDraw, nullptr);
        }
    }

    // One frame; adds the registration and sort times in seconds.
    void run(double& registering, double& sorting)
    {
        const auto t0 = std::chrono::steady_clock::now();
        table.swapBuffer();
        group.setJob(&registerJob, reinterpret_cast<uintptr_t>(this), -1);
        group.runParallel(kWorkers);
        const auto t1 = std::chrono::steady_clock::now();
        table.sortWork(&group, kWorkers);
        const auto t2 = std::chrono::steady_clock::now();
        registering += std::chrono::duration<double>(t1 - t0).count();
        sorting += std::chrono::duration<double>(t2 - t1).count();
    }

    // The pairs of the frame just built, in slot order.
    void pairs(std::vector<uint64_t>& out) const
    {
        out.clear();
        const Hw::_OT_ENTRY* e = table.buildingEntries();
        for (uint32_t i = 0; i < table.buildingCount(); ++i) out.push_back(uint64_t(e[i].key) << 32 | e[i].sequence);
    }

    bool listMatches(const std::vector<uint64_t>& sorted) const
    {
        size_t i = 0;
        for (const Hw::_OT_ENTRY* e = table.drawList(); e; e = e->next, ++i)
            if (i >= sorted.size() || (uint64_t(e->key) << 32 | e->sequence) != sorted[i]) return false;
        return i == sorted.size();
    }
};

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void BM_OrderingTableFrame(benchmark::State& state)
{
    static Frame frame;
    if (!frame.ready) {
        state.SkipWithError("set-up failed");
        return;
    }
    std::vector<uint64_t> original, work;
    double registering = 0, sorting = 0;
    frame.run(registering, sorting);
    registering = sorting = 0;
    frame.pairs(original);
    work = original;
    std::sort(work.begin(), work.end());
    if (original.size() != kItems || !frame.listMatches(work)) {
        state.SkipWithError("the draw list is not the sorted order");
        return;
    }
    double stdSort = 0, tbbSort = 0;
    for (auto _ : state) {
        const double before = registering + sorting;
        frame.run(registering, sorting);
        state.SetIterationTime(registering + sorting - before);

        // TBB first: the one-thread sort after it lets TBB's threads go idle
        // before our workers run again.
        frame.pairs(original);
        work = original;
        auto t0 = Clock::now();
        tbbParallelSort(work.data(), work.data() + work.size(), kWorkers);
        auto t1 = Clock::now();
        tbbSort += seconds(t0, t1);
        benchmark::DoNotOptimize(work.data());

        work = original;
        t0 = Clock::now();
        std::sort(work.begin(), work.end());
        t1 = Clock::now();
        stdSort += seconds(t0, t1);
        benchmark::DoNotOptimize(work.data());
    }
    const double ours = registering + sorting;
    const double n = double(state.iterations());
    state.counters["vs_std_sort"] = ours > 0 ? stdSort / ours : 0.0;
    state.counters["vs_tbb"] = ours > 0 ? tbbSort / ours : 0.0;
    // Where our time goes, and the peers' own times, per frame.
    state.counters["register_us"] = registering / n * 1e6;
    state.counters["sort_us"] = sorting / n * 1e6;
    state.counters["std_sort_us"] = stdSort / n * 1e6;
    state.counters["tbb_us"] = tbbSort / n * 1e6;
    state.SetItemsProcessed(int64_t(state.iterations()) * kItems);
}
BENCHMARK(BM_OrderingTableFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
