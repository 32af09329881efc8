#include "system/mem/heap_test_support.h"
#include "system/time/SlowRate.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

class SlowRateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(SlowRate::getPool(), nullptr);  // the program's static instance
        saved = SlowRate::setPoolForTest(&pool);
        ASSERT_EQ(pool.initialize(heap, 60.0f), 1);
    }
    void TearDown() override
    {
        for (auto& r : refs) r.release();
        pool.finalize();
        SlowRate::setPoolForTest(saved);
    }
    // A 1024-slot table of references, like entities holding theirs.
    SlowRateReference& ref(size_t i)
    {
        if (refs.size() <= i) refs = std::vector<SlowRateReference>(cSlowRateUnitPool::kUnitCount + 1);
        return refs[i];
    }
    heaptest::GlobalHeapScope heapScope{std::size_t(64) << 20};
    Hw::cHeap* heap = &heapScope.heap();
    cSlowRateUnitPool pool;
    cSlowRateUnitPool* saved = nullptr;
    std::vector<SlowRateReference> refs;
};

TEST(SlowRateNoSystem, AnswersOneAndRefusesToBind)
{
    cSlowRateUnitPool* saved = SlowRate::setPoolForTest(nullptr);
    SlowRateReference r;
    EXPECT_EQ(SlowRateGetRate(r), 1.0f);
    EXPECT_EQ(SlowRateSetRate(r, 2), 0);
    EXPECT_FALSE(r.hasRecord());
    SlowRate::setPoolForTest(saved);
}

TEST_F(SlowRateTest, SetUpRefusesASecondInitializeAndStartsAtOne)
{
    EXPECT_EQ(pool.initialize(heap, 60.0f), 0);
    cSlowRateUnitPool noHeap;
    EXPECT_EQ(noHeap.initialize(nullptr, 60.0f), 0);
    EXPECT_FALSE(noHeap.isInitialized());
    EXPECT_EQ(noHeap.allocateUnit(), nullptr);
    EXPECT_EQ(pool.freeCount(), 1024);
    EXPECT_EQ(pool.frameTimeScale(), 1.0f);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(pool.channels().get(k), 1.0f);
    EXPECT_EQ(pool.channels().get(4), 1.0f);
    EXPECT_EQ(pool.channels().get(-1), 1.0f);
}

TEST_F(SlowRateTest, AnObjectWithoutARecordFollowsChannelThree)
{
    SlowRateReference none;
    pool.channels().set(1, 0.5f);
    EXPECT_EQ(SlowRateGetRate(none), 1.0f);  // not before the update
    pool.update();
    EXPECT_EQ(SlowRateGetRate(none), 0.5f);
    pool.measureFrameAt(100.0f, true, 1.0f);
    pool.measureFrameAt(150.0f, true, 1.0f);  // 50 ms: scale 2
    pool.update();
    EXPECT_EQ(SlowRateGetRate(none), 1.0f);
}

TEST_F(SlowRateTest, ChannelsNestAndEachRecordFollowsItsOwn)
{
    const int32_t bound[] = {0, 2, 3, 5, -1};
    for (size_t i = 0; i < 5; ++i) ASSERT_EQ(SlowRateSetRate(ref(i), bound[i]), 1);
    pool.channels().set(2, 0.5f);
    pool.update();
    const float afterTwo[] = {1.0f, 0.5f, 0.5f, 1.0f, 1.0f};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(SlowRateGetRate(ref(i)), afterTwo[i]) << "channel " << bound[i];
    pool.channels().set(0, 0.5f);
    pool.update();
    const float afterZero[] = {0.5f, 0.25f, 0.25f, 1.0f, 1.0f};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(SlowRateGetRate(ref(i)), afterZero[i]) << "channel " << bound[i];
    EXPECT_EQ(pool.channels().channel(0).lastRate.load(), 0.5f);
    pool.resetChannels();
    pool.update();
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(SlowRateGetRate(ref(i)), 1.0f);
}

TEST_F(SlowRateTest, BindingAgainChangesTheChannelOfTheSameRecord)
{
    ASSERT_EQ(SlowRateSetRate(ref(0), 0), 1);
    cSlowRateUnit* unit = ref(0).get();
    ASSERT_EQ(SlowRateSetRate(ref(0), 3), 1);
    EXPECT_EQ(ref(0).get(), unit);
    EXPECT_EQ(unit->getChannel(), 3);
    EXPECT_EQ(unit->getRefCount(), 1);
    EXPECT_EQ(pool.freeCount(), 1023);
}

struct TimedCase {
    int32_t frames, delay;
    std::vector<float> rates;  // after set + updateRate, then after each update
};

