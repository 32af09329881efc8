#include "system/mem/heap_test_support.h"
#include "system/task/TaskManager.h"
#include "system/thread/Thread.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// What the tasks of a test saw, written only while they run (one at a time).
struct Log {
    int frame = 0;
    std::vector<std::string> events;
    void add(const std::string& what) { events.push_back(what + "@" + std::to_string(frame)); }
};
Log* gLog = nullptr;

class TaskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Hw::ThreadEnvironment::initialize(16));
        ASSERT_TRUE(manager.initialize(4, 0x18000, heap));
        gLog = &log;
    }
    void TearDown() override
    {
        manager.terminate();
        // Ended task threads leave on their own; wait for the last of them.
        Hw::ThreadEnvironment::waitAll();
        EXPECT_EQ(Hw::ThreadEnvironment::countInUse(), 0u);
        Hw::ThreadEnvironment::terminate();
        gLog = nullptr;
    }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            manager.runFrame();
            ++log.frame;
        }
    }
    heaptest::GlobalHeapScope heapScope{std::size_t(64) << 20};
    Hw::cHeap* heap = &heapScope.heap();
    Hw::TaskManager manager;
    Log log;
};

// Logs its name every frame.
void everyFrame(uintptr_t name)
{
    for (;;) {
        gLog->add(reinterpret_cast<const char*>(name));
        Hw::Task::wait(1);
    }
}

TEST_F(TaskTest, FirstTurnComesInTheCreatingFrameThenOncePerFrame)
{
    const uint32_t id = manager.createTask(&everyFrame, reinterpret_cast<uintptr_t>("t"), 0, "T");
    EXPECT_NE(id, 0u);
    EXPECT_EQ(Hw::ThreadEnvironment::countInUse(), 0u);  // no thread before the first frame
    frames(3);
    EXPECT_EQ(log.events, (std::vector<std::string>{"t@0", "t@1", "t@2"}));
    EXPECT_TRUE(manager.hasTask(id));
    EXPECT_EQ(Hw::ThreadEnvironment::countInUse(), 1u);
}

struct WaitCase {
    uint32_t frames;
    int resumesIn;
};

void waitThenEnd(uintptr_t frames)
{
    gLog->add("before");
    Hw::Task::wait(static_cast<uint32_t>(frames));
    gLog->add("after");
}

TEST_F(TaskTest, WaitSkipsFramesMinusOne)
{
    const WaitCase cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}};
    for (const WaitCase& c : cases) {
        log = Log{};
        const uint32_t id = manager.createTask(&waitThenEnd, c.frames, 0, "W");
        frames(5);
        EXPECT_EQ(log.events, (std::vector<std::string>{"before@0", "after@" + std::to_string(c.resumesIn)}))
            << "wait(" << c.frames << ")";
        EXPECT_FALSE(manager.hasTask(id));  // the body returned: the task ended
    }
    EXPECT_EQ(manager.activeCount(), 0u);
}

struct Guard {
    const char* what;
    ~Guard() { gLog->add(what); }
};

uint32_t gSecondThread = 0;

void secondBody(uintptr_t)
{
    gSecondThread = Hw::Thread::currentId();
    gLog->add("second");
    Hw::Task::wait(1);
    gLog->add("second again");
    Hw::Task::wait(1);
}

void firstBody(uintptr_t)
{
    Guard g{"first unwound"};
    gLog->add("first:" + std::to_string(Hw::Thread::currentId()));
    Hw::Task::restart(&secondBody, 0);
    gLog->add("not reached");
}

TEST_F(TaskTest, RestartRunsTheNewBodyOnAFreshThreadInTheSameFrame)
{
    manager.createTask(&firstBody, 0, 0, "R");
    frames(2);
    ASSERT_EQ(log.events.size(), 4u);
    EXPECT_EQ(log.events[1], "first unwound@0");
    EXPECT_EQ(log.events[2], "second@0");
    EXPECT_EQ(log.events[3], "second again@1");
    EXPECT_NE(log.events[0], "first:" + std::to_string(gSecondThread) + "@0");
}

void named(uintptr_t name)
{
    gLog->add(reinterpret_cast<const char*>(name));
    Hw::Task::wait(1);
}

