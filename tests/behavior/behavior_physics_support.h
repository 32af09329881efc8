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

// The game's world with a filter that lets every pair through; null when
// it cannot be started.
inline phys::World* startPassThroughWorld()
{
    HavokWorld::Hooks hooks;
    hooks.createCollisionFilter = [](phys::World*) { return true; };
    HavokWorld::setHooks(hooks);
    if (!HavokWorld::initialize() || !HavokWorld::startScene()) return nullptr;
    return HavokWorld::getWorld();
}

inline void stopPassThroughWorld()
{
    HavokWorld::stopScene();
    HavokWorld::finalize();
    HavokWorld::setHooks({});
}

class PhysicsScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureHeaps();  // the actor framework's heaps first: they are the larger
        phystest::ensureHeaps();
        world = startPassThroughWorld();
        ASSERT_NE(world, nullptr);
    }
    void TearDown() override { stopPassThroughWorld(); }

    phys::World* world = nullptr;
};

}  // namespace behaviortest
