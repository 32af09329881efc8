// The stage object base and its kind bases: set-up from the object's
// collision, damage and parameter files, the parameter switches, the
// set-object sound, hide groups, carrying and throwing, pushing, the kind
// bases' fades, lives, pending releases and box body, and a crate that
// breaks in a running physics world.
#include <gtest/gtest.h>

#include "battle/Collision.h"

#include <cmath>

#include "behavior/BehaviorClassTable.h"
#include "behavior/BehaviorBgBase.h"
#include "behavior/BehaviorBgKinds.h"
#include "damage_test_support.h"
#include "havok/collision/RigidBodyManager.h"
#include "lib/qtxtools/ActorParamWriter.h"
#include "managers/CutTarget.h"
#include "managers/LockonTarget.h"
#include "managers/StageObjectTables.h"
#include "system/flags/GameFlags.h"

using namespace damagetest;

namespace {

constexpr uint32_t kBgId = 0xd0601u;
constexpr uint32_t kItemId = 0x70010u;
constexpr uint32_t kAlwaysItemId = 0x71003u;
constexpr uint32_t kBmId = 0xd0602u;
constexpr uint32_t kBhId = 0xe0603u;

template <class T>
Behavior* makeOf(Hw::cHeap*)
{
    return new T;
}

std::string paramFile(const qtxtools::StageObjectParams& params)
{
    const std::vector<uint8_t> bytes = qtxtools::writeActorParam(qtxtools::stageObjectParamKeys(params));
    return {bytes.begin(), bytes.end()};
}

std::string bytesOf(const std::vector<uint8_t>& v) { return {v.begin(), v.end()}; }

// A crate: "body" on part 1 at level 0, two pieces of part 1 and 2 at
// level 1 whose commands delete the object after a second.
std::string crateCollision(float y)
{
    namespace cf = CollisionFormat;
    cf::System s;
    const uint32_t box = qtxtools::CollisionWriter::addBox(s, {0.25f, 0.25f, 0.25f});
    const uint32_t half = qtxtools::CollisionWriter::addBox(s, {0.25f, 0.12f, 0.25f});
    qtxtools::CollisionWriter::addActorBody(s, "body", 1, box, 1.0f, {0, y, 0});
    qtxtools::CollisionWriter::addActorBody(s, "pieceA", 1, half, 0.5f, {0, y + 0.13f, 0});
    qtxtools::CollisionWriter::addActorBody(s, "pieceB", 2, half, 0.5f, {0, y - 0.13f, 0});
    for (cf::Body& b : s.bodies) b.filterInfo = 26;
    return bytesOf(coltest::writeSystem(s));
}

std::string crateDamage(const std::string& breakCommand)
{
    qtxtools::DamageRigidListSpec spec;
    qtxtools::DamageUnitSpec u;
    u.id = 0;
    u.levels = {level(100.0f, {"body"}), level(50.0f, {"pieceA", "pieceB"}, {}, breakCommand)};
    spec.units = {u};
    return bytesOf(qtxtools::writeDamageRigidList(spec));
}

// Both rigid-body switches (NeedlessApplyRigidBody is read first), carry,
// no enemy push, and a cut radius without the switch that reads it.
qtxtools::StageObjectParams setUpParams()
{
    qtxtools::StageObjectParams p;
    p.installationKeyframed = p.needlessApplyRigidBody = p.carry = p.enemyNoBreak = true;
    p.zanTargetRad = 4.0f;
    return p;
}

qtxtools::StageObjectParams targetParams()
{
    qtxtools::StageObjectParams p;
    p.autoSePlay = 1;
    p.zanTargetDisp = true;
    p.zanTargetRad = 4.0f;
    p.zanTargetHomingRange = 2.5f;
    return p;
}

class BgTest : public DamageScene {
protected:
    void SetUp() override
    {
        DamageScene::SetUp();
        BehaviorClassTable::installClass(kBgId, &makeOf<BehaviorBgBase>);
        BehaviorClassTable::installClass(kItemId, &makeOf<BehaviorBg>);
        BehaviorClassTable::installClass(kAlwaysItemId, &makeOf<BehaviorBg>);
        BehaviorClassTable::installClass(kBmId, &makeOf<BehaviorBm>);
        BehaviorClassTable::installClass(kBhId, &makeOf<BehaviorBh>);
        CutTargetTable::instance().setup();
        LockonTargetTable::instance().setup();
        HideGroupTable::instance().clear();
    }
    void TearDown() override
    {
        forgetMeshes();
        system_->releaseAll();
        for (auto& view : registered_) HkDataManager::getInstance()->unregisterPackage(view);
        registered_.clear();
        LockonTargetTable::instance().cleanup();
        CutTargetTable::instance().cleanup();
        for (uint32_t id : {kBgId, kItemId, kAlwaysItemId, kBmId, kBhId}) BehaviorClassTable::removeClass(id);
        DamageScene::TearDown();
    }
    // The object's package with the files, registered with the physics
    // data, and the object made from it.
    template <class T = BehaviorBgBase>
    T* make(uint32_t id, const testsupport::PackageFiles& files)
    {
        addPackage(id, files);
        Hw::cFilePackage view;
        EXPECT_TRUE(view.setArchive(0, packages_.back().second.data(), packages_.back().second.size()));
        EXPECT_TRUE(HkDataManager::getInstance()->registerPackage(view));
        registered_.push_back(view);
        Entity* e = system_->createEntity(nullptr, id, nullptr);
        return e != nullptr ? static_cast<T*>(e->getBehavior()) : nullptr;
    }
    static void hitBody(BehaviorBgBase* obj, const char* name, float damage)
    {
        hit(obj->rigidBodies->findBodyByName(name).get(), damage);
    }
    std::vector<Hw::cFilePackage> registered_;
};

}  // namespace

