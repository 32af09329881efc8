// Member services of the actor base (effect broadcasts, riding on a parent,
// the release of held members) and the small accessors other classes share.
#include <gtest/gtest.h>

#include <cmath>

#include "animation/AnimationUnit.h"
#include "behavior_test_support.h"
#include "effect/EspControler.h"
#include "effect/EspCtrlCustomImpl.h"
#include "enemy/BehaviorEmBase.h"
#include "havok/character/CharacterControl.h"
#include "object/BulletCreateInfo.h"
#include "player/Pl0000.h"

namespace {

using namespace behaviortest;

TEST(BehaviorMembersTest, EffectBroadcastByControllerId)
{
    Behavior b;
    b.notifyEspControlerById(3, 2.0f);  // no container: nothing
    EspCtrlCustomImpl container;
    cEspControler first, second;
    ASSERT_TRUE(container.add(3, &first));
    ASSERT_TRUE(container.add(4, &second));
    b.espControlerContainer = &container;
    b.notifyEspControlerById(3, 2.5f);
    EXPECT_EQ(first.lastParams().count, 1u);
    EXPECT_EQ(first.lastParams().effectId, 0xFFFFFFFFu) << "every effect of the controller";
    EXPECT_FLOAT_EQ(first.lastParams().a, 2.5f);
    EXPECT_FLOAT_EQ(first.lastParams().b, 0.0f) << "the second value is 0.0";
    EXPECT_EQ(second.lastParams().count, 0u) << "another id is not told";
    b.notifyEspControlerById(7, 1.0f);
    EXPECT_EQ(first.lastParams().count, 1u) << "an unknown id changes nothing";
    b.espControlerContainer = nullptr;
}

TEST(BehaviorMembersTest, EnemyAndPlayerAccessors)
{
    BehaviorEmBase enemy;
    enemy.requestAction();
    EXPECT_EQ(enemy.actionRequest, BehaviorEmBase::kActionRequested);
    BehaviorEmBase blocked;
    blocked.actionRequest = BehaviorEmBase::kActionBlocked;
    blocked.requestAction();
    EXPECT_EQ(blocked.actionRequest, BehaviorEmBase::kActionBlocked) << "blocked: no request";

    const struct {
        uint8_t level;
        int32_t state;
        uint8_t n;
        bool reached;
    } cases[] = {{3, 2, 3, true}, {3, -1, 2, true}, {2, 2, 3, false}, {5, 1, 3, false}, {5, 0, 0, false}};
    for (const auto& c : cases) {
        enemy.actionLevel = c.level;
        enemy.actionState = c.state;
        EXPECT_EQ(enemy.isActionLevelReached(c.n), c.reached) << int(c.level) << " " << c.state << " " << int(c.n);
    }

    Em0060 unit;
    EXPECT_EQ(behaviorCast<BehaviorEmBase>(&unit), &unit);
    EXPECT_EQ(behaviorCast<Em0060>(&enemy), nullptr);
    unit.targetHandle = EntityHandle(0x1234u);
    unit.setTargetRequest(nullptr, Hw::cVec4{{1, 2, 3}, 4}, 6);
    EXPECT_EQ(unit.targetRequest, 1u);
    EXPECT_EQ(unit.targetHandle.value(), 0x1234u) << "no entity: the old handle stays";
    EXPECT_FLOAT_EQ(unit.targetPoint.w, 4.0f);
    EXPECT_EQ(unit.targetMode, 6u);

    Pl0000 player;
    EXPECT_FALSE(player.isCountdownActive());
    player.countdown = 0.5f;
    EXPECT_TRUE(player.isCountdownActive());

    cObj obj;
    EXPECT_TRUE(obj.isModelStateZero());
    obj.modelState = 2;
    EXPECT_FALSE(obj.isModelStateZero());
}

TEST(BehaviorMembersTest, BulletCreateInfoSetters)
{
    BulletCreateInfo info;
    const Hw::cVec4 p{{1, 2, 3}, 1}, r{{0, 1, 0}, 0}, s{{2, 2, 2}, 0};
    info.transformMode = 0x10 | BulletCreateInfo::kTransformLocal;
    info.setWorldTransform(p, r, s, 0.5f, 0.25f);
    EXPECT_EQ(info.transformMode, 0x10u | BulletCreateInfo::kTransformWorld) << "bit 1 cleared, others kept";
    EXPECT_FLOAT_EQ(info.position.z, 3.0f);
    EXPECT_FLOAT_EQ(info.scale.x, 2.0f);
    EXPECT_FLOAT_EQ(info.transformB, 0.25f);
    info.setLocalTransform(s, p, r, 1.0f, 2.0f);
    EXPECT_EQ(info.transformMode, 0x10u | BulletCreateInfo::kTransformLocal);
    EXPECT_FLOAT_EQ(info.position.x, 2.0f);
    EXPECT_FLOAT_EQ(info.transformA, 1.0f);
    info.setAttachParts(0xABCDu, 0x1FFFF & 0xFFFF, Hw::cVec4{{0, 0, 1}, 0});
    EXPECT_EQ(info.attachOwner, 0xABCDu);
    EXPECT_EQ(info.attachPart, 0xFFFFu);
    EXPECT_FLOAT_EQ(info.attachOffset.z, 1.0f);
}

class BehaviorFrameTest : public EntityScene {};

TEST(BehaviorMembersTest, CleanupGivesHeldMembersBackOnce)
{
    ensureHeaps();
    Behavior* b = Behavior::create(0);
    ASSERT_NE(b, nullptr);
    int map = 0;
    b->animationMap = &map;
    b->instructionLock = new Hw::cCriticalSection;
    b->instructionLock->initialize();
    b->cleanup();
    EXPECT_EQ(b->animationMap, nullptr);
    EXPECT_EQ(b->instructionLock, nullptr);
    b->cleanup();
    delete b;
}

TEST(BehaviorMembersTest, CharacterControlsReachTheirOwningActor)
{
    ensureHeaps();  // installs the entity hooks
    const CharacterOwner::Services& s = CharacterOwner::services();
    ASSERT_TRUE(s.position && s.angles && s.worldMatrix && s.baseMatrix && s.setPosition && s.setAngles && s.model);
    Behavior b;
    b.position = Hw::cVec4{{1, 2, 3}, 1};
    b.angles.y = 0.5f;
    b.modelMatrix.m[3][0] = 7.0f;
    float p[4] = {}, a[3] = {}, m[16] = {};
    EXPECT_TRUE(s.position(&b, p));
    EXPECT_EQ(p[2], 3.0f);
    EXPECT_TRUE(s.angles(&b, a));
    EXPECT_EQ(a[1], 0.5f);
    EXPECT_TRUE(s.baseMatrix(&b, m));
    EXPECT_EQ(m[12], 7.0f) << "the translation row";
    const float to[4] = {4, 5, 6, 1};
    s.setPosition(&b, to);
    EXPECT_EQ(b.position.y, 5.0f);
    const float turn[3] = {0, 1.5f, 0};
    s.setAngles(&b, turn);
    EXPECT_EQ(b.angles.y, 1.5f);
    EXPECT_EQ(s.model(&b), static_cast<cModelBase*>(&b));
}

// A post-control work that counts its steps and reports changed parts.
class CountingWork : public Animation::PostControl::Work {
public:
    bool attach(AnimationUnitContext*, const void*) override { return true; }
    void prepare() override { ++prepared; }
    bool apply() override
    {
        ++applied;
        return changes;
    }
    int prepared = 0, applied = 0;
    bool changes = true;
};

TEST_F(BehaviorFrameTest, LateUpdateFinishesTheAnimationFrameOfAReadyUnit)
{
    Entity* e = system_->createEntity(nullptr, 0xF0F00u, nullptr);
    ASSERT_NE(e, nullptr);
    AnimationUnit* unit = e->getAnimation();
    ASSERT_NE(unit, nullptr) << "ids from 0xF0000 on are animated";
    Behavior* b = e->getBehavior();
    CountingWork work;
    ASSERT_TRUE(unit->addPostControlWork(work, nullptr));
    unit->setReady(false);
    b->lateUpdate();
    EXPECT_EQ(work.prepared, 0) << "a unit that is not ready is left alone";
    unit->setReady(true);
    b->position.x = 4.0f;
    b->partFlags |= cParts::kFlagChanged;
    b->lateUpdate();
    EXPECT_EQ(work.prepared, 1);
    EXPECT_EQ(work.applied, 1);
    EXPECT_FLOAT_EQ(b->worldMatrix.m[3][0], 4.0f) << "the changed part recomputed";
    EXPECT_EQ(b->partFlags & (cParts::kFlagChanged | cParts::kFlagUpdated), 0) << "marks cleared";
    work.changes = false;
    b->position.x = 9.0f;
    b->partFlags |= cParts::kFlagChanged;
    b->lateUpdate();
    EXPECT_EQ(work.applied, 2);
    EXPECT_FLOAT_EQ(b->worldMatrix.m[3][0], 4.0f) << "nothing applied: no recompute";
    unit->postControl.remove(work);
}

}  // namespace
