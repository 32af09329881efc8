// The damage rigid list: the loader, hits and their damage rules, level
// breaks, the level and set commands, the timers and forced breaks, and
// malformed files.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "damage_test_support.h"

using namespace damagetest;
using qtxtools::DamageRigidListSpec;
using qtxtools::DamageUnitSpec;

namespace {

class HookActor : public ActorBehavior {
public:
    static Behavior* make(Hw::cHeap*) { return new HookActor; }
    void hookP(uint32_t level) override { levels.push_back(level); }
    std::vector<uint32_t> levels;
};

constexpr uint32_t kHookId = 0xd0777u;

class DamageListTest : public DamageScene {
protected:
    void SetUp() override
    {
        DamageScene::SetUp();
        BehaviorClassTable::installClass(kHookId, &HookActor::make);
        addPackage(kHookId, {});
        Entity* e = system_->createEntity(nullptr, kHookId, nullptr);
        ASSERT_NE(e, nullptr);
        actor_ = static_cast<HookActor*>(e->getBehavior());
    }
    void TearDown() override
    {
        DamageScene::TearDown();
        BehaviorClassTable::removeClass(kHookId);
    }
    // One unit of the levels.
    DamageRigidList* unit(std::vector<std::optional<qtxtools::DamageLevelSpec>> levels,
                          std::vector<qtxtools::DamageCommandSetSpec> sets = {}, bool withCollection = true)
    {
        DamageRigidListSpec spec;
        DamageUnitSpec u;
        u.id = 0;
        u.levels = std::move(levels);
        spec.units.push_back(u);
        spec.sets = std::move(sets);
        return loadList(actor_, spec, withCollection);
    }
    bool layerIs(const char* stem, uint32_t layer) const
    {
        return (RigidBodyUtil::getCollisionFilterInfo(body(stem)) & 31) == layer;
    }
    HookActor* actor_ = nullptr;
};

}  // namespace

// ------------------------------------------------------------------ loader

TEST_F(DamageListTest, LoaderDefaultsIdsAndShownLevel)
{
    loadBodies({{"alpha"}, {"bravo"}});
    giveMeshes(actor_, {"m_whole", "m_broken"});
    DamageRigidListSpec spec;
    DamageUnitSpec a;
    a.id = 7;
    a.levels = {level(120.0f, {"alpha"}, {"m_whole", "m_whole"}), level(50.0f, {"bravo"}, {"m_broken"})};
    DamageUnitSpec noLv0;
    noLv0.levels = {std::nullopt, level(10.0f, {"bravo"})};
    DamageUnitSpec noHp;
    noHp.id = 300;
    qtxtools::DamageLevelSpec bare;
    bare.bodies = {"alpha"};
    noHp.levels = {bare};
    spec.units = {a, noLv0, noHp};
    DamageRigidList* list = loadList(actor_, spec);
    ASSERT_TRUE(list->isLoaded());
    ASSERT_EQ(list->getLoadedCount(), 3u);
    EXPECT_EQ(list->record(0).hp, 120.0f);
    EXPECT_EQ(list->record(1).hp, 500.0f) << "no level 0";
    EXPECT_EQ(list->record(2).hp, 500.0f) << "no Hp";
    EXPECT_EQ(list->record(0).id, 7u);
    EXPECT_EQ(list->record(1).id, 0xFFFFu);
    EXPECT_EQ(list->record(0).meshes[0].size(), 2u) << "a name listed twice is appended twice";
    EXPECT_EQ(list->getTotalHp(), 1120.0f);
    EXPECT_EQ(list->findLevelById(7), 0);
    EXPECT_EQ(list->findLevelById(300 & 0xFF), -1) << "an id of 256 or more is never found";
    EXPECT_EQ(list->findLevelById(9), -1);
    // Level 0 shown: its meshes drawn, the next level's hidden and its
    // bodies out of collision.
    EXPECT_EQ(meshes_.rate("m_whole"), 1.0f);
    EXPECT_EQ(meshes_.rate("m_broken"), 0.0f);
    EXPECT_TRUE(layerIs("bravo", 31));
    EXPECT_TRUE(layerIs("alpha", 26));
}