TEST_F(TaskTest, TasksRunInPriorityThenCreationOrder)
{
    Hw::TaskManager big;
    ASSERT_TRUE(big.initialize(6, 0x18000, heap));
    big.createTask(&named, reinterpret_cast<uintptr_t>("p5a"), 5, "a");
    big.createTask(&named, reinterpret_cast<uintptr_t>("p1a"), 1, "b");
    big.createTask(&named, reinterpret_cast<uintptr_t>("p5b"), 5, "c");
    big.createTask(&named, reinterpret_cast<uintptr_t>("p1b"), 1, "d");
    big.createTask(&named, reinterpret_cast<uintptr_t>("p-3"), -3, "e");
    big.runFrame();
    EXPECT_EQ(log.events, (std::vector<std::string>{"p-3@0", "p1a@0", "p1b@0", "p5a@0", "p5b@0"}));
    big.terminate();
}

struct KillProbe {
    std::atomic<uint32_t> taskThread{0};
    std::atomic<uint32_t> handlerThread{0};
    std::atomic<int> handlerCalls{0};
    std::atomic<uintptr_t> handlerArgument{99};
    std::atomic<bool> unwound{false};
};
KillProbe* gProbe = nullptr;

void probeHandler(uintptr_t argument)
{
    gProbe->handlerThread = Hw::Thread::currentId();
    gProbe->handlerArgument = argument;
    gProbe->handlerCalls.fetch_add(1);
}

void waitForever(uintptr_t)
{
    struct Unwound {
        ~Unwound() { gProbe->unwound = true; }
    } u;
    gProbe->taskThread = Hw::Thread::currentId();
    for (;;) Hw::Task::wait(1);
}

TEST_F(TaskTest, KillRunsTheExitHandlerOnTheTasksThreadBeforeReturning)
{
    KillProbe probe;
    gProbe = &probe;
    const uint32_t id = manager.createTask(&waitForever, 0, 0, "K");
    frames(2);
    ASSERT_NE(manager.setExitHandler(id, &probeHandler), nullptr);
    manager.killTaskById(id);
    EXPECT_EQ(probe.handlerCalls.load(), 1);
    EXPECT_EQ(probe.handlerArgument.load(), 0u);
    EXPECT_NE(probe.taskThread.load(), 0u);
    EXPECT_EQ(probe.handlerThread.load(), probe.taskThread.load());
    EXPECT_TRUE(probe.unwound.load());
    EXPECT_FALSE(manager.hasTask(id));
    Hw::Thread::waitFor(probe.taskThread.load());
    EXPECT_EQ(Hw::ThreadEnvironment::countInUse(), 0u);
    gProbe = nullptr;
}

TEST_F(TaskTest, KillingATaskThatNeverRanFreesItWithoutAThread)
{
    KillProbe probe;
    gProbe = &probe;
    const uint32_t id = manager.createTask(&waitForever, 0, 0, "K");
    manager.setExitHandler(id, &probeHandler);
    manager.killTaskById(id);
    EXPECT_FALSE(manager.hasTask(id));
    EXPECT_EQ(probe.handlerCalls.load(), 0);
    frames(1);
    EXPECT_EQ(probe.taskThread.load(), 0u);
    EXPECT_EQ(Hw::ThreadEnvironment::countInUse(), 0u);
    // All four records are free again.
    for (int i = 0; i < 4; ++i) EXPECT_NE(manager.createTask(&named, 0, 0, "x"), 0u);
    EXPECT_EQ(manager.createTask(&named, 0, 0, "x"), 0u);
    gProbe = nullptr;
}

TEST_F(TaskTest, ReusedRecordDoesNotInheritTheExitHandler)
{
    KillProbe probe;
    gProbe = &probe;
    const uint32_t first = manager.createTask(&waitForever, 0, 0, "K");
    manager.setExitHandler(first, &probeHandler);
    manager.killTaskById(first);
    const uint32_t second = manager.createTask(&waitForever, 0, 0, "K");
    frames(1);
    manager.killTaskById(second);
    EXPECT_EQ(probe.handlerCalls.load(), 0);
    gProbe = nullptr;
}

TEST_F(TaskTest, TaskIdsSkipZeroWhenTheCounterWraps)
{
    manager.setLastTaskIdForTest(0xFFFFFFFEu);
    EXPECT_EQ(manager.createTask(&named, 0, 0, "a"), 0xFFFFFFFFu);
    EXPECT_EQ(manager.createTask(&named, 0, 0, "b"), 1u);
    EXPECT_FALSE(manager.hasTask(0));
}

void exitFromDeepInside(uintptr_t depth)
{
    Guard g{"unwound"};
    if (depth == 0) {
        Hw::Task::exit();
        gLog->add("not reached");
        return;
    }
    exitFromDeepInside(depth - 1);
}

