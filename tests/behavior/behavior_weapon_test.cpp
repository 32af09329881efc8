// Weapon actors (collision bodies, set-state sounds, the carrying body, the
// drop as a fading sphere, hit notices) and the rigid-body follower, in a
// Bullet world.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "behavior/BehaviorClassTable.h"
#include "behavior/BehaviorWeapon.h"
#include "behavior/RigidBodyFollower.h"
#include "behavior_actor_support.h"
#include "behavior_physics_support.h"
#include "havok/collision/RigidBodyCollision.h"
#include "havok/collision/RigidBodyManager.h"
#include "havok/collision/RigidBodyUserData.h"
#include "havok/collision_fixture.h"
#include "havok/physics_test_support.h"
#include "havok/world/HavokWorld.h"
#include "havok/world/HkDataManager.h"
#include "model/ModelMaterial.h"
#include "model/ObjSetup.h"
#include "sound/SoundEvents.h"

namespace {

using namespace actortest;

constexpr uint32_t kWeaponId = 0x31000u;       // a weapon with a set-state sound
constexpr uint32_t kBarehandWeaponId = 0x31020u;  // a weapon without a collision file

// An actor that records the hit notices it gets.
class HitRecorder : public ActorBehavior {
public:
    static Behavior* make(Hw::cHeap*) { return new HitRecorder; }
    void onHitAsAttacker(uint32_t value, uint32_t self) override
    {
        attackerValue = value;
        attackerFrom = self;
    }
    void onHitAsVictim(uint32_t value, Entity* attacker, uint32_t self) override
    {
        victimValue = value;
        victimAttacker = attacker;
        victimFrom = self;
    }
    uint32_t attackerValue = 0, attackerFrom = 0, victimValue = 0, victimFrom = 0;
    Entity* victimAttacker = nullptr;
};

Behavior* makeWeapon(Hw::cHeap*) { return new BehaviorWeapon; }

uint32_t userField(const RigidBody& b, uint32_t k) { return RigidBodyUtil::getUserData(b.get())->getField(k); }

class WeaponTest : public ActorScene {
protected:
    void SetUp() override
    {
        phystest::ensureHeaps();
        ActorScene::SetUp();
        world_ = behaviortest::startPassThroughWorld();
        ASSERT_NE(world_, nullptr);
        BehaviorClassTable::installClass(kWeaponId, &makeWeapon);
        BehaviorClassTable::installClass(kBarehandWeaponId, &makeWeapon);
        BehaviorClassTable::removeClass(kOtherActorId);
        BehaviorClassTable::installClass(kOtherActorId, &HitRecorder::make);

        namespace cf = CollisionFormat;
        cf::System s;
        const uint32_t sphere = qtxtools::CollisionWriter::addSphere(s, 0.25f);
        qtxtools::CollisionWriter::addActorBody(s, "blade", 0xfff, sphere, 1.0f, {0, 1, 0});
        const std::vector<uint8_t> col = coltest::writeSystem(s);
        addPackage(kWeaponId, {{"wp1000_col.hkx", std::string(col.begin(), col.end())}});
        addPackage(kBarehandWeaponId, {});
        addPackage(kActorId, {});
        addPackage(kOtherActorId, {});
        // The collision file is read through the data manager.
        registered_.setArchive(0, packages_[0].second.data(), packages_[0].second.size());
        ASSERT_TRUE(HkDataManager::getInstance()->registerPackage(registered_));
    }
    void TearDown() override
    {
        swapMeshes_.restore();
        system_->releaseAll();
        passes(4);
        HavokWorld::flushRemovals();
        HkDataManager::getInstance()->unregisterPackage(registered_);
        BehaviorClassTable::removeClass(kWeaponId);
        BehaviorClassTable::removeClass(kBarehandWeaponId);
        behaviortest::stopPassThroughWorld();
        ActorScene::TearDown();
    }
    BehaviorWeapon* spawnWeapon(uint32_t objId, uint32_t variation = 0)
    {
        SetInfo info;
        info.variation = variation;
        Entity* e = system_->createEntity(nullptr, objId, &info);
        return e != nullptr ? behaviorCast<BehaviorWeapon>(e->getBehavior()) : nullptr;
    }
    void stepWorld(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            HavokWorld::step(1.0f);
            HavokWorld::finishStep();
        }
    }
    // Lends a model the test's meshes; the model's own come back at the end.
    struct MeshLoan {
        cModelBase* model = nullptr;
        cMesh* meshes = nullptr;
        uint16_t count = 0;
        void lend(cModelBase* to, cMesh* lent, uint16_t n)
        {
            restore();
            model = to, meshes = to->meshes, count = to->meshCount;
            to->meshes = lent, to->meshCount = n;
        }
        void restore()
        {
            if (model != nullptr) model->meshes = meshes, model->meshCount = count;
            model = nullptr;
        }
    };
    // An actor with one mesh (the test's) to fade.
    ActorBehavior* spawnWithMesh()
    {
        ActorBehavior* owner = spawn(kActorId);
        if (owner != nullptr) swapMeshes_.lend(owner, &ownerMesh_, 1);
        return owner;
    }
    phys::World* world_ = nullptr;
    Hw::cFilePackage registered_;
    cMesh ownerMesh_;
    MeshLoan swapMeshes_;
};