TEST_F(DamageListTest, UnnamedEntriesAreSkipped)
{
    giveMeshes(actor_, {"Lv0", "m_a"});
    qtxtools::DamageLevelSpec l;
    l.meshes = {"m_a"};
    l.unnamedMeshes = 2;
    DamageRigidList* list = unit({l}, {}, false);
    EXPECT_EQ(list->record(0).meshes[0].size(), 1u) << "no entry looked up under an earlier text";
}

TEST_F(DamageListTest, InitialLevelPastTheLevelsTouchesNothing)
{
    loadBodies({{"alpha"}, {"bravo"}});
    actor_->creationWords[0] = 6;
    DamageRigidList* list = unit({level(100.0f, {"alpha"}), level(100.0f, {"bravo"})});
    EXPECT_EQ(list->record(0).level, 6u);
    EXPECT_TRUE(layerIs("alpha", 26));
    EXPECT_TRUE(layerIs("bravo", 26)) << "no level shown or hidden";
    hit(body("alpha"), 1000.0f);
    EXPECT_EQ(list->applyHits(), 0);
    list->update();
    EXPECT_EQ(list->record(0).level, 6u);
}

TEST_F(DamageListTest, MoreThan32UnitsLoad32AndNoRootGivesAnEmptyList)
{
    DamageRigidListSpec spec;
    for (int i = 0; i < 40; ++i) {
        DamageUnitSpec u;
        u.id = uint16_t(i);
        spec.units.push_back(u);
    }
    EXPECT_EQ(loadList(actor_, spec)->getLoadedCount(), 32u);

    spec.withRoot = false;
    DamageRigidList* empty = loadList(actor_, spec);
    EXPECT_FALSE(empty->isLoaded());
    EXPECT_EQ(empty->applyHits(), 0);
    empty->update();
    EXPECT_FALSE(empty->forceBreak(0, 1));
    EXPECT_EQ(empty->getTotalHp(), 0.0f);
}

TEST_F(DamageListTest, MalformedFilesNeverCrash)
{
    DamageRigidListSpec spec;
    DamageUnitSpec u;
    u.id = 3;
    u.levels = {level(100.0f, {"alpha"}, {"m"}, "DEL05 TIME01 COM1"), level(50.0f, {"bravo"})};
    spec.units = {u, u};
    spec.sets = {{1, "ALF10 DYNA GR02", {"m"}, {"alpha"}}};
    const std::vector<uint8_t> good = qtxtools::writeDamageRigidList(spec);
    giveMeshes(actor_, {"m"});
    uint32_t state = 12345;
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> bytes = good;
        const int flips = 1 + round % 8;
        for (int f = 0; f < flips; ++f) {
            state = state * 1103515245u + 12345u;
            bytes[(state >> 8) % bytes.size()] ^= uint8_t(state >> 24);
        }
        if (round % 5 == 0) bytes.resize((state >> 4) % bytes.size());
        DamageRigidList list;
        list.load(actor_->entity->getHandle(), bytes.data(), uint32_t(bytes.size()), nullptr);
        list.applyHits();
        list.update();
        list.forceBreak(0, 1);
    }
    SUCCEED();
}

// -------------------------------------------------------------------- hits