TEST_F(TaskTest, ExitFromDeepInsideUnwindsAndEndsTheTaskInThatTurn)
{
    const uint32_t id = manager.createTask(&exitFromDeepInside, 3, 0, "E");
    frames(1);
    EXPECT_EQ(log.events.size(), 4u);
    EXPECT_FALSE(manager.hasTask(id));
    EXPECT_EQ(manager.activeCount(), 0u);
}

void endThreadDirectly(uintptr_t)
{
    Guard g{"unwound"};
    Hw::Thread::exitCurrent();
}

TEST_F(TaskTest, ATaskThatEndsItsThreadDirectlyEndsAsATask)
{
    const uint32_t id = manager.createTask(&endThreadDirectly, 0, 0, "T");
    manager.createTask(&named, reinterpret_cast<uintptr_t>("next"), 1, "N");
    frames(1);  // returns: control came back
    EXPECT_EQ(log.events, (std::vector<std::string>{"unwound@0", "next@0"}));
    EXPECT_FALSE(manager.hasTask(id));
}

std::atomic<uint32_t> gSeenTaskId{0};
Hw::TaskManager* gSeenManager = nullptr;

void reportCurrent(uintptr_t)
{
    gSeenTaskId = Hw::TaskManager::current()->currentTaskId();
    gSeenManager = Hw::TaskManager::current();
}

TEST_F(TaskTest, CurrentTaskAndManagerAreKnownOnlyDuringTheFrame)
{
    const uint32_t id = manager.createTask(&reportCurrent, 0, 0, "C");
    EXPECT_EQ(manager.currentTaskId(), 0u);
    EXPECT_EQ(Hw::TaskManager::current(), nullptr);
    frames(1);
    EXPECT_EQ(gSeenTaskId.load(), id);
    EXPECT_EQ(gSeenManager, &manager);
    EXPECT_EQ(manager.currentTaskId(), 0u);
    EXPECT_EQ(Hw::TaskManager::current(), nullptr);
}

TEST_F(TaskTest, TaskOperationsOutsideATaskAreRefused)
{
    const uint32_t id = manager.createTask(&everyFrame, reinterpret_cast<uintptr_t>("t"), 0, "T");
    frames(1);
    // From the test's thread, between turns: each call is refused and
    // changes nothing.
    EXPECT_FALSE(Hw::Task::wait(1));
    EXPECT_FALSE(Hw::Task::exit());
    EXPECT_FALSE(Hw::Task::restart(&named, 0));
    EXPECT_FALSE(manager.wait(1));
    EXPECT_FALSE(manager.exit());
    EXPECT_FALSE(manager.restart(&named, 0));
    EXPECT_EQ(manager.currentTaskId(), 0u);
    EXPECT_TRUE(manager.hasTask(id));
    EXPECT_EQ(manager.activeCount(), 1u);
    ASSERT_NE(manager.findTask(id), nullptr);
    EXPECT_EQ(manager.findTask(id)->state, uint32_t(Hw::kTaskWaiting));
    // The task keeps its turns.
    frames(2);
    EXPECT_EQ(log.events, (std::vector<std::string>{"t@0", "t@1", "t@2"}));
}

TEST_F(TaskTest, KillByNameIsCaseInsensitiveAndKillAllEmptiesTheList)
{
    manager.createTask(&everyFrame, reinterpret_cast<uintptr_t>("a"), 0, "Scene");
    manager.createTask(&everyFrame, reinterpret_cast<uintptr_t>("b"), 0, "Other");
    manager.createTask(&everyFrame, reinterpret_cast<uintptr_t>("c"), 0, "SCENE");
    frames(1);
    manager.killTasksByName("scene");
    EXPECT_EQ(manager.activeCount(), 1u);
    frames(1);
    EXPECT_EQ(log.events.back(), "b@1");
    manager.killAllTasks();
    EXPECT_EQ(manager.activeCount(), 0u);
}

uint32_t gKillerId = 0;

void killEveryoneElse(uintptr_t)
{
    for (;;) {
        Hw::TaskManager::current()->killAllTasks();  // cannot kill itself
        gLog->add("killer survived");
        Hw::Task::wait(1);
    }
}

TEST_F(TaskTest, ATaskCanKillTheOthersButNotItself)
{
    manager.createTask(&everyFrame, reinterpret_cast<uintptr_t>("victim"), 0, "V");
    gKillerId = manager.createTask(&killEveryoneElse, 0, 1, "Killer");
    manager.createTask(&everyFrame, reinterpret_cast<uintptr_t>("later"), 2, "L");
    frames(2);
    EXPECT_EQ(log.events, (std::vector<std::string>{"victim@0", "killer survived@0", "killer survived@1"}));
    EXPECT_TRUE(manager.hasTask(gKillerId));
    EXPECT_EQ(manager.activeCount(), 1u);
}

