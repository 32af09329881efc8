#include <cmath>
#include <cstring>

#include "animation_unit_support.h"
#include "lib/qtxtools/ExpWriter.h"
#include "lib/qtxtools/SopWriter.h"
#include "motion_fixture.h"
#include "model/ModelData.h"
#include "system/math/Matrix.h"

using namespace animtest;
using Animation::Motion::ControlNodePool;

namespace {

constexpr uint32_t kEm0010 = 0x20010;

// An expression file of one entry: the model's own x translation = 1.
std::string faceExpressions()
{
    qtxtools::ExpDescription d;
    d.entries.push_back({-1, 0, {qtxtools::ExpToken::number(10.0f), qtxtools::ExpToken::end()}});
    const std::vector<uint8_t> bytes = qtxtools::writeExp(d);
    return {bytes.begin(), bytes.end()};
}

// A rig-operator file of one operator copying part 1's rotation to part 2.
std::string rigOperators()
{
    const std::vector<uint8_t> bytes = qtxtools::writeSop(
        {{"CopyRotateOp", {{"Outlocal", 2}}, {{"InSource", 1}}, {qtxtools::SopOperator::Parameter::real("Rate", 1.0f)}}});
    return {bytes.begin(), bytes.end()};
}

testsupport::PackageFiles em0010Files()
{
    return {{"em0010_0a00.mot", "MOT-a00"},
            {"em0010_a310.mot", motionString(walkCycle())},
            {"em0010_b100_anim.hkx", "HKX-b100"},
            {"face.exp", faceExpressions()},
            {"rig.sop", rigOperators()}};
}

// A post-control work that counts its calls.
struct CountingWork : Animation::PostControl::Work {
    int attaches = 0, updates = 0, restores = 0;
    bool refuse = false;
    AnimationUnit::Context* context = nullptr;
    bool attach(AnimationUnit::Context* c, const void*) override
    {
        ++attaches;
        context = c;
        return !refuse;
    }
    void update(float) override { ++updates; }
    void restoreParts() override { ++restores; }
    bool apply() override { return false; }
};

}  // namespace

TEST_F(AnimationUnitTest, SetupBindsSourceZeroAttachesAndStaysNotReady)
{
    const Hw::cFilePackage package = PackageStore::instance().add(kEm0010, em0010Files());
    FakeEntity entity;
    entity.model.objectId = 0xAB020010;  // high bits are dropped
    entity.model.scale.x = 2.5f;
    AnimationUnit unit;
    ASSERT_TRUE(unit.setup(entity.entity(), package));
    EXPECT_FALSE(unit.isReady());
    EXPECT_EQ(unit.state, 14u);
    EXPECT_EQ(unit.sources[0].objectId, 0x020010);
    EXPECT_EQ(unit.sources[0].displayId, 0x020010);
    EXPECT_STREQ(unit.sources[0].name, "em0010");
    for (int i = 1; i < 4; ++i) EXPECT_FALSE(unit.sources[i].used());
    ASSERT_NE(unit.motionUnit.getRoot(), nullptr);
    EXPECT_STREQ(unit.motionUnit.getRoot()->getName(), "RootNode");
    EXPECT_EQ(unit.motionUnit.getRoot()->getId(), -2);
    EXPECT_NE(unit.controlUnit.getRoot(), nullptr);
    EXPECT_EQ(unit.controlUnit.getContext(), &unit.context);
    EXPECT_EQ(unit.rootMotionScale, 2.5f);
    EXPECT_EQ(unit.motionCamera.model, &entity.model);
    EXPECT_EQ(unit.context.model, &entity.model);
    EXPECT_EQ(unit.expressions.model, &entity.model);
    ASSERT_NE(unit.expressions.data, nullptr);
    EXPECT_EQ(std::memcmp(unit.expressions.data, faceExpressions().data(), faceExpressions().size()), 0);
    EXPECT_EQ(unit.expressions.entryCount, 1u);
    ASSERT_NE(unit.rigOperators.data, nullptr);
    EXPECT_EQ(std::memcmp(unit.rigOperators.data, rigOperators().data(), rigOperators().size()), 0);
    EXPECT_EQ(unit.rigOperators.count, 1u);
    EXPECT_EQ(static_cast<const char*>(unit.rigOperators.operators) - static_cast<const char*>(unit.rigOperators.data),
              12);
    EXPECT_EQ(ControlNodePool::instance().count(), 1u);
    unit.release();
    EXPECT_EQ(unit.context.entity, nullptr);
    EXPECT_EQ(unit.expressions.data, nullptr);
    EXPECT_EQ(unit.rigOperators.data, nullptr);
    EXPECT_EQ(ControlNodePool::instance().count(), 0u);
}