TEST_F(BgTest, SetUpReadsCollisionDamageAndParameters)
{
    BehaviorBgBase* obj = make(kBgId, {{"crate_col.hkx", crateCollision(1.0f)},
                                       {"crate_DRInfo.bxm", crateDamage("")},
                                       {"crate_param.bxm", paramFile(setUpParams())}});
    ASSERT_NE(obj, nullptr);
    ASSERT_NE(obj->rigidBodies, nullptr);
    EXPECT_EQ(obj->rigidBodies->getBodyCount(), 3);
    ASSERT_NE(obj->damageList, nullptr);
    EXPECT_TRUE(obj->damageList->isLoaded());
    EXPECT_NE(obj->objectFlags & BehaviorBgBase::kObjHasDamageList, 0u);
    float mass = 0.0f;
    std::memcpy(&mass, &obj->breakValue, sizeof(mass));
    EXPECT_GT(mass, 0.0f) << "the collection's mass is the break value";
    EXPECT_EQ(obj->objectDrivesPhysics, 1u) << "InstallationKeyframed after NeedlessApplyRigidBody";
    EXPECT_EQ(obj->physicsDrivesObject, 0u);
    EXPECT_EQ(obj->installationKeyframed, 1u);
    EXPECT_EQ(obj->needlessApplyRigidBody, 1u);
    EXPECT_EQ(obj->attachPending, 1u);
    EXPECT_EQ(obj->enemyNoBreak, 1u);
    EXPECT_EQ(obj->zanTargetDisp, 0u);
    EXPECT_EQ(obj->zanTargetRad, 10.0f) << "read only with ZanTargetDisp";
    EXPECT_EQ(CutTargetTable::instance().count(), 0u);
    EXPECT_EQ(obj->cutTargetId, -1);
    EXPECT_TRUE(Sound::takePostedEvents().empty()) << "no AutoSePlay, no sound";
}