TEST_F(DamageListTest, DamageCarriesOverLevels)
{
    loadBodies({{"alpha"}, {"bravo"}, {"charlie"}});
    DamageRigidList* list = unit({level(500.0f, {"alpha"}), level(300.0f, {"bravo"})});
    hit(body("alpha"), 600.0f);
    EXPECT_EQ(list->applyHits(), 1);
    EXPECT_EQ(list->record(0).level, 1u);
    EXPECT_EQ(list->record(0).hp, 200.0f);
    EXPECT_EQ(actor_->levels, std::vector<uint32_t>{0});

    DamageRigidList* again = unit({level(500.0f, {"alpha"}), level(300.0f, {"bravo"})});
    hit(body("alpha"), 900.0f);
    EXPECT_EQ(again->applyHits(), 1);
    EXPECT_EQ(again->record(0).level, DamageRigidList::kDestroyed);
    EXPECT_EQ(again->record(0).hp, 0.0f) << "the last level broken by a hit";
    EXPECT_EQ(again->getTotalHp(), 0.0f);
    RigidBodyHitRecord r;
    RigidBody(body("alpha")).getHitRecord(&r);
    EXPECT_EQ(r.damage, 0.0f) << "a damaging hit record is cleared";
}

TEST_F(DamageListTest, CoolDownFollowsTheOwnersRate)
{
    loadBodies({{"alpha"}});
    DamageRigidList* list = unit({level(500.0f, {"alpha"})});
    hit(body("alpha"), 10.0f);
    ASSERT_EQ(list->applyHits(), 1);
    int frames = 0;
    do {
        hit(body("alpha"), 10.0f);
        list->applyHits();
        ++frames;
    } while (list->record(0).hp == 490.0f && frames < 100);
    EXPECT_EQ(frames, 22) << "21 frames of cool-down, then the hit lands";

    // At half rate, through a rate system of the test's own.
    cSlowRateUnitPool pool;
    cSlowRateUnitPool* saved = SlowRate::setPoolForTest(&pool);
    ASSERT_EQ(pool.initialize(&g_SceneWorkHeap, 60.0f), 1);
    SlowRateReference& rate = actor_->entity->getTimeRateRef();
    ASSERT_NE(SlowRateSetRate(rate, 3), 0);
    SlowRateRef::setTimedRate(rate, 0.5f, 1000, 0);
    SlowRateRef::updateRate(rate);
    const float actual = SlowRateGetRate(rate);
    const float hp = list->record(0).hp;
    frames = 0;
    do {
        hit(body("alpha"), 10.0f);
        list->applyHits();
        ++frames;
    } while (list->record(0).hp == hp && frames < 200);
    rate.release();
    pool.finalize();
    SlowRate::setPoolForTest(saved);
    ASSERT_EQ(actual, 0.5f);
    EXPECT_EQ(frames, 42);
}

TEST_F(DamageListTest, DamageRules)
{
    loadBodies({{"alpha"}});
    struct Case {
        const char* what;
        uint32_t external, kind, mark;
        bool bullet;
        float damage;
        float hpAfter;  // of 100,000
        int result;
        bool special;
    };
    const Case cases[] = {
        {"kind 432 never damages", 0, 432, 0, false, 50.0f, 100000.0f, 0, false},
        {"plain", 0, 1, 0, false, 50.0f, 99950.0f, 1, false},
        {"special hit", 8, 1, 0x400000, false, 5.0f, 1.0f, 1, true},
        {"mark without external 3", 0, 1, 0x400000, false, 5.0f, 99995.0f, 1, false},
        {"bullet without BULLET", 0, 326, 0, false, 50.0f, 100000.0f, 1, false},
        {"bullet with BULLET", 0, 326, 0, true, 50.0f, 99950.0f, 1, false},
        {"external 1", 2, 1, 0, false, 5.0f, 1.0f, 1, false},
        {"external 0, kind 1", 1, 1, 0, false, 50.0f, 100000.0f, 1, false},
        {"external 0, kind 86", 1, 86, 0, false, 50.0f, 99950.0f, 1, false},
        {"external 0, kind 87", 1, 87, 0, false, 50.0f, 99950.0f, 1, false},
        {"external 2, kind 1", 4, 1, 0, false, 50.0f, 100000.0f, 1, false},
        {"external 2, kind 398", 4, 398, 0, false, 50.0f, 99950.0f, 1, false},
        {"NaN", 0, 1, 0, false, std::numeric_limits<float>::quiet_NaN(), 100000.0f, 0, false},
        {"infinity", 0, 1, 0, false, std::numeric_limits<float>::infinity(), 100000.0f, 0, false},
        {"negative", 0, 1, 0, false, -5.0f, 100000.0f, 1, false},
    };
    for (const Case& c : cases) {
        DamageRigidList* list = unit({level(100000.0f, {"alpha"}), level(1.0f, {}, {}, {})});
        list->setExternalFlags(c.external);
        if (c.bullet) list->record(0).flags |= DamageRigidList::kUnitBullet;
        hit(body("alpha"), c.damage, c.kind, 0, c.mark);
        EXPECT_EQ(list->applyHits(), c.result) << c.what;
        const float expected = c.hpAfter == 1.0f ? 100000.0f - 99999.0f : c.hpAfter;
        EXPECT_FLOAT_EQ(list->record(0).hp, expected) << c.what;
        EXPECT_EQ((list->getFlags() & DamageRigidList::kFlagSpecialHit) != 0, c.special) << c.what;
        EXPECT_EQ((list->record(0).flags & DamageRigidList::kUnitCoolDown) != 0, c.result == 1 && c.damage == c.damage)
            << c.what;
    }
}