TEST_F(AnimationUnitTest, SetupWithoutEntityFails)
{
    AnimationUnit unit;
    EXPECT_FALSE(unit.setup(nullptr, Hw::cFilePackage()));
    EXPECT_FALSE(unit.attach(nullptr));
    EXPECT_EQ(pool().count(), 0u);
}

TEST_F(AnimationUnitTest, NeverReadyDoesNothingAndRefusesStarts)
{
    const Hw::cFilePackage package = PackageStore::instance().add(kEm0010, em0010Files());
    FakeEntity entity;
    AnimationUnit unit;
    ASSERT_TRUE(bind(unit, entity, kEm0010, package, false));
    unit.state |= AnimationUnit::kStateFrameMark;
    unit.rootMotionMode = 0;
    CountingWork work;
    ASSERT_TRUE(unit.addPostControlWork(work, nullptr));
    unit.update();
    unit.processEvents();
    unit.updatePost();
    EXPECT_EQ(work.updates, 0);
    EXPECT_EQ(work.restores, 0);
    EXPECT_NE(unit.state & AnimationUnit::kStateFrameMark, 0u) << "update ran";
    EXPECT_EQ(unit.playMotion<TestLeaf>("a00", 0, 0.0f, 1.0f, 0, 0.0f, 1.0f), -1);
    EXPECT_EQ(unit.startMotion<TestLeaf>("data", "Direct", -1, 0.0f, 1.0f, 0, 0.0f, 1.0f), -1);
    EXPECT_EQ(unit.startMotionEx<TestLeaf>(1, 0, 0, 0, 0, "data", "event", 1.0f, 0), -1);
    EXPECT_EQ(unit.startBlendEntry<TestLeaf>(2, 0, 0, 0, 0, "data", "b", 0.0f, 0), -1);
    EXPECT_EQ(unit.getMotionTime(0), -1.0f);
    EXPECT_EQ(pool().count(), 1u) << "only the root";
    unit.release();
}

TEST_F(AnimationUnitTest, ReadyUnitPlaysMotionByNameThroughTheLookups)
{
    const Hw::cFilePackage package = PackageStore::instance().add(kEm0010, em0010Files());
    FakeEntity entity;
    AnimationUnit unit;
    ASSERT_TRUE(bind(unit, entity, kEm0010, package));
    ASSERT_EQ(unit.playMotion<TestLeaf>("a00", 3, 0.0f, 1.0f, 0, 0.0f, 1.0f), 3);
    auto* leaf = kindCast<TestLeaf>(unit.motionUnit.getSlotNode(3));
    ASSERT_NE(leaf, nullptr);
    EXPECT_STREQ(leaf->getName(), "a00");
    EXPECT_EQ(leaf->table, &unit.sequenceTable);
    EXPECT_FALSE(leaf->testFlags(AnimationUnit::kFlagQuantiseFrames));
    // A motion name that finds nothing starts nothing.
    EXPECT_EQ(unit.playMotion<TestLeaf>("zz99", 4, 0.0f, 1.0f, 0, 0.0f, 1.0f), -1);
    // Option bit 1 gives the quantise flag; slot -1 answers a handle.
    unit.options |= AnimationUnit::kOptionQuantiseFrames;
    const int32_t handle = unit.playMotion<TestLeaf>("b100", -1, 0.0f, 1.0f, 0x400, 0.0f, 1.0f);
    ASSERT_GE(handle, 16);
    EXPECT_TRUE(unit.testFlag(handle, AnimationUnit::kFlagQuantiseFrames));
    EXPECT_EQ(unit.getMotionTime(handle), 0.0f);
    // The default leaf is the playback node.
    EXPECT_EQ(unit.playMotion("a310", 5, 0.0f, 1.0f, 0, 0.0f, 1.0f), 5);
    EXPECT_NE(kindCast<Animation::Motion::NodePlay>(unit.motionUnit.getSlotNode(5)), nullptr);
    unit.update();
    EXPECT_EQ(leaf->updates, 1);
    unit.release();
    EXPECT_EQ(pool().count(), 0u);
}