TEST_F(SlowRateTest, TimedChangesRunTheirFramesAfterTheirDelay)
{
    const TimedCase cases[] = {
        {3, 0, {0.25f, 0.25f, 0.25f, 1.0f, 1.0f}},
        {3, 2, {1.0f, 1.0f, 1.0f, 0.25f, 0.25f, 1.0f, 1.0f}},
        {1, 0, {0.25f, 1.0f}},
        {0, 2, {1.0f, 1.0f, 1.0f, 1.0f}},
    };
    for (const TimedCase& c : cases) {
        SlowRateReference r;
        ASSERT_EQ(SlowRateSetRate(r, 3), 1);
        pool.update();
        SlowRateRef::setTimedRate(r, 0.25f, c.frames, c.delay);
        SlowRateRef::updateRate(r);
        std::vector<float> seen{SlowRateGetRate(r)};
        while (seen.size() < c.rates.size()) {
            pool.update();
            seen.push_back(SlowRateGetRate(r));
        }
        EXPECT_EQ(seen, c.rates) << "frames " << c.frames << " delay " << c.delay;
        r.release();
    }
}

TEST_F(SlowRateTest, FramesAndDelayZeroSwitchTheTimedChangeOff)
{
    ASSERT_EQ(SlowRateSetRate(ref(0), 3), 1);
    SlowRateRef::setTimedRate(ref(0), 0.25f, 10, 0);
    SlowRateRef::updateRate(ref(0));
    EXPECT_EQ(SlowRateGetRate(ref(0)), 0.25f);
    SlowRateRef::setTimedRate(ref(0), 0.25f, 0, 0);
    SlowRateRef::updateRate(ref(0));
    const cSlowRateUnit* u = ref(0).get();
    EXPECT_EQ(u->timedActive.load(), 0);
    EXPECT_EQ(u->targetRate.load(), 1.0f);
    EXPECT_EQ(u->currentRate.load(), 1.0f);
    EXPECT_EQ(SlowRateGetRate(ref(0)), 1.0f);
    SlowRateReference none;
    SlowRateRef::setTimedRate(none, 0.5f, 3, 0);  // nothing to change
    SlowRateRef::updateRate(none);
    EXPECT_FALSE(none.hasRecord());
}

TEST_F(SlowRateTest, TheRecordAfterTheLastIsRefusedAndTheObjectFollowsChannelThree)
{
    for (size_t i = 0; i < 1024; ++i) ASSERT_EQ(SlowRateSetRate(ref(i), 0), 1) << i;
    EXPECT_EQ(pool.freeCount(), 0);
    SlowRateReference& last = ref(1024);
    EXPECT_EQ(SlowRateSetRate(last, 0), 0);
    EXPECT_FALSE(last.hasRecord());
    pool.channels().set(3, 0.5f);
    pool.update();
    EXPECT_EQ(SlowRateGetRate(last), 0.5f);
    EXPECT_EQ(SlowRateGetRate(ref(0)), 1.0f);
}

TEST_F(SlowRateTest, ReleasedRecordsReturnAtTheNextUpdateOnly)
{
    for (size_t i = 0; i < 1024; ++i) ASSERT_EQ(SlowRateSetRate(ref(i), 3), 1);
    pool.update();
    EXPECT_EQ(pool.activeCount(), 1024u);
    for (size_t i = 0; i < 1024; ++i) ref(i).release();
    SlowRateReference late;
    EXPECT_EQ(SlowRateSetRate(late, 3), 0);  // not reclaimed yet
    pool.update();
    EXPECT_EQ(pool.activeCount(), 0u);
    EXPECT_EQ(pool.freeCount(), 1024);
    EXPECT_EQ(SlowRateSetRate(late, 3), 1);
    late.release();
}

TEST_F(SlowRateTest, ARecordTakenBetweenUpdatesIsLinkedByTheNextOne)
{
    ASSERT_EQ(SlowRateSetRate(ref(0), 1), 1);
    EXPECT_EQ(pool.activeCount(), 0u);
    pool.channels().set(0, 0.5f);
    pool.update();
    EXPECT_EQ(pool.activeCount(), 1u);
    EXPECT_EQ(SlowRateGetRate(ref(0)), 0.5f);
}

TEST_F(SlowRateTest, AssignSharesTheRecordAndAnEmptySourceChangesNothing)
{
    ASSERT_EQ(SlowRateSetRate(ref(0), 2), 1);
    ASSERT_EQ(SlowRateSetRate(ref(1), 1), 1);
    cSlowRateUnit* first = ref(0).get();
    cSlowRateUnit* second = ref(1).get();
    SlowRateReference empty;
    ref(0).assign(empty);
    EXPECT_EQ(ref(0).get(), first);
    EXPECT_EQ(first->getRefCount(), 1);
    ref(0).assign(ref(1));
    EXPECT_EQ(ref(0).get(), second);
    EXPECT_EQ(second->getRefCount(), 2);
    EXPECT_EQ(first->getRefCount(), 0);
    ref(0).assign(ref(1));  // the same record: the count stays
    EXPECT_EQ(second->getRefCount(), 2);
    ref(1).release();
    EXPECT_EQ(second->getRefCount(), 1);
    EXPECT_FALSE(ref(1).hasRecord());
    pool.update();
    EXPECT_EQ(pool.freeCount(), 1023);  // `first` went back
}