TEST(WeaponSounds, SetStateSoundTable)
{
    const struct {
        uint32_t id;
        const char* event;
    } cases[] = {
        {0x310f0, "core_se_set_state_wep2_wp10f0"}, {0x32000, "core_se_set_state_wep2_wp2000"},
        {0x32040, "core_se_set_state_wep2_wp2040"}, {0x31000, "core_se_set_state_wep3_wp1000"},
        {0x31010, "core_se_set_state_wep3_wp1010"}, {0x310e0, "core_se_set_state_wep3_wp10e0"},
        {0x31020, nullptr},  {0x32050, nullptr}, {0x10f0, nullptr},
    };
    for (const auto& c : cases) {
        const char* event = BehaviorWeapon::setStateSoundOf(c.id);
        if (c.event == nullptr)
            EXPECT_EQ(event, nullptr) << std::hex << c.id;
        else
            EXPECT_STREQ(event, c.event) << std::hex << c.id;
    }
    uint32_t count = 0;
    for (uint32_t id = 0x30000; id < 0x33000; ++id) count += BehaviorWeapon::setStateSoundOf(id) != nullptr;
    EXPECT_EQ(count, 15u);
}

TEST_F(WeaponTest, CollisionBodiesAreKeyframedOffAndFlagged)
{
    (void)Sound::takePostedEvents();
    BehaviorWeapon* w = spawnWeapon(kWeaponId);
    ASSERT_NE(w, nullptr);
    const std::vector<Sound::PostedEvent> posted = Sound::takePostedEvents();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, "core_se_set_state_wep3_wp1000");
    EXPECT_EQ(posted[0].emitter, w) << "posted at the weapon";
    ASSERT_NE(w->rigidBodies, nullptr);
    ASSERT_EQ(w->rigidBodies->getBodyCount(), 1);
    const RigidBody body = w->rigidBodies->getBodyAt(0);
    EXPECT_EQ(body.get()->getMotionType(), phys::MotionType::kKeyframed);
    EXPECT_EQ(RigidBodyUtil::getCollisionFilterInfo(body.get()) & 31u, 31u) << "switched off";
    EXPECT_EQ(userField(body, 10) & BehaviorWeapon::kBodyFlags, BehaviorWeapon::kBodyFlags);
    EXPECT_EQ(w->setupDone, 1u);
    EXPECT_EQ(w->dropState, 0u);
    EXPECT_TRUE(w->carryingBody.isNull());
    // Held: late update leaves the model to its holder.
    w->worldMatrix.m[3][0] = 42.0f;
    w->lateUpdate();
    EXPECT_EQ(w->worldMatrix.m[3][0], 42.0f);
}

TEST_F(WeaponTest, VariationHundredHasNoPhysics)
{
    BehaviorWeapon* w = spawnWeapon(kWeaponId, BehaviorWeapon::kVariationNoPhysics);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->rigidBodies, nullptr);
    EXPECT_EQ(w->setupDone, 0u);
    EXPECT_EQ(w->setCollisionParamC(1), 0u);
    EXPECT_TRUE(w->carryingBody.isNull());
    // Late update only brings the parts up to date from the object's own
    // transform.
    w->position = {{7.0f, 0.0f, 0.0f}, 1.0f};
    w->worldMatrix.m[3][0] = 42.0f;
    w->lateUpdate();
    EXPECT_NEAR(w->worldMatrix.m[3][0], 7.0f, 1e-5f);
    EXPECT_EQ(w->partFlags & cParts::kFlagPhysicsDriven, 0);
}

TEST_F(WeaponTest, ParamCOnLetsTheFirstBodyCarryTheWeapon)
{
    BehaviorWeapon* w = spawnWeapon(kWeaponId);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->rigidBodies, nullptr);
    w->setCollisionParamC(1);
    RigidBody body = w->rigidBodies->getBodyAt(0);
    EXPECT_EQ(w->carryingBody, body);
    EXPECT_EQ(body.get()->getMotionType(), phys::MotionType::kDynamic);
    EXPECT_NE(RigidBodyUtil::getCollisionFilterInfo(body.get()) & 31u, 31u) << "switched on";

    body.setPosition({3.0f, 4.0f, 5.0f});
    w->lateUpdate();
    const cParts* carried = w->getParts(0) != nullptr ? w->getParts(0) : w;
    EXPECT_NEAR(carried->worldMatrix.m[3][0], 3.0f, 1e-4f);
    EXPECT_NEAR(carried->worldMatrix.m[3][2], 5.0f, 1e-4f);
    EXPECT_NE(carried->partFlags & cParts::kFlagPhysicsDriven, 0);

    w->setCollisionParamC(0);
    EXPECT_TRUE(w->carryingBody.isNull());
    EXPECT_EQ(RigidBodyUtil::getCollisionFilterInfo(body.get()) & 31u, 31u);
}