TEST_F(AnimationUnitTest, StartedMotionsPlayTheirFiles)
{
    qtxtools::MotionDescription rated = walkCycle();
    rated.rateByte = 30;
    qtxtools::MotionDescription unrated = walkCycle();
    unrated.rateByte = 0;
    const Hw::cFilePackage package = PackageStore::instance().add(
        kEm0010, {{"em0010_a310.mot", motionString(unrated)}, {"em0010_a320.mot", motionString(rated)},
                  {"em0010_b100_anim.hkx", "HKX-b100"}});
    FakeEntity entity;
    AnimationUnit unit;
    ASSERT_TRUE(bind(unit, entity, kEm0010, package));
    unit.state |= AnimationUnit::kStateFixedStep;
    ASSERT_EQ(unit.playMotion("a310", 2, 0.0f, 1.0f, 0, 0.0f, 1.0f), 2);
    auto* play = kindCast<Animation::Motion::NodePlay>(unit.motionUnit.getSlotNode(2));
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(unit.pose.getList(0).count, 1u);
    unit.update();  // the start step
    unit.update();
    EXPECT_NEAR(unit.getMotionTime(2), 1.0f / 60.0f, 1e-6f);
    EXPECT_FLOAT_EQ(unit.motionUnit.getFrameCount(2), 0.5f);
    // The physics-kit candidate of the lookup is no motion file: refused.
    EXPECT_EQ(unit.playMotion("b100", 3, 0.0f, 1.0f, 0, 0.0f, 1.0f), -1);
    // The frame rate: set on a file without a rate of its own, while a
    // file's own non-zero rate byte wins.
    EXPECT_TRUE(unit.motionUnit.setFrameRate(2, 24));
    EXPECT_EQ(play->player().reader.frameRate(), 24);
    ASSERT_EQ(unit.playMotion("a320", 4, 0.0f, 1.0f, 0, 0.0f, 1.0f), 4);
    auto* rated30 = kindCast<Animation::Motion::NodePlay>(unit.motionUnit.getSlotNode(4));
    EXPECT_TRUE(unit.motionUnit.setFrameRate(4, 24));
    EXPECT_EQ(rated30->player().reader.frameRate(), 30);
    EXPECT_FALSE(unit.motionUnit.setFrameRate(-1, 24));
    unit.motionUnit.setCameraTrack(4, 3);
    EXPECT_EQ(rated30->player().cameraTrack, 3);
    // Sequences by name: a play node takes none yet; other ids are refused.
    const char* text = nullptr;
    EXPECT_EQ(unit.addSequence(2, "a310_0", &text), -1);
    EXPECT_STREQ(text, AnimationUnit::kTextSequenceFailed);
    EXPECT_EQ(unit.addSequence(9, "a310_0", &text), -1);
    EXPECT_STREQ(text, AnimationUnit::kTextBadMotion);
    unit.release();
    EXPECT_EQ(unit.pose.getList(0).count, 0u);
    EXPECT_EQ(pool().count(), 0u);
}