// Shared without a lock: the tasks and the frame loop never run at once.
int gUnguarded = 0;

void bump(uintptr_t)
{
    for (;;) {
        for (int i = 0; i < 100; ++i) ++gUnguarded;
        Hw::Task::wait(1);
    }
}

TEST_F(TaskTest, TasksAndTheCallerNeverRunAtTheSameTime)
{
    gUnguarded = 0;
    for (int i = 0; i < 3; ++i) manager.createTask(&bump, 0, i, "B");
    for (int f = 0; f < 20; ++f) {
        manager.runFrame();
        gUnguarded += 1000;
    }
    EXPECT_EQ(gUnguarded, 20 * (3 * 100 + 1000));
}

TEST_F(TaskTest, TerminateKillsWaitingTasksThroughTheirExitHandlers)
{
    KillProbe probe;
    gProbe = &probe;
    const uint32_t a = manager.createTask(&waitForever, 0, 0, "A");
    manager.setExitHandler(a, &probeHandler);
    frames(1);
    const uint32_t b = manager.createTask(&waitForever, 0, 0, "B");  // never ran
    manager.setExitHandler(b, &probeHandler);
    manager.terminate();
    EXPECT_EQ(probe.handlerCalls.load(), 1);
    EXPECT_FALSE(manager.isInitialized());
    Hw::ThreadEnvironment::waitAll();
    gProbe = nullptr;
}

// A task of one manager runs a second manager whose task waits.
Hw::TaskManager* gInner = nullptr;

void innerTask(uintptr_t)
{
    for (;;) {
        gLog->add("inner");
        Hw::Task::wait(1);
    }
}

void outerTask(uintptr_t)
{
    for (;;) {
        gInner->runFrame();
        gLog->add(Hw::TaskManager::current() == gInner ? "wrong manager" : "outer");
        Hw::Task::wait(1);
    }
}

TEST_F(TaskTest, ATaskCanDriveAManagerOfItsOwn)
{
    Hw::TaskManager inner;
    ASSERT_TRUE(inner.initialize(2, 0x18000, heap));
    gInner = &inner;
    inner.createTask(&innerTask, 0, 0, "Inner");
    manager.createTask(&outerTask, 0, 0, "Outer");
    frames(2);
    EXPECT_EQ(log.events, (std::vector<std::string>{"inner@0", "outer@0", "inner@1", "outer@1"}));
    manager.terminate();
    inner.terminate();
    gInner = nullptr;
}

// --- A thread that cannot start -------------------------------------------

void blockOn(uintptr_t sem) { reinterpret_cast<Hw::Semaphore*>(sem)->wait(); }

TEST(TaskThreadStart, ATaskWhoseThreadCannotStartIsEndedNotWaitedFor)
{
    heaptest::GlobalHeapScope scope(std::size_t(64) << 20);
    ASSERT_TRUE(Hw::ThreadEnvironment::initialize(1));
    Hw::Semaphore gate;
    gate.create(0, 1);
    const uint32_t blocker =
        Hw::Thread::create(&blockOn, reinterpret_cast<uintptr_t>(&gate), 0, 0, "blocker", 0);
    ASSERT_NE(blocker, 0u);
    Hw::TaskManager manager;
    ASSERT_TRUE(manager.initialize(2, 0x18000, &scope.heap()));
    const uint32_t id = manager.createTask(&named, 0, 0, "NoThread");
    manager.runFrame();  // must return
    EXPECT_FALSE(manager.hasTask(id));
    EXPECT_EQ(manager.activeCount(), 0u);
    manager.terminate();
    gate.release();
    Hw::ThreadEnvironment::terminate();
}

TEST(TaskManagerSetUp, InitializeRulesAndFullTable)
{
    heaptest::GlobalHeapScope scope(std::size_t(64) << 20);
    Hw::TaskManager m;
    EXPECT_FALSE(m.initialize(0, 0x18000, &scope.heap()));
    EXPECT_FALSE(m.initialize(1, 0x18000, nullptr));  // no heap, no records
    EXPECT_FALSE(m.isInitialized());
    ASSERT_TRUE(m.initialize(1, 0x18000, &scope.heap()));
    EXPECT_FALSE(m.initialize(1, 0x18000, &scope.heap()));
    EXPECT_NE(m.createTask(&named, 0, 0, "one"), 0u);
    EXPECT_EQ(m.createTask(&named, 0, 0, "two"), 0u);
    m.terminate();
    EXPECT_EQ(m.createTask(&named, 0, 0, "three"), 0u);
}

}  // namespace
