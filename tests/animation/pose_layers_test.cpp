// Pose evaluation on hand-made motions: the cross-fade landing, the mean of
// two players, override and additive layers, part flags, retargeting, and
// a two-bone strip posed through the animation unit.
#include <cmath>

#include "animation_unit_support.h"
#include "pose_support.h"
#include "system/math/Angle.h"

using namespace animtest;
using Animation::PoseContext;
using Animation::WeightFader;

namespace {

struct BoneValues {
    int16_t bone;
    std::vector<std::pair<uint8_t, float>> channels;
};

std::string constantMotion(const std::vector<BoneValues>& bones, uint8_t rotationMode = 0)
{
    MotionDescription d;
    d.frameCount = 10;
    d.rotationMode = rotationMode;
    for (const BoneValues& b : bones)
        for (auto [c, v] : b.channels) d.tracks.push_back(MotionTrack::constantValue(b.bone, c, v));
    return motionString(d);
}

// Every channel of bones 0-3 at (t, t, t), rotation (r, r, r), scale 1.
std::string uniformMotion(float t, float r, float s = 1.0f)
{
    std::vector<BoneValues> bones;
    for (int16_t b = 0; b < 4; ++b)
        bones.push_back({b, {{0, t}, {1, t}, {2, t}, {3, r}, {4, r}, {5, r}, {7, s}, {8, s}, {9, s}}});
    return constantMotion(bones);
}

class PoseLayers : public AnimationSystem {
protected:
    TestSkeleton skeleton{{0, 1, 2, 3}};
    AnimationUnitContext context;
    PoseContext pose;
    std::vector<NodePlay*> nodes;
    std::vector<std::string> images;