TEST_F(AnimationUnitTest, BlendEntriesStartUnderAnExistingBlend)
{
    FakeEntity entity;
    AnimationUnit unit;
    ASSERT_TRUE(bind(unit, entity, kEm0010, Hw::cFilePackage()));
    ASSERT_EQ(unit.motionUnit.startBlend<Animation::Motion::NodeBlend>(unit.context, 2, "blend", -1, 0.0f, 0), 2);
    EXPECT_EQ(unit.startBlendEntry<TestLeaf>(-1, 7, 0, 0, 0, "data", "e0", 0.0f, 0x400), -1) << "no blend in slot 7";
    EXPECT_EQ(unit.startBlendEntry<TestLeaf>(-1, 2, 0, 0, 0, nullptr, "e0", 0.0f, 0x400), -1) << "no data";
    unit.options = AnimationUnit::kOptionQuantiseFrames;
    const int32_t handle = unit.startBlendEntry<TestLeaf>(-1, 2, 1, 0, 0, "data", "e1", 0.0f, 0x400);
    ASSERT_GE(handle, 16);
    Animation::Motion::Node* entry = unit.motionUnit.getNode(handle);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->parent(), unit.motionUnit.getSlotNode(2));
    EXPECT_TRUE(entry->testFlags(AnimationUnit::kFlagQuantiseFrames));
    unit.release();
}

TEST_F(AnimationUnitTest, DeltaTimeTable)
{
    FakeEntity entity;
    AnimationUnit unit;
    ASSERT_TRUE(bind(unit, entity, kEm0010, Hw::cFilePackage()));
    struct Case {
        uint32_t state;
        float rate;
        bool entity;
        float expected;
    } cases[] = {
        {0x10, 0.5f, true, 0.016666668f},   // fixed step whatever the rate
        {0x12, 3.0f, true, 0.016666668f},
        {0x10, 1.0f, false, 0.016666668f},
        {0x00, 1.0f, true, 0.0f},           // bits 1 and 4 clear
        {0x02, 1.0f, false, 0.0f},          // no entity
        {0x02, 0.5f, true, 0.5f * 0.016666668f},
        {0x02, 1.0f, true, 0.016666668f},
    };
    for (const Case& c : cases) {
        unit.state = c.state;
        entity.rate = c.rate;
        unit.context.entity = c.entity ? entity.entity() : nullptr;
        EXPECT_EQ(unit.getDeltaTime(), c.expected) << "state " << c.state << " rate " << c.rate;
    }
    unit.context.entity = entity.entity();
    unit.release();
}

TEST_F(AnimationUnitTest, UserFlagsAndNodeFlags)
{
    FakeEntity entity;
    AnimationUnit unit;
    ASSERT_TRUE(bind(unit, entity, kEm0010, Hw::cFilePackage()));
    const int32_t flag = static_cast<int32_t>(0x80000010u);
    EXPECT_EQ(unit.setFlag(7, flag, true), 16);
    EXPECT_EQ(unit.context.userFlags, 16u);
    EXPECT_TRUE(unit.testFlag(-1, flag));
    EXPECT_EQ(unit.setFlag(7, flag, false), ~16);
    EXPECT_FALSE(unit.testFlag(3, flag));
    unit.context.userFlags = 0x80000000u;  // bit 31 is tested too
    EXPECT_TRUE(unit.testFlag(0, flag));
    // Non-negative flags address nodes: none for -1 or an empty slot.
    EXPECT_EQ(unit.setFlag(-1, 0x40, true), 0);
    EXPECT_EQ(unit.setFlag(2, 0x40, true), 0);
    EXPECT_FALSE(unit.testFlag(-1, 0x40));
    ASSERT_EQ(unit.startMotion<TestLeaf>("data", "Direct", 2, 0.0f, 1.0f, 0x400, 0.0f, 1.0f), 2);
    EXPECT_EQ(unit.setFlag(2, 0x40, true), 1);
    EXPECT_TRUE(unit.testFlag(2, 0x40));
    EXPECT_EQ(unit.setFlag(2, 0x40, false), 1);
    EXPECT_FALSE(unit.testFlag(2, 0x40));
    unit.release();
}

