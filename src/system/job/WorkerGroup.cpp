#include "system/job/WorkerGroup.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "system/file/DebugPrint.h"
#include "system/mem/Heap.h"
#include "system/thread/Futex.h"
#include "system/thread/Semaphore.h"
#include "system/thread/Thread.h"

namespace Hw {

WorkerGroup mainJobs;
WorkerGroup subJobs;

namespace {

// The worker array comes from the group's heap (null when it has none).
WorkerEntry* allocateWorkers(cHeap* heap, int32_t count)
{
    return new (heap) WorkerEntry[static_cast<size_t>(count)];
}
void freeWorkers(WorkerEntry* workers) { delete[] workers; }

constexpr uint32_t kIdle = 0;
constexpr uint32_t kRunning = 1;
constexpr uint32_t kWritingTable = 2;

// A job of a group being run on this thread: the innermost first. A nested
// caller's setJob fills `nested`, which its nested run then runs.
struct JobFrame {
    const WorkerGroup* group;
    int index;
    JobFrame* outer;
    std::vector<std::pair<JobFunction, uintptr_t>> nested;
};
thread_local JobFrame* tFrame = nullptr;

JobFrame* frameOf(const WorkerGroup* group)
{
    for (JobFrame* f = tFrame; f; f = f->outer)
        if (f->group == group) return f;
    return nullptr;
}

// Calls one job inside a frame of its group.
inline void runJob(const WorkerGroup* group, int index, JobFunction job, uintptr_t argument)
{
    if (!job) return;
    JobFrame frame{group, index, tFrame, {}};
    tFrame = &frame;
    struct Pop {
        JobFrame* outer;
        ~Pop() { tFrame = outer; }
    } pop{frame.outer};
    job(0, argument);
}

// The group and index of the worker thread this is.
thread_local const WorkerGroup* tOwnGroup = nullptr;
thread_local int tOwnIndex = 0;

}  // namespace

// Takes the group from idle to `state`; while another setJob writes the
// table (a few stores) it waits for it. False when a run is busy.
bool WorkerGroup::acquire(uint32_t state)
{
    for (;;) {
        uint32_t expected = kIdle;
        if (busy_.compare_exchange_weak(expected, state, std::memory_order_acquire, std::memory_order_relaxed))
            return true;
        if (expected == kRunning) return false;
        if (expected == kWritingTable) cpuRelax();
    }
}

void WorkerGroup::setJob(JobFunction function, uintptr_t argument, int32_t index)
{
    if (!isInitialized() || index >= count_) return;
    if (busy_.load(std::memory_order_relaxed) == kRunning || !acquire(kWritingTable)) {
        // A job of this very run prepares a nested run of its own.
        JobFrame* frame = frameOf(this);
        if (!frame) return;
        if (frame->nested.empty()) frame->nested.assign(static_cast<size_t>(count_), {nullptr, 0});
        const auto job = std::make_pair(function, argument);
        if (index >= 0) frame->nested[static_cast<size_t>(index)] = job;
        else std::fill(frame->nested.begin(), frame->nested.end(), job);
        return;
    }
    if (index >= 0) {
        workers_[index].job = function;
        workers_[index].argument = argument;
    } else {
        for (int32_t i = 0; i < count_; ++i) {
            workers_[i].job = function;
            workers_[i].argument = argument;
        }
    }
    busy_.store(kIdle, std::memory_order_release);
}

void WorkerGroup::runNested(int32_t n)
{
    JobFrame* frame = frameOf(this);
    if (!frame || frame->nested.empty()) return;
    // The table may be refilled by the jobs it runs: run a copy.
    const std::vector<std::pair<JobFunction, uintptr_t>> jobs(frame->nested.begin(), frame->nested.begin() + n);
    for (int32_t i = 0; i < n; ++i) runJob(this, i, jobs[static_cast<size_t>(i)].first, jobs[static_cast<size_t>(i)].second);
}

namespace {
// A gap this long between two looks at the clock while spinning means the
// spinner was taken off its processor.
constexpr uint32_t kPreemptedNs = 20'000;
std::atomic<uint32_t> gLingerNs{WorkerGroup::kDefaultLingerNs};

// What a wait that began at `start` teaches its spin budget: `spun` > 0 the
// spin caught it, 0 it slept, < 0 the spin was cut short by pre-emption.
void settle(SpinBudget& spin, int spun, uint64_t start, uint32_t floor, uint32_t ceiling)
{
    const uint64_t end = platform::clockTicks();
    if (spun < 0) {
        spin.contended(floor, end);
        return;
    }
    spin.learn(end - start, floor, ceiling);
    if (spun == 0 && floor != 0) spin.lookForPreemption(floor, end);
}
}  // namespace

void WorkerGroup::setLingerNanoseconds(uint32_t ns) { gLingerNs.store(ns, std::memory_order_relaxed); }
uint32_t WorkerGroup::lingerNanoseconds() { return gLingerNs.load(std::memory_order_relaxed); }

// Called after the run numbers of workers 1 .. n - 1 are stored: a kernel
// wake only when one of them has announced that it sleeps, and then one
// wake for all sleepers of the group.
void WorkerGroup::wakeSleepers(int32_t n)
{
    // One full fence after all the stores instead of one per store: a worker
    // that marks itself sleeping after it is passed either sees its run
    // number or is seen here.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    uint32_t sleeping = 0;
    for (int32_t i = 1; i < n; ++i) sleeping += workers_[i].sleeping.load(std::memory_order_relaxed);
    if (sleeping == 0) return;
    sleepWakes_.fetch_add(sleeping, std::memory_order_relaxed);
    wakeWord_.fetch_add(1, std::memory_order_seq_cst);
    futexWake(&wakeWord_, 0x7FFFFFFF);
}

uint32_t WorkerGroup::waitForRun(WorkerEntry& w, uint32_t lastRun, SpinBudget& spin)
{
    const uint32_t floor = Semaphore::spinNanoseconds();
    const uint32_t ceiling = lingerNanoseconds();
    const uint64_t start = platform::clockTicks();
    auto changed = [&] { return w.go.load(std::memory_order_acquire) != lastRun; };
    const int spun = lingerFor(spin.next(floor, ceiling, start), kPreemptedNs, changed);
    uint32_t now = lastRun;
    if (spun > 0) {
        now = w.go.load(std::memory_order_acquire);
    } else {
        w.sleeping.store(1, std::memory_order_seq_cst);
        for (;;) {
            // The wake word is read before the run number: a run published
            // after this look sees the sleeping mark and changes the wake
            // word before its wake.
            const uint32_t wakeWord = wakeWord_.load(std::memory_order_seq_cst);
            now = w.go.load(std::memory_order_seq_cst);
            if (now != lastRun) break;
            futexWait(&wakeWord_, wakeWord);
        }
        w.sleeping.store(0, std::memory_order_relaxed);
    }
    settle(spin, spun, start, floor, ceiling);
    return now;
}

void WorkerGroup::waitForWorkers()
{
    const uint32_t floor = Semaphore::spinNanoseconds();
    const uint32_t ceiling = lingerNanoseconds();
    const uint64_t start = platform::clockTicks();
    auto finished = [&] { return remaining_.load(std::memory_order_acquire) == 0; };
    const int spun = lingerFor(callerSpin_.next(floor, ceiling, start), kPreemptedNs, finished);
    if (spun <= 0) {
        callerSleeping_.store(1, std::memory_order_seq_cst);
        for (;;) {
            const uint32_t left = remaining_.load(std::memory_order_seq_cst);
            if (left == 0) break;
            futexWait(&remaining_, left);
        }
        callerSleeping_.store(0, std::memory_order_relaxed);
    }
    settle(callerSpin_, spun, start, floor, ceiling);
}

void WorkerGroup::runParallel(int32_t n)
{
    if (n <= 0 || !isInitialized()) return;
    if (n > count_) n = count_;

    if (busy_.load(std::memory_order_relaxed) == kRunning || !acquire(kRunning)) {
        // A nested caller runs its own jobs here; any other caller's run is
        // dropped, as a run requested while the group is busy.
        contended_.fetch_add(1, std::memory_order_relaxed);
        runNested(n);
        return;
    }

    active_.store(n, std::memory_order_relaxed);
    if (n > 1) {
        const uint32_t runNumber = ++runNumber_;
        remaining_.store(static_cast<uint32_t>(n - 1), std::memory_order_relaxed);
        for (int32_t i = 1; i < n; ++i) workers_[i].go.store(runNumber, std::memory_order_release);
        wakeSleepers(n);
        wakes_.fetch_add(static_cast<uint64_t>(n - 1), std::memory_order_relaxed);
    }

    // Whatever worker 0's job does, the run ends with every worker done.
    struct RunEnd {
        WorkerGroup* group;
        int32_t n;
        ~RunEnd()
        {
            if (n > 1) group->waitForWorkers();
            group->active_.store(0, std::memory_order_relaxed);
            group->busy_.store(kIdle, std::memory_order_release);
        }
    } end{this, n};
    runJob(this, 0, workers_[0].job, workers_[0].argument);
}

int WorkerGroup::currentWorkerIndex() const
{
    const JobFrame* frame = frameOf(this);
    return frame ? frame->index : 0;
}

int WorkerGroup::threadWorkerIndex() const { return tOwnGroup == this ? tOwnIndex : 0; }

void WorkerGroup::workerBody(uintptr_t entry)
{
    auto* e = reinterpret_cast<WorkerEntry*>(entry);
    WorkerGroup* g = e->group;
    tOwnGroup = g;
    tOwnIndex = e->index;
    const int32_t token = g->startHook_ ? g->startHook_() : -1;
    uint32_t lastRun = 0;
    SpinBudget spin;
    for (;;) {
        lastRun = g->waitForRun(*e, lastRun, spin);
        if ((g->flags_.load(std::memory_order_acquire) & kFlagStopping) != 0) break;
        runJob(g, e->index, e->job, e->argument);
        if (g->remaining_.fetch_sub(1, std::memory_order_seq_cst) == 1 &&
            g->callerSleeping_.load(std::memory_order_seq_cst) != 0)
            futexWake(&g->remaining_, 1);
    }
    if (g->endHook_) g->endHook_(token);
    tOwnGroup = nullptr;
    tOwnIndex = 0;
    Thread::exitCurrent();
}

void WorkerGroup::terminate()
{
    if (!isInitialized()) return;
    flags_.fetch_or(kFlagStopping, std::memory_order_seq_cst);
    for (int32_t i = 1; i < count_; ++i)
        workers_[i].go.store(workers_[i].go.load(std::memory_order_relaxed) + 1, std::memory_order_seq_cst);
    wakeSleepers(count_);
    for (int32_t i = 1; i < count_; ++i) {
        WorkerEntry& w = workers_[i];
        const uint32_t id = w.threadId.load(std::memory_order_relaxed);
        if (id != 0) {
            Thread::waitFor(id);
            w.threadId.store(0, std::memory_order_relaxed);
        }
    }
    freeWorkers(workers_);
    workers_ = nullptr;
    count_ = 0;
    heap_ = nullptr;
    active_.store(0, std::memory_order_relaxed);
    busy_.store(0, std::memory_order_relaxed);
    remaining_.store(0, std::memory_order_relaxed);
    callerSleeping_.store(0, std::memory_order_relaxed);
    runNumber_ = 0;
    callerSpin_ = SpinBudget{};
    flags_.store(0, std::memory_order_release);
}

int32_t WorkerGroup::slotOfWorker(int index) const
{
    return index >= 0 && index < kSlotTableSize ? slotTable_[index] : -1;
}

int32_t WorkerGroup::workerOfSlot(int slot) const
{
    const int s = ((slot % kReverseSlotTableSize) + kReverseSlotTableSize) % kReverseSlotTableSize;
    return reverseSlotTable_[s];
}

int32_t WorkerGroup::sleepingWorkers() const
{
    if (!isInitialized()) return 0;
    int32_t n = 0;
    for (int32_t i = 1; i < count_; ++i) n += static_cast<int32_t>(workers_[i].sleeping.load(std::memory_order_relaxed));
    return n;
}

uint32_t WorkerGroup::workerThreadId(int index) const
{
    if (!workers_ || index < 0 || index >= count_) return 0;
    return workers_[index].threadId.load(std::memory_order_relaxed);
}

struct JobManagerAccess {
    static bool initialize(WorkerGroup* g, int32_t count, const int32_t* slots, cHeap* heap,
                           WorkerStartHook startHook, WorkerEndHook endHook,
                           const char* const* names, const int32_t* priorities)
    {
        if (!g || g->isInitialized() || count < 1 || count > 0xFFFF) return false;
        g->startHook_ = startHook;
        g->endHook_ = endHook;
        WorkerEntry* workers = allocateWorkers(heap, count);
        if (!workers) return false;

        for (int& s : g->slotTable_) s = -1;
        for (int& w : g->reverseSlotTable_) w = -1;
        for (int32_t i = 0; i < count && i < WorkerGroup::kSlotTableSize; ++i) {
            const int32_t slot = slots ? slots[i] : 0;
            g->slotTable_[i] = slot;
            const int r = ((slot % WorkerGroup::kReverseSlotTableSize) + WorkerGroup::kReverseSlotTableSize) %
                          WorkerGroup::kReverseSlotTableSize;
            g->reverseSlotTable_[r] = i;
        }

        for (int32_t i = 0; i < count; ++i) {
            workers[i].group = g;
            workers[i].index = i;
        }
        g->workers_ = workers;
        g->count_ = count;
        g->heap_ = heap;
        g->active_.store(0, std::memory_order_relaxed);
        g->busy_.store(0, std::memory_order_relaxed);
        g->remaining_.store(0, std::memory_order_relaxed);
        g->runNumber_ = 0;
        g->flags_.store(WorkerGroup::kFlagInitialized, std::memory_order_release);

        for (int32_t i = 1; i < count; ++i) {
            WorkerEntry& w = workers[i];
            const uint32_t id = Thread::create(&WorkerGroup::workerBody, reinterpret_cast<uintptr_t>(&w),
                                               0x10000, slots ? static_cast<uint32_t>(slots[i]) : 0,
                                               names ? names[i] : "JobManager",
                                               priorities ? priorities[i] : 0);
            if (id == 0) {
                debugPrint("ジョブマネージャーの初期化に失敗しました。");
                g->terminate();
                return false;
            }
            w.threadId.store(id, std::memory_order_relaxed);
        }
        return true;
    }
};

namespace JobManager {

bool initialize(WorkerGroup* group, int32_t count, const int32_t* slots, cHeap* heap,
                WorkerStartHook startHook, WorkerEndHook endHook, const char* const* names,
                const int32_t* priorities)
{
    return JobManagerAccess::initialize(group, count, slots, heap, startHook, endHook, names,
                                        priorities);
}

}  // namespace JobManager

}  // namespace Hw
