// The loose bodies of one owner: one system group, all-body operations and
// the transforms between bodies and model parts.
#include <gtest/gtest.h>

#include <cmath>

#include "havok/PhysicsLock.h"
#include "havok/collision/GroupFilterImplement.h"
#include "havok/collision/HkSystemGroupManager.h"
#include "havok/collision/RigidBodyList.h"
#include "havok/collision/RigidBodyManager.h"
#include "havok/world/HavokWorld.h"
#include "havok/world/HkRemoveManager.h"
#include "model/Obj.h"
#include "physics_test_support.h"

using namespace phystest;
using UD = RigidBodyUserData;
using phys::MotionType;

namespace {

const Hw::cVec3 kNoTurn{0.0f, 0.0f, 0.0f};

class ListTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        groups = HkSystemGroupManager::getInstance();
        ASSERT_NE(groups, nullptr);
        ASSERT_TRUE(owner.partsBlock.create(4, 1));
    }
    phys::RigidBody* box(phys::Vec3 at, float mass = 1.0f)
    {
        RigidBody out;
        phys::RigidBodyInfo info;
        info.mass = mass;
        info.filterInfo = GroupFilterImplement::makeFilterInfo(11);
        RigidBodyManager::getInstance()->createBox(out, info, point4(at.x, at.y, at.z), kNoTurn, point4(0.5f, 0.5f, 0.5f),
                                                   true);
        return out.get();
    }
    static RigidBodyList::ConnectWords words(int32_t part, uint32_t key = 0x20010)
    {
        RigidBodyList::ConnectWords w;
        w.ownerKey = key;
        w.partIndex = part;
        return w;
    }
    HkSystemGroupManager* groups = nullptr;
    cModelBase owner;
};

TEST_F(ListTest, OneGroupPerListGivenBackAtClear)
{
    RigidBodyList list;
    const uint32_t used = groups->getUsedCount();
    phys::RigidBody* a = box({0, 5, 0});
    phys::RigidBody* b = box({2, 5, 0});
    ASSERT_TRUE(list.connect(a, words(0)));
    ASSERT_NE(list.getSystemGroup(), nullptr);
    const uint32_t group = *list.getSystemGroup();
    EXPECT_EQ(groups->getUsedCount(), used + 1);
    ASSERT_TRUE(list.connect(b, words(1)));
    EXPECT_EQ(groups->getUsedCount(), used + 1);
    EXPECT_EQ(a->getFilterInfo() >> 16, group);
    EXPECT_EQ(b->getFilterInfo() >> 16, group);
    list.clear();
    EXPECT_EQ(list.getCount(), 0u);
    EXPECT_EQ(list.getSystemGroup(), nullptr);
    EXPECT_EQ(groups->getUsedCount(), used);
    HkRemoveManager::getInstance()->execute();
    EXPECT_EQ(world->getEntityCount(), 0u);
    ASSERT_TRUE(list.connect(box({0, 5, 0}), words(0)));
    EXPECT_EQ(groups->getUsedCount(), used + 1);
}

TEST_F(ListTest, AFullListRefusesAndOutOfRangeReadsAreSafe)
{
    RigidBodyList list;
    phys::RigidBody* a = box({0, 5, 0});
    for (uint32_t i = 0; i < RigidBodyList::kCapacity; ++i) ASSERT_TRUE(list.connect(a, words(0)));
    phys::RigidBody* b = box({3, 5, 0});
    const uint32_t before = b->getFilterInfo();
    EXPECT_FALSE(list.connect(b, words(1)));
    EXPECT_EQ(b->getFilterInfo(), before);  // keeps its group
    EXPECT_EQ(list.getBodyAt(RigidBodyList::kCapacity), nullptr);
    EXPECT_EQ(list.getBodyAt(0), a);
    EXPECT_EQ(list.getInheritedPartIndex(0), -1);
    RigidBodyList::ConnectMap inherited;
    inherited.partIndex = 3;
    list.getInherited().pushBack(inherited);
    EXPECT_EQ(list.getInheritedPartIndex(0), 3);
    EXPECT_EQ(list.getInheritedPartIndex(1), -1);
    list.clear();
    EXPECT_EQ(list.getInheritedPartIndex(0), 3);  // inherited entries stay
}

TEST_F(ListTest, ReleaseAllKeepingThenAddToWorld)
{
    RigidBodyList list;
    ASSERT_TRUE(list.connect(box({0, 5, 0}), words(0)));
    ASSERT_TRUE(list.connect(box({2, 5, 0}), words(1)));
    list.releaseAll(true);
    ASSERT_EQ(list.getCount(), 2u);
    for (uint32_t i = 0; i < 2; ++i) EXPECT_EQ(list.getBodyAt(i)->getWorld(), nullptr);
    list.addToWorld(world);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(list.getBodyAt(i)->getWorld(), world);
        EXPECT_EQ(list.getBodyAt(i)->getReferenceCount(), 1);
    }
    list.releaseAll(false);
    EXPECT_EQ(list.getCount(), 0u);
    HkRemoveManager::getInstance()->execute();
    EXPECT_EQ(world->getEntityCount(), 0u);
}

