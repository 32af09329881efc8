// The play node: attach checks, pose-list enrolment, jumps, the stop rule,
// frame conversion, root queries of a written walk cycle and the unit's
// operations on play nodes.
#include <cmath>
#include <cstring>

#include "animation/NodePlay.h"
#include "animation/PoseContext.h"
#include "animation_test_support.h"
#include "motion_fixture.h"

using namespace animtest;
using Animation::MotionImage;
using Animation::PoseContext;
using Animation::WeightFader;
using Animation::Motion::MotionClock;
using Animation::Motion::NodePlay;

namespace {

class NodePlayTest : public AnimationSystem {
protected:
    void SetUp() override
    {
        AnimationSystem::SetUp();
        pose.build(&context);
        walk = qtxtools::writeMotion(walkCycle());  // 31 frames: 0.5 s, z travels 1.5
    }
    void TearDown() override
    {
        for (NodePlay* n : made) pool().destroy(n);
        pose.release();
        AnimationSystem::TearDown();
    }
    NodePlay* start(uint32_t flags, float blend = 0.0f, float at = 0.0f, float rate = 1.0f,
                    const std::vector<uint8_t>* file = nullptr)
    {
        const std::vector<uint8_t>& f = file ? *file : walk;
        NodePlay* n = pool().create<NodePlay>();
        EXPECT_NE(n, nullptr);
        n->setup(-1, "walk", flags, nullptr);
        made.push_back(n);
        if (!n->attachMotion(context, MotionImage(f.data(), f.size()), blend, at, rate)) return nullptr;
        return n;
    }
    static void step(NodePlay* n, int frames = 1)
    {
        for (int i = 0; i < frames; ++i) n->update(1.0f / 60.0f, -1.0f);
    }