    void SetUp() override
    {
        AnimationSystem::SetUp();
        images.reserve(16);
        context.model = &skeleton.model;
        pose.build(&context);
    }
    void TearDown() override
    {
        for (NodePlay* n : nodes) pool().destroy(n);
        pose.release();
        AnimationSystem::TearDown();
    }
    NodePlay* play(std::string image, uint32_t flags = 0, float weight = 1.0f, float blend = 0.0f)
    {
        images.push_back(std::move(image));
        NodePlay* n = startPlayer(context, images.back(), flags, blend);
        n->setWeight(weight, nullptr);
        nodes.push_back(n);
        return n;
    }
    void setAll(float t, float r, float s)
    {
        for (cParts& p : skeleton.records) {
            p.position = {{t, t, t}, 1.0f};
            p.angles = {{r, r, r}, 1.0f};
            p.scale = {{s, s, s}, 1.0f};
        }
    }
};

TEST_F(PoseLayers, CrossFadeLandsOnTheTargetInTheFrameTheFadeEnds)
{
    setAll(0.0f, 0.0f, 1.0f);
    NodePlay* n = play(uniformMotion(3.0f, 0.5f, 2.0f), 0, 1.0f, 0.5f);
    const float dt = 1.0f / 60.0f;
    float x = 0.0f, s = 1.0f;
    for (int frame = 1; frame <= 40; ++frame) {
        n->update(dt, -1.0f);
        const WeightFader& f = n->player().fader;
        const bool ending = f.state == WeightFader::kIn;
        const float remaining = ending ? 0.0f : f.duration - f.elapsed;
        const float share = dt / (remaining + dt);
        x += share * (3.0f - x);
        s += share * (2.0f - s);
        pose.evaluate();
        const cParts& p = skeleton.records[2];
        ASSERT_NEAR(p.position.x, x, 1e-5f) << "frame " << frame;
        ASSERT_NEAR(p.scale.y, s, 1e-5f) << "frame " << frame;
        if (ending) {
            EXPECT_EQ(p.position.x, 3.0f) << "frame " << frame;
            EXPECT_EQ(p.scale.z, 2.0f);
            EXPECT_NEAR(p.angles.x, 0.5f, 1e-6f);
            EXPECT_GE(frame, 30);
        } else {
            EXPECT_LT(p.position.x, 3.0f - 1e-4f) << "frame " << frame;
        }
    }
}

TEST_F(PoseLayers, TwoBasePlayersWeighedOneToThree)
{
    setAll(9.0f, 0.0f, 1.0f);
    play(uniformMotion(0.0f, 0.0f, 1.0f), 0, 1.0f);
    play(uniformMotion(4.0f, 0.0f, 3.0f), 0, 3.0f);
    pose.evaluate();
    for (const cParts& p : skeleton.records) {
        EXPECT_NEAR(p.position.x, 3.0f, 1e-6f);
        EXPECT_NEAR(p.scale.z, 2.5f, 1e-6f);
    }
}

TEST_F(PoseLayers, OverrideLayer)
{
    struct Case {
        std::vector<float> weights;
        float expected;
    };
    for (const Case& c : std::vector<Case>{{{0.5f}, 2.0f}, {{1.0f, 1.0f}, 4.0f}, {{0.8f, 0.8f}, 4.0f}}) {
        for (NodePlay* n : nodes) pool().destroy(n);
        nodes.clear();
        play(uniformMotion(0.0f, 0.0f));
        for (float w : c.weights) play(uniformMotion(4.0f, 0.0f), Node::kFlagPoseList1, w);
        pose.evaluate();
        for (const cParts& p : skeleton.records) EXPECT_NEAR(p.position.y, c.expected, 1e-6f);
    }
}

TEST_F(PoseLayers, AdditiveAppliedThenRemovedRestoresThePose)
{
    NodePlay* base = play(uniformMotion(0.5f, 0.3f, 1.2f));
    std::vector<BoneValues> add;
    for (int16_t b = 0; b < 4; ++b) add.push_back({b, {{0, 1.5f}, {4, 0.8f}, {5, -0.4f}, {8, 1.5f}}});
    NodePlay* additive = play(constantMotion(add), Node::kFlagPoseList2, 0.7f);
    pose.evaluate();
    const cParts& p = skeleton.records[1];
    const Hw::cVec4 b = skeleton.model.getPartsBasePosition(1);
    EXPECT_NEAR(p.position.x, 0.5f + 0.7f * (1.5f - b.x), 1e-6f);
    EXPECT_NEAR(p.scale.y, 1.2f + 0.7f * 0.5f, 1e-6f);
    EXPECT_GT(std::fabs(p.angles.y - 0.3f), 0.1f);
    // The next frame starts a cross-fade that holds the current pose (keep
    // fraction 1): the additive layer of the last frame is taken out and
    // not applied again.
    additive->setWeight(0.0f, nullptr);
    base->player().fader.state = WeightFader::kFadeOutPending;
    base->player().fader.lastStep = 1.0f / 60.0f;
    pose.evaluate();
    for (const cParts& q : skeleton.records) {
        EXPECT_NEAR(q.position.x, 0.5f, 1e-5f);
        EXPECT_NEAR(q.position.z, 0.5f, 1e-5f);
        for (float a : {q.angles.x, q.angles.y, q.angles.z}) EXPECT_NEAR(a, 0.3f, 1e-5f);
        EXPECT_NEAR(q.scale.y, 1.2f, 1e-5f);
    }
}

TEST_F(PoseLayers, AngleAddModeWrapsEveryAngle)
{
    play(uniformMotion(0.0f, 3.0f));
    std::vector<BoneValues> add;
    for (int16_t b = 0; b < 4; ++b) add.push_back({b, {{3, 1.0f}, {4, -1.0f}, {5, 2.0f}}});
    play(constantMotion(add, 1), Node::kFlagPoseList2, 1.0f);
    pose.evaluate();
    for (const cParts& p : skeleton.records) {
        EXPECT_NEAR(p.angles.x, WrapAngle(4.0f), 1e-6f);
        EXPECT_NEAR(p.angles.y, 2.0f, 1e-6f);
        EXPECT_NEAR(p.angles.z, WrapAngle(5.0f), 1e-6f);
        for (float a : {p.angles.x, p.angles.y, p.angles.z}) {
            EXPECT_GE(a, -kPi);
            EXPECT_LE(a, kPi);
        }
    }
}

TEST_F(PoseLayers, NoPosePartsAreLeftAloneByEveryList)
{
    setAll(-7.0f, 0.25f, 0.5f);
    skeleton.records[2].partFlags = cParts::kFlagNoPose;
    play(uniformMotion(1.0f, 1.0f));
    play(uniformMotion(2.0f, 1.0f), 0, 0.5f);
    play(uniformMotion(3.0f, 1.0f), Node::kFlagPoseList1);
    play(uniformMotion(4.0f, 1.0f), Node::kFlagPoseList2);
    for (int frame = 0; frame < 2; ++frame) {
        pose.evaluate();
        const cParts& p = skeleton.records[2];
        EXPECT_EQ(p.position.x, -7.0f);
        EXPECT_EQ(p.angles.y, 0.25f);
        EXPECT_EQ(p.scale.z, 0.5f);
        EXPECT_NE(skeleton.records[1].position.x, -7.0f);
    }
}

TEST_F(PoseLayers, NoCrossFadePartsTakeTheSampleAtOnce)
{
    setAll(0.0f, 0.0f, 1.0f);
    skeleton.records[3].partFlags = cParts::kFlagNoCrossFade;
    NodePlay* n = play(uniformMotion(2.0f, 0.0f), 0, 1.0f, 0.5f);
    n->update(1.0f / 60.0f, -1.0f);
    pose.evaluate();
    EXPECT_EQ(skeleton.records[3].position.x, 2.0f);
    EXPECT_NEAR(skeleton.records[2].position.x, 2.0f / 30.0f, 1e-6f);
}

TEST_F(PoseLayers, PresentGroupsOnly)
{
    setAll(5.0f, 0.0f, 3.0f);
    // Bone 1 has only a rotation; bone 2 a y translation, a y rotation and
    // a y scale, none of them the first channel of its group.
    NodePlay* n = play(constantMotion({{1, {{3, 0.0f}, {4, 0.5f}}}, {2, {{1, 9.0f}, {4, 1.0f}, {8, 2.0f}}}}),
                       NodePlay::kFlagPresentGroupsOnly);
    ASSERT_EQ(pose.kernelIndex(n->player()), PoseContext::kKernelCrossFade | PoseContext::kKernelPresent);
    pose.evaluate();
    const cParts& a = skeleton.records[1];
    EXPECT_EQ(a.position.x, 5.0f);
    EXPECT_EQ(a.scale.x, 3.0f);
    EXPECT_NEAR(a.angles.y, 0.5f, 1e-6f);
    const cParts& b = skeleton.records[2];
    EXPECT_EQ(b.position.y, 5.0f) << "channel 1 without channel 0 is no translation group";
    EXPECT_EQ(b.scale.x, 3.0f) << "channel 8 without channel 7 is no scale group";
    EXPECT_EQ(b.angles.y, 0.0f) << "channel 4 without channel 3 is no rotation group";
}

TEST_F(PoseLayers, RetargetTable)
{
    struct Case {
        const char* what;
        float factor;  // r = factor x b; 0: r = 0
    };
    TestSkeleton reference{{0, 1, 2, 3}};
    for (const Case& c : {Case{"r = 0", 0.0f}, Case{"r = b", 1.0f}, Case{"r = -2b", -2.0f}}) {
        for (size_t i = 0; i < 4; ++i)
            reference.bases[i] = {{c.factor * skeleton.bases[i].x, c.factor * skeleton.bases[i].y,
                                   c.factor * skeleton.bases[i].z},
                                  1.0f};
        reference.commit();
        ASSERT_TRUE(pose.setReferenceModel(reference.data()));
        for (NodePlay* n : nodes) pool().destroy(n);
        nodes.clear();
        NodePlay* n = play(constantMotion({{1, {{0, 1.0f}, {1, -2.0f}, {2, 3.0f}}}}));
        // A fading player: retargeting alone takes no cross-fade.
        n->player().fader.state = WeightFader::kFadingIn;
        n->player().fader.lastStep = 1.0f / 60.0f;
        n->player().fader.duration = 1.0f;
        ASSERT_EQ(pose.kernelIndex(n->player()), PoseContext::kKernelCrossFade | PoseContext::kKernelRetarget);
        pose.evaluate();
        const float s[3] = {1.0f, -2.0f, 3.0f};
        const float b[3] = {skeleton.bases[1].x, skeleton.bases[1].y, skeleton.bases[1].z};
        const float got[3] = {skeleton.records[1].position.x, skeleton.records[1].position.y,
                              skeleton.records[1].position.z};
        for (int k = 0; k < 3; ++k) {
            if (b[k] == 0.0f) continue;
            const float want = c.factor == 0.0f ? b[k] + s[k] : s[k] / std::fabs(c.factor);
            EXPECT_NEAR(got[k], want, 1e-6f) << c.what << " axis " << k;
        }
        pose.setReferenceModel(nullptr);
    }
    EXPECT_EQ(reference.data()->referenceCount(), 0);
}

TEST_F(PoseLayers, RootMovementScaledByThePartZeroLengths)
{
    TestSkeleton reference{{0, 1, 2, 3}, -2.0f};
    const std::string motion = constantMotion({{-1, {{0, 4.0f}, {1, 0.0f}, {2, 0.0f}}}});
    for (uint32_t flags : {0u, NodePlay::kFlagRootUnscaled}) {
        for (bool held : {false, true}) {
            pose.setReferenceModel(held ? reference.data() : nullptr);
            NodePlay* n = play(motion, flags);
            PartSample current{}, previous{};
            ASSERT_TRUE(n->getRootMotion(&current, &previous, &skeleton.model));
            const float want = held && !flags ? 2.0f : 4.0f;
            EXPECT_NEAR(current.position.x, want, 1e-6f) << "flags " << flags << " reference " << held;
            pool().destroy(n);
            nodes.pop_back();
        }
    }
    pose.setReferenceModel(nullptr);
}

// ---------------------------------------------------------------- through the unit

class PoseThroughUnit : public AnimationUnitTest {};

TEST_F(PoseThroughUnit, TwoBoneStripWorldMatrices)
{
    FakeEntity entity;
    ASSERT_TRUE(entity.model.partsBlock.create(2, 1));
    cParts* parts = entity.model.partsBlock.records;
    TestModelData data;
    data.set({0, 1}, {{{0.0f, 1.0f, 0.0f}, 1.0f}, {{2.0f, 0.0f, 0.0f}, 1.0f}});
    parts[0].partNumber = 0;
    parts[0].parent = &entity.model;
    parts[1].partNumber = 1;
    parts[1].parent = &parts[0];
    entity.model.modelData = &data.data;
    // Bone 0 at (0, 1, 0) turned a quarter about y; bone 1 at (2, 0, 0)
    // turned a quarter about z, scaled 0.5 along x.
    const std::string motion = constantMotion({{0, {{0, 0.0f}, {1, 1.0f}, {2, 0.0f}, {4, kHalfPi}}},
                                               {1, {{0, 2.0f}, {5, kHalfPi}, {7, 0.5f}}}});
    AnimationUnit unit;
    ASSERT_TRUE(bind(unit, entity, 0x20010, Hw::cFilePackage()));
    unit.options |= AnimationUnit::kOptionNoRootMotion;
    ASSERT_EQ(unit.startMotion({motion.data(), motion.size()}, "strip", 0, 0.0f, 1.0f, 0, 0.0f, 1.0f), 0);
    unit.update();
    unit.updatePost();
    entity.model.requestPartsUpdate();
    // Row vectors: bone 0's x axis turns to -z, so bone 1 sits 2 along -z
    // from (0, 1, 0); its own x axis turns to +y in its parent, i.e. stays
    // +y in the world, scaled by 0.5.
    const Hw::cMatrix& w0 = parts[0].worldMatrix;
    const Hw::cMatrix& w1 = parts[1].worldMatrix;
    const float want0[4][4] = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 1}};
    const float want1[4][4] = {{0, 0.5f, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {0, 1, -2, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(w0.m[r][c], want0[r][c], 1e-5f) << "part 0 [" << r << "][" << c << "]";
            EXPECT_NEAR(w1.m[r][c], want1[r][c], 1e-5f) << "part 1 [" << r << "][" << c << "]";
        }
    unit.release();
}

}  // namespace
