// What actors do with a hit: the effect chosen by the flags, the simple form
// for hits without part, the notices to attacker and victim, the lock-on and
// aim points with and without the player, and the cut checks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "battle/Collision.h"
#include "behavior/BehaviorClassTable.h"
#include "behavior/BehaviorAppBase.h"
#include "behavior/LockonPartsList.h"
#include "behavior_test_support.h"
#include "cut/CutServices.h"
#include "effect/EspWorkRecord.h"
#include "hw/device/Device.h"
#include "managers/GameWork.h"
#include "player/Pl0000.h"

using namespace behaviortest;

namespace {

std::vector<EspWorkRecord> gSpawned;

class SpawnWatch {
public:
    SpawnWatch()
    {
        gSpawned.clear();
        EspWorkRecord::setSpawnObserver([](const EspWorkRecord& r) { gSpawned.push_back(r); });
    }
    ~SpawnWatch() { EspWorkRecord::setSpawnObserver(nullptr); }
};

HitRecord makeHit(uint16_t part, uint32_t hitFlags = 0)
{
    HitRecord hit;
    hit.partWord = part;
    hit.secondaryPartWord = 12;
    hit.attack.flags = hitFlags;
    hit.effectNumber = 77;
    std::strcpy(hit.name, "slash");
    hit.hitPosition.x = 1.0f, hit.hitPosition.y = 2.0f, hit.hitPosition.z = 3.0f;
    hit.direction.z = 1.0f;
    return hit;
}

TEST(HitEffects, FlagsChooseTheEffectAndLaterMatchesWin)
{
    SpawnWatch watch;
    struct Case {
        uint32_t flags;
        int32_t effect;  // -1: nothing spawned
    };
    const Case cases[] = {
        {0x0, 77},      {0x2, 230},        {0x4, 230},         {0x8, 231},          {0x8 | 0x200, 230},
        {0x8 | 0x2, 231}, {0x40000, 230},  {0x80000 | 0x8, 230}, {0x100, -1},       {0x2000, -1},
        {0x8 | 0x100, -1},
    };
    for (const Case& c : cases) {
        BehaviorAppBase actor;
        actor.objectId = 0x20010;
        gSpawned.clear();
        const HitRecord hit = makeHit(5);
        actor.spawnHitEffect(&hit, c.flags, &actor);
        if (c.effect < 0) {
            EXPECT_TRUE(gSpawned.empty()) << std::hex << c.flags;
            continue;
        }
        ASSERT_EQ(gSpawned.size(), 1u) << std::hex << c.flags;
        const EspWorkRecord& r = gSpawned[0];
        EXPECT_EQ(r.effectNumber, uint32_t(c.effect)) << std::hex << c.flags;
        EXPECT_EQ(r.kind, 5u);
        EXPECT_STREQ(r.name, "slash");
        EXPECT_EQ(r.position.z, 3.0f);
        EXPECT_EQ(r.direction.z, 1.0f);
        EXPECT_EQ(r.owner, &actor);
        EXPECT_EQ(r.effectSetWord, 0x20010u);
        EXPECT_EQ(r.prepared, 1u);
        EXPECT_EQ(r.prepareWords[1], 1u);
    }
}

TEST(HitEffects, AHitWithoutPartTakesTheSimpleFormWithItsKind)
{
    SpawnWatch watch;
    struct Case {
        uint32_t hitFlags;
        int32_t kind;  // -1: nothing
    };
    const Case cases[] = {
        {0, 1},
        {HitRecord::kFlagKindStrong, 3},
        {HitRecord::kFlagKindStrong | HitRecord::kFlagKindMedium, 3},
        {HitRecord::kFlagKindMedium, 2},
        {HitRecord::kFlagKindMedium | 0x00100000u, 2},
        {0x00100000u, -1},
        {0x10000000u, -1},
        {0x10100000u, -1},
    };
    for (const Case& c : cases) {
        BehaviorAppBase actor;
        gSpawned.clear();
        HitRecord hit = makeHit(HitRecord::kNoPart, c.hitFlags);
        actor.onHitTarget(&hit, 0x8);  // the flags do not matter to the simple form
        if (c.kind < 0) {
            EXPECT_TRUE(gSpawned.empty()) << std::hex << c.hitFlags;
            continue;
        }
        ASSERT_EQ(gSpawned.size(), 1u) << std::hex << c.hitFlags;
        EXPECT_EQ(gSpawned[0].kind, uint32_t(c.kind));
        EXPECT_EQ(gSpawned[0].effectNumber, 77u);
        EXPECT_EQ(gSpawned[0].part, 12u);
        EXPECT_STREQ(gSpawned[0].name, "slash");
        EXPECT_EQ(gSpawned[0].position.y, 2.0f);
        EXPECT_EQ(gSpawned[0].owner, &actor);
    }
    // With a part the flags decide.
    BehaviorAppBase actor;
    gSpawned.clear();
    HitRecord hit = makeHit(3);
    actor.onHitTarget(&hit, 0x8);
    ASSERT_EQ(gSpawned.size(), 1u);
    EXPECT_EQ(gSpawned[0].effectNumber, 231u);
}

// A cut information that answers what the test sets and records its calls.
class RecordingCutInfo : public CutInfo {
public:
    bool canCut(Behavior* actor, bool fromPlayer, uint32_t a, uint32_t b, uint32_t zero) override
    {
        lastActor = actor, lastFromPlayer = fromPlayer, lastA = a, lastB = b, lastZero = zero;
        return answer;
    }
    bool applyHit(Behavior* actor, const void* block, float fa, float fb, uint32_t a, uint32_t b,
                  bool fromPlayer) override
    {
        ++applied;
        lastBlock = block, lastFloatA = fa, lastFloatB = fb, lastFromPlayer = fromPlayer;
        (void)actor, (void)a, (void)b;
        return true;
    }
    bool answer = true;
    Behavior* lastActor = nullptr;
    bool lastFromPlayer = false;
    uint32_t lastA = 0, lastB = 0, lastZero = 9;
    const void* lastBlock = nullptr;
    float lastFloatA = 0, lastFloatB = 0;
    int applied = 0;
};

TEST(CutChecks, WithoutCutInformationNothingCuts)
{
    BehaviorAppBase actor;
    HitRecord hit = makeHit(1);
    EXPECT_FALSE(actor.canBeCut(&hit));
    EXPECT_FALSE(actor.applyCut(&hit));
}

// An actor whose model carries a recording cut information.
struct CuttableActor {
    CuttableActor()
    {
        work.cutInfo = &info;
        actor.cutWork = &work;
    }
    ~CuttableActor() { actor.cutWork = nullptr; }
    BehaviorAppBase actor;
    RecordingCutInfo info;
    cCutWork work;
};

TEST(CutChecks, TheCutInformationDecidesWithTheHitsWords)
{
    CuttableActor cuttable;
    BehaviorAppBase& actor = cuttable.actor;
    RecordingCutInfo& info = cuttable.info;
    HitRecord hit = makeHit(1);
    hit.cutWords[0] = 11, hit.cutWords[1] = 22;
    hit.cutFloats[0] = 0.5f, hit.cutFloats[1] = 0.25f;
    EXPECT_TRUE(actor.canBeCut(&hit));
    EXPECT_EQ(info.lastActor, &actor);
    EXPECT_EQ(info.lastA, 11u);
    EXPECT_EQ(info.lastB, 22u);
    EXPECT_EQ(info.lastZero, 0u);
    EXPECT_FALSE(info.lastFromPlayer);
    EXPECT_TRUE(actor.applyCut(&hit));
    EXPECT_EQ(info.applied, 1);
    EXPECT_EQ(info.lastBlock, static_cast<const void*>(hit.cutBlock));
    EXPECT_EQ(info.lastFloatB, 0.25f);
    info.answer = false;
    EXPECT_FALSE(actor.applyCut(&hit));
    EXPECT_EQ(info.applied, 1);
}

// A metre is a pixel from the centre of the render target; everything lies
// in front of the viewer.
void wideProjector(Hw::cVec4* out, const Hw::cVec4& p, float* width, float* height)
{
    *width = float(Hw::getRenderTargetWidth()), *height = float(Hw::getRenderTargetHeight());
    out->x = *width * 0.5f + p.x;
    out->y = *height * 0.5f - p.y;
    out->z = 0.5f;
    out->w = 10.0f;
}

TEST(LockonPoints, WithoutAPlayerTheLockonAndAimPartsDecide)
{
    BehaviorAppBase actor;
    actor.position.x = 5.0f, actor.position.y = 1.0f, actor.position.z = 2.0f;
    actor.worldMatrix.m[3][0] = 7.0f;  // the root part's world position differs
    actor.worldMatrix.m[3][1] = 8.0f;
    actor.worldMatrix.m[3][2] = 9.0f;
    Hw::cVec4 out{};
    actor.aimPartIndex = -1;
    actor.lockonPartIndex = -1;
    EXPECT_EQ(actor.getAimPosition(&out), &out);
    EXPECT_EQ(out.x, 5.0f);
    EXPECT_EQ(out.z, 2.0f);
    actor.getLockonPosition(&out);
    EXPECT_EQ(out.y, 1.0f);
    // Part 0 of a model without part records is its root.
    actor.aimPartIndex = 0;
    actor.lockonPartIndex = 0;
    actor.lockonOffset.y = 0.5f;
    actor.getAimPosition(&out);
    EXPECT_EQ(out.x, 7.0f);
    EXPECT_EQ(out.y, 8.0f);
    actor.getLockonPosition(&out);
    EXPECT_EQ(out.y, 8.5f);
    EXPECT_EQ(out.z, 9.0f);
    // A part the model lacks: the world position.
    actor.aimPartIndex = 3;
    actor.getAimPosition(&out);
    EXPECT_EQ(out.x, 5.0f);
}

class LockonWithPlayer : public EntityScene {
protected:
    void SetUp() override
    {
        EntityScene::SetUp();
        ASSERT_TRUE(PlayerManager::create());
        player_ = system_->createEntity("player", kPlainId, nullptr);
        ASSERT_NE(player_, nullptr);
        PlayerManager::getInstance()->setPlayerEntity(player_);
        cLockonPartsList::setScreenProjector(&wideProjector);
        target_.position.x = 5.0f;
        head_.worldMatrix.m[3][0] = 2.0f;
        head_.worldMatrix.m[3][1] = 3.0f;
    }
    void TearDown() override
    {
        cLockonPartsList::setScreenProjector(nullptr);
        Pl0000::setLockonKeep(0);
        target_.lockonParts.clear();
        PlayerManager::destroy();
        EntityScene::TearDown();
    }
    Entity* player_ = nullptr;
    BehaviorAppBase target_;
    cParts head_;
};

TEST_F(LockonWithPlayer, TheSelectionOnScreenOrTheWorldPosition)
{
    Hw::cVec4 out{};
    // No lock-on parts: the actor's own points.
    target_.lockonPartIndex = -1;
    target_.getLockonPosition(&out);
    EXPECT_EQ(out.x, 5.0f);
    const Hw::cVec3 offset{0.0f, 0.5f, 0.0f};
    target_.lockonParts.addPartsAt(&head_, 0.5f, &offset, 1);
    target_.getLockonPosition(&out);
    EXPECT_EQ(out.x, 2.0f);
    EXPECT_EQ(out.y, 3.5f);
    EXPECT_EQ(target_.lockonParts.chosenPart, &head_);
    // Off screen: the world position.
    head_.worldMatrix.m[3][0] = 100.0f;
    target_.getAimPosition(&out);
    EXPECT_EQ(out.x, 5.0f);
    EXPECT_EQ(target_.lockonParts.chosenPart, nullptr);
}

TEST_F(LockonWithPlayer, AKeptLockonStaysOnTheChosenPart)
{
    const Hw::cVec3 offset{1.0f, 0.0f, 0.0f};
    target_.lockonParts.addPartsAt(&head_, 0.5f, &offset, 1);
    Hw::cVec4 out{};
    target_.getLockonPosition(&out);  // chooses the head
    Pl0000::setLockonKeep(1);
    head_.worldMatrix.m[3][0] = 100.0f;  // off screen now, kept anyway
    target_.getAimPosition(&out);
    EXPECT_EQ(out.x, 101.0f);
    EXPECT_EQ(out.y, 3.0f);
    // Kept without a chosen part: the world position.
    target_.lockonParts.chosenPart = nullptr;
    target_.getLockonPosition(&out);
    EXPECT_EQ(out.x, 5.0f);
}

TEST_F(LockonWithPlayer, AHitFromThePlayerTellsTheCutInformation)
{
    CuttableActor cuttable;
    HitRecord hit = makeHit(1);
    hit.attacker.set(player_);
    EXPECT_TRUE(cuttable.actor.canBeCut(&hit));
    EXPECT_TRUE(cuttable.info.lastFromPlayer);
}

// Records the notices it receives.
class NoticeBehavior : public TestBehavior {
public:
    void onHitAsAttacker(uint32_t value, uint32_t from) override { attacker = {value, from}; }
    void onHitAsVictim(uint32_t value, Entity* by, uint32_t from) override
    {
        victim = {value, from};
        victimAttacker = by;
    }
    std::pair<uint32_t, uint32_t> attacker{0, 0}, victim{0, 0};
    Entity* victimAttacker = nullptr;
};

TEST_F(LockonWithPlayer, NotifyHitTellsAttackerAndVictim)
{
    constexpr uint32_t kNoticeId = 0x90011u;
    BehaviorClassTable::installClass(kNoticeId, [](Hw::cHeap*) -> Behavior* { return new NoticeBehavior; });
    Entity* a = system_->createEntity("a", kNoticeId, nullptr);
    Entity* v = system_->createEntity("v", kNoticeId, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(v, nullptr);
    Behavior* self = player_->getBehavior();
    self->notifyHit(42, a, v);
    auto* na = static_cast<NoticeBehavior*>(a->getBehavior());
    auto* nv = static_cast<NoticeBehavior*>(v->getBehavior());
    EXPECT_EQ(na->attacker.first, 42u);
    EXPECT_EQ(na->attacker.second, player_->getHandle().value());
    EXPECT_EQ(nv->victim.first, 42u);
    EXPECT_EQ(nv->victimAttacker, a);
    self->notifyHit(43, nullptr, v);
    EXPECT_EQ(na->attacker.first, 42u);
    EXPECT_EQ(nv->victim.first, 43u);
    BehaviorClassTable::removeClass(kNoticeId);
}

}  // namespace
