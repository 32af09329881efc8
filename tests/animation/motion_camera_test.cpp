// The motion camera: the camera sample mixed over the three player lists,
// the end rules of the camera block, the dominant motion's name, and the
// unit's sequence queries over two playing motions.
#include <cmath>
#include <list>

#include "animation/AnimationUnit.h"
#include "animation/NodePlay.h"
#include "animation/PoseContext.h"
#include "animation_test_support.h"
#include "animation_unit_support.h"
#include "motion_fixture.h"
#include "sequence_support.h"

using namespace animtest;
using Animation::MotionImage;
using Animation::Motion::NodePlay;
using qtxtools::MotionTrack;

namespace {

// A half-second motion whose camera pair 0 stands still: position (x, 0, 0),
// target (x + 1, 2, 0), up (0, 1, 0), the angle value and the further value
// (both read as angles, so kept within [-pi, pi]).
std::vector<uint8_t> cameraMotion(float x, float angle, float further)
{
    qtxtools::MotionDescription d;
    d.flags = 0x2;
    d.frameCount = 31;
    d.tracks.push_back(MotionTrack::constantValue(-1, 0, 0.0f));
    d.tracks.push_back(MotionTrack::constantValue(0x7000, 0, x));
    d.tracks.push_back(MotionTrack::constantValue(0x7000, 14, angle));
    d.tracks.push_back(MotionTrack::constantValue(0x7000, 15, further));
    d.tracks.push_back(MotionTrack::constantValue(0x7001, 0, x + 1.0f));
    d.tracks.push_back(MotionTrack::constantValue(0x7001, 1, 2.0f));
    return qtxtools::writeMotion(d);
}

class MotionCameraTest : public AnimationSystem {
protected:
    void SetUp() override
    {
        AnimationSystem::SetUp();
        recorder.install();
        pose.build(&context);
        context.pose = &pose;
    }
    void TearDown() override
    {
        for (NodePlay* n : made) pool().destroy(n);
        pose.release();
        AnimationSystem::TearDown();
    }
    NodePlay* play(const std::vector<uint8_t>& file, float weight, uint32_t list = 0)
    {
        files.push_back(file);
        NodePlay* n = pool().create<NodePlay>();
        const uint32_t flags = list == 1 ? Animation::Motion::Node::kFlagPoseList1
                               : list == 2 ? Animation::Motion::Node::kFlagPoseList2
                                           : 0;
        n->setup(-1, list == 0 ? "base" : "layer", flags, nullptr);
        made.push_back(n);
        EXPECT_TRUE(n->attachMotion(context, MotionImage(files.back().data(), files.back().size()), 0, 0, 1));
        n->player().weight = weight;
        return n;
    }
    bool sample(float out[14]) { return pose.sampleCamera(out); }

