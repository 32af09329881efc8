// The actor's collision services: the lists, collisions from rigid bodies,
// impact actors, the collisions that motion sequence windows ask for, and
// the attackers around an actor.
#include <gtest/gtest.h>

#include <cmath>

#include "behavior_actor_support.h"
#include "havok/collision/RigidBodyCollision.h"
#include "managers/ShapeQueryQueue.h"
#include "object/ImpactActors.h"
#include "system/math/Angle.h"
#include "system/util/UniqueIdCounter.h"

namespace {

using namespace actortest;

constexpr uint32_t kWaveClass = 0x90051u;
constexpr uint32_t kVolumeClass = 0x90052u;

Attack attack(const char* no, const char* shape, std::initializer_list<std::pair<std::string, std::string>> more = {})
{
    Attack a{{"No", no}, {"Shape", shape}};
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

class BehaviorCollisionTest : public ActorScene {
protected:
    void SetUp() override
    {
        ActorScene::SetUp();
        std::vector<Attack> directions;
        for (int code = 0; code <= 13; ++code)
            directions.push_back(window(0, 30, attack("4", "0", {{"Dir", std::to_string(code)}})));
        addPackage(kActorId,
                   {{"em0010_a100.mot", motionOf(61)},
                    {"em0010_a100_0_seq.bxm", sequenceOf({window(10, 20, attack("4", "1", {{"Size", "0.5 1 0"}}))})},
                    {"em0010_a200.mot", motionOf(61)},
                    {"em0010_a200_0_seq.bxm", sequenceOf({window(0, 30, attack("4", "0", {{"Power", "7"}}))})},
                    {"em0010_a300.mot", motionOf(61)},
                    {"em0010_a300_0_seq.bxm", sequenceOf({window(0, 30, attack("4", "0", {{"Power", "8"}}))})},
                    {"em0010_a400.mot", motionOf(61)},
                    {"em0010_a400_0_seq.bxm", sequenceOf({window(0, 3, attack("0", "2", {{"PartsNo", "3"}}))})},
                    {"em0010_a500.mot", motionOf(61)},
                    {"em0010_a500_0_seq.bxm",
                     sequenceOf({window(0, 30, attack("4", "1", {{"PartsNo", "5"}, {"Dir", "2"}, {"Offset", "1 0 0"}}))})},
                    {"em0010_a600.mot", motionOf(61)},
                    {"em0010_a600_0_seq.bxm", sequenceOf(directions)},
                    {"em0010_a700.mot", motionOf(61)},
                    {"em0010_a700_0_seq.bxm",
                     sequenceOf({window(0, 30, attack("4", "1", {{"Size", "0.5 1 0"}, {"Offset", "0 1 0"}})),
                                 window(0, 30, attack("1", "0")), window(0, 30, attack("2", "0")),
                                 window(0, 30, attack("4", "3"))})}});
        addPackage(kOtherActorId, {});
        BehaviorClassTable::installClass(kWaveClass, &ImpactWave::make);
        BehaviorClassTable::installClass(kVolumeClass, &DestructionImpact::make);
        ASSERT_NE(actor_ = spawn(), nullptr);
        actor_->worldMatrix = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
        package_ = actor_->entity->objectData;
        ShapeQueryQueue::instance().clear();
    }
    void TearDown() override
    {
        BehaviorClassTable::removeClass(kWaveClass);
        BehaviorClassTable::removeClass(kVolumeClass);
        ActorScene::TearDown();
    }
    int32_t play(const char* name, int32_t slot)
    {
        return actor_->playMotionByFileName(package_, name, slot, 0.0f, 1.0f, 0, 0.0f, 1.0f);
    }
    void frame()
    {
        step(actor_);
        actor_->updateMotionCollisions();
    }
    uint32_t motionCollisions() const { return actor_->getCollisions()->count; }
    Collision* motionCollision(uint32_t i) const { return actor_->getCollisions()->items[i]; }

    ActorBehavior* actor_ = nullptr;
    Hw::cFilePackage package_;
};

TEST_F(BehaviorCollisionTest, CapsuleWindowIsOneCollisionForItsWholeLife)
{
    ASSERT_EQ(play("em0010_a100", 1), 1);
    BattleCollisionManager* manager = BattleCollisionManager::getInstance();
    Collision* seen = nullptr;
    int first = -1, last = -1;
    for (int f = 1; f <= 30; ++f) {
        frame();
        if (motionCollisions() == 0) continue;
        ASSERT_EQ(motionCollisions(), 1u) << "frame " << f;
        Collision* c = motionCollision(0);
        if (seen == nullptr) {
            seen = c;
            first = actor_->getMotionCurrentFrame(1);
            EXPECT_EQ(c->shape, Collision::kCapsule);
            EXPECT_EQ(c->groupNumber, 4u);
            EXPECT_EQ(c->motionCreated, 1u);
            EXPECT_EQ(c->kindWord, actor_->uniqueIdBase + 4);
            EXPECT_NE(c->hitGroupId, 0u);
            EXPECT_EQ(c->refCount, 2) << "the actor's list and the manager's";
            EXPECT_EQ(c->owner, actor_->entity->getHandle());
            EXPECT_FLOAT_EQ(c->radius, 0.5f);
            EXPECT_FLOAT_EQ(c->length, 2.0f);
            EXPECT_EQ(manager->list1Count(), 1u);
            EXPECT_EQ(c->attackData->record.serial, c->serial);
        }
        EXPECT_EQ(c, seen) << "frame " << f;
        last = actor_->getMotionCurrentFrame(1);
    }
    EXPECT_EQ(first, 10);
    EXPECT_EQ(last, 19);
    EXPECT_EQ(motionCollisions(), 0u);
    EXPECT_EQ(manager->list1Count(), 0u);
    EXPECT_EQ(actor_->motionCollisionsActive, 0u);
}

TEST_F(BehaviorCollisionTest, EqualEventIdsWithDifferentSecondKeysMakeTwo)
{
    play("em0010_a200", 1);
    play("em0010_a300", 2);
    frame();
    ASSERT_EQ(motionCollisions(), 2u);
    EXPECT_EQ(motionCollision(0)->attackData->record.eventId, motionCollision(1)->attackData->record.eventId);
    EXPECT_NE(motionCollision(0)->attackData->record.secondKey, motionCollision(1)->attackData->record.secondKey);
    Collision* a = motionCollision(0);
    frame();
    EXPECT_EQ(motionCollisions(), 2u);
    EXPECT_EQ(motionCollision(0), a) << "reused by event id and second key";
}

TEST_F(BehaviorCollisionTest, ShapeQueryEntriesPostEveryActiveFrame)
{
    play("em0010_a400", 1);
    for (int f = 0; f < 6; ++f) frame();
    EXPECT_EQ(motionCollisions(), 0u);
    ShapeQueryQueue& queue = ShapeQueryQueue::instance();
    ASSERT_EQ(queue.count(), 3u) << "one per frame of the window";
    EXPECT_EQ(queue.at(0).part, 3);
    EXPECT_EQ(queue.at(0).shape, 2);
    EXPECT_EQ(queue.at(0).priority, 1);
    EXPECT_EQ(queue.at(0).owner, actor_->entity->getHandle());
}

TEST_F(BehaviorCollisionTest, MirroredEntryTakesTheRemappedPartAndTurnsItsDirection)
{
    const uint16_t pairs[] = {5, 6};
    actor_->setMotionRemapTable(pairs, 1);
    ASSERT_EQ(play("em0010_a500", 0), 0);
    actor_->setMotionNodeFlag(0, 64, true);
    frame();
    ASSERT_EQ(motionCollisions(), 1u);
    Collision* c = motionCollision(0);
    EXPECT_EQ(c->ownerPart, 6);
    EXPECT_FLOAT_EQ(c->offset.x, -1.0f);
    const Hw::cVec4& d = c->attackData->record.direction;
    EXPECT_NEAR(d.x, -1.0f, 1e-6f);
    EXPECT_NEAR(d.y, 0.0f, 1e-6f);
    EXPECT_NEAR(d.z, 0.0f, 1e-6f);
}

TEST_F(BehaviorCollisionTest, DirectionCodeTable)
{
    play("em0010_a600", 1);
    frame();
    ASSERT_EQ(motionCollisions(), 14u);
    const float expected[14][3] = {{0, 0, 1},   {0, 0, -1}, {1, 0, 0},  {-1, 0, 0}, {0, 1, 0.1f},
                                   {0, -1, 0.1f}, {0, 0, 0}, {1, 0, 0},  {0, 1, 0},  {0, 0, 1},
                                   {-1, 0, 0},  {0, -1, 0}, {0, 0, -1}, {0, 0, 1}};
    for (uint32_t k = 0; k < 14; ++k) {
        const CollisionAttackRecord& r = motionCollision(k)->attackData->record;
        const uint32_t i = r.eventId;  // the entry's index in its track
        ASSERT_LT(i, 14u);
        EXPECT_NEAR(r.direction.x, expected[i][0], 1e-6f) << "code " << i;
        EXPECT_NEAR(r.direction.y, expected[i][1], 1e-6f) << "code " << i;
        EXPECT_NEAR(r.direction.z, expected[i][2], 1e-6f) << "code " << i;
        EXPECT_NEAR(r.yaw, std::atan2(expected[i][0], expected[i][2]), 1e-6f);
    }
    // The object frame: a turned object turns the object-frame codes.
    actor_->worldMatrix = {{{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}};
    frame();
    for (uint32_t k = 0; k < 14; ++k) {
        const CollisionAttackRecord& r = motionCollision(k)->attackData->record;
        if (r.eventId != 0) continue;
        EXPECT_NEAR(r.direction.x, 1.0f, 1e-6f) << "code 0 turned with the object";
    }
}

TEST_F(BehaviorCollisionTest, KindsScaleAndDefence)
{
    actor_->collisionScale = 2.0f;
    play("em0010_a700", 1);
    frame();
    // Kind 2 and shape 3 make nothing; kind 1 is a defence collision.
    ASSERT_EQ(motionCollisions(), 2u);
    Collision* capsule = motionCollision(0);
    EXPECT_FLOAT_EQ(capsule->radius, 0.5f) << "the radius is not scaled";
    EXPECT_FLOAT_EQ(capsule->length, 4.0f);
    EXPECT_FLOAT_EQ(capsule->offset.y, 2.0f);
    Collision* defence = motionCollision(1);
    EXPECT_EQ(defence->attackData->record.kind, 327u);
    EXPECT_EQ(defence->attackData->record.power, 999999u);
    EXPECT_EQ(defence->kindWord, actor_->uniqueIdBase + 1);
    EXPECT_EQ(defence->attackData->record.secondKeyWord, 0u);
}

TEST_F(BehaviorCollisionTest, NamesAndTheEmptyBodySet)
{
    Collision* named = CollisionSphere::create(CollisionAttackData::create(), 0, 0);
    named->setName("Blade");
    ASSERT_TRUE(actor_->addAttackCollision(named, 9));
    named->deactivate();
    Collision* plain = CollisionSphere::create(CollisionAttackData::create(), 0, 0);
    ASSERT_TRUE(actor_->addAttackCollision(plain, 9));
    plain->deactivate();
    EXPECT_STREQ(named->name, "Blade");
    EXPECT_STREQ(plain->name, "DefenseCol");
    EXPECT_EQ(plain->kindWord, 9u);
    EXPECT_EQ(plain->heldObjId, actor_->objectId);
    Collision* found[4];
    EXPECT_EQ(actor_->collectAttackCollisionsByName(found, 4, "Col"), 1u);
    EXPECT_EQ(found[0], plain);
    actor_->deactivateAttackCollisionsByName("Blade");
    EXPECT_EQ(named->hitGroupId, 0u);
    actor_->activateAttackCollisions();
    EXPECT_NE(named->hitGroupId, 0u);
    actor_->setAttackCollisionsCategory(12);
    EXPECT_EQ(plain->getCategory(), 12);

    const uint32_t before = UniqueIdCounter::peek();
    RigidBodyCollision empty;
    EXPECT_TRUE(actor_->createAttackCollisions(&empty, 0));
    EXPECT_EQ(UniqueIdCounter::peek() - before, 5u);

    // Without lists the services do nothing.
    actor_->releaseAttackCollisions();
    EXPECT_EQ(actor_->findAttackCollisionById(0), nullptr);
    Collision* orphan = CollisionSphere::create(CollisionAttackData::create(), 0, 0);
    EXPECT_FALSE(actor_->addAttackCollision(orphan, 1));
    orphan->deactivate();
}

TEST_F(BehaviorCollisionTest, SectorIsInclusiveAndTargetBitZeroIgnoresTheBits)
{
    ActorBehavior* attacker = nullptr;
    CollisionAttackData* data = spawnAttacker(&attacker, 5);
    ASSERT_NE(data, nullptr);
    Entity* out[4];
    EXPECT_EQ(actor_->collectCollisionOwnersInSector(out, 4, actor_->entity, 0.0f, 0.1f, 3.0f, 0), 1u);
    EXPECT_EQ(out[0], attacker->entity);
    EXPECT_EQ(actor_->collectCollisionOwnersInSector(out, 4, actor_->entity, 0.0f, 0.1f, 2.99f, 0), 0u);
    EXPECT_EQ(actor_->collectCollisionOwnersInSector(out, 4, actor_->entity, kPi / 2, 0.1f, 3.0f, 0), 0u)
        << "outside the sector";
    EXPECT_EQ(actor_->collectCollisionOwnersInSector(out, 4, actor_->entity, 0.0f, 0.1f, 3.0f, 33), 0u);
    data->record.targetBits[1] = 0x40000000u;  // bit 33
    EXPECT_EQ(actor_->collectCollisionOwnersInSector(out, 4, actor_->entity, 0.0f, 0.1f, 3.0f, 33), 1u);
    // The attacker's own collisions and defence kinds are left out.
    EXPECT_EQ(attacker->collectCollisionOwnersInSector(out, 4, actor_->entity, 0.0f, 0.1f, 3.0f, 0), 0u);
    data->record.kind = 327;
    EXPECT_EQ(actor_->collectCollisionOwnersInSector(out, 4, actor_->entity, 0.0f, 0.1f, 3.0f, 0), 0u);
    EXPECT_EQ(actor_->collectCollisionOwnersInSector(out, 4, nullptr, 0.0f, 0.1f, 3.0f, 0), 0u);
}

TEST_F(BehaviorCollisionTest, ImpactWaveAndVolume)
{
    CollisionAttackRecord record;
    record.kind = 77;
    Behavior::ImpactWaveRequest wave;
    wave.attackRecord = &record;
    wave.position = {{1.0f, 2.0f, 3.0f}, 1.0f};
    wave.startRadius = 0.5f, wave.endRadius = 4.0f, wave.growth = 0.25f;
    wave.waveFlag = 1;
    wave.lifeTime = 2.0f;
    wave.classWord = kWaveClass, wave.objectWord = kWaveClass;
    wave.phantomFlag = 1;
    ImpactWave* w = actor_->createImpactWave(wave);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->getPosition()->z, 3.0f);
    EXPECT_EQ(w->lifeTime, 2.0f);
    ASSERT_NE(w->collision, nullptr);
    EXPECT_EQ(w->collision->groupNumber, 391u);
    EXPECT_NE(w->collision->hitGroupId, 0u);
    EXPECT_EQ(w->collision->phantomGroup, 11u);
    EXPECT_EQ(w->collision->endRadius, 4.0f);
    EXPECT_EQ(w->collision->attackData->record.kind, 77u);
    EXPECT_EQ(w->collision->attackData->secondFlag, 1u);
    EXPECT_EQ(w->collision->owner, w->entity->getHandle());
    EXPECT_EQ(w->collision->refCount, 1) << "only the manager's list holds it";

    Behavior::ImpactVolumeRequest volume;
    volume.attackRecord = &record;
    volume.size1[1] = 3.0f;
    volume.timing[1] = 1.0f;
    volume.delay = 5.0f;
    volume.classWord = kVolumeClass, volume.objectWord = kVolumeClass;
    DestructionImpact* v = actor_->createImpactVolume(volume);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->collision->groupNumber, 77u);
    EXPECT_EQ(v->collision->hitGroupId, 0u) << "a delayed volume starts inactive";
    EXPECT_EQ(v->collision->attackData->secondFlag, 1u);
    EXPECT_EQ(v->delay, 5.0f);

    volume.classWord = 0x90053u;  // no impact class
    EXPECT_EQ(actor_->createImpactVolume(volume), nullptr);
}

}  // namespace
