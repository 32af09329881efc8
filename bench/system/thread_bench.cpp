// Fork-join and task hand-over costs. The fork-join runs five chunks of the
// same work on our worker group and through tbb::parallel_for, alternating
// in batches within one benchmark: vs_tbb = TBB's time / ours.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <ctime>

#include "bench_environment.h"
#include "system/job/WorkerGroup.h"
#include "system/task/TaskManager.h"
#include "system/thread/Semaphore.h"
#include "system/thread/Thread.h"

void tbbParallelForChunks(int chunks, void (*work)(int chunk, uintptr_t context), uintptr_t context);

namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

constexpr int kChunks = 5;

// A chunk of real work: a dependent chain of integer mixing steps, its
// result kept per chunk on a line of its own.
struct alignas(64) ChunkResult {
    uint64_t value;
};
ChunkResult gResults[kChunks];
uint64_t gStepsPerChunk = 0;

void chunkWork(int chunk, uintptr_t)
{
    uint64_t x = static_cast<uint64_t>(chunk) * 0x9E3779B97F4A7C15ull + 1;
    for (uint64_t i = 0; i < gStepsPerChunk; ++i) x = (x ^ (x >> 29)) * 0xBF58476D1CE4E5B9ull + i;
    benchmark::DoNotOptimize(x);
    gResults[chunk].value = x;
}

// Steps of chunkWork per microsecond on this machine, measured once.
double stepsPerMicrosecond()
{
    static const double rate = [] {
        gStepsPerChunk = 20'000'000;
        const auto t0 = Clock::now();
        chunkWork(0, 0);
        const auto t1 = Clock::now();
        return static_cast<double>(gStepsPerChunk) / (seconds(t0, t1) * 1e6);
    }();
    return rate;
}

void groupJob(uint32_t, uintptr_t)
{
    chunkWork(Hw::mainJobs.currentWorkerIndex(), 0);
}

// Sets the main group up to run kChunks chunks of `microseconds` of work each.
Hw::WorkerGroup& setUpChunkRuns(int64_t microseconds)
{
    gStepsPerChunk = static_cast<uint64_t>(stepsPerMicrosecond() * static_cast<double>(microseconds));
    Hw::WorkerGroup& group = Hw::mainJobs;
    const int32_t slots[kChunks] = {0, 2, 3, 5, 1};
    Hw::JobManager::initialize(&group, kChunks, slots, benchEnvironment().global(), nullptr, nullptr, nullptr,
                               nullptr);
    group.setJob(&groupJob, 0, -1);
    return group;
}

// range(0): microseconds of work per chunk (0: empty chunks).
void BM_RunParallelVsTbbParallelFor(benchmark::State& state)
{
    Hw::WorkerGroup& group = setUpChunkRuns(state.range(0));
    // Runs per batch: about a millisecond of each side at a time.
    const int batch = state.range(0) == 0 ? 200 : state.range(0) >= 100 ? 4 : state.range(0) >= 10 ? 40 : 200;
    for (int i = 0; i < batch; ++i) {
        group.runParallel(kChunks);
        tbbParallelForChunks(kChunks, &chunkWork, 0);
    }
    double ours = 0, theirs = 0;
    uint64_t runs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < batch; ++i) group.runParallel(kChunks);
        const auto t1 = Clock::now();
        for (int i = 0; i < batch; ++i) tbbParallelForChunks(kChunks, &chunkWork, 0);
        const auto t2 = Clock::now();
        ours += seconds(t0, t1);
        theirs += seconds(t1, t2);
        runs += static_cast<uint64_t>(batch);
        state.SetIterationTime(seconds(t0, t1));  // one iteration: a batch of runs
    }
    group.terminate();
    state.counters["vs_tbb"] = ours > 0 ? theirs / ours : 0;
    state.counters["us_ours"] = ours * 1e6 / static_cast<double>(runs);
    state.counters["us_tbb"] = theirs * 1e6 / static_cast<double>(runs);
}
BENCHMARK(BM_RunParallelVsTbbParallelFor)->Arg(0)->Arg(2)->Arg(20)->Arg(200)->UseManualTime();

void yieldEveryFrame(uintptr_t)
{
    for (;;) Hw::Task::wait(1);
}

// One turn of the cooperative task manager: hand over to a task and back.
// No peer does the same work, so it reports its own time only.
void BM_TaskHandOver(benchmark::State& state)
{
    BenchEnvironment& env = benchEnvironment();
    Hw::TaskManager tasks;
    tasks.initialize(1, 0x18000, env.global());
    tasks.createTask(&yieldEveryFrame, 0, 0, "Bench");
    for (int i = 0; i < 1000; ++i) tasks.runFrame();
    for (auto _ : state) tasks.runFrame();
    tasks.terminate();
}
BENCHMARK(BM_TaskHandOver)->UseRealTime();

}  // namespace

namespace {

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Our side alone, back to back: the cost of a run with no peer in between,
// and how many workers per run had gone to sleep and needed a kernel wake.
// range(1): the workers' longest spin in microseconds (the default 50; 10 is
// no longer than the plain spin, so every wait past it sleeps).
void BM_RunParallelAlone(benchmark::State& state)
{
    Hw::WorkerGroup& group = setUpChunkRuns(state.range(0));
    const uint32_t savedLinger = Hw::WorkerGroup::lingerNanoseconds();
    Hw::WorkerGroup::setLingerNanoseconds(static_cast<uint32_t>(state.range(1)) * 1000);
    for (int i = 0; i < 1000; ++i) group.runParallel(kChunks);
    const uint64_t slept = group.sleepWakeCount();
    const double cpu0 = processCpuSeconds();
    for (auto _ : state) group.runParallel(kChunks);
    const double runs = static_cast<double>(state.iterations());
    state.counters["slept_per_run"] = static_cast<double>(group.sleepWakeCount() - slept) / runs;
    // Processor time of every thread of the process (spinning included).
    state.counters["cpu_us_per_run"] = (processCpuSeconds() - cpu0) * 1e6 / runs;
    Hw::WorkerGroup::setLingerNanoseconds(savedLinger);
    group.terminate();
}
BENCHMARK(BM_RunParallelAlone)->ArgsProduct({{0, 20}, {10, 50}})->UseRealTime();

}  // namespace