TEST_F(DamageListTest, StopBitEndsTheUnitsBodies)
{
    loadBodies({{"alpha"}, {"bravo"}});
    DamageRigidList* list = unit({level(100.0f, {"alpha", "bravo"})});
    hit(body("alpha"), 10.0f, 1, 0x40000000u);
    hit(body("bravo"), 10.0f);
    EXPECT_EQ(list->applyHits(), 0);
    EXPECT_EQ(list->record(0).hp, 100.0f) << "bravo never looked at";
}

// ------------------------------------------------------------------ breaks

TEST_F(DamageListTest, BreakEffectsSoundAndKeepTime)
{
    loadBodies({{"alpha"}, {"bravo"}, {"charlie"}});
    cEspControler controller;
    auto l0 = level(10.0f, {"alpha"});
    l0.effect = "core12";
    l0.sound = "se_crate_break";
    l0.effectKeep = 30.0f;
    auto l1 = level(10.0f, {"bravo"});
    l1.effect = "1234";
    l1.effectKeep = 20.0f;
    DamageRigidList* list = unit({l0, l1, level(10.0f, {"charlie"})});
    list->setEffectControler(&controller);
    RigidBodyUserData* r = RigidBodyUtil::getUserData(body("alpha"));
    r->setFloat(RigidBodyUserData::kHitImpulse, 0.0f);
    r->setFloat(RigidBodyUserData::kHitImpulse + 1, 2.0f);
    hit(body("alpha"), 15.0f);
    list->applyHits();
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_TRUE(effects[0].core);
    EXPECT_EQ(effects[0].number, 12u);
    EXPECT_EQ(effects[0].controller, &controller);
    EXPECT_EQ(effects[0].direction.y, 2.0f) << "the hit impulse is the direction";
    const auto posted = Sound::takePostedEvents();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, "se_crate_break");
    EXPECT_EQ(posted[0].emitter, actor_);
    EXPECT_EQ(list->getEffectKeep(), 30.0f);

    EXPECT_TRUE(list->forceBreak(0, 2));
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_FALSE(effects[1].core);
    EXPECT_EQ(effects[1].number, 123u) << "the first three characters";
    EXPECT_EQ(list->getEffectKeep(), 30.0f) << "the largest keep time stays";
    EXPECT_EQ(actor_->levels, std::vector<uint32_t>{0}) << "no hook on forced breaks";
    EXPECT_TRUE(Sound::takePostedEvents().empty()) << "no SeId, no sound";
}

