// The system-group pool: order of hand-out, reuse, the shared group and
// exhaustion.
#include <gtest/gtest.h>

#include <vector>

#include "havok/collision/HkSystemGroupManager.h"
#include "physics_test_support.h"

namespace {

class SystemGroups : public ::testing::Test {
protected:
    void SetUp() override
    {
        phystest::ensureHeaps();
        ASSERT_TRUE(HkSystemGroupManager::create());
        manager = HkSystemGroupManager::getInstance();
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override
    {
        HkSystemGroupManager::destroy();
        EXPECT_EQ(HkSystemGroupManager::getInstance(), nullptr);
    }
    HkSystemGroupManager* manager = nullptr;
};

TEST_F(SystemGroups, HandsOutFromTwoAndReusesLastInFirstOut)
{
    EXPECT_TRUE(HkSystemGroupManager::create());  // exists: nothing changes
    EXPECT_EQ(HkSystemGroupManager::getInstance(), manager);
    uint32_t* a = manager->allocate(0x10010);
    uint32_t* b = manager->allocate(0x20020);
    uint32_t* c = manager->allocate(0x30030);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(*a, 2u);
    EXPECT_EQ(*b, 3u);
    EXPECT_EQ(*c, 4u);
    EXPECT_EQ(manager->getUsedCount(), 3u);
    manager->release(b);
    uint32_t* again = manager->allocate(0x10010);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(*again, 3u);
    manager->release(nullptr);
    EXPECT_EQ(manager->getUsedCount(), 3u);
}

TEST_F(SystemGroups, NineKindIdsShareGroupOne)
{
    uint32_t* shared = manager->allocate(0x90123);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(*shared, 1u);
    EXPECT_EQ(manager->allocate(0x19ffff), shared);
    uint32_t used = manager->getUsedCount();
    manager->release(shared);
    EXPECT_EQ(manager->getUsedCount(), used);
    EXPECT_EQ(*shared, 1u);
    uint32_t* next = manager->allocate(0x10000);
    ASSERT_NE(next, nullptr);
    EXPECT_NE(*next, 1u);
}

TEST_F(SystemGroups, UsageFromZeroToFullThenExhausted)
{
    EXPECT_EQ(manager->getUsagePercent(), 0.0f);
    std::vector<uint32_t*> held;
    for (uint32_t i = 0; i < HkSystemGroupManager::kGroupCount; ++i) held.push_back(manager->allocate(0x10000));
    EXPECT_EQ(*held.front(), 2u);
    EXPECT_EQ(*held.back(), 4094u);
    EXPECT_FLOAT_EQ(manager->getUsagePercent(), 100.0f);
    testing::internal::CaptureStderr();
    EXPECT_EQ(manager->allocate(0x10000), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("system groups"), std::string::npos);
    EXPECT_EQ(manager->allocate(0x90000), manager->allocate(0x90001));  // the shared group still works
    manager->release(held[100]);
    uint32_t* back = manager->allocate(0x10000);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(*back, 102u);
    // A pointer outside the pool is not taken in.
    uint32_t stray = 77;
    manager->release(&stray);
    EXPECT_EQ(manager->getUsedCount(), HkSystemGroupManager::kGroupCount);
}

}  // namespace
