// Animation units driven on several workers at once, as actor updates run:
// each worker sets up, starts, updates and releases its own units, all of
// them taking nodes from the shared node and control pools.
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "animation_unit_support.h"

using namespace animtest;

TEST_F(AnimationUnitTest, FiveWorkersDriveAHundredUnitsEach)
{
    constexpr int kWorkers = 5;
    constexpr int kUnits = 100;
    constexpr uint32_t kId = 0x20010;
    const Hw::cFilePackage package =
        PackageStore::instance().add(kId, {{"em0010_0a00.mot", "a00"}, {"em0010_a310.mot", "a310"}});
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&] {
            for (int i = 0; i < kUnits; ++i) {
                FakeEntity entity;
                entity.model.objectId = kId;
                entity.rate = 0.5f + 0.01f * static_cast<float>(i);
                auto unit = std::make_unique<AnimationUnit>();
                if (!unit->setup(entity.entity(), package)) {
                    failures.fetch_add(1);
                    continue;
                }
                unit->setReady(true);
                if (unit->playMotion<TestLeaf>("a00", 0, 0.1f, 1.0f, 0, 0.0f, 1.0f) != 0) failures.fetch_add(1);
                if (unit->playMotion<TestLeaf>("a310", -1, 0.0f, 0.5f, 0, 0.0f, 1.0f) < 16) failures.fetch_add(1);
                for (int f = 0; f < 3; ++f) {
                    unit->update();
                    unit->processEvents();
                    unit->updatePost();
                }
                if (unit->getMotionTime(0) <= 0.0f) failures.fetch_add(1);
                unit->release();
            }
        });
    for (auto& t : workers) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(pool().count(), 0u);
    EXPECT_EQ(pool().handles().used(), 0u);
    EXPECT_EQ(Animation::Motion::ControlNodePool::instance().count(), 0u);
}
