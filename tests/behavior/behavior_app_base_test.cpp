// Fighting actors: hit points, the countdown in frames, movement by
// velocity, the hit history, the set-up defaults, the collision queries
// and the target yaw.
#include <gtest/gtest.h>

#include <cmath>

#include "behavior/BehaviorAppBase.h"
#include "behavior/BehaviorClassTable.h"
#include "behavior/BehaviorDatabase.h"
#include "behavior_test_support.h"
#include "havok/character/CharacterControl.h"

namespace {

TEST(BehaviorAppBaseTest, HitPointsFallToZeroOrOneAndRiseToTheMaximum)
{
    struct Case {
        int32_t hp, amount;
        bool keepOne;
        int32_t hpAfter, result;
    };
    const Case cases[] = {
        {5, 10, false, 0, -5}, {5, 10, true, 1, 1}, {5, 4, false, 1, 1},
        {5, 5, false, 0, 0},   {5, 2, true, 3, 3},  {1, 1, true, 1, 1},
    };
    for (const Case& c : cases) {
        BehaviorAppBase b;
        b.initHp(c.hp);
        EXPECT_EQ(b.subHp(c.amount, c.keepOne), c.result) << c.hp << " - " << c.amount;
        EXPECT_EQ(b.getHp(), c.hpAfter) << c.hp << " - " << c.amount;
    }
    BehaviorAppBase b;
    b.setMaxHp(120);
    b.setHp(50);
    EXPECT_EQ(b.addHp(-5), -5);
    EXPECT_EQ(b.getHp(), 50);
    EXPECT_EQ(b.addHp(100), 120);
    EXPECT_EQ(b.getHp(), 120);
    EXPECT_EQ(b.addHp(0), 120);
}

TEST(BehaviorAppBaseTest, TheCountdownCountsFrames)
{
    BehaviorAppBase b;
    b.setCountdown(2.5f);
    EXPECT_TRUE(b.isCountdownActive());
    b.preUpdate();
    b.preUpdate();
    EXPECT_FLOAT_EQ(b.countdown, 0.5f);
    EXPECT_TRUE(b.isCountdownActive());
    b.preUpdate();
    EXPECT_LT(b.countdown, 0.0f);
    EXPECT_FALSE(b.isCountdownActive());
    b.preUpdate();
    EXPECT_FLOAT_EQ(b.countdown, -0.5f);  // stops once run out
}

TEST(BehaviorAppBaseTest, TheHitHistoryKeepsTheEightNewestFirst)
{
    BehaviorAppBase b;
    ASSERT_TRUE(b.setup());
    for (uint32_t h : b.hitHistory) EXPECT_EQ(h, BehaviorAppBase::kEmptyHit);
    EXPECT_FALSE(b.pushHitHistory(7));
    EXPECT_TRUE(b.pushHitHistory(7));
    EXPECT_EQ(b.hitHistory[0], 7u);
    EXPECT_EQ(b.hitHistory[1], 7u);
    EXPECT_EQ(b.hitHistory[2], BehaviorAppBase::kEmptyHit);
    for (uint32_t id = 100; id < 108; ++id) EXPECT_FALSE(b.pushHitHistory(id));
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(b.hitHistory[i], 107u - i);
    EXPECT_FALSE(b.pushHitHistory(7)) << "pushed out by eight newer hits";
}

TEST(BehaviorAppBaseTest, SetupGivesTheFightingDefaults)
{
    BehaviorAppBase b;
    b.yawError = 3.0f;
    b.appWordD = 9;
    ASSERT_TRUE(b.setup());
    EXPECT_EQ(b.lockonScale, 2.0f);
    EXPECT_EQ(b.lockonPartIndex, 0);
    EXPECT_EQ(b.aimPartIndex, 0);
    EXPECT_EQ(b.lockonEnabled, 1u);
    EXPECT_EQ(b.appWordA, 0);
    EXPECT_EQ(b.appWordB, 22);
    EXPECT_EQ(b.appWordC, 18);
    EXPECT_EQ(b.appWordD, 0u);
    EXPECT_EQ(b.yawError, 0.0f);
    EXPECT_EQ(b.appMatrix.m[0][0], 1.0f);
    EXPECT_EQ(b.appMatrix.m[3][3], 1.0f);
    EXPECT_EQ(b.appMatrix.m[1][0], 0.0f);
    EXPECT_NE(behaviorCast<BehaviorAppBase>(&b), nullptr);
    EXPECT_NE(behaviorCast<Behavior>(&b), nullptr);
}

TEST(BehaviorAppBaseTest, CollisionQueriesWithoutAndWithAControl)
{
    BehaviorAppBase b;
    EXPECT_EQ(b.isCollisionEnabled(), 0u);
    EXPECT_EQ(b.isCollisionWriteBack(), 0u);
    EXPECT_EQ(b.isGravityEnabled(), 0u);
    EXPECT_EQ(b.hasCollision(), 1u);
    EXPECT_EQ(b.getCollisionParamC(), 0u);
    EXPECT_EQ(b.isLiving(), 0u) << "no entity";
    CharacterControl control;
    control.collisionEnabled = 1;
    control.writeBack = 1;
    control.gravityOff = 1;
    b.characterControl = &control;
    EXPECT_EQ(b.isCollisionEnabled(), 1u);
    EXPECT_EQ(b.isCollisionWriteBack(), 1u);
    EXPECT_EQ(b.isGravityEnabled(), 0u);
    control.gravityOff = 0;
    EXPECT_EQ(b.isGravityEnabled(), 1u);
    b.characterControl = nullptr;
}

TEST(BehaviorAppBaseTest, MovingUpwardIsRefused)
{
    BehaviorAppBase b;
    b.position.y = 2.0f;
    b.moveVelocity.x = 1.0f;
    b.moveVelocity.y = 0.1f;
    EXPECT_FALSE(b.moveByVelocity(1.0f / 60.0f));
    EXPECT_EQ(b.position.x, 0.0f);
    EXPECT_EQ(b.position.y, 2.0f);
    b.moveVelocity.y = -0.1f;
    EXPECT_FALSE(b.moveByVelocity(1.0f / 60.0f)) << "no character control";
    EXPECT_EQ(b.position.x, 0.0f);
}

TEST(BehaviorAppBaseTest, TargetPointGivesTheTargetYaw)
{
    BehaviorAppBase b;
    b.inverseModelMatrix = b.modelMatrix;  // identity
    Hw::cVec4 p{};
    p.x = 1.0f, p.z = 1.0f;
    b.setTargetLocalPosition(p);
    EXPECT_NEAR(b.getTargetYawRef()->y, 0.7853982f, 1e-6f);
    EXPECT_NEAR(b.calcYawToTargetPoint(), 0.7853982f, 1e-6f);
    // Within the dead zone the yaw to the point is 0; the target yaw is not.
    p.x = -0.0005f, p.z = -0.0005f;
    b.setTargetLocalPosition(p);
    EXPECT_NE(b.getTargetYawRef()->y, 0.0f);
    EXPECT_EQ(b.calcYawToTargetPoint(), 0.0f);
    b.setTargetYaw(1.25f);
    EXPECT_EQ(b.targetYawBlock.y, 1.25f);
}

TEST(BehaviorAppBaseTest, CreateParamsShareOrMakeTheUniqueRecord)
{
    behaviortest::ensureHeaps();
    ASSERT_TRUE(createBehaviorDatabaseAndAllocator());
    BehaviorAppBase first;
    const BehaviorCreateParams fresh{6, nullptr};
    first.setCreateParams(&fresh);
    ASSERT_NE(first.uniqueRecord, nullptr);
    BehaviorAppBase second;
    const BehaviorCreateParams shared{6, first.uniqueRecord};
    second.setCreateParams(&shared);
    EXPECT_EQ(second.uniqueRecord, first.uniqueRecord);
    EXPECT_EQ(second.behaviorData, first.behaviorData);
    second.cleanup();
    first.cleanup();
    destroyBehaviorDatabaseAndAllocator();
}

}  // namespace
