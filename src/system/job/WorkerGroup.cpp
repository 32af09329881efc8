#include "system/job/WorkerGroup.h"

#include <new>
#include <vector>

#include "platform/clock.h"
#include "system/mem/Heap.h"
#include "system/file/DebugPrint.h"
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

std::atomic<uint64_t> gEpoch{0};

// Jobs prepared by this thread, per group.
struct PreparedJobs {
    const WorkerGroup* group = nullptr;
    uint64_t epoch = 0;
    std::vector<JobFunction> functions;
    std::vector<uintptr_t> arguments;
};
thread_local std::vector<PreparedJobs> tPrepared;

PreparedJobs* findPrepared(const WorkerGroup* group, uint64_t epoch)
{
    for (PreparedJobs& p : tPrepared)
        if (p.group == group) return p.epoch == epoch ? &p : nullptr;
    return nullptr;
}

PreparedJobs& preparedFor(const WorkerGroup* group, uint64_t epoch, int32_t count)
{
    PreparedJobs* found = nullptr;
    for (PreparedJobs& p : tPrepared)
        if (p.group == group) found = &p;
    if (!found) {
        tPrepared.emplace_back();
        found = &tPrepared.back();
        found->group = group;
    }
    if (found->epoch != epoch || found->functions.size() != static_cast<size_t>(count)) {
        found->epoch = epoch;
        found->functions.assign(static_cast<size_t>(count), nullptr);
        found->arguments.assign(static_cast<size_t>(count), 0);
    }
    return *found;
}

// A run done serially on its caller: job i sees worker index i.
thread_local const WorkerGroup* tSerialGroup = nullptr;
thread_local int tSerialIndex = 0;

// The group and index of the worker thread this is.
thread_local const WorkerGroup* tOwnGroup = nullptr;
thread_local int tOwnIndex = 0;

}  // namespace

void WorkerGroup::setJob(JobFunction function, uintptr_t argument, int32_t index)
{
    if (!isInitialized() || index >= count_) return;
    PreparedJobs& p = preparedFor(this, epoch_, count_);
    if (index >= 0) {
        p.functions[static_cast<size_t>(index)] = function;
        p.arguments[static_cast<size_t>(index)] = argument;
        return;
    }
    for (int32_t i = 0; i < count_; ++i) {
        p.functions[static_cast<size_t>(i)] = function;
        p.arguments[static_cast<size_t>(i)] = argument;
    }
}

void WorkerGroup::runSerially(int32_t n)
{
    const PreparedJobs* p = findPrepared(this, epoch_);
    if (!p) return;
    const WorkerGroup* outerGroup = tSerialGroup;
    const int outerIndex = tSerialIndex;
    struct Restore {
        const WorkerGroup* group;
        int index;
        ~Restore()
        {
            tSerialGroup = group;
            tSerialIndex = index;
        }
    } restore{outerGroup, outerIndex};
    for (int32_t i = 0; i < n; ++i) {
        const JobFunction job = p->functions[static_cast<size_t>(i)];
        if (!job) continue;
        tSerialGroup = this;
        tSerialIndex = i;
        job(0, p->arguments[static_cast<size_t>(i)]);
    }
}

namespace {

constexpr uint64_t runWord(uint64_t runNumber, int32_t n) { return runNumber << 16 | static_cast<uint16_t>(n); }
constexpr uint64_t runNumberOf(uint64_t word) { return word >> 16; }
constexpr int32_t runCountOf(uint64_t word) { return static_cast<int32_t>(word & 0xFFFF); }

inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Spins until `ready()` or until the program-wide spin time has passed.
template <class Ready>
bool spinUntil(Ready ready)
{
    const uint32_t spinNs = Semaphore::spinNanoseconds();
    if (spinNs == 0) return false;
    const uint64_t deadline = platform::clockTicks() + spinNs;
    for (uint32_t i = 1;; ++i) {
        if (ready()) return true;
        cpuRelax();
        if ((i & 63) == 0 && platform::clockTicks() >= deadline) return false;
    }
}

}  // namespace

void WorkerGroup::publish(uint64_t runNumber, int32_t n)
{
    run_.store(runWord(runNumber, n), std::memory_order_seq_cst);
    for (int32_t i = 1; i < count_; ++i) {
        WorkerEntry& w = workers_[i];
        if (i < n || runNumber == 0) {
            if (w.workerSleeping.load(std::memory_order_seq_cst) != 0) w.start.release();
        }
    }
}

uint64_t WorkerGroup::waitForRun(WorkerEntry& w, uint64_t lastRun) const
{
    auto changed = [&](uint64_t word) {
        return runNumberOf(word) != lastRun || (flags_.load(std::memory_order_acquire) & kFlagStopping) != 0;
    };
    for (;;) {
        uint64_t word = run_.load(std::memory_order_acquire);
        if (changed(word)) return word;
        if (spinUntil([&] { return changed(run_.load(std::memory_order_acquire)); }))
            return run_.load(std::memory_order_acquire);
        w.workerSleeping.store(1, std::memory_order_seq_cst);
        word = run_.load(std::memory_order_seq_cst);
        if (changed(word)) {
            w.workerSleeping.store(0, std::memory_order_relaxed);
            return word;
        }
        w.start.wait();
        w.workerSleeping.store(0, std::memory_order_relaxed);
    }
}

