#include "system/job/WorkerGroup.h"
#include "system/mem/heap_test_support.h"
#include "system/thread/Semaphore.h"
#include "system/thread/Thread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kSlots[5] = {0, 2, 3, 5, 1};
const char* const kNames[5] = {"MainJob0", "MainJob1", "MainJob2", "MainJob3", "MainJob4"};

// What each job saw.
struct Seen {
    std::mutex mutex;
    std::vector<int> indices;
    std::vector<uint32_t> threadIds;
    std::vector<uint32_t> slots;
    std::vector<uintptr_t> arguments;
    Hw::WorkerGroup* group = nullptr;
    void record(uintptr_t argument)
    {
        std::lock_guard<std::mutex> lock(mutex);
        indices.push_back(group->currentWorkerIndex());
        threadIds.push_back(Hw::Thread::currentId());
        slots.push_back(Hw::Thread::currentSlot());
        arguments.push_back(argument);
    }
    std::vector<int> sortedIndices()
    {
        std::vector<int> v = indices;
        std::sort(v.begin(), v.end());
        return v;
    }
};
Seen* gSeen = nullptr;

void recordJob(uint32_t zero, uintptr_t argument)
{
    EXPECT_EQ(zero, 0u);
    gSeen->record(argument);
}

std::mutex gHookMutex;
std::vector<std::pair<uint32_t, int32_t>> gStarted, gEnded;
std::vector<int> gHookIndices;
std::atomic<int32_t> gNextToken{100};
Hw::WorkerGroup* gHookGroup = nullptr;

int32_t startHook()
{
    const int32_t token = gNextToken.fetch_add(1);
    std::lock_guard<std::mutex> lock(gHookMutex);
    gStarted.emplace_back(Hw::Thread::currentId(), token);
    if (gHookGroup) gHookIndices.push_back(gHookGroup->threadWorkerIndex());
    return token;
}

void endHook(int32_t token)
{
    std::lock_guard<std::mutex> lock(gHookMutex);
    gEnded.emplace_back(Hw::Thread::currentId(), token);
}

class WorkerGroupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Hw::ThreadEnvironment::initialize(16));
        gStarted.clear();
        gEnded.clear();
        gHookIndices.clear();
        gHookGroup = &group;
        ASSERT_TRUE(Hw::JobManager::initialize(&group, 5, kSlots, heap, &startHook, &endHook,
                                               kNames, nullptr));
        seen.group = &group;
        gSeen = &seen;
    }
    void TearDown() override
    {
        group.terminate();
        EXPECT_EQ(Hw::ThreadEnvironment::countInUse(), 0u);
        Hw::ThreadEnvironment::terminate();
        gSeen = nullptr;
        gHookGroup = nullptr;
    }
    heaptest::GlobalHeapScope heapScope{std::size_t(64) << 20};
    Hw::cHeap* heap = &heapScope.heap();
    Hw::WorkerGroup group;
    Seen seen;
};

