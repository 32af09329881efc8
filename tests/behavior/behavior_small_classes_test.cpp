// The small actor classes: after-image, camera actor, lock-on marker,
// organ object, bullet base steps and the Balkan hit records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "behavior/BehaviorClassTable.h"
#include "behavior/BehaviorPartsModel.h"
#include "behavior/BehaviorSmallClasses.h"
#include "camera/CameraGame.h"
#include "behavior_actor_support.h"
#include "behavior_physics_support.h"
#include "havok/phantom/PhantomManager.h"
#include "model/ModelData.h"
#include "model/ModelMaterial.h"
#include "model/fake_model_data.h"
#include "system/math/Matrix.h"

namespace {

using namespace actortest;

constexpr uint32_t kLoverBandId = EmAfterImage::kLoverBandObjId;

// Named meshes for the colour and visibility operations.
struct NamedMeshes {
    explicit NamedMeshes(std::initializer_list<const char*> names) : count(uint16_t(names.size()))
    {
        uint32_t i = 0;
        for (const char* n : names) {
            records[i] = ModelMesh{};
            records[i].name = n;
            meshes[i].record = &records[i];
            ++i;
        }
    }
    void attach(cModelBase& model) { model.meshes = meshes, model.meshCount = count; }
    static void detach(cModelBase& model) { model.meshes = nullptr, model.meshCount = 0; }
    ModelMesh records[8];
    cMesh meshes[8];
    uint16_t count;
};

class SmallClassesTest : public ActorScene {
protected:
    void SetUp() override
    {
        ActorScene::SetUp();
        BehaviorClassTable::installClass(kLoverBandId, &ActorBehavior::make);
        addPackage(kActorId, {});
        addPackage(kLoverBandId, {});
    }
    void TearDown() override
    {
        system_->releaseAll();
        BehaviorClassTable::removeClass(kLoverBandId);
        ActorScene::TearDown();
    }
};

TEST(AfterImage, SetupDrawsEveryMeshAtPointEight)
{
    EmAfterImage a;
    NamedMeshes m({"a", "b", "c"});
    m.attach(a);
    ASSERT_TRUE(a.setup());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m.meshes[i].baseTint[3], 0.8f);
    NamedMeshes::detach(a);
}

TEST_F(SmallClassesTest, LoverBandIsFoundByNameAndId)
{
    Entity* decoy = system_->createEntity("loverBand", kActorId, nullptr);  // right name, wrong id
    ASSERT_NE(decoy, nullptr);
    EmAfterImage a;
    const Hw::cVec4 where{{1.0f, 2.0f, 3.0f}, 1.0f};
    a.spawnLoverBand(2, where, 0.5f);
    EXPECT_TRUE(a.bandHandle.isNull()) << "no band of that id yet";
    EXPECT_EQ(decoy->getBehavior()->stateWords[0], 0u);

    Entity* band = system_->createEntity("loverBand", kLoverBandId, nullptr);
    ASSERT_NE(band, nullptr);
    band->getBehavior()->setState(7, 1, 2, 3);
    a.spawnLoverBand(2, where, 0.5f);
    EXPECT_EQ(a.bandHandle, band->getHandle());
    EXPECT_EQ(a.bandKind, 2);
    EXPECT_EQ(a.bandPosition.z, 3.0f);
    EXPECT_EQ(a.bandValue, 0.5f);
    const Behavior* b = band->getBehavior();
    EXPECT_EQ(b->stateWords[0], 4u);
    EXPECT_EQ(b->stateWords[1], 0u);
    EXPECT_EQ(b->previousStateWords[0], 7u);
    a.clearLoverBand();
    EXPECT_EQ(a.bandKind, -1);
    EXPECT_TRUE(a.bandHandle.isNull());
}

// ---------------------------------------------------------------- camera

TEST(CameraActor, MotionNames)
{
    char out[BehaviorCamera::kNameSize];
    ASSERT_TRUE(BehaviorCamera::formatMotionFile(out, "em0010", 0x12));
    EXPECT_STREQ(out, "em0010_0012.mot");
    ASSERT_TRUE(BehaviorCamera::formatMotionName(out, 0xabc));
    EXPECT_STREQ(out, "0abc");
    ASSERT_TRUE(BehaviorCamera::formatEventFile(out, 5));
    EXPECT_STREQ(out, "ET0002_0005.mot");
    ASSERT_TRUE(BehaviorCamera::formatMotionFile(out, "em0010", 0x12345678));
    EXPECT_STREQ(out, "em0010_12345678.mot");

    const std::string exact(BehaviorCamera::kNameSize - 1 - std::strlen("_0012.mot"), 'x');
    EXPECT_TRUE(BehaviorCamera::formatMotionFile(out, exact.c_str(), 0x12)) << "47 characters fit";
    EXPECT_EQ(std::strlen(out), BehaviorCamera::kNameSize - 1);
    const std::string tooLong = exact + "x";
    EXPECT_FALSE(BehaviorCamera::formatMotionFile(out, tooLong.c_str(), 0x12));
    EXPECT_STREQ(out, "") << "a name that does not fit is refused";
}

