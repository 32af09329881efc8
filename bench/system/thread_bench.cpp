// Fork-join and task hand-over costs, each against tbb::parallel_invoke of
// five empty functions measured in the same run (vs_tbb = tbb time / ours).
#include <benchmark/benchmark.h>
#include <tbb/parallel_invoke.h>

#include <chrono>
#include <thread>

#include "system/job/WorkerGroup.h"
#include "system/task/TaskManager.h"
#include "system/thread/Thread.h"

namespace {

void empty() {}

// Nanoseconds per tbb::parallel_invoke of five empty functions, measured once
// per run with warm workers.
double tbbReferenceNs()
{
    static const double ns = [] {
        for (int i = 0; i < 20000; ++i) tbb::parallel_invoke(empty, empty, empty, empty, empty);
        constexpr int kRounds = 200000;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i) tbb::parallel_invoke(empty, empty, empty, empty, empty);
        const auto end = std::chrono::steady_clock::now();
        // Let the peer's workers go idle before our own threads are measured.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return std::chrono::duration<double, std::nano>(end - start).count() / kRounds;
    }();
    return ns;
}

void reportVsTbb(benchmark::State& state, double oursNs)
{
    state.counters["vs_tbb"] = oursNs > 0 ? tbbReferenceNs() / oursNs : 0.0;
}

class Environment {
public:
    Environment() { Hw::ThreadEnvironment::initialize(32); }
    ~Environment() { Hw::ThreadEnvironment::terminate(); }
};

void emptyJob(uint32_t, uintptr_t) {}

void BM_TbbParallelInvokeFiveEmpty(benchmark::State& state)
{
    for (auto _ : state) tbb::parallel_invoke(empty, empty, empty, empty, empty);
    state.counters["vs_tbb"] = 1.0;
}
BENCHMARK(BM_TbbParallelInvokeFiveEmpty)->UseRealTime();

void BM_RunParallelFiveEmptyJobs(benchmark::State& state)
{
    (void)tbbReferenceNs();
    Environment env;
    Hw::WorkerGroup group;
    const int32_t slots[5] = {0, 2, 3, 5, 1};
    Hw::JobManager::initialize(&group, 5, slots, nullptr, nullptr, nullptr, nullptr, nullptr);
    group.setJob(&emptyJob, 0, -1);
    for (int i = 0; i < 1000; ++i) group.runParallel(5);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) group.runParallel(5);
    const auto end = std::chrono::steady_clock::now();
    const double ns = std::chrono::duration<double, std::nano>(end - start).count() /
                      static_cast<double>(state.iterations());
    group.terminate();
    reportVsTbb(state, ns);
}
BENCHMARK(BM_RunParallelFiveEmptyJobs)->UseRealTime();

void yieldEveryFrame(uintptr_t)
{
    for (;;) Hw::Task::wait(1);
}

void BM_TaskHandOver(benchmark::State& state)
{
    (void)tbbReferenceNs();
    Environment env;
    Hw::TaskManager tasks;
    tasks.initialize(1, 0x18000, nullptr);
    tasks.createTask(&yieldEveryFrame, 0, 0, "Bench");
    for (int i = 0; i < 1000; ++i) tasks.runFrame();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) tasks.runFrame();  // one turn: hand over and back
    const auto end = std::chrono::steady_clock::now();
    const double ns = std::chrono::duration<double, std::nano>(end - start).count() /
                      static_cast<double>(state.iterations());
    tasks.terminate();
    reportVsTbb(state, ns);
}
BENCHMARK(BM_TaskHandOver)->UseRealTime();

}  // namespace