TEST_F(WorkerGroupTest, SetUpGivesEachWorkerAThreadAndItsSlot)
{
    EXPECT_TRUE(group.isInitialized());
    EXPECT_EQ(group.count(), 5);
    EXPECT_EQ(group.workerThreadId(0), 0u);  // the caller
    for (int i = 1; i < 5; ++i) EXPECT_NE(group.workerThreadId(i), 0u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(group.slotOfWorker(i), kSlots[i]);
        EXPECT_EQ(group.workerOfSlot(kSlots[i]), i);
    }
    EXPECT_EQ(group.slotOfWorker(5), -1);
    EXPECT_EQ(group.workerOfSlot(4), -1);
    EXPECT_EQ(group.workerOfSlot(32 + 5), 3);  // slot numbers are taken modulo 32
    EXPECT_FALSE(Hw::JobManager::initialize(&group, 5, kSlots, heap, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(WorkerGroupTest, RunOfOneRunsInlineAndWakesNobody)
{
    group.setJob(&recordJob, 7, -1);
    group.runParallel(1);
    ASSERT_EQ(seen.indices.size(), 1u);
    EXPECT_EQ(seen.indices[0], 0);
    EXPECT_EQ(seen.threadIds[0], 0u);  // the main thread
    EXPECT_EQ(group.wakeCount(), 0u);
    group.runParallel(0);
    EXPECT_EQ(seen.indices.size(), 1u);
}

TEST_F(WorkerGroupTest, CountsAboveTheWorkerCountAreCapped)
{
    group.setJob(&recordJob, 1, -1);
    group.runParallel(9);
    EXPECT_EQ(seen.sortedIndices(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(group.wakeCount(), 4u);
    EXPECT_FALSE(group.isBusy());
    EXPECT_EQ(group.activeCount(), 0);
}

TEST_F(WorkerGroupTest, EachWorkerSeesItsIndexThreadAndSlotAndOutsideARunEveryoneIsZero)
{
    EXPECT_EQ(group.currentWorkerIndex(), 0);
    group.setJob(&recordJob, 0, -1);
    group.runParallel(5);
    ASSERT_EQ(seen.indices.size(), 5u);
    for (size_t k = 0; k < 5; ++k) {
        const int i = seen.indices[k];
        EXPECT_EQ(seen.threadIds[k], group.workerThreadId(i));
        EXPECT_EQ(seen.slots[k], i == 0 ? 0u : static_cast<uint32_t>(kSlots[i]));
    }
    EXPECT_EQ(group.currentWorkerIndex(), 0);

    // A worker thread outside a run sees 0 as well.
    struct Probe {
        static void job(uint32_t, uintptr_t p)
        {
            auto* self = reinterpret_cast<std::pair<Hw::WorkerGroup*, std::atomic<int>*>*>(p);
            self->second->store(self->first->currentWorkerIndex());
        }
    };
    Hw::WorkerGroup other;
    ASSERT_TRUE(Hw::JobManager::initialize(&other, 2, nullptr, heap, nullptr, nullptr, nullptr, nullptr));
    std::atomic<int> seenOnOther{-1};
    std::pair<Hw::WorkerGroup*, std::atomic<int>*> probe{&group, &seenOnOther};
    other.setJob(&Probe::job, reinterpret_cast<uintptr_t>(&probe), 1);
    other.runParallel(2);
    EXPECT_EQ(seenOnOther.load(), 0);  // not a worker of `group`, and `group` is idle
    other.terminate();
}

TEST_F(WorkerGroupTest, SetJobForOneWorkerOrAllAndIgnoresIndicesPastTheCount)
{
    group.setJob(&recordJob, 10, -1);
    group.setJob(&recordJob, 13, 3);
    group.setJob(&recordJob, 99, 5);  // ignored
    group.runParallel(5);
    std::vector<uintptr_t> byIndex(5);
    for (size_t k = 0; k < 5; ++k) byIndex[static_cast<size_t>(seen.indices[k])] = seen.arguments[k];
    EXPECT_EQ(byIndex, (std::vector<uintptr_t>{10, 10, 10, 13, 10}));
}

TEST_F(WorkerGroupTest, HookTokensComeBackToTheEndHookOnTheSameThread)
{
    group.terminate();
    std::set<std::pair<uint32_t, int32_t>> started(gStarted.begin(), gStarted.end());
    std::set<std::pair<uint32_t, int32_t>> ended(gEnded.begin(), gEnded.end());
    EXPECT_EQ(started.size(), 4u);
    EXPECT_EQ(started, ended);
    // Each hook knew which worker it starts, before any run.
    std::sort(gHookIndices.begin(), gHookIndices.end());
    EXPECT_EQ(gHookIndices, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(group.threadWorkerIndex(), 0);
    EXPECT_FALSE(group.isInitialized());
    group.runParallel(5);  // nothing to run
}

TEST_F(WorkerGroupTest, WithoutHooksTheEndHookIsNotCalled)
{
    group.terminate();
    gStarted.clear();
    gEnded.clear();
    ASSERT_TRUE(Hw::JobManager::initialize(&group, 3, nullptr, heap, nullptr, nullptr, nullptr, nullptr));
    group.terminate();
    EXPECT_TRUE(gStarted.empty());
    EXPECT_TRUE(gEnded.empty());
}

// Thread A holds the group in a run; the main thread asks for a run of its
// own meanwhile.
struct Contention {
    Hw::Semaphore started, proceed;
    std::mutex mutex;
    std::vector<int> aIndices, bIndices;
    std::vector<std::thread::id> bThreads;
};
Contention* gContention = nullptr;

void jobA(uint32_t, uintptr_t)
{
    Contention& c = *gContention;
    const int i = gSeen->group->currentWorkerIndex();
    if (i == 0) {
        c.started.release();
        c.proceed.wait();
    }
    std::lock_guard<std::mutex> lock(c.mutex);
    c.aIndices.push_back(i);
}

void jobB(uint32_t, uintptr_t)
{
    Contention& c = *gContention;
    std::lock_guard<std::mutex> lock(c.mutex);
    c.bIndices.push_back(gSeen->group->currentWorkerIndex());
    c.bThreads.push_back(std::this_thread::get_id());
}

TEST_F(WorkerGroupTest, WhileARunIsBusyAnotherThreadsSetJobAndRunAreIgnored)
{
    Contention c;
    c.started.create(0, 1);
    c.proceed.create(0, 1);
    gContention = &c;
    std::thread a([&] {
        group.setJob(&jobA, 0, -1);
        group.runParallel(3);
    });
    c.started.wait();
    EXPECT_TRUE(group.isBusy());
    group.setJob(&jobB, 0, -1);  // ignored: A's run is busy
    group.runParallel(3);        // dropped
    EXPECT_EQ(group.contentionCount(), 1u);
    EXPECT_TRUE(c.bIndices.empty());
    c.proceed.release();
    a.join();
    std::sort(c.aIndices.begin(), c.aIndices.end());
    EXPECT_EQ(c.aIndices, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(group.currentWorkerIndex(), 0);

    // The table still holds A's jobs, and they now run for the main thread.
    c.aIndices.clear();
    c.proceed.release();  // worker 0 of A's job runs through at once
    group.runParallel(3);
    c.started.wait();
    EXPECT_EQ(group.contentionCount(), 1u);
    std::sort(c.aIndices.begin(), c.aIndices.end());
    EXPECT_EQ(c.aIndices, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(c.bIndices.empty());
    gContention = nullptr;
}

void nestedJob(uint32_t, uintptr_t depth)
{
    if (depth == 0) {
        gSeen->group->setJob(&recordJob, 1, -1);
        gSeen->group->runParallel(2);  // the group is busy with this very run
    }
}

TEST_F(WorkerGroupTest, ARunFromInsideAJobDoesNotDeadlock)
{
    group.setJob(&nestedJob, 0, 0);
    group.runParallel(1);
    EXPECT_EQ(group.contentionCount(), 1u);
    EXPECT_EQ(seen.sortedIndices(), (std::vector<int>{0, 1}));
}

// Per-worker partitions: every worker adds into its own counter.
int64_t gPartition[5];

void addToOwnPartition(uint32_t, uintptr_t amount)
{
    gPartition[gSeen->group->currentWorkerIndex()] += static_cast<int64_t>(amount);
}

TEST_F(WorkerGroupTest, ManyRunsKeepEveryWorkersShareSeparate)
{
    std::fill(std::begin(gPartition), std::end(gPartition), 0);
    group.setJob(&addToOwnPartition, 3, -1);
    for (int r = 0; r < 500; ++r) group.runParallel(1 + r % 5);
    // Runs of n workers: n = 1..5, 100 times each.
    EXPECT_EQ(gPartition[0], 500 * 3);
    EXPECT_EQ(gPartition[1], 400 * 3);
    EXPECT_EQ(gPartition[2], 300 * 3);
    EXPECT_EQ(gPartition[3], 200 * 3);
    EXPECT_EQ(gPartition[4], 100 * 3);
}

TEST_F(WorkerGroupTest, RunsStayExactWhenEveryWaitSleeps)
{
    // No spinning: every hand-over goes through the semaphores.
    const uint32_t savedSpin = Hw::Semaphore::spinNanoseconds();
    Hw::Semaphore::setSpinNanoseconds(0);
    std::fill(std::begin(gPartition), std::end(gPartition), 0);
    group.setJob(&addToOwnPartition, 1, -1);
    for (int r = 0; r < 300; ++r) group.runParallel(5 - r % 5);
    Hw::Semaphore::setSpinNanoseconds(savedSpin);
    EXPECT_EQ(gPartition[0], 300);
    EXPECT_EQ(gPartition[1], 240);
    EXPECT_EQ(gPartition[2], 180);
    EXPECT_EQ(gPartition[3], 120);
    EXPECT_EQ(gPartition[4], 60);
}

TEST_F(WorkerGroupTest, RunsStayExactWhenWaitsEndAroundTheSpinLimit)
{
    // Spins of a microsecond or two and pauses of about that length between
    // runs: workers and caller keep crossing from spinning to sleeping just
    // as the next hand-over arrives. A lost wake would hang here.
    const uint32_t savedSpin = Hw::Semaphore::spinNanoseconds();
    const uint32_t savedLinger = Hw::WorkerGroup::lingerNanoseconds();
    Hw::Semaphore::setSpinNanoseconds(1'000);
    Hw::WorkerGroup::setLingerNanoseconds(2'000);
    std::fill(std::begin(gPartition), std::end(gPartition), 0);
    group.setJob(&addToOwnPartition, 1, -1);
    for (int r = 0; r < 2000; ++r) {
        group.runParallel(5 - r % 4);  // 5, 4, 3, 2
        const auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds((r * 37) % 4000);
        while (std::chrono::steady_clock::now() < until) {
        }
    }
    Hw::Semaphore::setSpinNanoseconds(savedSpin);
    Hw::WorkerGroup::setLingerNanoseconds(savedLinger);
    EXPECT_EQ(gPartition[0], 2000);
    EXPECT_EQ(gPartition[1], 2000);
    EXPECT_EQ(gPartition[2], 1500);
    EXPECT_EQ(gPartition[3], 1000);
    EXPECT_EQ(gPartition[4], 500);
}

// Waits (at most a few seconds) until `n` workers have gone to sleep.
bool waitForSleepers(const Hw::WorkerGroup& group, int32_t n)
{
    for (int i = 0; i < 5000 && group.sleepingWorkers() != n; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return group.sleepingWorkers() == n;
}

TEST_F(WorkerGroupTest, ARunWakesItsSleepingWorkersOnlyAndRunsThemAll)
{
    const uint32_t savedSpin = Hw::Semaphore::spinNanoseconds();
    Hw::Semaphore::setSpinNanoseconds(0);
    group.setJob(&recordJob, 1, -1);
    group.runParallel(5);
    ASSERT_TRUE(waitForSleepers(group, 4));

    struct Case {
        int32_t n;
        uint64_t kernelWakes;  // the run's workers that were asleep
    };
    for (const Case c : {Case{3, 2}, Case{1, 0}, Case{5, 4}, Case{2, 1}}) {
        seen.indices.clear();
        const uint64_t before = group.sleepWakeCount();
        group.runParallel(c.n);
        EXPECT_EQ(group.sleepWakeCount() - before, c.kernelWakes) << "run of " << c.n;
        std::vector<int> expected(static_cast<size_t>(c.n));
        for (int32_t i = 0; i < c.n; ++i) expected[static_cast<size_t>(i)] = i;
        EXPECT_EQ(seen.sortedIndices(), expected) << "run of " << c.n;
        // The workers left out stayed asleep; the others go back to sleep.
        ASSERT_TRUE(waitForSleepers(group, 4));
    }
    Hw::Semaphore::setSpinNanoseconds(savedSpin);
}

TEST_F(WorkerGroupTest, JobsSetOnOneThreadRunWhenAnotherThreadRunsTheGroup)
{
    std::thread([&] {
        group.setJob(&recordJob, 5, -1);
        group.setJob(&recordJob, 8, 2);
    }).join();
    group.runParallel(5);
    EXPECT_EQ(seen.sortedIndices(), (std::vector<int>{0, 1, 2, 3, 4}));
    std::vector<uintptr_t> byIndex(5);
    for (size_t k = 0; k < 5; ++k) byIndex[static_cast<size_t>(seen.indices[k])] = seen.arguments[k];
    EXPECT_EQ(byIndex, (std::vector<uintptr_t>{5, 5, 8, 5, 5}));

    // And the other way round: the main thread sets, a second thread runs.
    seen.indices.clear();
    seen.arguments.clear();
    group.setJob(&recordJob, 6, -1);
    std::thread([&] { group.runParallel(3); }).join();
    EXPECT_EQ(seen.sortedIndices(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(seen.arguments, (std::vector<uintptr_t>{6, 6, 6}));
}

// While worker 1's job holds the run open, threads keep setting other jobs.
std::atomic<bool> gRunOpen{false};
std::atomic<bool> gLetRunEnd{false};
void holdRunOpen(uint32_t, uintptr_t argument)
{
    gSeen->record(argument);
    if (gSeen->group->currentWorkerIndex() != 1) return;
    gRunOpen.store(true);
    while (!gLetRunEnd.load()) std::this_thread::yield();
}

TEST_F(WorkerGroupTest, SetJobDuringARunIsIgnoredWhicheverThreadCallsIt)
{
    gRunOpen = false;
    gLetRunEnd = false;
    group.setJob(&holdRunOpen, 1, -1);
    std::thread runner([&] { group.runParallel(2); });
    while (!gRunOpen.load()) std::this_thread::yield();
    group.setJob(&recordJob, 77, -1);  // this thread is no part of the run
    std::thread([&] { group.setJob(&recordJob, 78, 0); }).join();
    gLetRunEnd = true;
    runner.join();
    EXPECT_EQ(seen.arguments, (std::vector<uintptr_t>{1, 1}));

    // The next run still runs the table as it was before the run.
    seen.arguments.clear();
    gLetRunEnd = true;
    group.runParallel(3);
    EXPECT_EQ(seen.arguments, (std::vector<uintptr_t>{1, 1, 1}));
    // Between runs setJob takes effect again.
    seen.arguments.clear();
    group.setJob(&recordJob, 9, -1);
    group.runParallel(2);
    EXPECT_EQ(seen.arguments, (std::vector<uintptr_t>{9, 9}));
}

// Many threads set and run the one group at once: every run that happens
// runs whole jobs of the table, and nothing races.
TEST_F(WorkerGroupTest, ConcurrentSettersAndRunnersStayConsistent)
{
    std::fill(std::begin(gPartition), std::end(gPartition), 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int r = 0; r < 200; ++r) {
                group.setJob(&addToOwnPartition, 1, -1);
                group.runParallel(1 + (r + t) % 5);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_FALSE(group.isBusy());
    // Worker 0 ran once per run that was not dropped.
    EXPECT_EQ(gPartition[0] + static_cast<int64_t>(group.contentionCount()), 4 * 200);
    for (int i = 1; i < 5; ++i) EXPECT_LE(gPartition[i], gPartition[0]);
}

TEST(WorkerGroupSetUp, RefusesBadCountsAndCleansUpWhenAThreadCannotStart)
{
    heaptest::GlobalHeapScope scope(std::size_t(64) << 20);
    Hw::cHeap* heap = &scope.heap();
    Hw::WorkerGroup group;
    EXPECT_FALSE(Hw::JobManager::initialize(&group, 0, nullptr, heap, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(Hw::JobManager::initialize(nullptr, 2, nullptr, heap, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(Hw::JobManager::initialize(&group, 2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(group.isInitialized());

    // A table of two records cannot hold four worker threads.
    ASSERT_TRUE(Hw::ThreadEnvironment::initialize(2));
    gStarted.clear();
    gEnded.clear();
    EXPECT_FALSE(Hw::JobManager::initialize(&group, 5, kSlots, heap, &startHook, &endHook, kNames, nullptr));
    EXPECT_FALSE(group.isInitialized());
    Hw::ThreadEnvironment::waitAll();
    EXPECT_EQ(Hw::ThreadEnvironment::countInUse(), 0u);
    EXPECT_EQ(gEnded.size(), gStarted.size());
    Hw::ThreadEnvironment::terminate();

    // A group of one has no threads at all.
    ASSERT_TRUE(Hw::JobManager::initialize(&group, 1, nullptr, heap, nullptr, nullptr, nullptr, nullptr));
    Seen seen;
    seen.group = &group;
    gSeen = &seen;
    group.setJob(&recordJob, 0, -1);
    group.runParallel(3);
    EXPECT_EQ(seen.indices, (std::vector<int>{0}));
    group.terminate();
    gSeen = nullptr;
}

}  // namespace
