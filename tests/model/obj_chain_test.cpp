// The model chain: object operations, part records and their lookup, part
// matrices and the skinning palette.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "hw/device/TargetTexture.h"
#include "fake_model_data.h"
#include "model/ModelData.h"
#include "model/ModelHooks.h"
#include "model/Obj.h"
#include "model/ObjId.h"
#include "support/null_device.h"
#include "system/flags/RenderSwitches.h"
#include "system/hash/NameHash.h"

namespace {

using modeltest::Bone;
using modeltest::FakeModelData;

// ---------------------------------------------------------------------------
// Object ids

TEST(ObjIdParts, PrefixNumberAndPredicates)
{
    char b[16];
    EXPECT_TRUE(objIdTypePrefixText(b, sizeof(b), 0x11020010));
    EXPECT_STREQ(b, "em");
    std::strcpy(b, "keep");
    EXPECT_FALSE(objIdTypePrefixText(b, sizeof(b), 0x80010));
    EXPECT_STREQ(b, "keep");
    EXPECT_TRUE(objIdNumberText(b, sizeof(b), 0x20a1f));
    EXPECT_STREQ(b, "0a1f");

    struct Kind {
        uint32_t id;
        bool pl, em, wp, ef, it, scbm, bm, bh, ba;
    };
    for (const Kind k : {Kind{0x10000, 1, 0, 0, 0, 0, 0, 0, 0, 0}, Kind{0x20000, 0, 1, 0, 0, 0, 0, 0, 0, 0},
                         Kind{0x30000, 0, 0, 1, 0, 0, 0, 0, 0, 0}, Kind{0x50000, 0, 0, 0, 1, 0, 0, 0, 0, 0},
                         Kind{0x70000, 0, 0, 0, 0, 1, 0, 0, 0, 0}, Kind{0x90000, 0, 0, 0, 0, 0, 1, 0, 0, 0},
                         Kind{0xD0000, 0, 0, 0, 0, 0, 1, 1, 0, 0}, Kind{0xE0000, 0, 0, 0, 0, 0, 0, 0, 1, 0},
                         Kind{0x120F0401, 0, 0, 0, 0, 0, 0, 0, 0, 1}, Kind{0x40000, 0, 0, 0, 0, 0, 0, 0, 0, 0}}) {
        EXPECT_EQ(isPlayerObjId(k.id), k.pl) << std::hex << k.id;
        EXPECT_EQ(isEnemyObjId(k.id), k.em) << std::hex << k.id;
        EXPECT_EQ(isWeaponObjId(k.id), k.wp) << std::hex << k.id;
        EXPECT_EQ(isEffectObjId(k.id), k.ef) << std::hex << k.id;
        EXPECT_EQ(isItemObjId(k.id), k.it) << std::hex << k.id;
        EXPECT_EQ(isScOrBmObjId(k.id), k.scbm) << std::hex << k.id;
        EXPECT_EQ(isBmObjId(k.id), k.bm) << std::hex << k.id;
        EXPECT_EQ(isBhObjId(k.id), k.bh) << std::hex << k.id;
        EXPECT_EQ(isBaObjId(k.id), k.ba) << std::hex << k.id;
    }
    EXPECT_TRUE(objIdHasHighPrefix(0x11020010));
    EXPECT_FALSE(objIdHasHighPrefix(0x20010));
    EXPECT_FALSE(objIdHasHighPrefix(0xFFFFFFFF));
    EXPECT_FALSE(objIdIsNotEf0000(0x50000));
    EXPECT_TRUE(objIdIsNotEf0000(0x50001));
}

TEST(ObjIdParts, WhichObjectsGetAMotionController)
{
    struct Case {
        uint32_t id;
        bool motion;
    };
    for (const Case c : {Case{0x10010, true}, Case{0x20221, true}, Case{0x30001, true}, Case{0x40001, true},
                         Case{0x60001, true}, Case{0xF0401, true}, Case{0x50001, false}, Case{0x70001, false},
                         Case{0x90001, false}, Case{0xA0FFF, true}, Case{0xA1000, false}, Case{0x71000, true},
                         Case{0x71002, true}, Case{0x71004, true}, Case{0x71001, false}, Case{0x800001, true},
                         Case{0x800004, true}, Case{0x800002, false}})
        EXPECT_EQ(objIdHasMotion(c.id), c.motion) << std::hex << c.id;
}

TEST(ObjIdParts, PlayerWeaponListsAreAskedThroughTheHooks)
{
    const ModelHooks saved = modelHooks();
    setModelHooks(ModelHooks{});
    EXPECT_FALSE(isPlayerWeaponObjId(0x30010)) << "no lists installed: least answer";
    ModelHooks h;
    h.isPlayerWeaponObjId = [](uint32_t id) { return id == 0x30010; };
    setModelHooks(h);
    EXPECT_TRUE(isPlayerWeaponObjId(0x30010));
    EXPECT_FALSE(isPlayerWeaponObjId(0x30011));
    setModelHooks(saved);
}

// ---------------------------------------------------------------------------
// Objects

// Counts the slots the base class calls.
class CountingObj : public cObj {
public:
    static const ObjClassInfo kClassInfo;
    const ObjClassInfo* getClassInfo() const override { return &kClassInfo; }
    void release() override
    {
        ++releases;
        cObj::release();
    }
    void disable() override
    {
        ++disables;
        cObj::disable();
    }
    void onSystemGroupChange(uint32_t group) override { groups.push_back(group); }
    int releases = 0, disables = 0;
    std::vector<uint32_t> groups;
};
const ObjClassInfo CountingObj::kClassInfo{&cObj::kClassInfo};

class LeafObj : public CountingObj {
public:
    static const ObjClassInfo kClassInfo;
    const ObjClassInfo* getClassInfo() const override { return &kClassInfo; }
};
const ObjClassInfo LeafObj::kClassInfo{&CountingObj::kClassInfo};

class OtherObj : public cObj {
public:
    static const ObjClassInfo kClassInfo;
    const ObjClassInfo* getClassInfo() const override { return &kClassInfo; }
};
const ObjClassInfo OtherObj::kClassInfo{&cObj::kClassInfo};

TEST(Obj, FreshObjectHoldsItsInitialValues)
{
    cObj o;
    EXPECT_EQ(o.partNumber, -1);
    EXPECT_EQ(o.scale.x, 1.0f);
    EXPECT_EQ(o.angles.w, 1.0f);
    EXPECT_EQ(o.selectedPart, &o);
    EXPECT_EQ(o.modelFlags, cModelBase::kModelSetUp);
    EXPECT_EQ(o.drawFlags, 2u);
    EXPECT_EQ(o.selectedPartNumber, -1);
    EXPECT_EQ(o.inverseModelMatrix.m[0][0], 1.0f);
    EXPECT_EQ(o.inverseModelMatrix.m[3][3], 1.0f);
    EXPECT_EQ(o.colourOverride[0], -1.0f);
    EXPECT_EQ(o.lod.appearFactor, 0.85f);
    EXPECT_EQ(o.lightValue, 0xFF);
    EXPECT_EQ(o.lightCategory, 2);
    EXPECT_EQ(o.fadeTargetRate, 0.3f);
    EXPECT_EQ(o.colour[3], 0xFF);
    EXPECT_EQ(o.dataId, 0xFFFFFFFFu);
    EXPECT_EQ(o.objectFlags, cObj::kObjActive);
    EXPECT_EQ(o.paramWord, -1);
    EXPECT_EQ(o.frameWord, -1);
    EXPECT_EQ(o.palette.currentSlot, 1);
    EXPECT_EQ(o.getRate(), 1.0f);
    EXPECT_FALSE(o.isDrawable()) << "no meshes";
}

TEST(Obj, SystemGroupOverrideAndRestore)
{
    CountingObj o;
    EXPECT_EQ(o.getSystemGroup(), 0u);
    EXPECT_EQ(o.getSystemGroupPtr(), nullptr);
    uint32_t record = 7;
    o.systemGroupRecord = &record;
    EXPECT_EQ(o.getSystemGroup(), 7u);
    o.restoreSystemGroup();
    EXPECT_TRUE(o.groups.empty()) << "restore without override does nothing";
    o.overrideSystemGroup(12);
    EXPECT_EQ(o.getSystemGroup(), 12u);
    EXPECT_EQ(*o.getSystemGroupPtr(), 12u);
    o.restoreSystemGroup();
    EXPECT_EQ(o.getSystemGroup(), 7u);
    EXPECT_EQ(o.getSystemGroupPtr(), &record);
    EXPECT_EQ(o.groups, (std::vector<uint32_t>{12, 7}));
}

TEST(Obj, ReleaseRequestWithoutEntityRunsOnce)
{
    CountingObj o;
    EXPECT_EQ(o.getIfAlive(), &o);
    for (int i = 0; i < 3; ++i) o.requestRelease();
    EXPECT_EQ(o.disables, 1);
    EXPECT_EQ(o.releases, 1);
    EXPECT_EQ(o.objectFlags & cObj::kObjActive, 0u);
    EXPECT_EQ(o.getIfAlive(), nullptr);
    cObj done;
    done.releaseFlags = cObj::kReleaseDone;
    EXPECT_EQ(done.getIfAlive(), nullptr);

    cObj follower;
    follower.attachTarget = &done;
    follower.dropDeadAttachTarget();
    EXPECT_EQ(follower.attachTarget, nullptr);
    cObj alive;
    follower.attachTarget = &alive;
    follower.dropDeadAttachTarget();
    EXPECT_EQ(follower.attachTarget, &alive);
}

Entity* gReleasedEntity = nullptr;
int gEffectFades = 0, gEffectDeletes = 0, gEffectForwards = 0;

TEST(Obj, EntityAndEffectGoThroughTheHooks)
{
    const ModelHooks saved = modelHooks();
    ModelHooks h;
    h.requestEntityRelease = [](Entity* e) { gReleasedEntity = e; };
    h.fadeOutEffect = [](cEspControler*, float time, float delay) {
        EXPECT_EQ(delay, 0.0f);
        gEffectFades += int(time * 10.0f);
    };
    h.deleteEffect = [](cEspControler*) { ++gEffectDeletes; };
    h.isEffectLive = [](const cEspControler* e) { return e != nullptr; };
    h.forwardEffect = [](cEspControler*) { ++gEffectForwards; };
    setModelHooks(h);

    CountingObj o;
    auto* fake = reinterpret_cast<Entity*>(uintptr_t(0x1000));
    o.entity = fake;
    o.requestRelease();
    EXPECT_EQ(gReleasedEntity, fake);
    EXPECT_EQ(o.releases, 0) << "the entity comes back to the object itself";
    EXPECT_EQ(o.releaseFlags, 0);

    cObj e;
    EXPECT_FALSE(e.hasLiveEffect());
    e.forwardEffect();
    EXPECT_EQ(gEffectForwards, 0);
    int handle = 0;
    e.effect = reinterpret_cast<cEspControler*>(&handle);
    EXPECT_TRUE(e.hasLiveEffect());
    e.forwardEffect();
    e.fadeOutEffect(0.5f);
    EXPECT_EQ(gEffectForwards, 1);
    EXPECT_EQ(gEffectFades, 5);
    e.release();
    EXPECT_EQ(gEffectFades, 15) << "release fades over 1.0";
    EXPECT_EQ(gEffectDeletes, 1);
    EXPECT_EQ(e.effect, nullptr);
    setModelHooks(saved);
}

TEST(Obj, CheckedCastsWalkTheClassRecords)
{
    LeafObj leaf;
    CountingObj mid;
    OtherObj other;
    cObj* p = &leaf;
    EXPECT_EQ(objCast<CountingObj>(p), &leaf);
    EXPECT_EQ(objCast<cObj>(p), &leaf);
    EXPECT_EQ(objCast<LeafObj>(static_cast<cObj*>(&mid)), nullptr);
    EXPECT_EQ(objCast<CountingObj>(static_cast<cObj*>(&other)), nullptr);
    EXPECT_EQ(objCast<OtherObj>(static_cast<cObj*>(&other)), &other);
    EXPECT_EQ(objCast<cObj>(static_cast<cObj*>(nullptr)), nullptr);
}

TEST(Obj, SceneNameAndFlags)
{
    cObj o;
    o.setSceneName(NameHash("Door01"));
    EXPECT_TRUE(o.hasSceneName("Door01"));
    EXPECT_FALSE(o.hasSceneName("Door02"));
    o.meshCount = 1;
    EXPECT_TRUE(o.isDrawable());
    o.objectFlags |= cObj::kObjHidden;
    EXPECT_FALSE(o.isDrawable());
    o.setFadeValue(0.6f);
    EXPECT_EQ(o.fadeTargetRate, 0.6f);
    EXPECT_NE(o.modelFlags & cModelBase::kModelFadeAllowed, 0u);
}

// ---------------------------------------------------------------------------
// Part records

// Root bone 0x10 at (0, 1, 0), its child 0x20 at (1, 0, 0), a second root
// 0x30 and the child's child 0x40.
std::vector<Bone> chain()
{
    return {{0x10, 0, -1, 0, 1, 0}, {0x20, 1, 0, 1, 0, 0}, {0x30, 2, -1, 0, 0, 3}, {0x40, 3, 1, 0, 2, 0}};
}

// A model with its part records built from chain().
struct ChainModel {
    FakeModelData fake{chain()};
    cModel m;
    bool built;
    ChainModel() : built((m.modelData = &fake.data, m.createParts(&fake.data))) {}
};

float distance(const Hw::cMatrix& a, const Hw::cMatrix& b)
{
    const float dx = a.m[3][0] - b.m[3][0], dy = a.m[3][1] - b.m[3][1], dz = a.m[3][2] - b.m[3][2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

TEST(Parts, CreateAndLookUp)
{
    FakeModelData fake(chain());
    cModel m;
    EXPECT_EQ(m.getParts(-1), &m);
    EXPECT_EQ(m.getParts(0), &m) << "no records: part 0 is the model";
    m.modelData = &fake.data;
    ASSERT_TRUE(m.createParts(&fake.data));
    ASSERT_EQ(m.partsCount(), 4);
    cParts* r = m.parts();
    EXPECT_EQ(m.getParts(0x20), &r[1]);
    EXPECT_EQ(m.getParts(0x40), &r[3]);
    EXPECT_EQ(m.getParts(0x55), nullptr) << "index 4095";
    EXPECT_EQ(m.getParts(0), nullptr) << "records exist: 0 is an ordinary number";
    EXPECT_EQ(m.getPartsAddress(0x10), reinterpret_cast<uintptr_t>(&r[0]));
    EXPECT_EQ(r[0].parent, &m);
    EXPECT_EQ(r[1].parent, &r[0]);
    EXPECT_EQ(r[3].parent, &r[1]);
    EXPECT_EQ(r[1].position.x, 1.0f);
    EXPECT_EQ(r[1].position.w, 1.0f);
    EXPECT_EQ(r[3].partNumber, 0x40);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.partsBlock.slots[i], &r[i]);
}

TEST(Parts, GarbledBoneTablesAreRefused)
{
    const std::vector<std::vector<Bone>> bad = {
        {{0x10, 0, -1, 0, 0, 0}, {0x20, 2, 0, 0, 0, 0}},    // slot past the table
        {{0x10, 0, -1, 0, 0, 0}, {0x20, -1, 0, 0, 0, 0}},   // negative slot
        {{0x10, 0, 1, 0, 0, 0}, {0x20, 1, -1, 0, 0, 0}},    // parent listed later
        {{0x10, 0, -1, 0, 0, 0}, {0x20, 1, 1, 0, 0, 0}},    // its own parent
        {{0x10, 0, -1, 0, 0, 0}, {0x20, 1, 300, 0, 0, 0}},  // parent past the table
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        FakeModelData fake(bad[i]);
        cModel m;
        m.modelData = &fake.data;
        EXPECT_FALSE(m.createParts(&fake.data)) << i;
        EXPECT_EQ(m.partsCount(), 0) << i;
        EXPECT_EQ(m.parts(), nullptr) << i;
    }
}

TEST(Parts, BlockHousekeeping)
{
    cPartsBlock never;
    never.release();
    EXPECT_EQ(never.records, nullptr);
    cPartsBlock b;
    EXPECT_FALSE(b.create(3, 0)) << "no model data word";
    EXPECT_TRUE(b.create(0, 0));
    ASSERT_TRUE(b.create(3, 1));
    EXPECT_EQ(b.count, 3);
    EXPECT_EQ(b.slots[2], nullptr);
    EXPECT_EQ(b.records[2].partNumber, -1);
    b.release();
    EXPECT_EQ(b.count, 0);
    EXPECT_EQ(b.slots, nullptr);
    cObj withoutParts;  // destroyed with nothing to free
}

TEST(Parts, SharedPartsMapNumbersThroughTheAskingModel)
{
    FakeModelData a(chain());
    // The same shape under other part numbers.
    FakeModelData b({{0x11, 0, -1, 0, 1, 0}, {0x21, 1, 0, 1, 0, 0}, {0x31, 2, -1, 0, 0, 3}, {0x41, 3, 1, 0, 2, 0}});
    cModel owner, sharer, small;
    owner.modelData = &a.data;
    sharer.modelData = &b.data;
    ASSERT_TRUE(owner.createParts(&a.data));
    ASSERT_TRUE(sharer.createParts(&b.data));
    FakeModelData c({{0x10, 0, -1, 0, 0, 0}});
    small.modelData = &c.data;
    ASSERT_TRUE(small.createParts(&c.data));

    EXPECT_FALSE(sharer.sharePartsOf(&small));
    EXPECT_EQ(sharer.sharedParent, nullptr) << "a different part count changes nothing";

    ASSERT_TRUE(sharer.sharePartsOf(&owner));
    EXPECT_EQ(sharer.sharedParent, &owner);
    EXPECT_EQ(sharer.getParts(0x21), &owner.parts()[1]);
    EXPECT_EQ(sharer.getParts(0x20), nullptr) << "the owner's numbers are not ours";
    EXPECT_EQ(sharer.getParts(-1), &owner);

    cModel third;
    third.modelData = &b.data;
    ASSERT_TRUE(third.createParts(&b.data));
    ASSERT_TRUE(third.sharePartsOf(&sharer));
    EXPECT_EQ(third.sharedParent, &owner) << "sharing a sharer shares its owner";
    EXPECT_TRUE(owner.sharePartsOf(&third));
    EXPECT_EQ(owner.sharedParent, nullptr) << "never its own parts owner";
}

TEST(Parts, SelectParts)
{
    ChainModel rig;
    ASSERT_TRUE(rig.built);
    cModel& m = rig.m;
    EXPECT_TRUE(m.selectParts(0x20));
    EXPECT_EQ(m.selectedPart, &m.parts()[1]);
    EXPECT_EQ(m.selectedPartNumber, 0x20);
    // Bone 0x20 lies at (1, 1, 0) in model space.
    EXPECT_EQ(m.boundsCentre.x, 9.0f);
    EXPECT_EQ(m.boundsCentre.y, -1.0f);
    EXPECT_EQ(m.boundsOffset.x, -1.0f);
    EXPECT_TRUE(m.selectParts(-1));
    EXPECT_EQ(m.selectedPart, &m);
    EXPECT_EQ(m.boundsCentre.x, 0.0f);
    EXPECT_EQ(m.boundsCentre.w, 1.0f);
    EXPECT_TRUE(m.selectParts(0x40));
    EXPECT_FALSE(m.selectParts(0x77));
    EXPECT_EQ(m.selectedPart, &m);
    EXPECT_EQ(m.selectedPartNumber, 0x77);
}

TEST(Parts, FlagsTranslateAndCopy)
{
    ChainModel rig;
    ASSERT_TRUE(rig.built);
    cModel& m = rig.m;
    m.setPartsFlags(0x30);
    m.partFlags = 0x31;
    EXPECT_EQ(m.parts()[3].partFlags, 0x30);
    m.clearPartsFlags(0x10);
    EXPECT_EQ(m.parts()[2].partFlags, 0x20);
    m.clearPartsFlags30();
    EXPECT_EQ(m.partFlags, 0x1);
    EXPECT_EQ(m.parts()[0].partFlags, 0);

    m.translate({{1, 2, 3}, 0});
    EXPECT_EQ(m.worldMatrix.m[3][1], 2.0f);
    EXPECT_EQ(m.position.z, 3.0f);
    EXPECT_EQ(m.parts()[3].worldMatrix.m[3][2], 3.0f);

    cParts src;
    src.position = {{4, 5, 6}, 1};
    src.partNumber = 9;
    src.partFlags = 0x4 | 0x10;
    src.accumulatedScale = {{7, 7, 7}, 7};
    cParts dst;
    dst.copyFrom(src, true);
    EXPECT_EQ(dst.position.y, 5.0f);
    EXPECT_EQ(dst.partNumber, 9);
    EXPECT_EQ(dst.partFlags, 0x4);
    EXPECT_EQ(dst.accumulatedScale.x, 1.0f) << "not copied";
    dst.copyFrom(src, false);
    EXPECT_EQ(dst.partFlags, 0);
}

// ---------------------------------------------------------------------------
// Matrices

TEST(PartMatrices, UnscaledPositionFollowsTheParentsRotationOnly)
{
    for (const bool unscaled : {true, false}) {
        cModel m;
        cParts parent, child;
        parent.parent = &m;
        parent.scale = {{2, 2, 2}, 1};
        parent.position = {{5, 0, 0}, 1};
        parent.angles = {{0, 0, 0.5f}, 1};
        child.parent = &parent;
        child.position = {{1, 0, 0}, 1};
        child.partFlags = unscaled ? cParts::kFlagUnscaledPosition : 0;
        parent.rotation = {{0, 0, std::sin(0.25f)}, std::cos(0.25f)};
        parent.updateMatrix();
        child.updateMatrix();
        EXPECT_NEAR(distance(child.worldMatrix, parent.worldMatrix), unscaled ? 1.0f : 2.0f, 1e-5f);
        // Along the parent's x axis.
        const float ax = parent.worldMatrix.m[0][0], ay = parent.worldMatrix.m[0][1];
        const float dx = child.worldMatrix.m[3][0] - parent.worldMatrix.m[3][0];
        const float dy = child.worldMatrix.m[3][1] - parent.worldMatrix.m[3][1];
        EXPECT_NEAR(dx * ay - dy * ax, 0.0f, 1e-5f);
        EXPECT_GT(dx * ax + dy * ay, 0.0f);
        EXPECT_EQ(child.accumulatedScale.x, 2.0f);
    }
}

TEST(PartMatrices, EulerOptionExtraMatrixAndBaseMatrix)
{
    cModel m;
    cParts parent, child;
    parent.parent = &m;
    parent.scale = {{2, 2, 2}, 1};
    parent.updateMatrix();
    // Euler option: the parent's scale is divided out and the accumulated
    // scale put in its place (uniform here: the same 2).
    child.parent = &parent;
    child.partFlags = cParts::kFlagEuler;
    child.angles = {{0, 0, 1.5707964f}, 1};
    child.position = {{1, 0, 0}, 1};
    child.updateMatrix();
    EXPECT_NEAR(child.worldMatrix.m[0][1], 2.0f, 1e-5f) << "x turned onto y";
    EXPECT_NEAR(child.worldMatrix.m[0][0], 0.0f, 1e-5f);
    EXPECT_NEAR(child.worldMatrix.m[3][0], 2.0f, 1e-5f);
    // An extra matrix turns the part but keeps its translation.
    Hw::cMatrix turn{{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {9, 9, 9, 1}}};
    cParts extra;
    extra.parent = &m;
    extra.position = {{3, 0, 0}, 1};
    extra.attachedMatrix = &turn;
    extra.updateMatrix();
    EXPECT_EQ(extra.worldMatrix.m[0][1], 1.0f);
    EXPECT_EQ(extra.worldMatrix.m[3][0], 3.0f);
    EXPECT_EQ(extra.worldMatrix.m[3][1], 0.0f);
    // The root takes the base matrix's rotation and keeps its own position.
    cModel root;
    root.position = {{1, 2, 3}, 1};
    root.modelMatrix = turn;
    root.requestPartsUpdate();
    EXPECT_EQ(root.worldMatrix.m[0][1], 1.0f);
    EXPECT_EQ(root.worldMatrix.m[3][0], 1.0f);
    EXPECT_EQ(root.worldMatrix.m[3][2], 3.0f);
}

TEST(PartMatrices, ExternalMatricesSurviveBothPasses)
{
    ChainModel rig;
    ASSERT_TRUE(rig.built);
    cModel& m = rig.m;
    cParts& held = m.parts()[1];
    held.partFlags = cParts::kFlagPhysicsDriven | cParts::kFlagChanged;
    Hw::cMatrix marker{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {42, 0, 0, 1}}};
    held.worldMatrix = marker;
    m.requestPartsUpdate();
    EXPECT_EQ(std::memcmp(&held.worldMatrix, &marker, sizeof marker), 0);
    EXPECT_NE(m.modelFlags & cModelBase::kModelMatricesChanged, 0u);
    m.partFlags |= cParts::kFlagChanged;
    m.clearPartsFlags(cParts::kFlagUpdated);
    m.updateChangedParts();
    EXPECT_EQ(std::memcmp(&held.worldMatrix, &marker, sizeof marker), 0);
    // The held part's child follows it in the changed pass.
    EXPECT_NEAR(m.parts()[3].worldMatrix.m[3][0], 42.0f, 1e-5f);
    EXPECT_NEAR(m.parts()[3].worldMatrix.m[3][1], 2.0f, 1e-5f);
}

TEST(PartMatrices, ChangedPassRecomputesOnlyChangedPartsAndTheirChildren)
{
    ChainModel rig;
    ASSERT_TRUE(rig.built);
    cModel& m = rig.m;
    m.requestPartsUpdate();
    cParts* r = m.parts();
    r[0].position.x = 10;  // changed
    r[2].position.x = 10;  // not marked: stays
    r[0].partFlags |= cParts::kFlagChanged;
    m.updateChangedParts();
    EXPECT_EQ(r[0].worldMatrix.m[3][0], 10.0f);
    EXPECT_EQ(r[1].worldMatrix.m[3][0], 11.0f);
    EXPECT_EQ(r[3].worldMatrix.m[3][0], 11.0f);
    EXPECT_EQ(r[2].worldMatrix.m[3][0], 0.0f);
    EXPECT_EQ(r[2].partFlags & cParts::kFlagUpdated, 0);
    EXPECT_NE(r[3].partFlags & cParts::kFlagUpdated, 0);
}

TEST(PartMatrices, MovingAPartMovesItsLaterChildren)
{
    ChainModel rig;
    ASSERT_TRUE(rig.built);
    cModel& m = rig.m;
    m.parts()[0].angles = {{0, 0, 1.5707964f}, 1};  // bone 0x10 turned a quarter about z
    m.requestPartsUpdate();
    const Hw::cMatrix child = m.parts()[3].worldMatrix, other = m.parts()[2].worldMatrix;
    const Hw::cMatrix moved = m.parts()[1].worldMatrix;
    m.moveParts(0x20, {{1, 0, 0}, 0});
    // Parent turned: local +x is world +y.
    EXPECT_NEAR(m.parts()[1].worldMatrix.m[3][1] - moved.m[3][1], 1.0f, 1e-5f);
    EXPECT_NEAR(m.parts()[3].worldMatrix.m[3][1] - child.m[3][1], 1.0f, 1e-5f);
    EXPECT_NEAR(m.parts()[3].worldMatrix.m[3][0] - child.m[3][0], 0.0f, 1e-5f);
    EXPECT_EQ(std::memcmp(&m.parts()[2].worldMatrix, &other, sizeof other), 0);
    EXPECT_EQ(m.parts()[1].position.x, 2.0f);
}

TEST(PartMatrices, CopyingMatricesNeedsTheSamePartCount)
{
    FakeModelData fake(chain());
    cModel a, b, c;
    a.modelData = b.modelData = &fake.data;
    ASSERT_TRUE(a.createParts(&fake.data));
    ASSERT_TRUE(b.createParts(&fake.data));
    a.position = {{3, 0, 0}, 1};
    a.requestPartsUpdate();
    b.modelFlags = 0;
    EXPECT_FALSE(c.copyPartsMatricesFrom(a));
    ASSERT_TRUE(b.copyPartsMatricesFrom(a));
    EXPECT_EQ(std::memcmp(&b.parts()[3].worldMatrix, &a.parts()[3].worldMatrix, sizeof(Hw::cMatrix)), 0);
    EXPECT_EQ(b.modelFlags, cModelBase::kModelMatricesChanged);
}

// ---------------------------------------------------------------------------
// Palette

class Palette : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Hw::Device::isCreated()) ASSERT_TRUE(testsupport::startNullDevice(64, 64));
    }
    void TearDown() override { clearRenderSwitch(cModelPalette::kSwitchBoneTextures); }
};