TEST_F(BgTest, CutTargetsAndTheSetObjectSoundStoppedOnce)
{
    BehaviorBgBase* obj = make(kBgId, {{"crate_col.hkx", crateCollision(1.0f)},
                                       {"crate_DRInfo.bxm", crateDamage("")},
                                       {"crate_param.bxm", paramFile(targetParams())}});
    ASSERT_NE(obj, nullptr);
    auto posted = Sound::takePostedEvents();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, "d0601_se_setobj_play");
    EXPECT_EQ(obj->zanTargetRad, 4.0f);
    ASSERT_GE(obj->cutTargetId, 0);
    CutTarget cut;
    ASSERT_TRUE(CutTargetTable::instance().tryCopyRecord(cut, obj->cutTargetId));
    EXPECT_EQ(cut.size, 4.0f);
    EXPECT_EQ(cut.kind, CutTarget::kStageObject);
    EXPECT_EQ(cut.partNo, 0xf30u);
    const LockonTarget* lock = LockonTargetTable::instance().findById(uint32_t(obj->lockonTargetId));
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->range, 2.5f);
    EXPECT_EQ(lock->parts, 0xf30u);
    EXPECT_EQ(lock->ownerByte, 3u);

    // Broken by a hit in the pre-update: the loop stops and the stop sound
    // is posted, once.
    hitBody(obj, "body", 1000.0f);
    obj->preUpdate();
    EXPECT_LE(obj->damageList->getTotalHp(), 0.0f);
    posted = Sound::takePostedEvents();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].stopped, 1u);
    EXPECT_EQ(posted[0].fade, 3.0f);
    EXPECT_EQ(posted[1].name, "d0601_se_setobj_stop");
    EXPECT_EQ(obj->brokenOnce, 1u);
    EXPECT_TRUE(obj->queryHookAD());
    const uint32_t lockId = uint32_t(obj->lockonTargetId);
    obj->cleanup();
    EXPECT_TRUE(Sound::takePostedEvents().empty());
    EXPECT_EQ(CutTargetTable::instance().count(), 0u);
    EXPECT_EQ(LockonTargetTable::instance().findById(lockId), nullptr);
}

TEST_F(BgTest, ItemsGetNoBodiesExceptTheAlwaysBuiltRange)
{
    BehaviorBgBase* item = make(kItemId, {{"item_col.hkx", crateCollision(0.0f)}});
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->rigidBodies, nullptr);
    BehaviorBgBase* always = make(kAlwaysItemId, {{"item2_col.hkx", crateCollision(0.0f)}});
    ASSERT_NE(always, nullptr);
    EXPECT_NE(always->rigidBodies, nullptr);
}

TEST_F(BgTest, HideGroups)
{
    BehaviorBgBase* obj = make(kBgId, {});
    ASSERT_NE(obj, nullptr);
    HideGroupTable::instance().addId(33, kBgId);
    obj->setHideGroup(kBgId);
    EXPECT_EQ(obj->hideGroupMask[1], 0x40000000u);
    obj->lastUpdate();
    EXPECT_EQ(obj->objectFlags & cObj::kObjHidden, 0u) << "group 33 not active";
    HideGroupTable::instance().setActive(33, true);
    obj->lastUpdate();
    EXPECT_NE(obj->objectFlags & cObj::kObjHidden, 0u);
    setGameFlagA(4);
    obj->lastUpdate();
    EXPECT_EQ(obj->objectFlags & cObj::kObjHidden, 0u) << "global flag 4 shows everything";
    clearGameFlagA(4);
}