void WorkerGroup::waitForWorker(WorkerEntry& w, uint64_t runNumber)
{
    auto finished = [&] { return w.doneRun.load(std::memory_order_acquire) == runNumber; };
    if (finished() || spinUntil(finished)) return;
    w.callerSleeping.store(1, std::memory_order_seq_cst);
    while (w.doneRun.load(std::memory_order_seq_cst) != runNumber) w.done.wait();
    w.callerSleeping.store(0, std::memory_order_relaxed);
    w.done.tryWait();  // a release that came after we saw the run end
}

void WorkerGroup::runParallel(int32_t n)
{
    if (n <= 0 || !isInitialized()) return;
    if (n > count_) n = count_;

    uint32_t expected = 0;
    if (busy_.load(std::memory_order_relaxed) != 0 ||
        !busy_.compare_exchange_strong(expected, 1, std::memory_order_acquire)) {
        // Another run holds the workers: do this caller's work here rather
        // than drop it.
        contended_.fetch_add(1, std::memory_order_relaxed);
        runSerially(n);
        return;
    }

    const PreparedJobs* p = findPrepared(this, epoch_);
    for (int32_t i = 0; i < n; ++i) {
        workers_[i].job = p ? p->functions[static_cast<size_t>(i)] : nullptr;
        workers_[i].argument = p ? p->arguments[static_cast<size_t>(i)] : 0;
    }
    active_.store(n, std::memory_order_release);
    const uint64_t runNumber = ++runNumber_;
    if (n > 1) {
        publish(runNumber, n);
        wakes_.fetch_add(static_cast<uint64_t>(n - 1), std::memory_order_relaxed);
    }

    // Whatever worker 0's job does, the run ends with every worker done.
    struct RunEnd {
        WorkerGroup* group;
        int32_t n;
        uint64_t runNumber;
        ~RunEnd()
        {
            for (int32_t i = 1; i < n; ++i) group->waitForWorker(group->workers_[i], runNumber);
            group->active_.store(0, std::memory_order_release);
            group->busy_.store(0, std::memory_order_release);
        }
    } end{this, n, runNumber};
    if (workers_[0].job) workers_[0].job(0, workers_[0].argument);
}

int WorkerGroup::currentWorkerIndex() const
{
    if (tSerialGroup == this) return tSerialIndex;
    if (active_.load(std::memory_order_acquire) == 0 || count_ < 2) return 0;
    const uint32_t id = Thread::currentId();
    if (id == 0) return 0;
    for (int32_t i = 1; i < count_; ++i)
        if (workers_[i].threadId.load(std::memory_order_relaxed) == id) return i;
    return 0;
}

int WorkerGroup::threadWorkerIndex() const { return tOwnGroup == this ? tOwnIndex : 0; }

void WorkerGroup::workerBody(uintptr_t entry)
{
    auto* e = reinterpret_cast<WorkerEntry*>(entry);
    WorkerGroup* g = e->group;
    tOwnGroup = g;
    tOwnIndex = e->index;
    const int32_t token = g->startHook_ ? g->startHook_() : -1;
    uint64_t lastRun = 0;
    for (;;) {
        const uint64_t word = g->waitForRun(*e, lastRun);
        if ((g->flags_.load(std::memory_order_acquire) & kFlagStopping) != 0) break;
        lastRun = runNumberOf(word);
        if (e->index >= runCountOf(word)) continue;  // not part of this run
        if (e->job) e->job(0, e->argument);
        e->doneRun.store(lastRun, std::memory_order_seq_cst);
        if (e->callerSleeping.load(std::memory_order_seq_cst) != 0) e->done.release();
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
    publish(0, 0);  // wakes every sleeping worker
    for (int32_t i = 1; i < count_; ++i) {
        WorkerEntry& w = workers_[i];
        const uint32_t id = w.threadId.load(std::memory_order_relaxed);
        if (id != 0) {
            Thread::waitFor(id);
            w.threadId.store(0, std::memory_order_relaxed);
        }
        w.start.close();
        w.done.close();
    }
    freeWorkers(workers_);
    workers_ = nullptr;
    count_ = 0;
    heap_ = nullptr;
    active_.store(0, std::memory_order_relaxed);
    busy_.store(0, std::memory_order_relaxed);
    run_.store(0, std::memory_order_relaxed);
    runNumber_ = 0;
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
        g->epoch_ = gEpoch.fetch_add(1, std::memory_order_relaxed) + 1;
        g->active_.store(0, std::memory_order_relaxed);
        g->busy_.store(0, std::memory_order_relaxed);
        g->run_.store(0, std::memory_order_relaxed);
        g->runNumber_ = 0;
        g->flags_.store(WorkerGroup::kFlagInitialized, std::memory_order_release);

        for (int32_t i = 1; i < count; ++i) {
            WorkerEntry& w = workers[i];
            w.start.create(0, 1);
            w.done.create(0, 1);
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