namespace {

// A unit with a leaf in slot 0 that reports a fixed root movement, over a
// model turned by 90 degrees about Y and placed with a base matrix that
// doubles x.
struct RootMotionRig {
    FakeEntity entity;
    AnimationUnit unit;
    TestLeaf* leaf = nullptr;

    bool make()
    {
        entity.model.objectId = kEm0010;
        entity.model.angles = {{0.0f, 1.5707964f, 0.0f}, 0.0f};
        MatrixScaling(&entity.model.modelMatrix, 2.0f, 1.0f, 1.0f);
        if (!unit.setup(entity.entity(), Hw::cFilePackage())) return false;
        unit.setReady(true);
        if (unit.startMotion<TestLeaf>("data", "Direct", 0, 0.0f, 1.0f, 0x400 | 0x100, 0.0f, 1.0f) != 0) return false;
        leaf = kindCast<TestLeaf>(unit.motionUnit.getSlotNode(0));
        if (!leaf) return false;
        leaf->hasSample = true;
        leaf->sample = makeSample(0.0f, 0.0f, 1.0f, 1.0f);  // one unit forward
        leaf->sample.rotation = {{0.0f, 0.25f, 0.0f}, 0.0f};
        leaf->sample.scale = {{3.0f, 3.0f, 3.0f}, 1.0f};
        leaf->hasRoot = true;
        leaf->rootPrevious = makeSample(0.0f, 0.0f, 0.0f, 1.0f);
        leaf->rootCurrent = makeSample(0.0f, 0.0f, 1.0f, 1.0f);
        return true;
    }
};

}  // namespace

TEST_F(AnimationUnitTest, RootMotionModes)
{
    struct Case {
        uint32_t mode;
        uint32_t options;
        bool moves;
    } cases[] = {{0, 0, true}, {1, 0, true}, {2, 0, true}, {3, 0, true}, {4, 0, false},
                 {0, 1, false}, {1, 1, false}, {2, 1, false}, {3, 1, false}, {4, 1, false}};
    for (const Case& c : cases) {
        RootMotionRig rig;
        ASSERT_TRUE(rig.make());
        rig.unit.rootMotionMode = c.mode;
        rig.unit.options = c.options;
        const Hw::cVec4 before = rig.entity.model.position;
        rig.unit.updatePost();
        const Hw::cVec4 after = rig.entity.model.position;
        const bool moved = after.x != before.x || after.y != before.y || after.z != before.z;
        EXPECT_EQ(moved, c.moves) << "mode " << c.mode << " options " << c.options;
        rig.unit.release();
    }
}

TEST_F(AnimationUnitTest, DeltaModeTurnsTheStepByAnglesAndBaseMatrix)
{
    RootMotionRig rig;
    ASSERT_TRUE(rig.make());
    rig.entity.model.position = {{1.0f, 2.0f, 3.0f}, 1.0f};
    rig.unit.updatePost();
    // (0, 0, 1) turned by +90 degrees about Y is (1, 0, 0); the base matrix
    // doubles x.
    EXPECT_NEAR(rig.entity.model.position.x, 1.0f + 2.0f, 1e-5f);
    EXPECT_NEAR(rig.entity.model.position.y, 2.0f, 1e-5f);
    EXPECT_NEAR(rig.entity.model.position.z, 3.0f, 1e-5f);
    EXPECT_NEAR(rig.entity.model.angles.y, 1.5707964f + 0.25f, 1e-6f);
    // Scales: uniform 0.5 and axis scale x 3 -> the step is 0.5 x 2 x 3.
    rig.unit.rootMotionScale = 0.5f;
    rig.unit.rootMotionAxisScale[2] = 3.0f;  // the sample's z becomes x after the turn
    rig.entity.model.angles.y = 1.5707964f;
    rig.entity.model.position = {{0.0f, 0.0f, 0.0f}, 1.0f};
    rig.unit.updatePost();
    EXPECT_NEAR(rig.entity.model.position.x, 0.5f * 3.0f * 2.0f, 1e-5f);
    rig.unit.release();
}

