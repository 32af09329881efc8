// The actor's forwarders to its rigid bodies: the collision switch, the
// bodies joining and leaving the world by name, the body handles.
#include <gtest/gtest.h>

#include "behavior/Behavior.h"
#include "behavior_collision_file_support.h"
#include "havok/collision/RigidBody.h"
#include "havok/collision/RigidBodyCollision.h"

namespace {

using behaviortest::CollisionFile;

TEST_F(CollisionFile, RigidBodyForwardersReachTheBodiesOfTheCollisionFile)
{
    ASSERT_TRUE(data->registerPackage(package.view));
    Behavior a;
    a.filePackage = package.view;
    ASSERT_TRUE(a.loadCollisionFile());
    ASSERT_NE(a.rigidBodies, nullptr);
    const int32_t count = a.rigidBodies->getBodyCount();
    ASSERT_GT(count, 2);

    // Handles: the collection's body, empty outside it.
    struct HandleCase {
        int32_t index;
        bool present;
    };
    for (const HandleCase& c : {HandleCase{0, true}, HandleCase{count - 1, true}, HandleCase{count, false},
                                HandleCase{-1, false}}) {
        RigidBody body = a.rigidBodies->getBodyAt(count - 1 - (c.index == count - 1));  // overwritten either way
        a.getRigidBodyA(&body, c.index);
        EXPECT_EQ(body.get() != nullptr, c.present) << c.index;
        if (c.present) EXPECT_EQ(body, a.rigidBodies->getBodyAt(c.index));
        RigidBody second;
        a.getRigidBodyB(&second, c.index);
        EXPECT_EQ(second, body) << c.index;
    }

    // The collision switch reaches every body.
    a.setRigidBodiesEnable(false);
    for (int32_t i = 0; i < count; ++i) EXPECT_FALSE(a.rigidBodies->getBodyAt(i).isCollisionEnabled()) << i;
    a.setRigidBodiesEnable(true);
    for (int32_t i = 0; i < count; ++i) EXPECT_TRUE(a.rigidBodies->getBodyAt(i).isCollisionEnabled()) << i;

    // Bodies whose name contains "leg" leave the world and join it again.
    auto inWorld = [&](int32_t i) { return a.rigidBodies->getBodyAt(i).get()->getWorld() != nullptr; };
    std::vector<bool> before;
    for (int32_t i = 0; i < count; ++i) before.push_back(inWorld(i));
    a.setRigidBodiesActiveByName(false, "leg");
    int32_t left = 0;
    for (int32_t i = 0; i < count; ++i) {
        const bool leg = a.rigidBodies->getBodyAt(i).nameContains("leg");
        EXPECT_EQ(inWorld(i), leg ? false : before[i]) << i;
        left += leg ? 1 : 0;
    }
    EXPECT_EQ(left, 2) << "leg1 and legs";
    a.setRigidBodiesActiveByName(true, "leg");
    for (int32_t i = 0; i < count; ++i) EXPECT_EQ(inWorld(i), before[i] || a.rigidBodies->getBodyAt(i).nameContains("leg")) << i;
    a.setRigidBodiesActiveByName(false, nullptr);  // no text: nothing

    a.rigidBodies->removeFromWorld();
    a.cleanup();

    Behavior none;
    RigidBody body;
    none.getRigidBodyA(&body, 0);
    EXPECT_EQ(body.get(), nullptr);
    none.setRigidBodiesEnable(false);
    none.setRigidBodiesActiveByName(true, "leg");
}

}  // namespace
