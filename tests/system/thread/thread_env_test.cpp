#include "system/mem/heap_test_support.h"
#include "system/thread/Thread.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Runs a callable on an engine thread.
void runFunction(uintptr_t arg) { (*reinterpret_cast<std::function<void()>*>(arg))(); }

uint32_t startThread(std::function<void()>& fn, uint32_t slot = 0)
{
    return Hw::Thread::create(&runFunction, reinterpret_cast<uintptr_t>(&fn), 0x10000, slot,
                              "test", 0);
}

class ThreadEnvTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Hw::ThreadEnvironment::initialize(kRecords)); }
    void TearDown() override { Hw::ThreadEnvironment::terminate(); }
    static constexpr uint32_t kRecords = 4;
    heaptest::GlobalHeapScope heapScope{std::size_t(64) << 20};  // the table's heap
};

TEST_F(ThreadEnvTest, SecondInitializeAndEmptyTableAreRefused)
{
    EXPECT_FALSE(Hw::ThreadEnvironment::initialize(8));
    EXPECT_EQ(Hw::ThreadEnvironment::recordCount(), kRecords);
    Hw::ThreadEnvironment::terminate();
    EXPECT_FALSE(Hw::ThreadEnvironment::initialize(0));
    EXPECT_EQ(Hw::Thread::create(&runFunction, 0, 0, 0, nullptr, 0), 0u);
    ASSERT_TRUE(Hw::ThreadEnvironment::initialize(kRecords));
}

TEST_F(ThreadEnvTest, IdsStartAtOneAndEachThreadSeesItsOwnIdAndSlot)
{
    std::atomic<uint32_t> seenId[3] = {}, seenSlot[3] = {};
    std::vector<std::function<void()>> fns;
    for (int i = 0; i < 3; ++i)
        fns.emplace_back([&, i] {
            seenId[i] = Hw::Thread::currentId();
            seenSlot[i] = Hw::Thread::currentSlot();
        });
    uint32_t ids[3];
    for (int i = 0; i < 3; ++i) ids[i] = startThread(fns[i], 5 + i);
    for (int i = 0; i < 3; ++i) Hw::Thread::waitFor(ids[i]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ids[i], static_cast<uint32_t>(i + 1));
        EXPECT_EQ(seenId[i].load(), ids[i]);
        EXPECT_EQ(seenSlot[i].load(), static_cast<uint32_t>(5 + i));
    }
}

TEST_F(ThreadEnvTest, MainAndForeignThreadsHaveIdZero)
{
    EXPECT_EQ(Hw::Thread::currentId(), 0u);
    EXPECT_EQ(Hw::Thread::currentSlot(), 0u);
    EXPECT_EQ(Hw::ThreadEnvironment::findCurrentRecord(), nullptr);
    uint32_t foreign = 99;
    std::thread([&] { foreign = Hw::Thread::currentId(); }).join();
    EXPECT_EQ(foreign, 0u);
}

TEST_F(ThreadEnvTest, IdCounterSkipsZeroWhenItWraps)
{
    std::function<void()> nothing = [] {};
    Hw::ThreadEnvironment::setLastIdForTest(0xFFFFFFFEu);
    const uint32_t a = startThread(nothing);
    const uint32_t b = startThread(nothing);
    EXPECT_EQ(a, 0xFFFFFFFFu);
    EXPECT_EQ(b, 1u);
    Hw::Thread::waitFor(a);
    Hw::Thread::waitFor(b);
}

TEST_F(ThreadEnvTest, ExitCurrentUnwindsFromDeepInsideAndFreesTheRecord)
{
    struct Guard {
        std::atomic<int>* destroyed;
        ~Guard() { destroyed->fetch_add(1); }
    };
    std::atomic<int> destroyed{0};
    std::atomic<bool> pastExit{false};
    std::function<void(int)> dive = [&](int depth) {
        Guard g{&destroyed};
        if (depth == 0) Hw::Thread::exitCurrent();
        dive(depth - 1);
    };
    std::function<void()> fn = [&] {
        dive(5);
        pastExit = true;
    };
    const uint32_t id = startThread(fn);
    ASSERT_NE(id, 0u);
    Hw::Thread::waitFor(id);
    EXPECT_EQ(destroyed.load(), 6);
    EXPECT_FALSE(pastExit.load());
    EXPECT_EQ(Hw::ThreadEnvironment::findRecordById(id), nullptr);
    EXPECT_EQ(Hw::ThreadEnvironment::countInUse(), 0u);
}