TEST_F(AnimationUnitTest, CopyModesWriteTheSlotZeroTransform)
{
    RootMotionRig rig;
    ASSERT_TRUE(rig.make());
    rig.unit.rootMotionMode = 2;
    rig.unit.updatePost();
    EXPECT_EQ(rig.entity.model.position.z, 1.0f);
    EXPECT_EQ(rig.entity.model.angles.y, 0.25f);
    EXPECT_EQ(rig.entity.model.scale.x, 3.0f);
    rig.entity.model.scale.x = 1.0f;
    rig.leaf->sample.position.z = 7.0f;
    rig.unit.rootMotionMode = 3;
    rig.unit.updatePost();
    EXPECT_EQ(rig.entity.model.position.z, 7.0f);
    EXPECT_EQ(rig.entity.model.scale.x, 1.0f) << "mode 3 leaves the scale";
    rig.unit.release();
}

TEST_F(AnimationUnitTest, HiddenModelSkipsThePoseStepOnlyWithOptionBit2)
{
    RootMotionRig rig;
    ASSERT_TRUE(rig.make());
    CountingWork work;
    ASSERT_TRUE(rig.unit.addPostControlWork(work, nullptr));
    rig.entity.model.objectFlags |= cObj::kObjHidden;
    rig.unit.updatePost();
    EXPECT_EQ(work.restores, 1) << "without option bit 2 the pose step runs";
    rig.unit.options = AnimationUnit::kOptionSkipHiddenPose;
    const float x = rig.entity.model.position.x;
    rig.unit.updatePost();
    EXPECT_EQ(work.restores, 1);
    EXPECT_NE(rig.entity.model.position.x, x) << "root motion still applies";
    rig.entity.model.objectFlags &= ~cObj::kObjHidden;
    rig.unit.updatePost();
    EXPECT_EQ(work.restores, 2);
    rig.unit.release();
}

TEST_F(AnimationUnitTest, UpdateRunsMotionsControlAndWorksThenClearsTheFrameMark)
{
    RootMotionRig rig;
    ASSERT_TRUE(rig.make());
    CountingWork work;
    ASSERT_TRUE(rig.unit.addPostControlWork(work, nullptr));
    EXPECT_EQ(work.context, &rig.unit.context);
    ASSERT_TRUE(rig.unit.addPostControlWork(work, nullptr)) << "a linked work stays";
    EXPECT_EQ(work.attaches, 2);
    CountingWork refusing;
    refusing.refuse = true;
    EXPECT_FALSE(rig.unit.addPostControlWork(refusing, nullptr));
    rig.unit.state |= AnimationUnit::kStateFrameMark;
    rig.entity.rate = 0.5f;
    rig.unit.update();
    EXPECT_EQ(work.updates, 1);
    EXPECT_EQ(refusing.updates, 0);
    EXPECT_FLOAT_EQ(rig.leaf->lastDt, 0.5f * 0.016666668f);
    EXPECT_EQ(rig.unit.state & AnimationUnit::kStateFrameMark, 0u);
    rig.unit.release();
}

