#pragma once
// Worker groups: a fork-join of a handful of workers whose worker 0 is the
// calling thread. setJob fills the group's job table, runParallel(n) runs
// workers 0 .. n-1 and returns when all are done; inside a job,
// currentWorkerIndex tells which share of the work the thread owns.
//
// The group has one job table: jobs set on any thread run whichever thread
// calls runParallel. The table is written only between runs; setJob during a
// run is ignored, and so is a run requested by another thread while one is
// busy (counted as contention). A job of the group that prepares and runs the
// group again (a nested caller) gets its own table for that nested run, which
// runs inline on its thread, each job seeing its own worker index.
#include <atomic>
#include <cstdint>

#include "system/thread/Futex.h"


namespace Hw {

class cHeap;
class WorkerGroup;

// Job function: the first argument is always 0, the second the job argument.
using JobFunction = void (*)(uint32_t zero, uintptr_t argument);
// Called by each worker thread when it starts; the token it returns goes to
// the end hook when the thread ends (-1 when there is no start hook).
using WorkerStartHook = int32_t (*)();
using WorkerEndHook = void (*)(int32_t token);

// A worker entry: the worker's job and argument (its row of the group's job
// table) and the number of the worker's latest run, which the worker spins on
// (a cache line of its own, written by the caller once per run) before it
// sleeps on the group's wake word.
struct alignas(64) WorkerEntry {
    WorkerGroup* group = nullptr;
    int32_t index = 0;
    std::atomic<uint32_t> threadId{0};  // 0 for worker 0
    JobFunction job = nullptr;
    uintptr_t argument = 0;
    std::atomic<uint32_t> go{0};        // the number of the worker's latest run
    std::atomic<uint32_t> sleeping{0};  // 1 while the worker sleeps (or is about to)
};

class WorkerGroup {
public:
    static constexpr int kSlotTableSize = 6;
    static constexpr int kReverseSlotTableSize = 32;
    static constexpr uint32_t kFlagInitialized = 1;
    static constexpr uint32_t kFlagStopping = 2;

    WorkerGroup() = default;
    ~WorkerGroup() { terminate(); }
    WorkerGroup(const WorkerGroup&) = delete;
    WorkerGroup& operator=(const WorkerGroup&) = delete;

    // index >= 0: that worker's job; index < 0: every worker's. Ignored when
    // index >= count and while a run is busy (except for a nested caller,
    // whose jobs go to its nested run).
    void setJob(JobFunction function, uintptr_t argument, int32_t index);
    // Runs workers 0 .. min(n, count) - 1; worker 0's job on the caller.
    void runParallel(int32_t n);
    // 0 outside a run, for the run's caller and for any thread that is not a
    // worker of this group; the worker's index on worker thread i.
    int currentWorkerIndex() const;
    // The calling thread's own index among this group's workers, whether a
    // run is active or not (also inside the start and end hooks); 0 for any
    // thread that is not one of its workers.
    int threadWorkerIndex() const;
    void terminate();

    bool isInitialized() const { return (flags_.load(std::memory_order_acquire) & kFlagInitialized) != 0; }
    int32_t count() const { return count_; }
    int32_t activeCount() const { return active_.load(std::memory_order_acquire); }
    bool isBusy() const { return busy_.load(std::memory_order_acquire) == 1; }
    int32_t slotOfWorker(int index) const;
    int32_t workerOfSlot(int slot) const;
    uint32_t workerThreadId(int index) const;

    // Counters (test and tuning hooks): runs dropped or run nested while the
    // group was busy; workers started; workers that had gone to sleep and
    // needed a kernel wake.
    uint64_t contentionCount() const { return contended_.load(std::memory_order_relaxed); }
    uint64_t wakeCount() const { return wakes_.load(std::memory_order_relaxed); }
    uint64_t sleepWakeCount() const { return sleepWakes_.load(std::memory_order_relaxed); }
    // Workers asleep (or about to be) while they wait for their next run.
    int32_t sleepingWorkers() const;

    // The longest a worker keeps spinning for its next run, and the caller
    // for the end of a run, before sleeping in the kernel; each learns within
    // [Semaphore::spinNanoseconds(), this] how long its waits take (a spin of
    // 0 turns spinning off). Program-wide.
    static constexpr uint32_t kDefaultLingerNs = 50'000;
    static void setLingerNanoseconds(uint32_t ns);
    static uint32_t lingerNanoseconds();

private:
    friend struct JobManagerAccess;
    static void workerBody(uintptr_t entry);
    bool acquire(uint32_t state);
    void runNested(int32_t n);
    uint32_t waitForRun(WorkerEntry& worker, uint32_t lastRun, SpinBudget& spin);
    void waitForWorkers();
    void wakeSleepers(int32_t n);

    WorkerEntry* workers_ = nullptr;
    int32_t count_ = 0;
    std::atomic<uint32_t> flags_{0};
    std::atomic<int32_t> active_{0};
    // 0 idle, 1 a run is busy, 2 setJob is writing the table.
    std::atomic<uint32_t> busy_{0};
    int32_t slotTable_[kSlotTableSize] = {-1, -1, -1, -1, -1, -1};
    int32_t reverseSlotTable_[kReverseSlotTableSize] = {};
    WorkerStartHook startHook_ = nullptr;
    WorkerEndHook endHook_ = nullptr;
    cHeap* heap_ = nullptr;
    uint32_t runNumber_ = 0;   // the run holder's only
    SpinBudget callerSpin_;    // the run holder's only
    // Workers of the current run still at work; the caller waits for 0.
    alignas(64) std::atomic<uint32_t> remaining_{0};
    std::atomic<uint32_t> callerSleeping_{0};
    // Sleeping workers wait on this word; one wake reaches all of them.
    alignas(64) std::atomic<uint32_t> wakeWord_{0};
    alignas(64) std::atomic<uint64_t> contended_{0};
    std::atomic<uint64_t> wakes_{0};
    std::atomic<uint64_t> sleepWakes_{0};
};

namespace JobManager {

// Sets a group up with `count` workers (worker 0 is the caller and gets no
// thread). slots: count slot numbers (null = all 0); names: count thread
// names (null = "JobManager"); priorities: count priorities (null = 0).
// False when the group is set up already, count < 1, or a worker cannot be
// started (the workers already started are stopped again).
bool initialize(WorkerGroup* group, int32_t count, const int32_t* slots, cHeap* heap,
                WorkerStartHook startHook, WorkerEndHook endHook, const char* const* names,
                const int32_t* priorities);

}  // namespace JobManager

// The application's two groups: five workers "MainJob0".."MainJob4" and two
// workers "MainUpdate", "MainDraw". They live here so that every layer can
// reach them; the application sets them up and shuts them down.
extern WorkerGroup mainJobs;
extern WorkerGroup subJobs;

}  // namespace Hw