TEST_F(DamageListTest, TakeOverCopiesPoseAndVelocityByPart)
{
    loadBodies({{"alpha", 1}, {"bravo", 1}, {"charlie", 2}, {"delta", 1, 5}});
    DamageRigidList* list = unit({level(10.0f, {"alpha"}), level(10.0f, {"bravo", "charlie", "delta"})});
    RigidBody(body("alpha")).setVelocities({1.0f, 2.0f, 3.0f}, {0.0f, 0.5f, 0.0f});
    Hw::cVec4 alphaPos{}, charliePos{}, deltaPos{};
    RigidBody(body("alpha")).getPosition(&alphaPos);
    RigidBody(body("charlie")).getPosition(&charliePos);
    RigidBody(body("delta")).getPosition(&deltaPos);
    hit(body("alpha"), 15.0f);
    list->applyHits();
    Hw::cVec4 p{}, v{}, w{};
    RigidBody(body("bravo")).getPosition(&p);
    RigidBody(body("bravo")).getVelocities(&v, &w);
    EXPECT_NEAR(p.x, alphaPos.x, 1e-5f);
    EXPECT_NEAR(v.z, 3.0f, 1e-4f);
    EXPECT_NEAR(w.y, 0.5f, 1e-4f);
    RigidBody(body("charlie")).getPosition(&p);
    EXPECT_NEAR(p.x, charliePos.x, 1e-5f) << "another part stays";
    RigidBody(body("delta")).getLinearVelocity(&v);
    EXPECT_EQ(v.z, 0.0f) << "a fixed body takes no velocity";
    EXPECT_TRUE(layerIs("bravo", 26));
    EXPECT_TRUE(layerIs("alpha", 31));
}

TEST_F(DamageListTest, LastLevelByTimerKeepsHpAndForceBreakZeroRestores)
{
    loadBodies({{"alpha"}, {"bravo"}});
    DamageRigidList* list = unit({level(100.0f, {"alpha"}, {}, "TIME"), level(40.0f, {"bravo"})});
    list->update();
    EXPECT_EQ(list->record(0).level, 1u) << "TIME without digits breaks at the next update";
    list->record(0).hp = 33.0f;
    EXPECT_TRUE(list->forceBreak(0, 2));
    EXPECT_EQ(list->record(0).level, DamageRigidList::kDestroyed);
    EXPECT_EQ(list->record(0).hp, 33.0f) << "a forced last break leaves hp";

    effects.clear();
    EXPECT_TRUE(list->forceBreak(0, 0));
    EXPECT_EQ(list->record(0).level, 0u) << "level - 1 wraps to 0xFF and the next level is 0";
    EXPECT_EQ(list->record(0).hp, 100.0f);
    EXPECT_TRUE(effects.empty()) << "nothing of level 0xFF is read";
    EXPECT_TRUE(layerIs("alpha", 26));
    EXPECT_FALSE(list->forceBreak(1, 0));
}

// ---------------------------------------------------------------- commands

TEST_F(DamageListTest, CommandNumbers)
{
    struct Case {
        const char* token;
        const char* name;
        uint32_t base, digits, value;
    };
    const Case cases[] = {
        {"MDEL0A", "MDEL", 16, 2, 10}, {"MDELAL", "MDEL", 16, 2, 10}, {"TIME01", "TIME", 16, 0, 1},
        {"RTIME3C", "RTIME", 16, 0, 60}, {"COM12", "COM", 10, 0, 12},  {"TIME", "TIME", 16, 0, 0},
        {"CORE12X", "CORE", 10, 0, 12},  {"GR4", "GR", 16, 2, 4},      {"ALFFF", "ALF", 16, 2, 255},
    };
    for (const Case& c : cases) EXPECT_EQ(DamageCommandNumber(c.token, c.name, c.base, c.digits), c.value) << c.token;
}