TEST_F(WeaponTest, DropFadesOverThirtyUpdatesThenReleases)
{
    BehaviorWeapon* w = spawnWeapon(kBarehandWeaponId);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->rigidBodies, nullptr);
    cMesh meshes[2];
    swapMeshes_.lend(w, meshes, 2);
    w->position = {{1.0f, 2.0f, 3.0f}, 1.0f};

    w->dropAsBody({0.5f, 1.0f, -0.5f}, {1.0f, 2.0f, 3.0f}, 180.0f);
    ASSERT_FALSE(w->dropBody.isNull());
    const RigidBody body = w->dropBody;
    EXPECT_EQ(w->dropState, BehaviorWeapon::kDropJust);
    EXPECT_EQ(w->dropLife, 180.0f);
    EXPECT_EQ(w->dropFade, 1.0f);
    EXPECT_NEAR(body.getMass(), 1.0f, 1e-6f);
    EXPECT_EQ(body.get()->getShape()->getKind(), phys::ShapeKind::kSphere);
    EXPECT_NEAR(body.get()->getShape()->getRadius(), 0.2f, 1e-6f);
    EXPECT_EQ(RigidBodyUtil::getCollisionFilterInfo(body.get()), (w->getSystemGroup() << 16) | 11u);
    EXPECT_EQ(userField(body, 10) & 3u, 3u);
    Hw::cVec4 p{}, v{}, spin{};
    body.getPosition(&p);
    body.getLinearVelocity(&v);
    body.getAngularVelocity(&spin);
    EXPECT_NEAR(p.y, 2.0f, 1e-5f);
    EXPECT_NEAR(v.z, 3.0f, 1e-4f);
    EXPECT_NEAR(spin.y, 1.0f, 1e-4f);

    // A second drop changes nothing.
    w->dropAsBody({0, 0, 0}, {9, 9, 9}, 5.0f);
    EXPECT_EQ(w->dropBody, body);
    EXPECT_EQ(w->dropLife, 180.0f);

    for (int i = 0; i < 30; ++i) {
        const float before = w->dropFade;
        w->update();
        EXPECT_EQ(meshes[0].baseTint[3], before) << "update " << i;
        EXPECT_EQ(meshes[1].baseTint[3], before);
    }
    EXPECT_EQ(w->dropState, BehaviorWeapon::kDropFinished);
    EXPECT_EQ(w->dropFade, 0.0f);
    EXPECT_EQ(w->releaseFlags & cObj::kReleaseRequested, 0);
    EXPECT_NE(w->partFlags & cParts::kFlagPhysicsDriven, 0);

    w->update();
    EXPECT_TRUE(w->dropBody.isNull());
    EXPECT_EQ(w->dropState, BehaviorWeapon::kDropNone);
    EXPECT_NE(w->releaseFlags & cObj::kReleaseRequested, 0);
    swapMeshes_.restore();
}

TEST_F(WeaponTest, HitWithVictimOnlyNotifies)
{
    BehaviorWeapon* w = spawnWeapon(kBarehandWeaponId);
    ActorBehavior* a = spawn(kOtherActorId);
    ActorBehavior* b = spawn(kOtherActorId);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    w->notifyHit(7, a->entity, b->entity);
    const uint32_t self = w->entity->getHandle().value();
    EXPECT_EQ(static_cast<HitRecorder*>(a)->attackerValue, 7u);
    EXPECT_EQ(static_cast<HitRecorder*>(a)->attackerFrom, self);
    EXPECT_EQ(static_cast<HitRecorder*>(b)->victimValue, 7u);
    EXPECT_EQ(static_cast<HitRecorder*>(b)->victimAttacker, a->entity);
    EXPECT_EQ(static_cast<HitRecorder*>(b)->victimFrom, self);
    EXPECT_TRUE(w->dropBody.isNull()) << "the weapon stays held";
    EXPECT_EQ(w->dropState, 0u);

    // Without a victim the weapon without bodies is thrown off.
    w->notifyHit(8, a->entity, nullptr);
    EXPECT_EQ(static_cast<HitRecorder*>(a)->attackerValue, 8u);
    ASSERT_FALSE(w->dropBody.isNull());
    EXPECT_EQ(w->dropLife, BehaviorWeapon::kDropLife);
    Hw::cVec4 v{}, spin{};
    w->dropBody.getLinearVelocity(&v);
    w->dropBody.getAngularVelocity(&spin);
    EXPECT_NEAR(spin.y, 1.0f, 1e-4f);
    for (float c : {spin.x, spin.z}) EXPECT_LE(std::fabs(c), 1.0f + 1e-4f);
    for (float c : {v.x, v.y, v.z}) EXPECT_LE(std::fabs(c), 10.0f + 1e-3f);
}

