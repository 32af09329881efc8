// Queries over the live entities: by id, by place, by name, and the
// stacking of cargo containers.
#include <gtest/gtest.h>

#include <cmath>

#include "behavior_test_support.h"
#include "system/container/Array.h"

namespace {

using namespace behaviortest;

class EntityQueryTest : public EntityScene {
protected:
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

}  // namespace