    AnimationUnitContext context;
    PoseContext pose;
    std::vector<uint8_t> walk;
    std::vector<NodePlay*> made;
};

TEST_F(NodePlayTest, AttachRefusesWhatIsNotASoundMotion)
{
    const std::string hkx = "HKX-b100 packfile";
    std::vector<uint8_t> cut(walk.begin(), walk.end() - 3);
    NodePlay* n = pool().create<NodePlay>();
    made.push_back(n);
    n->setup(-1, "x", 0, nullptr);
    EXPECT_FALSE(n->attachMotion(context, MotionImage(nullptr, 0), 0, 0, 1));
    EXPECT_FALSE(n->attachMotion(context, MotionImage(hkx.data(), hkx.size()), 0, 0, 1)) << "not a motion file";
    EXPECT_FALSE(n->attachMotion(context, MotionImage(cut.data(), cut.size()), 0, 0, 1)) << "truncated";
    EXPECT_FALSE(n->attachMotion(context, MotionImage(walk.data(), 0), 0, 0, 1)) << "no size";
    AnimationUnitContext noPose;
    EXPECT_FALSE(n->attachMotion(noPose, MotionImage(walk.data(), walk.size()), 0, 0, 1));
    EXPECT_EQ(pose.getList(0).count, 0u);
    ASSERT_TRUE(n->attachMotion(context, MotionImage(walk.data(), walk.size()), 0, 0, 1));
    EXPECT_FALSE(n->attachMotion(context, MotionImage(walk.data(), walk.size()), 0, 0, 1)) << "second attach";
    EXPECT_FLOAT_EQ(n->getFrameCount(), 0.5f);
    EXPECT_EQ(n->player().weight, 1.0f);
    EXPECT_EQ(n->player().previousWeight, -1.0f);
    EXPECT_EQ(n->player().fader.state, WeightFader::kIn);
}

TEST_F(NodePlayTest, PoseListsByFlagsAndMirrorTable)
{
    const int16_t pairs[] = {10, 11};
    pose.setMirrorPairs(pairs, 1);
    NodePlay* base = start(0);
    NodePlay* over = start(0x40000);
    NodePlay* add = start(0x10 | NodePlay::kFlagMirror);
    ASSERT_TRUE(base && over && add);
    EXPECT_EQ(pose.getList(0).count, 1u);
    EXPECT_EQ(pose.getList(1).count, 1u);
    EXPECT_EQ(pose.getList(2).count, 1u);
    EXPECT_EQ(pose.getList(2).head, &add->player());
    add->player().reader.seekBone(0);
    EXPECT_TRUE(add->player().reader.isMirrored());
    base->player().reader.seekBone(0);
    EXPECT_FALSE(base->player().reader.isMirrored());
    base->setFlags(0x40000, true);
    EXPECT_EQ(pose.getList(0).count, 0u);
    EXPECT_EQ(pose.getList(1).count, 2u);
    EXPECT_TRUE(base->testFlags(0x40000));
    over->setFlags(0x40000, false);
    EXPECT_EQ(pose.getList(0).head, &over->player());
    pool().destroy(add);
    made.pop_back();
    EXPECT_EQ(pose.getList(2).count, 0u);
    EXPECT_EQ(pose.getList(2).head, nullptr);
    // Building the context again lets its players go; they leave nothing.
    pose.build(&context);
    EXPECT_FALSE(base->player().flags & Animation::Motion::MotionPlayer::kEnrolled);
    base->release();
    EXPECT_EQ(pose.getList(1).count, 0u);
    EXPECT_FALSE(pose.hasPlayers());
}

TEST_F(NodePlayTest, SetFrameJumpsWhileKeepPreviousCountsTheWay)
{
    std::vector<uint8_t> second = qtxtools::writeMotion(walkCycle(61));  // 1.0 s
    NodePlay* n = start(0, 0.0f, 0.0f, 1.0f, &second);
    ASSERT_NE(n, nullptr);
    step(n, 3);
    ASSERT_TRUE(n->setFrame(0.5f, nullptr));
    step(n);
    const MotionClock& c = n->player().clock;
    EXPECT_EQ(c.time, 0.5f);
    EXPECT_EQ(c.step, 0.0f);
    PartSample cur{}, prev{};
    ASSERT_TRUE(n->getRootMotion(&cur, &prev, nullptr));
    EXPECT_EQ(cur.position.z, prev.position.z) << "a jump reports no movement";

    ASSERT_TRUE(n->setFrame(0.8f, nullptr));
    step(n);
    ASSERT_TRUE(n->setFrameKeepPrevious(0.2f, nullptr));
    EXPECT_FLOAT_EQ(c.previousTime, 0.8f);
    step(n);
    EXPECT_NEAR(c.step, 0.4f, 1e-6f) << "from 0.8 through the end to 0.2";
    EXPECT_NEAR(c.time, 0.2f, 1e-6f);
    EXPECT_EQ(c.wrapsThisStep, 1);
    EXPECT_TRUE(n->isEnd());
    EXPECT_NEAR(n->getTotalFrame(), 1.2f, 1e-6f);
    // A caller that does not own the node is refused; -1 is the natural start.
    NodePlay owner, stranger;
    n->setOwner(&owner);
    EXPECT_FALSE(n->setFrame(0.0f, &stranger));
    EXPECT_FALSE(n->setFrameKeepPrevious(0.0f, &stranger));
    EXPECT_TRUE(n->setFrame(-1.0f, &owner));
    EXPECT_EQ(c.time, 0.0f);
    n->setOwner(nullptr);
}

}  // namespace