TEST_F(BgTest, ThrowsRestoreTheIdAfterThreeStepsAndEndNearTheTarget)
{
    BehaviorBgBase* obj = make(kBgId, {{"crate_col.hkx", crateCollision(1.0f)},
                                       {"crate_DRInfo.bxm", crateDamage("")}});
    ASSERT_NE(obj, nullptr);
    obj->overrideSystemGroup(0x10);
    obj->attached = 1;
    obj->dropFromParent(Hw::cVec4{{0.0f, 0.0f, 2.0f}, 0.0f});
    EXPECT_EQ(obj->throwTimer, 180.0f);
    EXPECT_EQ(obj->throwCountdown, 3u);
    EXPECT_EQ(obj->motionParam.attackId, 394u);
    EXPECT_EQ(obj->groupOverridden, 1u) << "the carrier's id is kept";
    Hw::cVec4 v{};
    obj->rigidBodies->getBodyAt(0).getLinearVelocity(&v);
    EXPECT_NEAR(v.z, 2.0f, 1e-4f);
    obj->stepThrow();
    obj->stepThrow();
    EXPECT_EQ(obj->groupOverridden, 1u);
    obj->stepThrow();
    EXPECT_EQ(obj->groupOverridden, 0u);

    obj->position = Hw::cVec4{{0.0f, 0.0f, 0.0f}, 1.0f};
    obj->hookD(Hw::cVec4{{10.0f, 0.0f, 0.0f}, 1.0f});
    EXPECT_EQ(obj->thrown, 1u);
    obj->stepThrow();
    EXPECT_NEAR(obj->throwStep.x, 0.5f, 1e-5f) << "0.08 x 10 clamped to 0.5";
    int frames = 1;
    while (obj->droppedFromParent != 0 && frames < 100) {
        obj->stepThrow();
        ++frames;
    }
    EXPECT_EQ(obj->droppedFromParent, 0u);
    EXPECT_LT(std::fabs(10.0f - obj->position.x), 1.0f);
    EXPECT_EQ(obj->damageList->record(0).level, DamageRigidList::kDestroyed)
        << "the landing breaks level 0 with command 4";
}

TEST_F(BgTest, PushingReleasesAfterTenFramesAndHeldPushesBreakRecordZero)
{
    BehaviorBgBase* plain = make(kBgId, {});
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->pushByContactHeld()) << "no list";
    EXPECT_EQ(plain->pushedLife, 10.0f);
    for (int i = 0; i < 10; ++i) plain->update();
    EXPECT_TRUE(plain->entity->isAlive());
    plain->update();
    EXPECT_FALSE(plain->entity->isAlive());

    BehaviorBgBase* crate = make(kBmId, {{"crate_col.hkx", crateCollision(1.0f)},
                                         {"crate_DRInfo.bxm", crateDamage("")}});
    ASSERT_NE(crate, nullptr);
    EXPECT_TRUE(crate->pushByContactHeld());
    EXPECT_EQ(crate->damageList->record(0).level, 1u);
    EXPECT_EQ(crate->pushed, 0u);
    EXPECT_TRUE(crate->pushByContactHeld()) << "past level 0: an ordinary push";
    EXPECT_EQ(crate->pushed, 1u);
}

TEST_F(BgTest, BmFadeReleasesAfterSixtyFrames)
{
    BehaviorBm* bm = make<BehaviorBm>(kBmId, {});
    ASSERT_NE(bm, nullptr);
    giveMeshes(bm, {"m"});
    bm->startFade(true);
    int frames = 0;
    while (bm->entity->isAlive() && frames < 100) {
        bm->postUpdate();
        ++frames;
        if (frames == 30) {
            EXPECT_NEAR(meshes_.rate("m"), 0.5f, 1e-3f);
        }
    }
    EXPECT_NEAR(frames, 60, 1);
    EXPECT_EQ(meshes_.rate("m"), 0.0f);
}

TEST_F(BgTest, BhLifeReleasesBelowZeroOnly)
{
    BehaviorBh* bh = make<BehaviorBh>(kBhId, {});
    ASSERT_NE(bh, nullptr);
    EXPECT_TRUE(bh->testFlag(BehaviorBh::kFlagStarted));
    bh->update();
    EXPECT_TRUE(bh->entity->isAlive()) << "no countdown without bit 5";
    bh->setFlag(BehaviorBh::kFlagLifeCountdown);
    EXPECT_EQ(bh->flags[0], 0x84000000u);
    bh->life = bh->getDeltaTime();
    bh->update();
    EXPECT_EQ(bh->life, 0.0f);
    EXPECT_TRUE(bh->entity->isAlive()) << "exactly 0 is not below";
    bh->update();
    EXPECT_FALSE(bh->entity->isAlive());
}