    seqtest::Recorder recorder;
    AnimationUnitContext context;
    Animation::PoseContext pose;
    std::list<std::vector<uint8_t>> files;
    std::vector<NodePlay*> made;
};

TEST_F(MotionCameraTest, BaseListMeanAndFallback)
{
    float out[14];
    EXPECT_FALSE(sample(out)) << "no players";
    NodePlay* a = play(cameraMotion(2.0f, 0.4f, 1.0f), 0.5f);
    ASSERT_TRUE(sample(out));
    EXPECT_FLOAT_EQ(out[0], 2.0f) << "one player gives its own sample whatever its weight";
    EXPECT_FLOAT_EQ(out[4], 3.0f);
    EXPECT_FLOAT_EQ(out[5], 2.0f);
    EXPECT_FLOAT_EQ(out[9], 1.0f);
    EXPECT_FLOAT_EQ(out[12], 0.4f);
    EXPECT_FLOAT_EQ(out[13], 1.0f);

    a->player().weight = 1.0f;
    play(cameraMotion(6.0f, 0.8f, 2.0f), 3.0f);
    ASSERT_TRUE(sample(out));
    EXPECT_FLOAT_EQ(out[0], 0.25f * 2.0f + 0.75f * 6.0f);
    EXPECT_FLOAT_EQ(out[4], 0.25f * 3.0f + 0.75f * 7.0f);
    EXPECT_FLOAT_EQ(out[12], 0.25f * 0.4f + 0.75f * 0.8f);
    EXPECT_FLOAT_EQ(out[13], 0.25f * 1.0f + 0.75f * 2.0f);

    for (NodePlay* n : made) n->player().weight = 0.0f;
    ASSERT_TRUE(sample(out));
    EXPECT_FLOAT_EQ(out[0], 2.0f) << "all weights 0: pair 0 of the first player";
}

TEST_F(MotionCameraTest, OverrideReplacesAndAdditiveWraps)
{
    play(cameraMotion(2.0f, 3.0f, 1.0f), 1.0f);
    play(cameraMotion(8.0f, 1.0f, 3.0f), 1.0f, 1);
    play(cameraMotion(8.0f, 1.0f, 3.0f), 1.0f, 1);
    float out[14];
    ASSERT_TRUE(sample(out));
    EXPECT_FLOAT_EQ(out[0], 8.0f) << "override weights summing to 2 replace the base";
    EXPECT_FLOAT_EQ(out[13], 3.0f);
    EXPECT_FLOAT_EQ(out[12], 1.0f);

    play(cameraMotion(1.0f, 3.0f, 0.5f), 1.0f, 2);
    ASSERT_TRUE(sample(out));
    EXPECT_FLOAT_EQ(out[0], 9.0f) << "additive adds w x sample";
    EXPECT_FLOAT_EQ(out[13], 3.0f) << "the further value is not added";
    EXPECT_NEAR(out[12], 4.0f - 2.0f * 3.14159265f, 1e-5f) << "angle wrapped into [-pi, pi]";
    EXPECT_LE(std::fabs(out[12]), 3.14159266f);
    EXPECT_NEAR(out[8] * out[8] + out[9] * out[9] + out[10] * out[10], 1.0f, 1e-5f) << "up normalised";
}

TEST_F(MotionCameraTest, EndRulesAndTheCameraRequest)
{
    AnimationUnit::MotionCamera camera;
    cObj* model = reinterpret_cast<cObj*>(&recorder);
    camera.model = model;
    camera.start(false);
    camera.update(&context);
    EXPECT_EQ(camera.mode, 1u) << "no motion: nothing changes";
    EXPECT_TRUE(recorder.cameras.empty());

    play(cameraMotion(2.0f, 0.5f, 0.7f), 1.0f);
    camera.update(&context);
    ASSERT_EQ(recorder.cameras.size(), 1u);
    EXPECT_EQ(camera.mode, 0u) << "end rule 0: one pose step";
    const seqtest::Camera& c = recorder.cameras[0];
    EXPECT_EQ(c.position[0], 2.0f);
    EXPECT_EQ(c.target[0], 3.0f);
    EXPECT_EQ(c.up[1], 1.0f);
    EXPECT_EQ(c.a, 0.5f);
    EXPECT_FLOAT_EQ(c.b, 0.7f);
    EXPECT_EQ(c.model, model);
    EXPECT_EQ(c.value, -1);
    camera.update(&context);
    EXPECT_EQ(recorder.cameras.size(), 1u);

    camera.endRule = 1;
    camera.start(false);
    for (int i = 0; i < 3; ++i) camera.update(&context);
    EXPECT_EQ(recorder.cameras.size(), 4u);
    EXPECT_EQ(camera.mode, 1u) << "end rule 1 lasts while samples come";
    pose.leave(&made[0]->player());
    play(qtxtools::writeMotion(walkCycle()), 1.0f);  // no camera tracks
    camera.update(&context);
    EXPECT_EQ(camera.mode, 0u) << "end rule 1 ends on a step without a sample";

    camera.endRule = 2;
    camera.start(true);
    camera.mode |= AnimationUnit::MotionCamera::kCut;
    camera.update(&context);
    EXPECT_EQ(recorder.cuts, 1);
    EXPECT_EQ(recorder.cameras.size(), 4u) << "held: no request";
    EXPECT_EQ(camera.mode, 7u) << "other end rules: no automatic end";
}

// ---- the unit

constexpr uint32_t kEm0010 = 0x20010;

testsupport::PackageFiles twoMotionFiles()
{
    auto attack = [](const char* no, const char* start, const char* end) {
        return seqtest::file("AttackTrack", {{{"No", no}, {"StartTime", start}, {"EndTime", end}}});
    };
    auto text = [](const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); };
    const std::string walk = motionString(walkCycle());
    return {{"em0010_a310.mot", walk},
            {"em0010_w100.mot", walk},
            {"em0010_a310_0_seq.bxm", text(attack("1", "0", "0.3"))},
            {"em0010_a310_1_seq.bxm", text(attack("2", "0", "0.3"))},
            {"em0010_a310_3_seq.bxm", text(attack("9", "0", "0.3"))},
            {"em0010_w100_0_seq.bxm", text(seqtest::file("AttackTrack", {{{"No", "3"}, {"StartTime", "0"},
                                                                           {"EndTime", "0.3"}},
                                                                          {{"No", "4"}, {"StartTime", "0.4"},
                                                                           {"EndTime", "0.45"}}}))},
            {"em0010_w100_1_seq.bxm", text(seqtest::file("FlagsTrack", {{{"Flag0", "6"}, {"EndTime", "0.3"}}}))}};
}

TEST_F(AnimationUnitTest, UnitCollectsTheActiveWindowsOfItsMotionsInTableOrder)
{
    const Hw::cFilePackage package = PackageStore::instance().add(kEm0010, twoMotionFiles());
    FakeEntity entity;
    AnimationUnit unit;
    ASSERT_TRUE(bind(unit, entity, kEm0010, package));
    ASSERT_EQ(unit.playMotion("a310", 0, 0.0f, 1.0f, 0, 0.0f, 1.0f), 0);
    ASSERT_EQ(unit.playMotion("w100", 1, 0.0f, 1.0f, 0, 0.0f, 1.0f), 1);
    auto* a = kindCast<NodePlay>(unit.motionUnit.getSlotNode(0));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getSequenceCount(), 2) << "_0 and _1; the numbering stops at the first gap";
    Animation::SequenceAttackData out[16];
    ASSERT_EQ(unit.collectSequenceEntries(out, 16), 3);
    EXPECT_EQ(out[0].no, 1);
    EXPECT_EQ(out[1].no, 2);
    EXPECT_EQ(out[2].no, 3);
    EXPECT_EQ(unit.collectSequenceEntries(out, 2), 2) << "max";
    EXPECT_EQ(unit.getSequenceFlags(0), 6u);
    EXPECT_STREQ(unit.getDominantMotionName(), "a310");
    kindCast<NodePlay>(unit.motionUnit.getSlotNode(1))->player().weight = 2.0f;
    EXPECT_STREQ(unit.getDominantMotionName(), "w100");
    // Muted nodes answer nothing.
    a->setFlags(Animation::Motion::Node::kFlagMuted, true);
    EXPECT_EQ(unit.collectSequenceEntries(out, 16), 1);
    // The effect controllers of a sequence node: none after it stopped.
    unit.release();
}

}  // namespace
