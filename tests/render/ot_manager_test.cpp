#include "render/OtManager.h"
#include "support/scene_table.h"
#include "system/flags/GameFlags.h"
#include "system/flags/RenderSwitches.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

void noDraw(Hw::_OT_INFO*, void*) {}

// Layer, sub-layer, pass and priority of every queued entry, in slot order.
std::vector<std::array<uint32_t, 4>> queuedKeys()
{
    std::vector<std::array<uint32_t, 4>> out;
    for (const auto& w : testsupport::queuedWorks()) out.push_back({w.layer, w.subLayer, w.pass, w.priority});
    return out;
}
using Keys = std::vector<std::array<uint32_t, 4>>;

class SceneTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearRenderSwitch(cOtManager::kLayer0Switch);
        ASSERT_TRUE(testsupport::openSceneTable());
    }
    void TearDown() override
    {
        cOtManager::instance().shutdown();
        clearRenderSwitch(cOtManager::kLayer0Switch);
    }
    cOtManager& table = cOtManager::instance();
};

}  // namespace

TEST_F(SceneTable, IsCreatedWithTheScenesDescriptorAndMarksItself)
{
    EXPECT_TRUE(testGameFlagA(304));
    EXPECT_EQ(table.desc().capacity, 81920u);
    EXPECT_EQ(table.desc().layerCount, 2u);
    EXPECT_EQ(table.desc().subLayerCount, 108u);
    // Nothing is masked: after reading the mask every cell still registers.
    ASSERT_TRUE(table.updateLayerMask());
    for (uint32_t layer = 0; layer < 2; ++layer)
        for (uint32_t sub = 0; sub < 108; ++sub) {
            EXPECT_EQ(table.isLayerMasked(layer, sub), 0u);
            ASSERT_TRUE(table.OtAddWork(layer, sub, 1, 0, &noDraw, nullptr));
        }
    EXPECT_EQ(table.buildingCount(), 216u);

    const Hw::_OT_DESC bad{1, 16, 2, 200};
    EXPECT_FALSE(table.initialize(bad, &Hw::cHeapGlobal::GetInstance()));
    EXPECT_FALSE(table.isCreated());
}

TEST_F(SceneTable, DrawWorkGoesToLayer1AndToLayer0OnlyUnderSwitch45)
{
    int item = 0;
    EXPECT_TRUE(table.registerDrawWork(40, 9, &noDraw, &item, 1));
    EXPECT_TRUE(table.registerDrawWork(41, 9, &noDraw, &item, 0));  // switch clear: not drawn, not refused
    setRenderSwitch(cOtManager::kLayer0Switch);
    EXPECT_TRUE(table.registerDrawWork(42, 9, &noDraw, &item, 0));
    EXPECT_FALSE(table.registerDrawWork(42, 0xFFFFF, &noDraw, &item, 1));
    EXPECT_FALSE(table.registerDrawWork(108, 0, &noDraw, &item, 1));
    EXPECT_FALSE(table.registerDrawWork(42, 0, &noDraw, &item, 2));
    EXPECT_EQ(queuedKeys(), (Keys{{1, 40, 1, 9}, {0, 42, 1, 9}}));
}

TEST_F(SceneTable, SubLayer73IsRegisteredOn72First)
{
    int item = 0;
    EXPECT_TRUE(table.registerDrawWork(73, 5, &noDraw, &item, 1));
    EXPECT_EQ(queuedKeys(), (Keys{{1, 72, 1, 5}, {1, 73, 1, 5}}));

    // Room for one entry: 72 takes it and the call reports the refusal of 73.
    const Hw::_OT_DESC one{1, 2, 2, 108};
    ASSERT_TRUE(table.initialize(one, &Hw::cHeapGlobal::GetInstance()));
    table.swapBuffer();
    EXPECT_FALSE(table.registerDrawWork(73, 5, &noDraw, &item, 1));
    EXPECT_EQ(queuedKeys(), (Keys{{1, 72, 1, 5}}));
}