TEST_F(Palette, PreviousSlotIsLastFramesAfterTwoBuilds)
{
    ChainModel rig;
    ASSERT_TRUE(rig.built);
    cModel& m = rig.m;
    const uint8_t bones[2] = {3, 1};
    ASSERT_TRUE(m.palette.create(4, 1, -1));
    ASSERT_TRUE(m.palette.setupBoneMap(0, bones, 2));
    EXPECT_FALSE(m.palette.setupBoneMap(1, bones, 2));
    m.requestPartsUpdate();
    m.palette.build(m);
    cModelPalette::DrawBoneMap d{};
    ASSERT_TRUE(m.palette.getBoneMapForDrawing(0, &d));
    EXPECT_EQ(d.count, 2u);
    EXPECT_EQ(d.bones, bones);
    EXPECT_EQ(std::memcmp(d.current, d.previous, sizeof(float) * 24), 0);
    // At rest every bone matrix is the identity: bind offsets cancel.
    EXPECT_NEAR(d.current[0][3], 0.0f, 1e-5f);
    EXPECT_NEAR(d.current[0][0], 1.0f, 1e-5f);
    const float first = d.current[1][3];

    m.position = {{5, 0, 0}, 1};
    m.requestPartsUpdate();
    m.palette.build(m);
    ASSERT_TRUE(m.palette.getBoneMapForDrawing(0, &d));
    EXPECT_NEAR(d.current[1][3], first + 5.0f, 1e-5f);
    EXPECT_EQ(d.previous[1][3], first);
    EXPECT_FALSE(m.palette.getBoneMapForDrawing(1, &d));

    // The world slot: with index -1 the model's own matrix, transposed.
    EXPECT_EQ(m.palette.worldSlots[m.palette.currentSlot].m[0][3], m.worldMatrix.m[3][0]);
    m.palette.drawMatrixPart = 1;
    m.palette.build(m);
    EXPECT_EQ(m.palette.worldSlots[m.palette.currentSlot].m[0][3], m.parts()[1].worldMatrix.m[3][0]);

    cModelPalette empty;
    ASSERT_TRUE(empty.getBoneMapForDrawing(3, &d));
    EXPECT_EQ(d.current, nullptr);
    EXPECT_EQ(d.count, 0u);
}

