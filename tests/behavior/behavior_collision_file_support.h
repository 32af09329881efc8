#pragma once
// A physics scene with a registered package holding an "em0010_col.hkx" of
// every body kind, for the tests of the actors' rigid bodies.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "behavior_test_support.h"
#include "havok/collision_fixture.h"
#include "havok/physics_test_support.h"
#include "havok/world/HavokWorld.h"
#include "havok/world/HkDataManager.h"

namespace behaviortest {

class CollisionFile : public phystest::SceneTest {
protected:
    void SetUp() override
    {
        ensureHeaps();
        phystest::SceneTest::SetUp();
        data = HkDataManager::getInstance();
        ASSERT_NE(data, nullptr);
    }
    void TearDown() override
    {
        HavokWorld::flushRemovals();
        data->unregisterPackage(package.view);
        phystest::SceneTest::TearDown();
    }
    HkDataManager* data = nullptr;
    coltest::Package package{std::vector<std::pair<std::string, std::vector<uint8_t>>>{
        {"em0010_col.hkx", coltest::writeSystem(coltest::everyKind())}}};
};

}  // namespace behaviortest
