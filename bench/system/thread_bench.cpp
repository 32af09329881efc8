// Fork-join and task hand-over costs, each against tbb::parallel_invoke of
// five empty functions measured in the same run (vs_tbb = tbb time / ours).
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "system/job/WorkerGroup.h"
#include "system/mem/Heaps.h"
#include "system/task/TaskManager.h"
#include "system/thread/Thread.h"

// tbb_reference.cpp: nanoseconds per tbb::parallel_invoke of five empty
// functions (kept apart: the peer's headers and the engine's heap operators
// do not mix in one file).
double tbbReferenceNs();
void runTbbParallelInvokeFiveEmpty();

namespace {

void reportVsTbb(benchmark::State& state, double oursNs)
{
    state.counters["vs_tbb"] = oursNs > 0 ? tbbReferenceNs() / oursNs : 0.0;
}

// The global heap and the thread table, for the length of one benchmark.
class Environment {
public:
    Environment()
    {
        Hw::cHeapGlobal::create(std::size_t(64) << 20, "ALL RESOURCE");
        Hw::ThreadEnvironment::initialize(32);
    }
    ~Environment()
    {
        Hw::ThreadEnvironment::terminate();
        Hw::cHeapGlobal::GetInstance().destroy();
    }
    Hw::cHeap* heap() const { return &Hw::cHeapGlobal::GetInstance(); }
};

void emptyJob(uint32_t, uintptr_t) {}

void BM_TbbParallelInvokeFiveEmpty(benchmark::State& state)
{
    for (auto _ : state) runTbbParallelInvokeFiveEmpty();
    state.counters["vs_tbb"] = 1.0;
}
BENCHMARK(BM_TbbParallelInvokeFiveEmpty)->UseRealTime();

void BM_RunParallelFiveEmptyJobs(benchmark::State& state)
{
    (void)tbbReferenceNs();
    Environment env;
    Hw::WorkerGroup group;
    const int32_t slots[5] = {0, 2, 3, 5, 1};
    Hw::JobManager::initialize(&group, 5, slots, env.heap(), nullptr, nullptr, nullptr, nullptr);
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
    tasks.initialize(1, 0x18000, env.heap());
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