TEST_F(BgTest, PendingReleaseWaitsForLiveEffects)
{
    struct LiveEffects : cEspControler {
        void setLive(bool on) { marker_ = on ? kLiveMarker : kDeadMarker; }
    } effects;
    BehaviorBm* bm = make<BehaviorBm>(kBmId, {});
    ASSERT_NE(bm, nullptr);
    BgPendingRelease release;
    release.pending = 1;
    release.collisionId = 9;
    effects.setLive(true);
    EXPECT_FALSE(release.run(*bm, effects));
    EXPECT_EQ(bm->entity->releaseDeferred, 0u);
    effects.setLive(false);
    EXPECT_TRUE(release.run(*bm, effects));
    EXPECT_EQ(bm->entity->releaseDeferred, 1u);
    EXPECT_EQ(release.collisionId, 0u);
    EXPECT_FALSE(release.run(*bm, effects)) << "once";
}

TEST_F(BgTest, BhBoxBody)
{
    ASSERT_NE(RigidBodyManager::getInstance(), nullptr);
    BehaviorBh* bh = make<BehaviorBh>(kBhId, {});
    ASSERT_NE(bh, nullptr);
    bh->position = Hw::cVec4{{1.0f, 2.0f, 3.0f}, 1.0f};
    ASSERT_TRUE(bh->createBoxBody());
    EXPECT_EQ(bh->boxBodyRegistered, 1u);
    EXPECT_EQ(RigidBodyUtil::getCollisionFilterInfo(bh->boxBody.get()) & 31, 27u);
    EXPECT_TRUE(bh->boxBody.hasFlagValueBits(BehaviorBh::kBoxBodyUserFlag));
    EXPECT_TRUE(bh->boxBody.isFixed());
    bh->position = Hw::cVec4{{4.0f, 2.0f, 3.0f}, 1.0f};
    bh->boxBodyRegistered = 1;
    bh->lateUpdate();
    Hw::cVec4 p{};
    bh->boxBody.getPosition(&p);
    EXPECT_NEAR(p.x, 4.0f, 1e-5f);
    bh->cleanup();
    EXPECT_EQ(bh->boxBodyRegistered, 0u);
    EXPECT_TRUE(bh->boxBody.isNull());
}

TEST_F(BgTest, CrateBreaksIntoFallingPiecesAndDeletesItself)
{
    phystest::addGround(world_);
    BehaviorBgBase* crate = make(kBgId, {{"crate_col.hkx", crateCollision(0.3f)},
                                         {"crate_DRInfo.bxm", crateDamage("DEL01")}});
    ASSERT_NE(crate, nullptr);
    RigidBody body = crate->rigidBodies->findBodyByName("body");
    RigidBody pieceA = crate->rigidBodies->findBodyByName("pieceA");
    RigidBody pieceB = crate->rigidBodies->findBodyByName("pieceB");
    EXPECT_FALSE(pieceA.isCollisionEnabled()) << "the pieces wait for the break";
    body.setPosition({0.0f, 2.0f, 0.0f});
    body.setMotionType(phys::MotionType::kKeyframed);

    int frames = 0;
    for (; frames < 10 && crate->damageList->record(0).level == 0; ++frames) {
        stepWorld(1);
        hitBody(crate, "body", 40.0f);
        crate->preUpdate();
        for (int i = 0; i < 21; ++i) crate->preUpdate();  // the cool-down
    }
    EXPECT_EQ(frames, 3) << "three hits of 40 break 100";
    EXPECT_EQ(crate->damageList->record(0).level, 1u);
    EXPECT_FALSE(body.isCollisionEnabled());
    EXPECT_TRUE(pieceA.isCollisionEnabled());
    EXPECT_TRUE(pieceB.isCollisionEnabled());
    Hw::cVec4 p{};
    pieceA.getPosition(&p);
    EXPECT_NEAR(p.y, 2.0f, 1e-4f) << "the piece of the same part took the body's place";
    // This test world has no layer filter: the broken body leaves the way.
    body.setPosition({30.0f, 30.0f, 30.0f});
    stepWorld(240);
    pieceA.getPosition(&p);
    Hw::cVec4 v{};
    pieceA.getLinearVelocity(&v);
    EXPECT_LT(p.y, 1.0f) << "fell";
    EXPECT_GT(p.y, 0.0f) << "rests on the ground";
    EXPECT_LT(std::fabs(v.y), 0.1f);
    EXPECT_TRUE(crate->entity->isAlive());
    for (int i = 0; i < 62; ++i) crate->preUpdate();
    EXPECT_FALSE(crate->entity->isAlive()) << "DEL01 deleted it after a second";
}