TEST_F(ThreadEnvTest, ReturningBodiesFreeTheirRecordsSoTheTableIsReused)
{
    // More threads than records, one after another.
    std::function<void()> nothing = [] {};
    Hw::ThreadRecord* first = Hw::ThreadEnvironment::findFreeRecord();
    ASSERT_NE(first, nullptr);
    for (uint32_t i = 0; i < kRecords * 3; ++i) {
        const uint32_t id = startThread(nothing);
        ASSERT_EQ(id, i + 1);
        Hw::Thread::waitFor(id);
    }
    EXPECT_EQ(Hw::ThreadEnvironment::countInUse(), 0u);
    EXPECT_EQ(Hw::ThreadEnvironment::findFreeRecord(), first);
}

TEST_F(ThreadEnvTest, FullTableRefusesCreation)
{
    Hw::Semaphore gate;
    gate.create(0, static_cast<int32_t>(kRecords));
    std::function<void()> blocked = [&] { gate.wait(); };
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < kRecords; ++i) ids.push_back(startThread(blocked));
    for (uint32_t id : ids) EXPECT_NE(id, 0u);
    EXPECT_EQ(startThread(blocked), 0u);
    EXPECT_EQ(Hw::ThreadEnvironment::findFreeRecord(), nullptr);
    for (uint32_t i = 0; i < kRecords; ++i) gate.release();
    for (uint32_t id : ids) Hw::Thread::waitFor(id);
    EXPECT_EQ(Hw::ThreadEnvironment::countInUse(), 0u);
}

TEST_F(ThreadEnvTest, WaitAllWaitsForEveryThreadAndThenRefusesCreation)
{
    Hw::Semaphore gate;
    gate.create(0, 2);
    std::atomic<int> finished{0};
    std::function<void()> fn = [&] {
        gate.wait();
        finished.fetch_add(1);
    };
    startThread(fn);
    startThread(fn);
    std::thread releaser([&] {
        gate.release();
        gate.release();
    });
    Hw::ThreadEnvironment::waitAll();
    EXPECT_EQ(finished.load(), 2);
    releaser.join();
    std::function<void()> nothing = [] {};
    EXPECT_EQ(startThread(nothing), 0u);
    EXPECT_EQ(Hw::ThreadEnvironment::countInUse(), 0u);
}

TEST_F(ThreadEnvTest, EndCurrentEndsTheThreadButKeepsItsRecord)
{
    std::function<void()> fn = [] { Hw::Thread::endCurrent(); };
    const uint32_t id = startThread(fn);
    Hw::Thread::waitFor(id);  // returns: the thread has ended
    Hw::ThreadRecord* r = Hw::ThreadEnvironment::findRecordById(id);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Hw::ThreadEnvironment::countInUse(), 1u);
    Hw::ThreadEnvironment::resetRecord(r);
    EXPECT_EQ(Hw::ThreadEnvironment::countInUse(), 0u);
}

TEST_F(ThreadEnvTest, WaitForUnknownIdReturnsAtOnce)
{
    Hw::Thread::waitFor(0);
    Hw::Thread::waitFor(12345);
}

TEST(ThreadEnvHeap, TheTableComesFromTheGlobalHeapOrTheOneGiven)
{
    Hw::cHeapGlobal::GetInstance().destroy();
    EXPECT_FALSE(Hw::ThreadEnvironment::initialize(4));  // no global heap
    EXPECT_FALSE(Hw::ThreadEnvironment::isInitialized());
    heaptest::GlobalHeapScope scope(std::size_t(64) << 20);
    const std::size_t before = scope.heap().getUsedSize();
    ASSERT_TRUE(Hw::ThreadEnvironment::initialize(4));
    EXPECT_GE(scope.heap().getUsedSize(), before + 4 * sizeof(Hw::ThreadRecord));
    Hw::ThreadEnvironment::terminate();
    EXPECT_EQ(scope.heap().getUsedSize(), before);
}

TEST(ThreadStack, SizesAreScaledForSixtyFourBitsWithAFloor)
{
    EXPECT_EQ(Hw::Thread::effectiveStackSize(0), 0u);
    EXPECT_EQ(Hw::Thread::effectiveStackSize(1), 256u * 1024);
    EXPECT_EQ(Hw::Thread::effectiveStackSize(0x10000), 256u * 1024);
    EXPECT_EQ(Hw::Thread::effectiveStackSize(0x18000), 384u * 1024);
}

TEST(ThreadEnvNoTable, CreationFailsWithoutATable)
{
    std::function<void()> nothing = [] {};
    EXPECT_EQ(startThread(nothing), 0u);
    EXPECT_EQ(Hw::ThreadEnvironment::findFreeRecord(), nullptr);
    EXPECT_EQ(Hw::ThreadEnvironment::countInUse(), 0u);
}

// --- ThreadObject ----------------------------------------------------------

class ThreadObjectTest : public ThreadEnvTest {};

void addOne(uintptr_t p) { reinterpret_cast<std::atomic<int>*>(p)->fetch_add(1); }