TEST_F(DamageListTest, HideCommands)
{
    loadBodies({{"alpha"}});
    giveMeshes(actor_, {"m"});
    DamageRigidList* now = unit({level(10.0f, {"alpha"}, {"m"}, "mdel")});
    EXPECT_EQ(meshes_.rate("m"), 1.0f) << "level 0 is shown after its commands ran";
    (void)now;

    DamageRigidList* later = unit({level(10.0f, {"alpha"}, {"m"}, "MDELAL")});
    EXPECT_EQ(later->record(0).hideTimer, 600.0f) << "A read as 10, L ends the number";
    EXPECT_NE(later->record(0).flags & DamageRigidList::kUnitHidePending, 0u);
    EXPECT_EQ(later->getFlags() & DamageRigidList::kFlagFadeOut, 0u) << "not DELAL";
    for (int i = 0; i < 600; ++i) later->update();
    EXPECT_EQ(meshes_.rate("m"), 1.0f);
    later->update();
    EXPECT_EQ(meshes_.rate("m"), 0.0f);
    EXPECT_TRUE(layerIs("alpha", 31));
}

TEST_F(DamageListTest, DelayedDeletionWaitsForTheEffectKeep)
{
    loadBodies({{"alpha"}});
    auto l0 = level(10.0f, {"alpha"});
    l0.effectKeep = 100.0f;
    DamageRigidList* list = unit({l0, level(10.0f, {}, {}, "DEL01")});
    EXPECT_EQ(list->getFlags() & DamageRigidList::kFlagDelete, 0u);
    list->forceBreak(0, 1);
    EXPECT_EQ(list->record(0).level, DamageRigidList::kDestroyed);
    EXPECT_EQ(list->getDeletionTimer(), 60.0f);
    EXPECT_TRUE(layerIs("alpha", 4));
    EXPECT_NE(list->getFlags() & DamageRigidList::kFlagDelete, 0u);
    for (int i = 0; i < 61; ++i) list->update();
    EXPECT_EQ(actor_->objectFlags & cObj::kObjActive, 0u) << "disabled once the delay ran out";
    EXPECT_TRUE(actor_->entity->isAlive()) << "the effects still run";
    for (int i = 0; i < 39; ++i) list->update();
    EXPECT_FALSE(actor_->entity->isAlive());
    EXPECT_EQ(list->getFlags() & DamageRigidList::kFlagDelete, 0u);
}

TEST_F(DamageListTest, FadeOutReleasesWhenTheLastFadingUnitEnds)
{
    loadBodies({{"alpha"}, {"bravo"}});
    giveMeshes(actor_, {"m_a", "m_b"});
    DamageRigidListSpec spec;
    DamageUnitSpec a;
    a.levels = {level(10.0f, {"alpha"}, {"m_a"}, "DELAL01")};
    DamageUnitSpec b;
    b.levels = {level(10.0f, {"bravo"}, {"m_b"}, "DELAL02")};
    DamageUnitSpec c;
    c.levels = {level(10.0f, {}, {}, "BULLET")};
    spec.units = {a, b, c};
    actor_->modelFlags |= DamageRigidList::kModelFlagFadeable;
    DamageRigidList* list = loadList(actor_, spec);
    EXPECT_EQ(actor_->modelFlags & DamageRigidList::kModelFlagFadeable, 0u);
    EXPECT_NE(list->record(2).flags & DamageRigidList::kUnitBullet, 0u);
    EXPECT_EQ(list->applyHits(), 0) << "no hits while fading out";
    for (int i = 0; i < 30; ++i) list->update();
    EXPECT_NEAR(meshes_.rate("m_a"), 0.5f, 1e-3f);
    for (int i = 0; i < 31; ++i) list->update();
    EXPECT_TRUE(actor_->entity->isAlive()) << "the unit of two minutes still fades";
    for (int i = 0; i < 60; ++i) list->update();
    EXPECT_FALSE(actor_->entity->isAlive());
    EXPECT_EQ(list->getFlags() & DamageRigidList::kFlagFadeOut, 0u);
}