TEST_F(SlowRateTest, BaseRateAccessors)
{
    float out = -1.0f;
    EXPECT_EQ(SlowRateRef::getBaseRate(ref(0)), 0.0f);
    EXPECT_EQ(SlowRateRef::tryGetBaseRate(ref(0), &out), 0);
    EXPECT_EQ(out, -1.0f);
    ASSERT_EQ(SlowRateSetRate(ref(0), 3), 1);
    EXPECT_EQ(SlowRateRef::getBaseRate(ref(0)), 1.0f);
    EXPECT_EQ(SlowRateRef::tryGetBaseRate(ref(0), &out), 1);
    EXPECT_EQ(out, 1.0f);
}

struct MeasureCase {
    float frameMs;
    bool measure;
    float expected;
};

TEST_F(SlowRateTest, FrameTimeScaleIsMeasuredAndClamped)
{
    const MeasureCase cases[] = {
        {50.0f, true, 2.0f},  // measures 3.0
        {10.0f, true, 1.0f},  // measures 0.6
        {25.0f, true, 1.5f},
        {50.0f, false, 1.0f},  // a half-rate event frame: fixed
    };
    for (const MeasureCase& c : cases) {
        cSlowRateUnitPool p;
        ASSERT_EQ(p.initialize(heap, 60.0f), 1);
        p.measureFrameAt(1000.0f, c.measure, 1.0f);  // the first reading is only stored
        EXPECT_EQ(p.frameTimeScale(), 1.0f);
        p.measureFrameAt(1000.0f + c.frameMs, c.measure, 1.0f);
        EXPECT_FLOAT_EQ(p.frameTimeScale(), c.expected) << c.frameMs << " ms";
        EXPECT_FLOAT_EQ(p.lastFrameTime(), c.frameMs);
        p.finalize();
    }
    cSlowRateUnitPool p;
    ASSERT_EQ(p.initialize(heap, 60.0f), 1);
    p.setFrameRate(30.0f);
    p.measureFrameAt(1000.0f, true, 1.0f);
    p.measureFrameAt(1050.0f, true, 1.0f);
    EXPECT_FLOAT_EQ(p.frameTimeScale(), 1.5f);
    p.finalize();
}

float gFakeNow = 0.0f;
float fakeClock() { return gFakeNow; }

TEST_F(SlowRateTest, MeasureFrameReadsTheClock)
{
    pool.setClockForTest(&fakeClock);
    gFakeNow = 500.0f;
    pool.measureFrame(true, 1.0f);
    gFakeNow = 550.0f;
    pool.measureFrame(true, 1.0f);
    EXPECT_FLOAT_EQ(pool.frameTimeScale(), 2.0f);
    pool.setClockForTest(nullptr);
}

TEST_F(SlowRateTest, FinalizeReturnsEveryRecordAndFreesTheStorage)
{
    for (size_t i = 0; i < 10; ++i) ASSERT_EQ(SlowRateSetRate(ref(i), 3), 1);
    pool.update();
    for (size_t i = 0; i < 10; ++i) ref(i).release();
    pool.finalize();
    EXPECT_FALSE(pool.isInitialized());
    EXPECT_EQ(pool.allocateUnit(), nullptr);
    EXPECT_EQ(pool.activeCount(), 0u);
    ASSERT_EQ(pool.initialize(heap, 60.0f), 1);
    EXPECT_EQ(pool.freeCount(), 1024);
}

// Records are taken and released on several threads while the main thread
// updates: none is lost or handed out twice.
TEST_F(SlowRateTest, RecordsTakenOnManyThreadsAreNeverLostOrShared)
{
    std::atomic<bool> stop{false};
    std::atomic<int> shared{0}, taken{0};
    std::thread updater([&] {
        while (!stop.load()) pool.update();
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 300; ++i) {
                SlowRateReference mine[4];
                // Refusals are fine (every record may be waiting for the
                // update that reclaims it); sharing a record is not.
                for (auto& r : mine)
                    if (SlowRateSetRate(r, 3) == 1) taken.fetch_add(1);
                for (auto& r : mine)
                    if (r.get() && r.get()->getRefCount() != 1) shared.fetch_add(1);
                for (auto& r : mine) {
                    (void)SlowRateGetRate(r);
                    r.release();
                }
            }
        });
    for (auto& t : threads) t.join();
    stop = true;
    updater.join();
    pool.update();
    EXPECT_EQ(shared.load(), 0);
    EXPECT_GT(taken.load(), 0);
    EXPECT_EQ(pool.freeCount(), 1024);
    EXPECT_EQ(pool.activeCount(), 0u);
}

}  // namespace

TEST_F(SlowRateTest, SettingAChannelOutsideTheFourIsIgnored)
{
    for (int32_t channel : {-1, 4, 1000}) pool.channels().set(channel, 0.25f);
    pool.update();
    for (int k = 0; k < 4; ++k) EXPECT_EQ(pool.channels().get(k), 1.0f) << k;
    // The player's time-rate request sets channels 0, 1 and 2 together.
    for (int32_t channel : {0, 1, 2}) pool.channels().set(channel, 0.5f);
    pool.update();
    const float expected[4] = {0.5f, 0.25f, 0.125f, 0.125f};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(pool.channels().get(k), expected[k]) << k;
}