TEST_F(BgTest, BhBreakSequenceAndCutExceptions)
{
    BehaviorBh* bh = make<BehaviorBh>(kBhId, {});
    ASSERT_NE(bh, nullptr);
    bh->setFlag(BehaviorBh::kFlagShortLife);
    bh->onBreakRequest(0, 0);
    EXPECT_FALSE(bh->testFlag(BehaviorBh::kFlagBreakStart)) << "a zero request does nothing";
    bh->onBreakRequest(1, 0);
    EXPECT_TRUE(bh->testFlag(BehaviorBh::kFlagBreakStart));
    bh->preUpdate();
    EXPECT_FALSE(bh->testFlag(BehaviorBh::kFlagBreakStart));
    EXPECT_TRUE(bh->testFlag(BehaviorBh::kFlagLifeCountdown));
    EXPECT_FALSE(bh->testFlag(BehaviorBh::kFlagShortLife));
    EXPECT_EQ(bh->life, 4.0f);
    EXPECT_EQ(bh->objectFlags & cObj::kObjActive, 0u);
    bh->onBreakRequest(1, 0);
    EXPECT_FALSE(bh->testFlag(BehaviorBh::kFlagBreakStart)) << "asked once only";

    BehaviorBm* bm = make<BehaviorBm>(kBmId, {});
    ASSERT_NE(bm, nullptr);
    HitRecord wordZero, wordOne;
    wordOne.cutWords[0] = 1;
    EXPECT_FALSE(bm->checkHitByCut(&wordZero));
    bm->cutZanMode = 1;
    EXPECT_TRUE(bm->checkHitByCut(&wordZero));
    EXPECT_FALSE(bm->checkHitByCut(&wordOne));
    bm->cutZanMode = 0;
    bm->objectId = 0xd030e;
    EXPECT_TRUE(bm->checkHitByCut(&wordOne));
    bm->objectId = kBmId;
}

TEST_F(BgTest, LostModelsSkipTheDamageList)
{
    BehaviorBgBase* crate = make(kBgId, {{"crate_col.hkx", crateCollision(1.0f)},
                                         {"crate_DRInfo.bxm", crateDamage("")}});
    ASSERT_NE(crate, nullptr);
    crate->lod.level = -1;
    hitBody(crate, "body", 1000.0f);
    crate->preUpdate();
    EXPECT_EQ(crate->damageList->record(0).level, 0u) << "out of sight: no hits taken";
    crate->lod.level = 0;
    crate->preUpdate();
    EXPECT_EQ(crate->damageList->record(0).level, DamageRigidList::kDestroyed);
    crate->disable();
    EXPECT_EQ(crate->isCollisionEnabled(), 0u);
    crate->enableWithOptions(1);
    EXPECT_NE(crate->objectFlags & cObj::kObjActive, 0u);
    crate->lockWord = 1;
    crate->disableWithOptions(0);
    EXPECT_NE(crate->objectFlags & cObj::kObjActive, 0u) << "locked";
    crate->disableWithOptions(2);
    EXPECT_EQ(crate->objectFlags & cObj::kObjActive, 0u);
}