TEST_F(DamageListTest, TimedBreaks)
{
    loadBodies({{"alpha"}, {"bravo"}});
    DamageRigidList* list = unit({level(10.0f, {"alpha"}, {}, "TIME01"), level(10.0f, {"bravo"})});
    EXPECT_EQ(list->record(0).breakTimer, 60.0f);
    hit(body("alpha"), 50.0f);
    EXPECT_EQ(list->applyHits(), 0) << "a pending timed break takes no hits";
    for (int i = 0; i < 60; ++i) list->update();
    EXPECT_EQ(list->record(0).level, 0u);
    list->update();
    EXPECT_EQ(list->record(0).level, 1u);

    for (int round = 0; round < 5; ++round) {
        DamageRigidList* r = unit({level(10.0f, {"alpha"}, {}, "RTIME3C"), level(10.0f, {"bravo"})});
        EXPECT_GE(r->record(0).breakTimer, 0.0f);
        EXPECT_LE(r->record(0).breakTimer, 60.0f) << "frames, not minutes";
    }
}

TEST_F(DamageListTest, NoCollectionRunsNoLevelCommand)
{
    DamageRigidList* list = unit({level(10.0f, {"alpha"}, {}, "DEL TIME01 BULLET")}, {}, false);
    EXPECT_EQ(list->getFlags(), 0u);
    EXPECT_EQ(list->record(0).flags, 0u);
}

TEST_F(DamageListTest, CommandSets)
{
    loadBodies({{"alpha", 0xfff, 4}, {"bravo", 0xfff, 4}, {"charlie"}});
    giveMeshes(actor_, {"m_a", "m_b"});
    actor_->objectId = 0x12345;
    actor_->modelFlags |= DamageRigidList::kModelFlagKinematic;
    RigidBodyUserData* r = RigidBodyUtil::getUserData(body("alpha"));
    r->setFloat(RigidBodyUserData::kHitImpulse + 1, 3.0f);
    DamageRigidList* list = unit({level(10.0f, {"charlie"}, {"m_a"}, "COM1 COM2 COM3")},
                                 {{1, "HITDYNA", {}, {"alpha"}},
                                  {2, "DYNA GR04", {}, {"bravo"}},
                                  {3, "ALF00", {"m_b"}, {}},
                                  {3, "ALF02", {"m_a"}, {}}});
    EXPECT_EQ(RigidBodyUtil::getCollisionFilterInfo(body("alpha")), 11u) << "HITDYNA is not DYNA";
    EXPECT_EQ(RigidBodyUtil::getCollisionFilterInfo(body("bravo")), (0x12345u << 16) | 11u);
    EXPECT_FALSE(RigidBody(body("alpha")).isFixedOrKeyframed());
    Hw::cVec4 v{};
    RigidBody(body("alpha")).getLinearVelocity(&v);
    EXPECT_GT(v.y, 0.0f) << "the keyframed body got its hit impulse";
    EXPECT_NEAR(body("bravo")->getGravityFactor(), 2.0f, 0.01f);
    EXPECT_EQ(actor_->modelFlags & DamageRigidList::kModelFlagKinematic, 0u);
    // Both sets of id 3 ran; the last ALF decides the step.
    EXPECT_EQ(list->record(0).fadeSet, 3u);
    EXPECT_EQ(list->record(0).fadeStep, 0.5f);
    list->update();
    EXPECT_EQ(meshes_.rate("m_a"), 0.5f);
    list->update();
    list->update();
    EXPECT_EQ(meshes_.rate("m_a"), 0.0f);
    EXPECT_EQ(list->record(0).fadeSet, DamageRigidList::kNoFadeSet);

    DamageRigidList* zero = unit({level(10.0f, {"charlie"}, {}, "COM3")}, {{3, "ALF00", {"m_b"}, {}}});
    EXPECT_EQ(zero->record(0).fadeStep, 1.0f) << "ALF 0 steps by 1.0";
}