TEST_F(WeaponTest, HitWithoutVictimLetsTheBodiesTakeOver)
{
    BehaviorWeapon* w = spawnWeapon(kWeaponId);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->rigidBodies, nullptr);
    w->notifyHit(1, nullptr, nullptr);
    EXPECT_TRUE(w->dropBody.isNull());
    EXPECT_EQ(w->carryingBody, w->rigidBodies->getBodyAt(0));
}

TEST_F(WeaponTest, DroppedWeaponFallsOntoTheFloorAndRests)
{
    phystest::addGround(world_);
    BehaviorWeapon* w = spawnWeapon(kBarehandWeaponId);
    ASSERT_NE(w, nullptr);
    w->position = {{0.0f, 3.0f, 0.0f}, 1.0f};
    w->dropAsBody({0.0f, 1.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, BehaviorWeapon::kDropLife);
    const RigidBody body = w->dropBody;
    ASSERT_FALSE(body.isNull());
    stepWorld(int(BehaviorWeapon::kDropLife));
    Hw::cVec4 p{}, v{};
    body.getPosition(&p);
    body.getLinearVelocity(&v);
    EXPECT_NEAR(p.y, 0.2f, 0.05f) << "resting on the floor";
    EXPECT_LT(std::fabs(v.y), 0.05f);
    // The weapon follows its body.
    w->stepDrop();
    EXPECT_NEAR(w->worldMatrix.m[3][1], p.y, 1e-3f);
}

// ---------------------------------------------------------------- follower

TEST_F(WeaponTest, FollowerFadesThenRemovesItsBody)
{
    ActorBehavior* owner = spawnWithMesh();
    ASSERT_NE(owner, nullptr);
    const cMesh& mesh = ownerMesh_;
    owner->position = {{0.0f, 5.0f, 0.0f}, 1.0f};
    RigidBodyFollower f;
    EXPECT_FALSE(f.isActive());
    const Hw::cVec3 linear{0.0f, 1.0f, 0.0f}, angular{0.0f, 2.0f, 0.0f};
    f.start(owner->entity, &linear, &angular, 60.0f);
    ASSERT_TRUE(f.isActive());
    const RigidBody body = f.body;
    ASSERT_FALSE(body.isNull());
    EXPECT_EQ(RigidBodyUtil::getCollisionFilterInfo(body.get()), (owner->getSystemGroup() << 16) | 11u);
    EXPECT_EQ(userField(body, 10) & 3u, 3u);

    // Starting again while active does nothing.
    f.start(owner->entity, &linear, &angular, 5.0f);
    EXPECT_EQ(f.body, body);
    EXPECT_EQ(f.duration, 60.0f);

    for (int i = 0; i < 60; ++i) f.update();
    EXPECT_EQ(f.state, RigidBodyFollower::kFinishing);
    EXPECT_EQ(f.fade, 0.0f);
    EXPECT_FALSE(f.body.isNull());
    EXPECT_NEAR(mesh.baseTint[3], 1.0f / 60.0f, 1e-5f);
    EXPECT_NE(owner->partFlags & cParts::kFlagPhysicsDriven, 0);
    EXPECT_NEAR(owner->worldMatrix.m[3][1], 5.0f, 1e-4f) << "the model root follows the body";

    f.update();
    EXPECT_TRUE(f.body.isNull());
    EXPECT_EQ(f.state, RigidBodyFollower::kIdle);
    EXPECT_EQ(f.finished, 1u);
    EXPECT_FALSE(f.isActive());
}

TEST_F(WeaponTest, FollowerStopRemovesTheBodyAndKeepsTheFade)
{
    ActorBehavior* owner = spawnWithMesh();
    ASSERT_NE(owner, nullptr);
    const cMesh& mesh = ownerMesh_;
    RigidBodyFollower f;
    f.start(nullptr, nullptr, nullptr, 10.0f);
    EXPECT_FALSE(f.isActive()) << "no owner";
    f.start(owner->entity, nullptr, nullptr, 10.0f);
    for (int i = 0; i < 4; ++i) f.update();
    const float fade = mesh.baseTint[3];
    f.stop();
    EXPECT_TRUE(f.body.isNull());
    EXPECT_FALSE(f.isActive());
    EXPECT_EQ(mesh.baseTint[3], fade);
    f.update();
    EXPECT_EQ(mesh.baseTint[3], fade) << "idle: nothing";
}

}  // namespace
