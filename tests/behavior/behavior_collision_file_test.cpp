// The actor's rigid bodies from the "_col.hkx" of its package: flagged
// bodies for installation-fixed models.
#include <gtest/gtest.h>

#include "behavior/Behavior.h"
#include "behavior_collision_file_support.h"
#include "behavior_test_support.h"
#include "havok/collision/RigidBody.h"
#include "havok/collision/RigidBodyCollision.h"
#include "havok/collision/RigidBodyUserData.h"
#include "havok/collision_fixture.h"
#include "havok/physics_test_support.h"
#include "havok/world/HavokWorld.h"
#include "havok/world/HkDataManager.h"
#include "system/math/Matrix.h"

namespace {

using behaviortest::CollisionFile;

uint32_t field(const RigidBody& b, uint32_t k) { return RigidBodyUtil::getUserData(b.get())->getField(k); }

TEST_F(CollisionFile, InstallationFixedModelsFlagTheirBodiesOthersFixThem)
{
    ASSERT_TRUE(data->registerPackage(package.view));
    for (bool installed : {false, true}) {
        Behavior a;
        a.filePackage = package.view;
        if (installed) a.modelFlags |= cModelBase::kModelInstallationFixed;
        EXPECT_TRUE(a.loadCollisionFile());
        ASSERT_NE(a.rigidBodies, nullptr);
        ASSERT_GT(a.rigidBodies->getBodyCount(), 0);
        for (int32_t i = 0; i < a.rigidBodies->getBodyCount(); ++i) {
            const RigidBody b = a.rigidBodies->getBodyAt(i);
            // The file's own flag values stay; installation-fixed models
            // flag every body (body 0 carries none of its own).
            if (installed || i == 0)
                EXPECT_EQ((field(b, RigidBodyUserData::kFlagValue) & 0x200000u) != 0, installed) << i;
            if (installed) EXPECT_EQ(field(b, RigidBodyUserData::kField31), 0x3F800000u) << "user float 1.0";
        }
        a.rigidBodies->removeFromWorld();
        a.cleanup();
        EXPECT_EQ(a.rigidBodies, nullptr);
    }

    Behavior none;
    none.filePackage = package.view;
    none.filePackage = Hw::cFilePackage();
    EXPECT_TRUE(none.loadCollisionFile()) << "no file: true and no bodies";
    EXPECT_EQ(none.rigidBodies, nullptr);
}

}  // namespace
