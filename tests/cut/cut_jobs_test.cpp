// The slicing system's job bodies and small list operations: every work is
// taken by exactly one worker, whatever the number of workers.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "cut/CutJobs.h"
#include "cut/CutServices.h"
#include "model/Obj.h"

namespace {

TEST(CutSystemTest, CutLimitsPerLevel)
{
    const struct {
        int32_t level;
        uint32_t limit;
    } cases[] = {{0, 100}, {1, 200}, {2, 400}, {3, 100}, {-1, 100}};
    for (const auto& c : cases) {
        CutSystem::setCutLimits(c.level);
        EXPECT_EQ(CutSystem::enemyCutLimit(), c.limit) << c.level;
        EXPECT_EQ(CutSystem::otherCutLimit(), c.limit) << c.level;
    }
    CutSystem::setCutLimits(0);
}

TEST(CutSystemTest, ReleaseEntryTakesOnlyAValidIndex)
{
    cCutTargetList list;
    list.count = 3;
    list.status[2] = 7;
    for (int32_t bad : {-1, 3, 100}) {
        int32_t index = bad;
        list.releaseEntry(index);
        EXPECT_EQ(index, bad);
        EXPECT_EQ(list.changed.load(), 0u);
    }
    int32_t index = 2;
    list.releaseEntry(index);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(list.status[2], 0u);
    EXPECT_EQ(list.changed.load(), 1u);
}

std::atomic<uint32_t> gRuns[512];

void countRun(const CutJobWork& work) { gRuns[work.words[0]].fetch_add(1); }

void runOnThreads(int threads, void (*job)(uint32_t, uintptr_t), uintptr_t argument)
{
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t) workers.emplace_back([=] { job(uint32_t(t), argument); });
    job(0, argument);
    for (std::thread& w : workers) w.join();
}

TEST(CutSystemTest, JobWorksRunOnceEachOnAnyNumberOfWorkers)
{
    CutSystem::setJobDispatcher(&countRun);
    constexpr uint32_t kWorks = 512;
    auto pool = std::make_unique<CutJobWork[]>(kWorks);
    cCutJobList list(pool.get(), kWorks);
    EXPECT_FALSE(list.push(kWorks)) << "outside the pool";
    for (int threads : {1, 5}) {
        for (auto& r : gRuns) r = 0;
        for (uint32_t i = 0; i < kWorks; ++i) {
            pool[i].words[0] = i;
            pool[i].kind = uint16_t(i % 5);
            ASSERT_TRUE(list.push(i));
        }
        EXPECT_EQ(list.count(), kWorks);
        runOnThreads(threads, &CutSystem::runJobWorks, reinterpret_cast<uintptr_t>(&list));
        EXPECT_TRUE(list.isEmpty());
        EXPECT_EQ(list.count(), 0u);
        for (uint32_t i = 0; i < kWorks; ++i) ASSERT_EQ(gRuns[i].load(), 1u) << "work " << i << ", " << threads;
    }
    CutSystem::setJobDispatcher(nullptr);
}

TEST(CutSystemTest, TargetWorksStepEachOwnerWithCutWorkOnce)
{
    constexpr int kTargets = 200;
    std::vector<std::unique_ptr<cObj>> owners;
    std::vector<std::unique_ptr<cCutWork>> cuts;
    std::vector<CutTargetWork> works(kTargets);
    for (int i = 0; i < kTargets; ++i) {
        owners.push_back(std::make_unique<cObj>());
        cuts.push_back(std::make_unique<cCutWork>());
        if (i % 4 != 0) owners.back()->cutWork = cuts.back().get();  // every fourth has none
        works[size_t(i)].owner = i % 10 == 9 ? nullptr : owners.back().get();
        CutSystem::pushPendingTarget(&works[size_t(i)]);
    }
    runOnThreads(5, &CutSystem::runTargetWorks, 0);
    EXPECT_FALSE(CutSystem::hasPendingTargets());
    for (int i = 0; i < kTargets; ++i) {
        const bool stepped = i % 4 != 0 && i % 10 != 9;
        EXPECT_EQ(cuts[size_t(i)]->stage.load(), stepped ? 1u : 0u) << i;
        owners[size_t(i)]->cutWork = nullptr;
    }
}

}  // namespace
