#include "render/SceneModelServices.h"

#include <gtest/gtest.h>
#include <cmath>

#include "model/ModelHooks.h"
#include "player/Pl0000.h"

TEST(SceneModelServices, TranslucentKeysOrderFarFirstAndCascadesAreUnnamed)
{
    using SceneModelServices::makeTranslucentKey;
    EXPECT_GT(makeTranslucentKey(10.0f, 0), makeTranslucentKey(20.0f, 0));
    EXPECT_EQ(makeTranslucentKey(10.0f, 1024), makeTranslucentKey(10.0f, 0) + 1024);
    EXPECT_EQ(makeTranslucentKey(NAN, 0), makeTranslucentKey(1e9f, 0));
    EXPECT_EQ(makeTranslucentKey(-5.0f, -1000000), 0u);
    uint32_t subLayer = 77;
    EXPECT_FALSE(SceneModelServices::getCascadeSubLayer(0, &subLayer));
    EXPECT_EQ(subLayer, 77u);
    EXPECT_EQ(SceneModelServices::getLightSetOfKey(SceneModelServices::lookupAreaKey(nullptr, 0)), nullptr);
    const float p[4] = {0, 0, 0, 1};
    EXPECT_FALSE(Pl0000::testPointInSpheres(p, 0, 0.0f));
    EXPECT_EQ(g_PlayerObject, nullptr);
}

TEST(SceneModelServices, InstallKeepsTheOtherHooks)
{
    ModelHooks hooks;
    hooks.eventModeQuery = [] { return 3u; };
    setModelHooks(hooks);
    SceneModelServices::install();
    EXPECT_NE(modelHooks().registerDrawWork, nullptr);
    EXPECT_NE(modelHooks().makeTranslucentKey, nullptr);
    // The area look-up gives the default key, whose light set is none.
    ASSERT_NE(modelHooks().lookupAreaKey, nullptr);
    ASSERT_NE(modelHooks().getLightSetOfKey, nullptr);
    const float p[4] = {1, 2, 3, 1};
    EXPECT_EQ(modelHooks().getLightSetOfKey(modelHooks().lookupAreaKey(p, 0)), nullptr);
    EXPECT_NE(modelHooks().registerModelLights, nullptr);
    ASSERT_NE(modelHooks().eventModeQuery, nullptr);
    EXPECT_EQ(modelHooks().eventModeQuery(), 3u);
    setModelHooks(ModelHooks{});
}
