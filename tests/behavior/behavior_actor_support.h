#pragma once
// An animated actor for the tests of the motion, transform and collision
// services: an "em" object whose package the test builds (motion files and
// sequence files written with the tools' writers), a ready animation unit
// stepped in fixed 1/60 s steps, and the animation-slot and collision
// lists the services work on.
#include <cstring>
#include <string>
#include <vector>

#include "animation/AnimationUnit.h"
#include "battle/BattleServices.h"
#include "battle/Collision.h"
#include "behavior_test_support.h"
#include "lib/qtxtools/MotionWriter.h"
#include "lib/qtxtools/SequenceWriter.h"
#include "support/package_fixture.h"
#include "system/mem/Heaps.h"

namespace actortest {

using namespace behaviortest;

inline constexpr uint32_t kActorId = 0x20010u;  // "em0010"
inline constexpr uint32_t kOtherActorId = 0x20020u;

// A motion of `frames` frames with a constant root.
inline std::string motionOf(uint16_t frames)
{
    qtxtools::MotionDescription d;
    d.frameCount = frames;
    d.tracks.push_back(qtxtools::MotionTrack::constantValue(-1, 0, 0.0f));
    const std::vector<uint8_t> bytes = qtxtools::writeMotion(d);
    return {bytes.begin(), bytes.end()};
}

// One attack-track entry: attribute name and text.
using Attack = std::vector<std::pair<std::string, std::string>>;

inline std::string sequenceOf(const std::vector<Attack>& attacks)
{
    qtxtools::SequenceTrackSpec track;
    track.name = "AttackTrack";
    for (const Attack& a : attacks) track.entries.push_back(a);
    const std::vector<uint8_t> bytes = qtxtools::writeSequenceFile({track});
    return {bytes.begin(), bytes.end()};
}

// A window from frame a to frame b (seconds in the file).
inline Attack window(int a, int b, Attack more)
{
    more.push_back({"StartTime", std::to_string(a / 60.0)});
    more.push_back({"EndTime", std::to_string(b / 60.0)});
    return more;
}

class ActorBehavior : public Behavior {
public:
    static Behavior* make(Hw::cHeap*) { return new ActorBehavior; }
    bool setup() override
    {
        Behavior::setup();
        animationSlots = new AnimationSlotList;
        collisions = new CollisionList;
        attackCollisions = new AttackCollisionList;
        extraCollisions = new AttackCollisionList;
        return true;
    }
    void cleanup() override
    {
        releaseCollisions();
        releaseAttackCollisions();
        releaseExtraCollisions();
        delete getAnimationSlotList();
        animationSlots = nullptr;
        Behavior::cleanup();
    }
    uint32_t getTypeObjId() override { return typeOverride ? typeOverride : Behavior::getTypeObjId(); }
    uint32_t typeOverride = 0;
};

// The scene with packages per object id and the battle collision manager.
class ActorScene : public EntityScene {
protected:
    static inline std::vector<std::pair<uint32_t, std::string>>* packages = nullptr;

    static bool load(uint32_t objId, uint32_t, Hw::cFilePackage& out)
    {
        out = Hw::cFilePackage();
        for (auto& [id, bytes] : *packages)
            if (id == objId) out.setArchive(0, bytes.data(), bytes.size());
        return true;
    }

    void SetUp() override
    {
        EntityScene::SetUp();
        packages = &packages_;
        EntitySystem::setDataLoader(&load);
        BehaviorClassTable::installClass(kActorId, &ActorBehavior::make);
        BehaviorClassTable::installClass(kOtherActorId, &ActorBehavior::make);
        ASSERT_TRUE(BattleCollisionManager::create(&g_SceneWorkHeap));
        liveCollisions_ = Collision::liveCount.load();
        liveData_ = CollisionAttackData::liveCount.load();
    }
    void TearDown() override
    {
        system_->releaseAll();
        BattleCollisionManager::destroy();
        EXPECT_EQ(Collision::liveCount.load(), liveCollisions_) << "collisions leaked";
        EXPECT_EQ(CollisionAttackData::liveCount.load(), liveData_) << "attack data leaked";
        BehaviorClassTable::removeClass(kActorId);
        BehaviorClassTable::removeClass(kOtherActorId);
        EntityScene::TearDown();
    }

    void addPackage(uint32_t objId, const testsupport::PackageFiles& files)
    {
        packages_.push_back({objId, testsupport::packageString(files)});
    }

    // An actor of the id with a ready unit stepped in fixed steps.
    ActorBehavior* spawn(uint32_t objId = kActorId)
    {
        Entity* e = system_->createEntity(nullptr, objId, nullptr);
        if (e == nullptr || e->getAnimation() == nullptr) return nullptr;
        e->getAnimation()->setReady(true);
        e->getAnimation()->state |= AnimationUnit::kStateFixedStep;
        return static_cast<ActorBehavior*>(e->getBehavior());
    }

    // One frame of the actor's motion: previous times saved, the unit
    // stepped.
    static void step(ActorBehavior* actor)
    {
        AnimationUnit* unit = actor->getAnimation();
        Behavior::AnimationSlotList* slots = actor->getAnimationSlotList();
        for (uint32_t i = 0; i < slots->count; ++i)
            slots->entries[i].previousTime = unit->getMotionTime(slots->entries[i].handle);
        unit->update();
        unit->processEvents();
        unit->updatePost();
    }

    // An actor of the other id at (0, 0, 3) owning one attack collision of
    // the kind, held by its list alone; the collision's attack data.
    CollisionAttackData* spawnAttacker(ActorBehavior** out, uint32_t kind)
    {
        ActorBehavior* attacker = *out = spawn(kOtherActorId);
        if (attacker == nullptr) return nullptr;
        attacker->setPosition({{0.0f, 0.0f, 3.0f}, 1.0f});
        CollisionAttackData* data = CollisionAttackData::create();
        data->record.kind = kind;
        Collision* c = CollisionSphere::create(data, 0, 0);
        c->setOwner(attacker->entity->getHandle(), -1);
        const bool added = attacker->addAttackCollision(c, 0);
        c->deactivate();
        return added ? data : nullptr;
    }

    std::vector<std::pair<uint32_t, std::string>> packages_;
    int32_t liveCollisions_ = 0, liveData_ = 0;
};

}  // namespace actortest