TEST_F(ThreadObjectTest, RunsJobsOneAtATimeAndStopsWhenIdle)
{
    ThreadObject worker;
    ASSERT_TRUE(worker.create(0, nullptr, 0));
    const uint32_t id = worker.threadId();
    EXPECT_NE(id, 0u);
    std::atomic<int> n{0};
    for (int i = 0; i < 3; ++i) {
        worker.run(&addOne, reinterpret_cast<uintptr_t>(&n));
        worker.wait();
        EXPECT_EQ(n.load(), i + 1);
    }
    worker.stop();
    EXPECT_EQ(worker.threadId(), 0u);
    EXPECT_EQ(Hw::ThreadEnvironment::findRecordById(id), nullptr);
}

struct SlowJob {
    Hw::Semaphore started;
    Hw::Semaphore proceed;
    std::atomic<bool> finished{false};
};

void slowJob(uintptr_t p)
{
    auto* j = reinterpret_cast<SlowJob*>(p);
    j->started.release();
    j->proceed.wait();
    j->finished = true;
}

TEST_F(ThreadObjectTest, StopLetsARunningJobFinishFirst)
{
    SlowJob job;
    job.started.create(0, 1);
    job.proceed.create(0, 1);
    ThreadObject worker;
    ASSERT_TRUE(worker.create(0, "Worker", 0));
    worker.run(&slowJob, reinterpret_cast<uintptr_t>(&job));
    job.started.wait();
    std::thread releaser([&] { job.proceed.release(); });
    worker.stop();
    EXPECT_TRUE(job.finished.load());
    releaser.join();
}

// --- Scratch stacks ----------------------------------------------------------

TEST_F(ThreadEnvTest, ScratchPushesAndPopsAreStackOrdered)
{
    const uint32_t base = Hw::scratchTop();
    auto* a = static_cast<unsigned char*>(Hw::scratchPush(100));
    auto* b = static_cast<unsigned char*>(Hw::scratchPush(28));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(b - a, 100);
    Hw::scratchPop(b, 28);
    Hw::scratchPop(a, 100);
    EXPECT_EQ(Hw::scratchTop(), base);
}

TEST_F(ThreadEnvTest, MainThreadAndSlotZeroThreadsShareAStackOtherSlotsDoNot)
{
    void* mine = Hw::scratchPush(64);
    ASSERT_NE(mine, nullptr);
    std::atomic<uint32_t> topSlot0{0}, topSlot1{99};
    std::function<void()> slot0 = [&] { topSlot0 = Hw::scratchTop(); };
    std::function<void()> slot1 = [&] { topSlot1 = Hw::scratchTop(); };
    Hw::Thread::waitFor(startThread(slot0, 0));
    Hw::Thread::waitFor(startThread(slot1, 1));
    EXPECT_EQ(topSlot0.load(), 64u);
    EXPECT_EQ(topSlot1.load(), 0u);
    Hw::scratchPop(mine, 64);
}

TEST_F(ThreadEnvTest, ScratchRefusesOverflowAndSlotsWithoutAStack)
{
    EXPECT_EQ(Hw::scratchPush(Hw::kScratchStackBytes + 1), nullptr);
    void* all = Hw::scratchPush(Hw::kScratchStackBytes);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(Hw::scratchPush(1), nullptr);
    Hw::scratchPop(all, Hw::kScratchStackBytes);
    Hw::scratchPop(nullptr, 8);  // past the bottom: stays empty
    EXPECT_EQ(Hw::scratchTop(), 0u);

    std::atomic<bool> refused{false};
    std::function<void()> slot5 = [&] { refused = Hw::scratchPush(16) == nullptr; };
    Hw::Thread::waitFor(startThread(slot5, 5));
    EXPECT_TRUE(refused.load());
}

TEST_F(ThreadEnvTest, ScratchCopyCopiesEveryByte)
{
    struct Case {
        uint32_t size, piece;
    };
    const Case cases[] = {{0, 64}, {63, 64}, {64, 64}, {1000, 64}, {1000, 100}, {5000, 4096},
                          {200, 0}, {300, 20000}};
    for (const Case& c : cases) {
        std::vector<unsigned char> src(c.size), dst(c.size, 0);
        for (uint32_t i = 0; i < c.size; ++i) src[i] = static_cast<unsigned char>(i * 7 + 1);
        Hw::scratchCopy(dst.data(), src.data(), c.size, c.piece);
        EXPECT_EQ(dst, src) << "size " << c.size << " piece " << c.piece;
        EXPECT_EQ(Hw::scratchTop(), 0u);
    }
}

}  // namespace

namespace {

TEST(ThreadExitDeathTest, AThreadTheEnvironmentDidNotStartCannotEndItself)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(Hw::Thread::exitCurrent(), "not started by the thread environment");
}

}  // namespace
