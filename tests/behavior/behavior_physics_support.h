#pragma once
// A physics scene for the actor probes' tests: the actor framework's heaps
// and the physics heaps, a running world whose filter lets every pair and
// ray through, and a point helper.
#include <gtest/gtest.h>

#include "behavior_test_support.h"
#include "havok/physics_test_support.h"
#include "havok/world/HavokWorld.h"

namespace behaviortest {

// A point as the actors pass it (w 1.0).
inline Hw::cVec4 p4(float x, float y, float z) { return phystest::point4(x, y, z); }

class PhysicsScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureHeaps();  // the actor framework's heaps first: they are the larger
        phystest::ensureHeaps();
        HavokWorld::Hooks hooks;
        hooks.createCollisionFilter = [](phys::World*) { return true; };
        HavokWorld::setHooks(hooks);
        ASSERT_TRUE(HavokWorld::initialize());
        ASSERT_TRUE(HavokWorld::startScene());
        world = HavokWorld::getWorld();
    }
    void TearDown() override
    {
        HavokWorld::stopScene();
        HavokWorld::finalize();
        HavokWorld::setHooks({});
    }

    phys::World* world = nullptr;
};

}  // namespace behaviortest
