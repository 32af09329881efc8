// The frame as the application drives it: the update job (which steps the
// task manager) on the calling thread beside the draw job on "MainDraw", the
// next frame's build on the five workers, and the time rates measured and
// updated every frame; then the clean-up order that leaves nothing behind.
#include "system/job/WorkerGroup.h"
#include "system/mem/heap_test_support.h"
#include "system/task/TaskManager.h"
#include "system/thread/Thread.h"
#include "system/time/SlowRate.h"

#include <atomic>
#include <gtest/gtest.h>

namespace {

constexpr int32_t kMainSlots[5] = {0, 2, 3, 5, 1};
constexpr int32_t kSubSlots[2] = {0, 1};
const char* const kMainNames[5] = {"MainJob0", "MainJob1", "MainJob2", "MainJob3", "MainJob4"};
const char* const kSubNames[3] = {"MainUpdate", "MainDraw", "MainSound"};

Hw::TaskManager gTasks;
bool gShuttingDown = false;
int gGameTaskSteps = 0;           // touched only by the task and, between frames, the test
std::atomic<int> gDraws{0};
std::atomic<int> gDrawWorker{-1};
std::atomic<int> gBuilt{0};
std::atomic<int> gHooksStarted{0}, gHooksEnded{0};
float gNow = 1000.0f;

int32_t workerStart() { return gHooksStarted.fetch_add(1); }
void workerEnd(int32_t) { gHooksEnded.fetch_add(1); }
float clockMs() { return gNow; }

void gameTask(uintptr_t)
{
    while (!gShuttingDown) {
        ++gGameTaskSteps;
        Hw::Task::wait(1);
    }
}

void updateJob(uint32_t, uintptr_t) { gTasks.runFrame(); }

void drawJob(uint32_t, uintptr_t)
{
    gDrawWorker = Hw::subJobs.currentWorkerIndex();
    gDraws.fetch_add(1);
}

void buildJob(uint32_t, uintptr_t) { gBuilt.fetch_add(1); }

TEST(FrameLoop, GameTaskIsSteppedOncePerFrameAndShutDownLeavesNothing)
{
    heaptest::GlobalHeapScope scope(std::size_t(64) << 20);
    Hw::cHeap* heap = &scope.heap();

    // Start-up, in the application's order.
    ASSERT_TRUE(Hw::ThreadEnvironment::initialize(32));
    ASSERT_TRUE(Hw::JobManager::initialize(&Hw::mainJobs, 5, kMainSlots, heap, &workerStart, &workerEnd,
                                           kMainNames, nullptr));
    ASSERT_TRUE(Hw::JobManager::initialize(&Hw::subJobs, 2, kSubSlots, heap, &workerStart, &workerEnd,
                                           kSubNames, nullptr));
    ASSERT_TRUE(gTasks.initialize(4, 0x18000, heap));
    cSlowRateUnitPool* rates = SlowRate::getPool();
    ASSERT_NE(rates, nullptr);
    ASSERT_EQ(rates->initialize(heap, 60.0f), 1);
    rates->setClockForTest(&clockMs);
    SlowRateReference appRates[6];
    const int32_t channels[6] = {0, 1, 2, 3, 3, 0};
    for (int i = 0; i < 6; ++i) ASSERT_EQ(SlowRateSetRate(appRates[i], channels[i]), 1);
    ASSERT_NE(gTasks.createTask(&gameTask, 0, 0, "GameTask"), 0u);

    for (int frame = 0; frame < 300; ++frame) {
        gNow += frame % 2 ? 50.0f : 16.0f;  // alternate fast and slow frames
        rates->measureFrame(true, 1.0f);
        rates->update();
        Hw::subJobs.setJob(&updateJob, 0, 0);
        Hw::subJobs.setJob(&drawJob, 0, 1);
        Hw::subJobs.runParallel(2);
        ASSERT_EQ(gGameTaskSteps, frame + 1);
        Hw::mainJobs.setJob(&buildJob, 0, -1);
        Hw::mainJobs.runParallel(5);
    }
    EXPECT_EQ(gDraws.load(), 300);
    EXPECT_EQ(gDrawWorker.load(), 1);
    EXPECT_EQ(gBuilt.load(), 300 * 5);
    EXPECT_EQ(Hw::mainJobs.contentionCount() + Hw::subJobs.contentionCount(), 0u);
    // The last frame was a slow one: channel 3 runs at the clamped scale.
    EXPECT_FLOAT_EQ(SlowRateGetRate(appRates[3]), 2.0f);

    // Clean-up, in the application's order.
    gShuttingDown = true;
    gTasks.runFrame();  // the tasks see the flag and end
    EXPECT_EQ(gTasks.activeCount(), 0u);
    gTasks.terminate();
    Hw::mainJobs.terminate();
    Hw::subJobs.terminate();
    EXPECT_EQ(gHooksEnded.load(), gHooksStarted.load());
    Hw::ThreadEnvironment::terminate();
    EXPECT_EQ(Hw::ThreadEnvironment::countInUse(), 0u);
    for (auto& r : appRates) r.release();
    rates->update();
    EXPECT_EQ(rates->activeCount(), 0u);
    EXPECT_EQ(rates->freeCount(), 1024);
    rates->finalize();
    rates->setClockForTest(nullptr);
    EXPECT_EQ(gGameTaskSteps, 300);
}

}  // namespace