namespace {

TEST_F(NodePlayTest, NegativeRateFromTheNaturalStartPlaysBackwards)
{
    NodePlay* n = start(0, 0.0f, -1.0f, -1.0f);
    ASSERT_NE(n, nullptr);
    EXPECT_FLOAT_EQ(n->getFrame(), 0.5f);
    step(n, 2);
    EXPECT_NEAR(n->getFrame(), 0.5f - 1.0f / 60.0f, 1e-6f);
    EXPECT_EQ(n->player().clock.direction, -1);
}

TEST_F(NodePlayTest, FrameSnapFloorsToWholeFrames)
{
    NodePlay* snap = start(NodePlay::kFlagFrameSnap);
    NodePlay* plain = start(0);
    ASSERT_TRUE(snap && plain);
    EXPECT_EQ(snap->player().timeToFrame(0.51f), 30.0f);
    EXPECT_NEAR(plain->player().timeToFrame(0.51f), 30.6f, 1e-4f);
}

TEST_F(NodePlayTest, StopCutsOrdinaryMotionsAndFadesLayers)
{
    NodePlay* plain = start(0);
    NodePlay* layer = start(0x10);
    ASSERT_TRUE(plain && layer);
    plain->stop(nullptr, 0.3f);
    EXPECT_EQ(plain->player().fader.state, WeightFader::kOut);
    EXPECT_TRUE(plain->isFinished());
    layer->stop(nullptr, 0.3f);
    EXPECT_EQ(layer->player().fader.state, WeightFader::kFadingOut);
    EXPECT_FALSE(layer->isFinished());
    step(layer, 9);
    EXPECT_NEAR(layer->player().fader.weight, 0.5f, 1e-4f);
    step(layer, 9);
    EXPECT_TRUE(layer->isFinished());
    // A pending fade-out starts with the time given later.
    NodePlay* pending = start(0x40000);
    pending->stop(nullptr, -1.0f);
    EXPECT_EQ(pending->player().fader.state, WeightFader::kFadeOutPending);
    pending->setFadeTime(0.2f);
    EXPECT_EQ(pending->player().fader.state, WeightFader::kFadingOut);
    // A pending fade-in: a duration <= 0 puts it fully in.
    NodePlay* waiting = start(0, -1.0f);
    EXPECT_EQ(waiting->player().fader.state, WeightFader::kFadeInPending);
    waiting->setFadeTime(0.0f);
    EXPECT_EQ(waiting->player().fader.state, WeightFader::kIn);
    EXPECT_EQ(waiting->player().fader.weight, 1.0f);
}

TEST_F(NodePlayTest, APoseOfOneFrameStillFadesOut)
{
    const std::vector<uint8_t> pose1 = qtxtools::writeMotion(walkCycle(1));
    NodePlay* n = start(0x10, 0.1f, 0.0f, 1.0f, &pose1);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->getFrameCount(), 0.0f);
    step(n, 6);
    EXPECT_EQ(n->player().fader.state, WeightFader::kIn);
    EXPECT_FALSE(n->isEnd()) << "a motion of one frame never reaches its end by playing";
    float length = -1, weight = -1;
    n->getSyncLength(&length, &weight);
    EXPECT_EQ(length, 0.0f);
    EXPECT_EQ(weight, 0.0f);
    n->stop(nullptr, 0.1f);
    step(n, 6);
    EXPECT_TRUE(n->isFinished());
}

TEST_F(NodePlayTest, LayersWithoutLoopFinishAtTheEnd)
{
    const struct {
        uint32_t flags;
        bool finished;
    } cases[] = {{0x10 | NodePlay::kFlagNoLoop, true},
                 {0x40000 | NodePlay::kFlagNoLoop, true},
                 {0x10 | NodePlay::kFlagNoLoop | NodePlay::kFlagNeverFinish, false},
                 {NodePlay::kFlagNoLoop, false},
                 {0x10, false}};
    for (const auto& c : cases) {
        NodePlay* n = start(c.flags);
        ASSERT_NE(n, nullptr);
        step(n, 40);
        EXPECT_EQ(n->isFinished(), c.finished) << std::hex << c.flags;
        if (c.flags & NodePlay::kFlagNoLoop) {
            EXPECT_EQ(n->getFrame(), 0.5f);
            EXPECT_TRUE(n->isEnd());
            EXPECT_EQ(n->player().clock.rate, 0.0f);
        }
    }
}

// The root's movement summed over the steps of one loop.
struct Travel {
    float x = 0, y = 0, z = 0, yaw = 0;
};

Travel sumPartTransforms(NodePlay* n, int steps)
{
    Travel t;
    for (int i = 0; i < steps; ++i) {
        n->update(1.0f / 60.0f, -1.0f);
        PartSample s{};
        EXPECT_TRUE(n->getPartTransform(&s, 0));
        t.x += s.position.x;
        t.y += s.position.y;
        t.z += s.position.z;
        t.yaw += s.rotation.y;
    }
    return t;
}

TEST_F(NodePlayTest, RootMovementOverOneLoopEqualsTheTravel)
{
    NodePlay* n = start(0);
    ASSERT_NE(n, nullptr);
    n->update(1.0f / 60.0f, -1.0f);  // the start step
    const Travel one = sumPartTransforms(n, 30);
    EXPECT_NEAR(one.z, 1.5f, 1e-4f);
    EXPECT_NEAR(one.y, 0.0f, 1e-6f);
    EXPECT_EQ(one.yaw, 0.0f) << "rotation only with 0x1000000";
    const Travel two = sumPartTransforms(n, 30);
    EXPECT_NEAR(two.z, 1.5f, 1e-4f);

    // The same through getRootMotion's difference of samples.
    float z = 0.0f;
    for (int i = 0; i < 30; ++i) {
        n->update(1.0f / 60.0f, -1.0f);
        PartSample cur{}, prev{};
        ASSERT_TRUE(n->getRootMotion(&cur, &prev, nullptr));
        z += cur.position.z - prev.position.z;
    }
    EXPECT_NEAR(z, 1.5f, 1e-4f);

    // Flag 0x80: no movement at all.
    NodePlay* still = start(NodePlay::kFlagNoRootMotion);
    still->update(1.0f / 60.0f, -1.0f);
    const Travel none = sumPartTransforms(still, 30);
    EXPECT_EQ(none.z, 0.0f);
    EXPECT_EQ(none.y, 0.0f);
}

