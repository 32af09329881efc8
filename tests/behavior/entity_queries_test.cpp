// Queries over the live entities: by id, by place, by name, and the
// stacking of cargo containers.
#include <gtest/gtest.h>

#include <cmath>

#include "behavior_test_support.h"
#include "enemy/dlc/ThrownArmObject.h"
#include "system/container/Array.h"
#include "system/math/Matrix.h"

namespace {

using namespace behaviortest;

// An actor whose rate the test sets.
class RatedBehavior : public Behavior {
public:
    static Behavior* make(Hw::cHeap*) { return new RatedBehavior; }
    float getRate() override { return rate; }
    float rate = 1.0f;
};

constexpr uint32_t kContainerPart = 0xF00A1u;
constexpr uint32_t kBh = 0xE0010u;

class EntityQueryTest : public EntityScene {
protected:
    void SetUp() override
    {
        EntityScene::SetUp();
        for (uint32_t id : {kContainerPart, kBh, kPlainId}) BehaviorClassTable::installClass(id, &RatedBehavior::make);
    }
    void TearDown() override
    {
        for (uint32_t id : {kContainerPart, kBh}) BehaviorClassTable::removeClass(id);
        BehaviorClassTable::installClass(kPlainId, &TestBehavior::make);
        EntityScene::TearDown();
    }
    static void setRate(Entity* e, float rate) { static_cast<RatedBehavior*>(e->getBehavior())->rate = rate; }
    Entity* spawnAt(uint32_t id, float x, float y, float z, const char* name = nullptr)
    {
        Entity* e = system_->createEntity(name, id, nullptr);
        if (e == nullptr) return nullptr;
        e->setPosition(Hw::cVec4{{x, y, z}, 1});
        cObj* obj = e->getObj();
        obj->worldMatrix.m[3][0] = x;
        obj->worldMatrix.m[3][1] = y;
        obj->worldMatrix.m[3][2] = z;
        return e;
    }
};

TEST_F(EntityQueryTest, ByIdNameAndIndex)
{
    Entity* a = spawnAt(kPlainId, 0, 0, 0, "first");
    Entity* b = spawnAt(kPlainId, 1, 0, 0, "second");
    Entity* c = spawnAt(kCandidateId, 2, 0, 0, "first");
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(system_->findEntityByObjId(kPlainId), a) << "the oldest";
    EXPECT_EQ(system_->findEntityByObjId(0x12345u), nullptr);
    EXPECT_EQ(system_->countByObjId(kPlainId), 2u);
    EXPECT_EQ(system_->findEntityByName("first", kCandidateId), c);
    EXPECT_EQ(system_->findEntityByName("First", kCandidateId), nullptr) << "case counts";
    EXPECT_EQ(system_->getEntityCount(), 3u);
    EXPECT_EQ(system_->getEntityAt(1), b);
    EXPECT_EQ(system_->getEntityAt(3), nullptr);

    lib::StaticArray<Entity*, 1> one;
    EXPECT_EQ(system_->collectEntitiesByObjId(kPlainId, one), 1u) << "room for one";
    EXPECT_EQ(one[0], a);
    EXPECT_EQ(system_->collectEntitiesByObjId(kPlainId, one), 1u) << "a full array gives its size";
    lib::StaticArray<EntityHandle, 4> handles;
    EXPECT_EQ(system_->collectHandlesByObjId(kPlainId, handles), 2u);
    EXPECT_EQ(handles[1], b->getHandle());
    b->getObj()->setParam(5);
    lib::StaticArray<EntityHandle, 4> withParam;
    EXPECT_EQ(system_->collectHandlesByObjIdAndParam(kPlainId, 5, withParam), 1u);

    system_->releaseByObjId(kCandidateId);
    EXPECT_FALSE(c->isAlive());
    EXPECT_TRUE(a->isAlive());
}

TEST_F(EntityQueryTest, RadiusIsInclusiveAndNearestHasABound)
{
    Entity* far = spawnAt(kPlainId, 10000, 0, 0);
    ASSERT_NE(far, nullptr);
    const Hw::cVec4 origin{{0, 0, 0}, 1};
    EXPECT_EQ(system_->findNearestEntity(kPlainId, origin), nullptr) << "10000 away does not count";
    Entity* near = spawnAt(kPlainId, 3, 4, 0);
    EXPECT_EQ(system_->findNearestEntity(kPlainId, origin), near);
    EXPECT_EQ(system_->findEntityInRadius(kPlainId, origin, 5.0f), near) << "exactly at the radius";
    EXPECT_EQ(system_->findEntityInRadius(kPlainId, origin, 4.99f), nullptr);
}

TEST_F(EntityQueryTest, StackedContainers)
{
    constexpr uint32_t kContainer = 0xF00A0u;
    Entity* low = spawnAt(kContainer, 5, 0, 0);
    Entity* mid = spawnAt(kContainer, 5, 2, 0);
    Entity* top = spawnAt(kContainer, 5.5f, 4, 0);
    Entity* high = spawnAt(kContainer, 5, 14.5f, 0);    // 10 or more above top: not stacked
    Entity* aside = spawnAt(kContainer, 6.2f, 1, 0);   // more than 1.0 aside
    ASSERT_TRUE(low && mid && top && high && aside);
    EXPECT_EQ(system_->findContainerAbove(low), mid);
    EXPECT_EQ(system_->findContainerAbove(top), nullptr);
    Entity* actor = spawnAt(kPlainId, 0, 0, 0);
    ASSERT_NE(actor, nullptr);
    const float yawToLow = std::atan2(5.0f, 0.0f);  // towards +x
    EXPECT_EQ(system_->findContainerInCone(actor, yawToLow, 0.01f, 5.5f), top) << "the top of the stack aimed at";
    EXPECT_EQ(system_->findContainerInCone(actor, -yawToLow, 0.5f, 5.5f), nullptr) << "behind";
    EXPECT_EQ(system_->countContainerParts(), 0u);
}

TEST_F(EntityQueryTest, FillStopsAtTheFirstEntityThatDoesNotFit)
{
    Entity* a = spawnAt(kPlainId, 0, 0, 0);
    spawnAt(kCandidateId, 0, 0, 0);
    Entity* b = spawnAt(kPlainId, 0, 0, 0);
    Entity* c = spawnAt(kPlainId, 0, 0, 0);
    ASSERT_TRUE(a && b && c);
    Entity* slots[2] = {};
    EntityBuffer buffer{slots, 2, 0};
    system_->fillEntitiesByObjId(buffer, kPlainId);
    EXPECT_EQ(buffer.count, 2u);
    EXPECT_EQ(slots[0], a);
    EXPECT_EQ(slots[1], b);
    system_->fillEntitiesByObjId(buffer, kPlainId);
    EXPECT_EQ(buffer.count, 2u) << "a full buffer takes nothing";
}

TEST_F(EntityQueryTest, BhActorsWithinARadiusInTheHorizontalPlane)
{
    Entity* inside = spawnAt(kBh, 1, 50, 1);      // height does not count
    Entity* edge = spawnAt(kBh, 3, 0, 4);         // exactly at the radius: outside
    Entity* other = spawnAt(kPlainId, 0, 0, 0);   // not a "bh" object
    Entity* released = spawnAt(kBh, 0, 0, 0);
    Entity* second = spawnAt(kBh, -2, 0, 0);
    ASSERT_TRUE(inside && edge && other && released && second);
    released->requestRelease();
    Entity* slots[4] = {};
    EntityBuffer buffer{slots, 4, 0};
    const Hw::cVec4 origin{{0, 0, 0}, 1};
    EXPECT_EQ(system_->collectBhInRadiusXZ(buffer, 5.0f, origin), 2u);
    EXPECT_EQ(slots[0], inside);
    EXPECT_EQ(slots[1], second);
    EntityBuffer one{slots, 1, 0};
    EXPECT_EQ(system_->collectBhInRadiusXZ(one, 5.0f, origin), 1u) << "stops when the buffer is full";
}

TEST_F(EntityQueryTest, SmallestRateOfThePartsNearAndAheadOfTheActor)
{
    Entity* actor = spawnAt(kPlainId, 0, 0, 0);
    ASSERT_NE(actor, nullptr);
    setRate(actor, 0.9f);
    EXPECT_FLOAT_EQ(system_->minContainerPartRate(actor, 10.0f, false), 0.9f) << "nothing near: its own rate";
    Entity* behind = spawnAt(kContainerPart, 0, 0, -3);
    Entity* ahead = spawnAt(kContainerPart, 0, 0, 4);
    Entity* far = spawnAt(kContainerPart, 0, 0, 30);
    ASSERT_TRUE(behind && ahead && far);
    setRate(behind, 0.2f);
    setRate(ahead, 0.5f);
    setRate(far, 0.1f);
    EXPECT_FLOAT_EQ(system_->minContainerPartRate(actor, 10.0f, false), 0.2f);
    EXPECT_FLOAT_EQ(system_->minContainerPartRate(actor, 10.0f, true), 0.5f) << "front only";
    // Turned half round (yaw pi): the part behind is now ahead.
    MatrixRotationY(&actor->getObj()->worldMatrix, 3.14159265f);
    EXPECT_FLOAT_EQ(system_->minContainerPartRate(actor, 10.0f, true), 0.2f);
    behind->requestRelease();
    EXPECT_FLOAT_EQ(system_->minContainerPartRate(actor, 10.0f, true), 0.9f) << "a released part does not count";
    EXPECT_FLOAT_EQ(system_->minContainerPartRate(nullptr, 10.0f, false), 0.0f);
}

TEST_F(EntityQueryTest, ThrownArmsGiveTheRateTheyKeep)
{
    Entity* actor = spawnAt(kPlainId, 0, 0, 0);
    Entity* arm = spawnAt(ThrownArmObject::kObjId, 0, 0, 2);
    ASSERT_TRUE(actor && arm);
    auto* thrown = behaviorCast<ThrownArmObject>(arm->getBehavior());
    ASSERT_NE(thrown, nullptr) << "the id's class is registered";
    EXPECT_FLOAT_EQ(thrown->rateCopy.load(), 1.0f);
    thrown->rateCopy = 0.25f;
    EXPECT_FLOAT_EQ(system_->minThrownArmRate(actor, 5.0f, true), 0.25f);
    EXPECT_FLOAT_EQ(system_->minThrownArmRate(actor, 1.0f, false), 1.0f) << "outside the radius";
    EXPECT_FLOAT_EQ(system_->minContainerPartRate(actor, 5.0f, false), 1.0f) << "not a container part";
}

}  // namespace