TEST(CameraActor, SpeedControl)
{
    const struct {
        int32_t mode;
        float player, point;
        float expected;
    } cases[] = {
        {-1, 10.0f, 0.0f, 1.0f},   // no control
        {0, 10.0f, 0.0f, 1.0f},    // neither bit
        {1, 10.0f, 0.0f, 1.25f},   // ahead: speed up
        {1, -10.0f, 0.0f, 1.0f},   // behind, may not slow down
        {2, -10.0f, 0.0f, 0.75f},  // behind: slow down
        {2, 10.0f, 0.0f, 1.0f},    // ahead, may not speed up
        {3, 0.4f, 0.0f, 1.0f},     // within the tolerance
        {3, -0.6f, 0.0f, 0.75f},
        {3, 0.6f, 0.0f, 1.25f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BehaviorCamera::controlSpeed(c.mode, c.player, c.point, 0.5f, 0.25f), c.expected)
            << "mode " << c.mode << " player " << c.player;
}

TEST(CameraActor, ProgressBlend)
{
    const struct {
        float z, from, to, expected;
    } cases[] = {
        {0.0f, 0.0f, 10.0f, -1.0f}, {10.0f, 0.0f, 10.0f, 1.0f}, {5.0f, 0.0f, 10.0f, 0.0f},
        {-3.0f, 0.0f, 10.0f, -1.0f}, {20.0f, 0.0f, 10.0f, 1.0f},  // clamped
        {10.0f, 10.0f, 0.0f, -1.0f}, {0.0f, 10.0f, 0.0f, 1.0f},   // a falling track
        {2.5f, 10.0f, 0.0f, 0.5f},   {3.0f, 3.0f, 3.0f, -1.0f},   // an empty track
    };
    for (const auto& c : cases)
        EXPECT_NEAR(BehaviorCamera::progressBlend(c.z, c.from, c.to), c.expected, 1e-6f)
            << c.z << " in " << c.from << ".." << c.to;
}

TEST(CameraActor, StopResetsTheLinkAndTheOverrideVector)
{
    cCameraGame* camera = cCameraGame::instance();
    ASSERT_NE(camera, nullptr);
    camera->overrideVector = {{1.0f, 0.0f, 0.0f}, 0.0f};
    BehaviorCamera c;
    ASSERT_TRUE(c.setup());
    EXPECT_EQ(c.playState, 1u);
    EXPECT_EQ(c.speedMode, -1);
    EXPECT_EQ(c.keepCameraFlag, 1u);
    EXPECT_FALSE(c.playCameraMotion(0x12, 0.0f, 0)) << "no entity";
    EXPECT_EQ(c.motionNumber, 0x12u);
    c.playState = 0;
    c.linkedHandle = EntityHandle(0x777);
    c.stopCameraMotion();
    EXPECT_EQ(c.playState, 1u);
    EXPECT_TRUE(c.linkedHandle.isNull());
    EXPECT_EQ(camera->overrideVector.x, 0.0f);
    EXPECT_EQ(camera->overrideVector.y, 1.0f);
    camera->interpolationFrames = -1;
    c.cleanup();
    EXPECT_EQ(camera->interpolationFrames, -1) << "no unit: no cut";
}

// ----------------------------------------------------------- lock-on marker

TEST(LockOnMarker, TimesOutAndEndsTheShownMarker)
{
    BehaviorLockOnMarker m;
    ASSERT_TRUE(m.setup());
    EXPECT_EQ(m.stateWords[0], 0u);
    EXPECT_EQ(m.duration, -1.0f);
    m.stateWords[0] = 1;
    for (int i = 0; i < 100; ++i) m.update();
    EXPECT_EQ(m.stateWords[0], 1u) << "no time-out without a duration";

    m.duration = 3.0f * 0.016666668f + 1e-4f;
    m.setMarkerPosition({{1.0f, 2.0f, 3.0f}, 1.0f}, true);
    EXPECT_EQ(m.position.y, 2.0f);
    EXPECT_EQ(m.remaining, m.duration);
    m.update();
    m.update();
    m.update();
    EXPECT_EQ(m.stateWords[0], 1u);
    m.update();
    EXPECT_EQ(m.stateWords[0], 0u);
    EXPECT_EQ(m.markers[0].lastParams().count, 1u) << "the first marker ended";
    EXPECT_EQ(m.markers[0].lastParams().a, 1.0f);
    EXPECT_EQ(m.markers[0].lastParams().b, 0.0f);
    EXPECT_EQ(m.markers[1].lastParams().count, 0u) << "the second untouched";

    m.stateWords[0] = 1;
    m.hideSecondMarker();
    EXPECT_EQ(m.stateWords[0], 1u) << "only in mode 2";
    m.hideFirstMarker();
    EXPECT_EQ(m.stateWords[0], 0u);
    EXPECT_EQ(m.duration, -1.0f);
    m.stateWords[0] = 2;
    m.duration = 5.0f;
    m.hideSecondMarker();
    EXPECT_EQ(m.stateWords[0], 0u);
    EXPECT_EQ(m.duration, 5.0f) << "times unchanged";
    EXPECT_EQ(m.markers[1].lastParams().count, 1u);
    EXPECT_EQ(m.markers[1].lastParams().a, 1.0f);
}

// ------------------------------------------------------------------- datsu

TEST(Datsu, ColourTable)
{
    const struct {
        int32_t kind;
        uint32_t colour;
    } cases[] = {{1, 0xFFFF0000u}, {2, 0xFFFFFF00u}, {3, 0xFFFFFFFFu}, {0, 0xFF00FFFFu},
                 {5, 0xFF00FFFFu}, {-1, 0xFF00FFFFu}};
    for (const auto& c : cases) EXPECT_EQ(BehaviorDatsu::datsuColor(c.kind, 12.0f), c.colour) << c.kind;
    const uint32_t ids[] = {0, 1, 2, 4, 3, 0};
    for (int32_t kind = 0; kind <= 5; ++kind) EXPECT_EQ(BehaviorDatsu::datsuEffectId(kind), ids[kind]);
}

TEST_F(SmallClassesTest, DatsuEffectFollowsTheColourKind)
{
    BehaviorDatsu d;
    const uint32_t oneController[3] = {1, 0, 0};
    ASSERT_TRUE(d.createEffectContainers(oneController));
    ASSERT_NE(d.getEspControler(0), nullptr);
    d.colorKind = 3;
    d.setDatsuEffect();
    EXPECT_EQ(d.getEspControler(0)->lastParams().effectId, 4u);
    EXPECT_EQ(d.getEspControler(0)->lastParams().a, 0.0f);
    d.colorKind = 4;
    d.setDatsuEffect();
    EXPECT_EQ(d.getEspControler(0)->lastParams().effectId, 3u);
    d.releaseEspControlers();
}

TEST(Datsu, ColourCycle)
{
    // Timer 0: red (sin 300deg + 1) x 136 = 18, green just below 136 (the
    // float pi lies a little past pi), blue 253.
    EXPECT_EQ(BehaviorDatsu::datsuColor(4, 0.0f), 0xFF000000u | 18u << 16 | 135u << 8 | 253u);
    // A quarter period: 204, 0, 204.
    EXPECT_EQ(BehaviorDatsu::datsuColor(4, 7.5f), 0xFF000000u | 204u << 16 | 0u << 8 | 204u);
    // Red peaks near 272 at 12.5 and keeps only its low 8 bits.
    const uint32_t red = (BehaviorDatsu::datsuColor(4, 12.5f) >> 16) & 0xFF;
    EXPECT_LT(red, 20u);
    EXPECT_EQ(BehaviorDatsu::datsuColor(4, 12.5f) >> 24, 0xFFu);
}

TEST(Datsu, UpdateColoursAndShowsMeshes)
{
    BehaviorDatsu d;
    NamedMeshes m({"blue_dai", "blue_tyu_02", "light_mesh", "naizou_dai", "naizou_dai_x"});
    m.attach(d);
    d.colorKind = 1;
    d.colorTimer = 29.5f;
    d.updateDatsuColor(1.0f);
    EXPECT_EQ(d.colorTimer, 0.0f) << "past 30 the timer starts again";
    EXPECT_EQ(m.meshes[0].baseColour[0], 1.0f);
    EXPECT_EQ(m.meshes[0].baseColour[1], 0.0f);
    EXPECT_EQ(m.meshes[1].baseColour[1], 0.0f) << "blue_tyu coloured";
    EXPECT_EQ(m.meshes[2].baseColour[1], 1.0f) << "light_mesh left for variant 3";
    EXPECT_NE(m.meshes[0].flags & cMesh::kHasMaterials, 0u);
    EXPECT_NE(m.meshes[3].flags & cMesh::kHasMaterials, 0u);
    EXPECT_EQ(m.meshes[4].flags & cMesh::kHasMaterials, 0u) << "exact names only";

    NamedMeshes n({"blue_dai", "light_mesh", "naizou_dai"});
    n.attach(d);
    d.sequenceVariant = 3;
    d.meshVisibilityHold = 1;
    d.colorKind = 2;
    d.updateDatsuColor(0.5f);
    EXPECT_EQ(d.colorTimer, 0.5f);
    EXPECT_EQ(n.meshes[0].baseColour[2], 1.0f) << "variant 3 leaves blue_dai alone";
    EXPECT_EQ(n.meshes[1].baseColour[2], 0.0f);
    EXPECT_EQ(n.meshes[2].flags & cMesh::kHasMaterials, 0u) << "held visibility";
    NamedMeshes::detach(d);
}

TEST(Datsu, TakeOutSequences)
{
    BehaviorDatsu d;
    d.sequenceVariant = 1;
    d.link.screenTracking = 1;
    d.stepTakeOut();
    EXPECT_EQ(d.stateWords[1], 1u);
    EXPECT_EQ(d.link.linkValue, 214.0f);
    d.link.age = 251.0f;
    d.stepTakeOut();
    EXPECT_EQ(d.stateWords[1], 2u);
    EXPECT_EQ(d.link.screenTracking, 0u);
    d.link.age = 6001.0f;
    d.stepTakeOut();
    EXPECT_EQ(d.stateWords[0], 2u);

    // Variant 3: phase 1 goes straight on to the age test of phase 2.
    BehaviorDatsu e;
    e.sequenceVariant = 3;
    e.stepTakeOut();
    EXPECT_EQ(e.stateWords[1], 0u) << "phase 0 waits";
    e.stateWords[1] = 1;
    e.link.age = 300.0f;
    e.objectFlags |= cObj::kObjActive;
    e.stepTakeOut();
    EXPECT_EQ(e.stateWords[1], 3u);
    EXPECT_EQ(e.link.linkValue, 214.0f);
    EXPECT_EQ(e.objectFlags & cObj::kObjActive, 0u) << "disabled";
    e.startDatsuMode1();
    EXPECT_TRUE(e.isDatsuMode1());
    EXPECT_TRUE(e.isDatsuAgeOver());

    const Hw::cVec4 p{{1.0f, 2.0f, 3.0f}, 1.0f}, q{{4.0f, 5.0f, 6.0f}, 1.0f};
    e.storeDatsuPosition(p);
    e.holdDatsu();
    e.setDatsuPosition(q);
    EXPECT_EQ(e.getDatsuPosition().x, 1.0f) << "held: kept";
    e.releaseDatsu();
    e.setDatsuPosition(q);
    EXPECT_EQ(e.getDatsuPosition().x, 4.0f);
}

// ------------------------------------------------------------------ bullets

TEST(BulletBase, FillDefaultIdsAndSteps)
{
    BehaviorBulletBase b;
    uint32_t entries[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    b.fillDefaultIds(entries, 0, 2);
    EXPECT_EQ(entries[0], 0x4200Bu);
    EXPECT_EQ(entries[3], 0x4200Bu);
    EXPECT_EQ(entries[6], 7u);
    EXPECT_EQ(entries[1], 2u);

    b.stateWords[0] = 3;
    b.stepRemoval();
    EXPECT_EQ(b.stateWords[0], 3u) << "no removal word";
    b.removalWord = 1;
    b.stepRemoval();
    EXPECT_EQ(b.stateWords[0], 100u);
    b.stateWords[0] = 5;
    b.stepRemoval();
    EXPECT_EQ(b.stateWords[0], 5u);

    b.stateWords[0] = 0;
    b.stepOwnerWatch();
    EXPECT_EQ(b.stateWords[0], 1u);
    b.stepOwnerWatch();
    EXPECT_EQ(b.releaseFlags & cObj::kReleaseRequested, 0) << "not tied to its owner";
    b.tiedToOwner = 1;
    b.ownerHandle = EntityHandle(0x12345);  // resolves nothing
    b.stepOwnerWatch();
    EXPECT_NE(b.releaseFlags & cObj::kReleaseRequested, 0);
}

TEST(BulletBase, PathQueriesNeedAPath)
{
    BehaviorBulletBase b;
    b.pathResult = 9;
    EXPECT_EQ(b.queryPathToTarget(), 0);
    EXPECT_EQ(b.queryPathToBlock(), 0);
    EXPECT_EQ(b.queryPathPoint({}), 0);
    EXPECT_EQ(b.pathResult, 9u) << "no path: no request runs";
    b.pathId = 3;
    b.hasTargetPoint = 1;
    EXPECT_EQ(b.queryPathToTarget(), 0);
    EXPECT_EQ(b.pathResult, 0u) << "the request's result word is kept";
}

TEST(BulletBase, DropCounts)
{
    EXPECT_EQ(BehaviorBulletBase::dropCountOf(0), 0);
    EXPECT_EQ(BehaviorBulletBase::dropCountOf(1), 0);
    const struct {
        int32_t kind, lo, hi;
    } cases[] = {{2, 1, 1}, {3, 1, 2}, {4, 1, 5}, {5, 10, 20}};
    for (const auto& c : cases) {
        std::set<int32_t> seen;
        for (int i = 0; i < 400; ++i) {
            const int32_t n = BehaviorBulletBase::dropCountOf(c.kind);
            EXPECT_GE(n, c.lo);
            EXPECT_LE(n, c.hi);
            seen.insert(n);
        }
        EXPECT_EQ(*seen.begin(), c.lo) << c.kind;
        EXPECT_EQ(*seen.rbegin(), c.hi) << c.kind;
    }
}

TEST(Balkan, HitMarksActiveRecordsOfTheId)
{
    BehaviorBalkan b;
    b.records[0][0] = {1, 7, 0, {}};
    b.records[3][9] = {1, 7, 0, {}};
    b.records[1][1] = {0, 7, 0, {}};  // inactive
    b.records[2][2] = {1, 8, 0, {}};  // another id
    BehaviorBalkan::Hit hit;
    hit.id = 7;
    hit.position = {{1.0f, 2.0f, 3.0f}, 1.0f};
    b.onBulletHitRecord(&hit, 0);
    EXPECT_EQ(b.records[0][0].hit, 1u);
    EXPECT_EQ(b.records[3][9].hit, 1u);
    EXPECT_EQ(b.records[3][9].position.y, 2.0f);
    EXPECT_EQ(b.records[1][1].hit, 0u);
    EXPECT_EQ(b.records[2][2].hit, 0u);
    b.onBulletHitRecord(nullptr, 0);  // nothing
}

TEST_F(SmallClassesTest, ReleaseHeldEntitiesOnlyReleasesResolvableHandles)
{
    Entity* a = system_->createEntity(nullptr, kActorId, nullptr);
    Entity* gone = system_->createEntity(nullptr, kActorId, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(gone, nullptr);
    BehaviorBulletBase b;
    b.held[0] = a->getHandle();
    b.held[5] = gone->getHandle();
    const EntityHandle stale = gone->getHandle();
    gone->requestRelease();
    passes(4);
    ASSERT_EQ(stale.getEntity(), nullptr);
    b.releaseHeldEntities();
    EXPECT_TRUE(b.held[0].isNull());
    EXPECT_EQ(a->getFlags() & Entity::kFlagReleaseRequested, Entity::kFlagReleaseRequested);
    EXPECT_EQ(b.held[5], stale) << "a handle that resolves nothing is left";
}

// ------------------------------------------------------------- parts model

TEST_F(SmallClassesTest, PartsModelFollowsItsOwnersPartOrRoot)
{
    modeltest::FakeModelData fake({{0, 0, -1, 0, 0, 0}, {5, 1, 0, 0, 1, 0}});
    Entity* ownerEntity = system_->createEntity(nullptr, kActorId, nullptr);
    ASSERT_NE(ownerEntity, nullptr);
    cObj* owner = ownerEntity->getObj();
    const cModelData* savedData = owner->modelData;
    owner->modelData = &fake.data;
    ASSERT_TRUE(owner->createParts(&fake.data));
    MatrixTranslation(&owner->worldMatrix, 9.0f, 9.0f, 9.0f);
    MatrixTranslation(&owner->getParts(5)->worldMatrix, 1.0f, 2.0f, 3.0f);
    MatrixTranslation(&owner->getParts(0)->worldMatrix, 4.0f, 4.0f, 4.0f);

    BehaviorPartsModel pm;
    pm.modelData = &fake.data;
    ASSERT_TRUE(pm.createParts(&fake.data));
    pm.ownerPart = 5;
    pm.attachToOwner(ownerEntity, 0);
    EXPECT_EQ(pm.ownerBehavior, ownerEntity->getBehavior());
    EXPECT_NE(pm.modelFlags & BehaviorPartsModel::kModelNotCuttable, 0u);
    EXPECT_NE(pm.partFlags & cParts::kFlagPhysicsDriven, 0);
    EXPECT_EQ(pm.worldMatrix.m[3][0], 1.0f);
    EXPECT_EQ(pm.worldMatrix.m[3][2], 3.0f);
    // Own part 5 sits one above the root unless it takes the owner's part.
    EXPECT_EQ(pm.getParts(5)->worldMatrix.m[3][1], 3.0f) << "parts follow only with mode bit 0";

    const struct {
        int32_t part;
        float x;
    } cases[] = {{-1, 9.0f}, {7, 9.0f} /* missing: the owner's model */, {0, 4.0f}, {5, 1.0f}};
    for (const auto& c : cases) {
        pm.ownerPart = c.part;
        pm.resolveOwner();
        pm.followOwner();
        EXPECT_EQ(pm.worldMatrix.m[3][0], c.x) << "part " << c.part;
    }

    pm.followMode = BehaviorPartsModel::kFollowParts | BehaviorPartsModel::kFollowPartsSuppressed;
    pm.followOwner();
    EXPECT_EQ(pm.getParts(5)->worldMatrix.m[3][1], 3.0f) << "bit 1 suppresses the copy";
    pm.followMode = BehaviorPartsModel::kFollowParts;
    pm.followOwner();
    EXPECT_EQ(pm.getParts(5)->worldMatrix.m[3][1], 2.0f);
    EXPECT_EQ(pm.getParts(0)->worldMatrix.m[3][0], 4.0f);
    EXPECT_NE(pm.getParts(5)->partFlags & cParts::kFlagPhysicsDriven, 0);

    pm.attachToOwner(nullptr, 1);
    EXPECT_EQ(pm.modelFlags & BehaviorPartsModel::kModelNotCuttable, 0u);
    EXPECT_EQ(pm.ownerBehavior, ownerEntity->getBehavior()) << "the owner is kept";

    ownerEntity->requestRelease();
    passes(4);
    pm.resolveOwner();
    EXPECT_EQ(pm.ownerEntity, nullptr);
    pm.worldMatrix.m[3][0] = 77.0f;
    pm.followOwner();
    EXPECT_EQ(pm.worldMatrix.m[3][0], 77.0f) << "without an owner nothing moves";
    pm.modelData = nullptr;
    (void)savedData;
}

class BulletPhysicsTest : public behaviortest::PhysicsScene {};

TEST_F(BulletPhysicsTest, PhysicsSetupMakesThePhantom)
{
    BehaviorBulletBase b;
    b.position = {{1.0f, 2.0f, 3.0f}, 1.0f};
    b.bulletKind = BehaviorBulletBase::kKindStartStep;
    b.setupPhysics();
    ASSERT_NE(b.phantom, nullptr);
    EXPECT_EQ(b.rigidBodies, nullptr) << "no collision file without an entity";
    EXPECT_NEAR(b.phantom->getShape()->getRadius(), 0.7f, 1e-6f);
    EXPECT_EQ(b.phantom->getFilterInfo() & 31u, BehaviorBulletBase::kPhantomLayer);
    EXPECT_NE(b.startFlags & 0x800u, 0u);
    EXPECT_NE(b.startFlags2 & 0x10000000u, 0u);
    EXPECT_EQ(b.startValues[0], 4.0f);
    EXPECT_EQ(b.startValues[1], 0.5f);
    PhantomManager::getInstance()->removePhantom(b.phantom);
    HavokWorld::flushRemovals();

    BehaviorBulletBase plain;
    plain.setupPhysics();
    EXPECT_EQ(plain.startFlags, 0u);
    ASSERT_NE(plain.phantom, nullptr);
    PhantomManager::getInstance()->removePhantom(plain.phantom);
    HavokWorld::flushRemovals();
}

}  // namespace