TEST_F(NodePlayTest, RootRotationAndRebuiltPrevious)
{
    const std::vector<uint8_t> turning = qtxtools::writeMotion(walkCycle(31, 0.05f, 0.01f));
    NodePlay* n = start(NodePlay::kFlagRootRotation | NodePlay::kFlagRebuildPrevious, 0.0f, 0.0f, 1.0f, &turning);
    ASSERT_NE(n, nullptr);
    // The start step: the previous time is rebuilt one step back through
    // the loop's end, so the movement is one frame's, not the whole pose.
    PartSample s{};
    n->update(1.0f / 60.0f, -1.0f);
    ASSERT_TRUE(n->getPartTransform(&s, 0));
    EXPECT_NEAR(s.position.y, 0.0f, 1e-5f);
    EXPECT_NEAR(s.rotation.y, 0.01f, 1e-4f);
    const Travel one = sumPartTransforms(n, 30);
    EXPECT_NEAR(one.yaw, 0.30f, 1e-3f);
}

TEST_F(NodePlayTest, FaderWeightScalesRootAxesUnlessExempt)
{
    NodePlay* n = start(NodePlay::kFlagRootUnweightedZ, 1.0f);  // fades in over 1 s
    ASSERT_NE(n, nullptr);
    n->update(1.0f / 60.0f, -1.0f);
    PartSample cur{}, prev{};
    n->update(1.0f / 60.0f, -1.0f);
    ASSERT_TRUE(n->getRootMotion(&cur, &prev, nullptr));
    EXPECT_LT(n->player().fader.weight, 0.1f);
    EXPECT_NEAR(cur.position.z, 0.05f, 1e-5f) << "z is exempt";
    EXPECT_NEAR(cur.position.y, n->player().fader.weight, 1e-6f) << "y = 1.0 x the fader weight";
    EXPECT_EQ(cur.weight, 1.0f);
    // The previous sample's weight is the weight at the query before.
    EXPECT_EQ(prev.weight, 1.0f);
    ASSERT_TRUE(n->setWeight(0.5f, nullptr));
    n->update(1.0f / 60.0f, -1.0f);
    ASSERT_TRUE(n->getRootMotion(&cur, &prev, nullptr));
    EXPECT_EQ(cur.weight, 0.5f);
    EXPECT_EQ(prev.weight, 1.0f);
    PartSample root{};
    ASSERT_TRUE(n->getRootTransform(&root, nullptr));
    EXPECT_NEAR(root.position.z, 0.1f, 1e-5f);
    EXPECT_EQ(root.weight, 0.5f);
    EXPECT_EQ(root.scale.x, 1.0f);
}

TEST_F(NodePlayTest, MotionWithoutRootReportsNothing)
{
    qtxtools::MotionDescription d;
    d.frameCount = 10;
    d.tracks.push_back(qtxtools::MotionTrack::constantValue(3, 0, 1.0f));
    const auto file = qtxtools::writeMotion(d);
    NodePlay* n = start(0, 0.0f, 0.0f, 1.0f, &file);
    ASSERT_NE(n, nullptr);
    step(n, 2);
    PartSample a = makeSample(7, 7, 7, 7), b = a;
    EXPECT_FALSE(n->getRootMotion(&a, &b, nullptr));
    EXPECT_FALSE(n->getPartTransform(&a, 0));
    EXPECT_FALSE(n->getRootTransform(&a, nullptr));
    EXPECT_EQ(a.position.x, 7.0f);
}

TEST_F(NodePlayTest, AFileThatIsNotASequenceIsRefused)
{
    NodePlay* n = start(0);
    Animation::SequenceTable table;
    n->setSequenceTable(&table);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(n->attachSequence("walk_0", "data", 5, nullptr), -1);
    EXPECT_EQ(n->getSpeedFactor(0.2f), 1.0f);
    EXPECT_EQ(n->getSequenceCount(), 0);
}

}  // namespace