TEST_F(AnimationUnitTest, AttachFailuresReleaseEverything)
{
    FakeEntity entity;
    entity.model.objectId = kEm0010;
    // Attach twice: the second fails and leaves nothing.
    {
        AnimationUnit unit;
        ASSERT_TRUE(unit.setup(entity.entity(), Hw::cFilePackage()));
        EXPECT_FALSE(unit.attach(entity.entity()));
        EXPECT_EQ(unit.motionUnit.getRoot(), nullptr);
        EXPECT_EQ(unit.controlUnit.getRoot(), nullptr);
        EXPECT_EQ(unit.context.entity, nullptr);
        EXPECT_EQ(pool().count(), 0u);
        EXPECT_EQ(ControlNodePool::instance().count(), 0u);
    }
    // Node pool full.
    {
        std::vector<TestLeaf*> filler;
        while (TestLeaf* leaf = makeLeaf(nullptr)) filler.push_back(leaf);
        AnimationUnit unit;
        EXPECT_FALSE(unit.setup(entity.entity(), Hw::cFilePackage()));
        EXPECT_EQ(ControlNodePool::instance().count(), 0u);
        EXPECT_EQ(pool().count(), filler.size());
        for (TestLeaf* leaf : filler) pool().destroy(leaf);
    }
    // Control node pool full.
    {
        std::vector<Animation::Control::Node*> filler;
        while (Animation::Control::Node* node = Animation::Control::createNode()) filler.push_back(node);
        AnimationUnit unit;
        EXPECT_FALSE(unit.setup(entity.entity(), Hw::cFilePackage()));
        EXPECT_EQ(pool().count(), 0u);
        EXPECT_EQ(unit.motionUnit.getRoot(), nullptr);
        for (auto* node : filler) Animation::Control::destroyNode(node);
    }
    EXPECT_EQ(pool().count(), 0u);
    EXPECT_EQ(ControlNodePool::instance().count(), 0u);
}

TEST_F(AnimationUnitTest, DestroyedWithoutReleaseLeavesNoLinkBehind)
{
    FakeEntity entity;
    Animation::Control::Node* controlRoot = nullptr;
    Animation::Motion::NodeParallel* motionRoot = nullptr;
    {
        AnimationUnit unit;
        ASSERT_TRUE(bind(unit, entity, kEm0010, Hw::cFilePackage()));
        ASSERT_TRUE(unit.controlUnit.addNode(0, -1, nullptr));
        ASSERT_EQ(unit.startMotion<TestLeaf>("data", "Direct", 1, 0.0f, 1.0f, 0x400, 0.0f, 1.0f), 1);
        controlRoot = unit.controlUnit.getRoot();
        motionRoot = unit.motionUnit.getRoot();
        EXPECT_FALSE(controlRoot->firstChild()->listeners().empty());
    }
    // The handlers are gone from the nodes they watched.
    EXPECT_TRUE(controlRoot->firstChild()->listeners().empty());
    EXPECT_TRUE(motionRoot->firstChild()->listeners().empty());
    Animation::Control::destroyNode(controlRoot);
    pool().destroy(motionRoot);
}

TEST_F(AnimationUnitTest, ReferenceModelIsACountedReference)
{
    FakeEntity entity;
    cModelData a, b;
    {
        AnimationUnit unit;
        ASSERT_TRUE(bind(unit, entity, kEm0010, Hw::cFilePackage()));
        EXPECT_TRUE(unit.pose.setReferenceModel(&a));
        EXPECT_EQ(a.referenceCount(), 1);
        EXPECT_TRUE(unit.pose.setReferenceModel(&b));
        EXPECT_EQ(a.referenceCount(), 0);
        EXPECT_EQ(b.referenceCount(), 1);
        EXPECT_TRUE(unit.pose.setReferenceModel(nullptr));
        EXPECT_EQ(b.referenceCount(), 0);
        EXPECT_TRUE(unit.pose.setReferenceModel(&a));
        unit.release();
        EXPECT_EQ(a.referenceCount(), 0) << "release gives the reference up";
    }
}