TEST_F(Palette, LongBoneMapsAreRefused)
{
    {
        FakeModelData fake(chain());
        uint8_t list[25] = {};
        ModelBoneMap maps[2] = {{list, 2}, {list, 25}};
        fake.data.boneMaps = maps;
        fake.data.boneMapCount = 2;
        cModel m;
        EXPECT_FALSE(m.createPalette(&fake.data)) << "the second map is too long for the set-up";
        EXPECT_EQ(m.palette.boneMapCount, 0);
        maps[1].count = 24;
        ASSERT_TRUE(m.createPalette(&fake.data));
        EXPECT_EQ(m.palette.boneCount, 4);
        EXPECT_EQ(m.palette.boneMaps[1].count, 24);
    }
    std::vector<uint8_t> bones(25, 0);
    cModelPalette p;
    ASSERT_TRUE(p.create(64, 1, -1));
    EXPECT_FALSE(p.setupBoneMap(0, bones.data(), 25));
    EXPECT_TRUE(p.setupBoneMap(0, bones.data(), 24));
    p.clear();
    EXPECT_EQ(p.currentSlot, 1);
    EXPECT_EQ(p.boneMapCount, 0);
}

TEST_F(Palette, BoneTexturesAreHandedOutFromTheFrameAfterTheirCreation)
{
    ChainModel rig;
    ASSERT_TRUE(rig.built);
    cModel& m = rig.m;
    const uint8_t bones[2] = {0, 1};
    ASSERT_TRUE(m.palette.create(4, 1, -1));
    ASSERT_TRUE(m.palette.setupBoneMap(0, bones, 2));
    m.parts()[1].position = {{1, 2, 3}, 1};
    m.requestPartsUpdate();
    m.palette.build(m);
    EXPECT_EQ(m.palette.getBoneTexture(0), nullptr) << "switch clear: no textures";
    setRenderSwitch(cModelPalette::kSwitchBoneTextures);
    m.palette.build(m);
    EXPECT_TRUE(m.palette.texturesCreated);
    EXPECT_EQ(m.palette.getBoneTexture(0), nullptr) << "made this frame";
    m.palette.build(m);
    Hw::cLockableTexture* t = m.palette.getBoneTexture(0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->mode(), 4u);
    void* bits = nullptr;
    uint32_t pitch = 0;
    t->lockReadOnly(&bits, &pitch);
    ASSERT_NE(bits, nullptr);
    // Column 1, fourth texel: bone 1's translation (world (1, 3, 3) minus
    // the bind position (1, 1, 0)).
    const float* texel = reinterpret_cast<const float*>(static_cast<uint8_t*>(bits) + 3 * size_t(pitch) + 16);
    EXPECT_NEAR(texel[0], 0.0f, 1e-5f);
    EXPECT_NEAR(texel[1], 2.0f, 1e-5f);
    EXPECT_NEAR(texel[2], 3.0f, 1e-5f);
    t->unlock();
    clearRenderSwitch(cModelPalette::kSwitchBoneTextures);
    m.palette.build(m);
    EXPECT_EQ(m.palette.boneMaps[0].textures[0], nullptr) << "released while the switch is clear";
}

}  // namespace