TEST_F(ListTest, AllBodyOperations)
{
    RigidBodyList list;
    EXPECT_EQ(list.getTotalMass(), 0.0f);
    EXPECT_EQ(list.getUserDataFlagsAny(), 0u);
    Hw::cVec4 centre = point4(9, 9, 9);
    list.getCenterOfMass(&centre);
    EXPECT_EQ(centre.x, 9.0f);
    ASSERT_TRUE(list.connect(box({0, 5, 0}, 2.0f), words(0)));
    ASSERT_TRUE(list.connect(box({4, 5, 0}, 3.0f), words(1)));
    EXPECT_FLOAT_EQ(list.getTotalMass(), 5.0f);
    list.getCenterOfMass(&centre);
    EXPECT_NEAR(centre.x, 4.0f, 1e-5f);  // the last body's
    list.setFixedAllRecorded();
    for (uint32_t i = 0; i < 2; ++i) {
        RigidBody holder(list.getBodyAt(i));
        holder.setMotionTypeUnlessFixed(MotionType::kDynamic);
        EXPECT_EQ(list.getBodyAt(i)->getMotionType(), MotionType::kFixed);
    }
    list.setDynamicAll();
    EXPECT_EQ(list.getBodyAt(0)->getMotionType(), MotionType::kDynamic);
    list.setCollisionEnableAll(false);
    EXPECT_FALSE(list.isCollisionEnabledAny());
    list.setCollisionEnableAll(true);
    EXPECT_TRUE(list.isCollisionEnabledAny());
    list.setLayerAll(7);
    EXPECT_EQ(list.getBodyAt(1)->getFilterInfo() & 31u, 7u);
    list.addUserDataFlagsAll(0x40);
    EXPECT_EQ(list.getUserDataFlagsAny() & 0x40u, 0x40u);
    list.removeUserDataFlagsAll(0x40);
    EXPECT_EQ(list.getUserDataFlagsAny() & 0x40u, 0u);
    list.setUserDataFieldAll(20, 77);
    EXPECT_EQ(RigidBodyUtil::getUserData(list.getBodyAt(1))->getField(20), 77u);
    list.setGravityFactorAll(0.5f);
    EXPECT_EQ(list.getBodyAt(0)->getGravityFactor(), 0.5f);
    list.setMassAll(4.0f);
    EXPECT_FLOAT_EQ(list.getTotalMass(), 8.0f);
    list.applyLinearImpulseAll({0, 8, 0});
    EXPECT_NEAR(list.getBodyAt(0)->getLinearVelocity().y, 2.0f, 1e-4f);
    EXPECT_NEAR(list.getBodyAt(1)->getLinearVelocity().y, 2.0f, 1e-4f);
}

TEST_F(ListTest, TransformsBetweenBodiesAndParts)
{
    RigidBodyList list;
    phys::RigidBody* a = box({1, 2, 3});
    phys::RigidBody* b = box({4, 5, 6});
    ASSERT_TRUE(list.connect(a, words(2)));
    ASSERT_TRUE(list.connect(b, words(-1)));
    ASSERT_TRUE(list.connect(box({0, 9, 0}), words(40)));  // outside the records: skipped
    owner.scale = {{2.0f, 2.0f, 2.0f}, 0.0f};
    list.applyTransformToObject(owner);
    const cParts& part = owner.parts()[2];
    EXPECT_TRUE(part.partFlags & cParts::kFlagPhysicsDriven);
    EXPECT_TRUE(owner.partFlags & cParts::kFlagPhysicsDriven);
    EXPECT_FLOAT_EQ(part.worldMatrix.m[0][0], 2.0f);  // S x B
    EXPECT_FLOAT_EQ(part.worldMatrix.m[3][1], 2.0f);
    EXPECT_FLOAT_EQ(owner.worldMatrix.m[3][2], 6.0f);  // part -1 moves the owner
    EXPECT_FALSE(owner.parts()[0].partFlags & cParts::kFlagPhysicsDriven);
    // The extra part follows the last body with its offset in front.
    Hw::cMatrix offset{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 1}}};
    list.setExtraPartNumber(-1);  // the owner itself
    list.setExtraPart(true, offset);
    list.applyTransformToObject(owner);
    EXPECT_FLOAT_EQ(owner.worldMatrix.m[3][1], 5.0f + 2.0f);  // (offset x S) x B
    EXPECT_FLOAT_EQ(owner.worldMatrix.m[0][0], 2.0f);

    // The model moves the bodies back, without scale, flag 4 cleared.
    const float c = std::cos(0.3f), s = std::sin(0.3f);
    owner.parts()[2].worldMatrix = {{{2 * c, 2 * s, 0, 0}, {-2 * s, 2 * c, 0, 0}, {0, 0, 2, 0}, {7, 8, 9, 1}}};
    {
        GlobalLockScope lock;
        a->requestDeactivation();
    }
    list.applyTransformFromObject(owner);
    EXPECT_FALSE(a->isActive());  // moved, not woken
    EXPECT_FALSE(owner.parts()[2].partFlags & cParts::kFlagPhysicsDriven);
    EXPECT_FALSE(owner.partFlags & cParts::kFlagPhysicsDriven);
    EXPECT_FLOAT_EQ(a->getPosition().x, 7.0f);
    EXPECT_NEAR(std::fabs(a->getRotation().z), std::sin(0.15f), 1e-5f);
    EXPECT_NEAR(std::fabs(a->getRotation().w), std::cos(0.15f), 1e-5f);
}

}  // namespace