TEST_F(AnimationUnitTest, PoseContextOrdersPartsByNumber)
{
    FakeEntity entity;
    ASSERT_TRUE(entity.model.partsBlock.create(4, 1));
    cParts* parts = entity.model.partsBlock.records;
    const int16_t numbers[4] = {7, 2, 0x1F, 0};
    for (int i = 0; i < 4; ++i) parts[i].partNumber = numbers[i];
    AnimationUnit unit;
    ASSERT_TRUE(bind(unit, entity, kEm0010, Hw::cFilePackage()));
    ASSERT_EQ(unit.pose.getPartCount(), 4u);
    EXPECT_EQ(unit.pose.getPartOrder()[0], &parts[3]);
    EXPECT_EQ(unit.pose.getPartOrder()[1], &parts[1]);
    EXPECT_EQ(unit.pose.getPartOrder()[2], &parts[0]);
    EXPECT_EQ(unit.pose.getPartOrder()[3], &parts[2]);
    unit.release();
    EXPECT_EQ(unit.pose.getPartCount(), 0u);
}

TEST_F(AnimationUnitTest, SmallOperations)
{
    FakeEntity entity;
    AnimationUnit unit;
    ASSERT_TRUE(bind(unit, entity, kEm0010, Hw::cFilePackage()));
    unit.setRootMotionScale(0.75f);
    EXPECT_EQ(unit.rootMotionScale, 0.75f);
    const int16_t table[2] = {1, 2};
    EXPECT_TRUE(unit.setPartRemap(table));
    EXPECT_EQ(unit.partRemap, table);
    EXPECT_TRUE(unit.setPartRemap(nullptr));
    unit.setPostParam(0.0f);
    EXPECT_EQ(unit.postBlend.state, Animation::WeightFader::kIn);
    EXPECT_EQ(unit.postBlend.weight, 1.0f);
    unit.setPostParam(-1.0f);
    EXPECT_EQ(unit.postBlend.state, Animation::WeightFader::kFadeInPending);
    unit.setPostParam(0.5f);
    EXPECT_EQ(unit.postBlend.state, Animation::WeightFader::kFadingIn);
    unit.resetPostBlend(1.0f);
    EXPECT_EQ(unit.postBlend.duration, 0.5f) << "a fade-in that ends sooner runs on";
    unit.setPostParam(0.0f);
    unit.resetPostBlend(0.25f);
    EXPECT_EQ(unit.postBlend.state, Animation::WeightFader::kFadingIn);
    EXPECT_EQ(unit.postBlend.weight, 0.0f);
    unit.motionCamera.start(true);
    EXPECT_EQ(unit.motionCamera.mode, 3u);
    unit.motionCamera.start(false);
    EXPECT_EQ(unit.motionCamera.mode, 1u);
    unit.setExpressionData("x", 0);
    EXPECT_EQ(unit.expressions.data, nullptr);
    unit.release();
}

TEST_F(AnimationUnitTest, UpdatePostRunsTheExpressionsWhileStateBit2IsSet)
{
    qtxtools::ExpDescription d;
    d.entries.push_back({-1, 9, {qtxtools::ExpToken::channel(-1, 7), qtxtools::ExpToken::op(0),
                                 qtxtools::ExpToken::number(2.0f), qtxtools::ExpToken::end()}});
    const std::vector<uint8_t> file = qtxtools::writeExp(d);
    for (const bool on : {true, false}) {
        RootMotionRig rig;
        ASSERT_TRUE(rig.make());
        rig.unit.setExpressionData(file.data(), uint32_t(file.size()));
        if (!on) rig.unit.state &= ~AnimationUnit::kStateExpressions;
        rig.unit.updatePost();
        const cObj& m = rig.entity.model;
        if (on) EXPECT_FLOAT_EQ(m.scale.z, m.scale.x + 2.0f);
        else EXPECT_FLOAT_EQ(m.scale.z, m.scale.x);
        rig.unit.release();
    }
}
