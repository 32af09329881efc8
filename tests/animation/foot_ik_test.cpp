// The foot work on a two-legged skeleton: pelvis drop, leg solve, smoothing,
// the window clamp, the contact factor and restoring.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "animation/FootIk2.h"
#include "pose_support.h"
#include "system/math/Quaternion.h"
#include "system/math/Vector.h"

namespace {

using Animation::FootIk2;
using Animation::FootIk2Param;
using AnimationActor::GroundHit;

// The ground the test query reports: a height per sole part and a normal.
struct Ground {
    float height[16] = {};
    Hw::cVec3 normal{0.0f, 1.0f, 0.0f};
};
Ground gGround;

bool testGround(GroundHit* out, const Hw::cVec4& start, const Hw::cVec4&, Entity*, int32_t part)
{
    out->hit = 1;
    out->position = {{start.x, gGround.height[part & 15], start.z}, 1.0f};
    out->normal = {gGround.normal, 0.0f};
    return true;
}

// Part 0 the pelvis; legs of hip, knee, ankle, sole: 1-4 and 5-8. The
// soles rest 0.08 above the model root.
struct Legs {
    std::vector<int16_t> numbers{0, 1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<Hw::cVec4> local;
    animtest::TestModelData data;
    cObj model;
    AnimationUnitContext context;
    FootIk2 ik;
    FootIk2Param param;

    explicit Legs(float smoothing = 0.0f)
    {
        gGround = Ground{};
        AnimationActor::Services s;
        s.groundQuery = testGround;
        AnimationActor::setServices(s);
        local = {{{0, 1.08f, 0}, 1}};
        for (float side : {0.1f, -0.1f}) {
            local.push_back({{side, -0.05f, 0}, 1});
            local.push_back({{0, -0.45f, 0.04f}, 1});
            local.push_back({{0, -0.42f, -0.04f}, 1});
            local.push_back({{0, -0.08f, 0.06f}, 1});
        }
        data.set(numbers, local);
        model.partsBlock.create(9, 1);
        model.modelData = &data.data;
        cParts* r = model.partsBlock.records;
        for (int i = 0; i < 9; ++i) {
            r[i].partNumber = numbers[i];
            r[i].position = local[i];
        }
        r[0].parent = &model;
        for (int leg = 0; leg < 2; ++leg) {
            r[1 + 4 * leg].parent = &r[0];
            for (int j = 1; j < 4; ++j) r[1 + 4 * leg + j].parent = &r[4 * leg + j];
        }
        pose();
        context.model = &model;
        param.ankle0 = 3;
        param.sole0 = 4;
        param.ankle1 = 7;
        param.sole1 = 8;
        param.pelvis = 0;
        param.smoothing = smoothing;
        EXPECT_TRUE(ik.attach(&context, &param));
    }
    ~Legs() { AnimationActor::setServices({}); }
    cParts& part(int i) { return model.partsBlock.records[i]; }
    void pose()
    {
        for (int i = 0; i < 9; ++i) part(i).updateMatrix();
    }
    Hw::cVec3 at(int i) { return {part(i).worldMatrix.m[3][0], part(i).worldMatrix.m[3][1], part(i).worldMatrix.m[3][2]}; }
    void frame()
    {
        ik.restoreParts();
        pose();
        ik.prepare();
        ik.apply();
    }
};

TEST(FootIk, AttachFindsLegsAndRestHeights)
{
    Legs legs;
    EXPECT_EQ(legs.ik.enabled, 1u);
    EXPECT_EQ(legs.ik.legs[0].knee, &legs.part(2));
    EXPECT_EQ(legs.ik.legs[0].hip, &legs.part(1));
    EXPECT_NEAR(legs.ik.legs[1].soleRest, 0.08f, 1e-6f);
    EXPECT_NEAR(legs.ik.legs[1].hipRest, 1.03f, 1e-6f);

    const std::vector<std::pair<const char*, FootIk2Param>> bad = {
        {"missing sole", [&] { auto p = legs.param; p.sole1 = 40; return p; }()},
        {"missing ankle", [&] { auto p = legs.param; p.ankle0 = -1; return p; }()},
        {"ankle without two ancestors", [&] { auto p = legs.param; p.ankle0 = 1; return p; }()},
        {"missing pelvis", [&] { auto p = legs.param; p.pelvis = 12; return p; }()},
    };
    for (const auto& [name, p] : bad) {
        FootIk2 other;
        Animation::PostControl::WorkChain chain;
        EXPECT_FALSE(chain.add(other, &legs.context, &p)) << name;
        EXPECT_EQ(chain.head(), nullptr) << name;
    }
}

TEST(FootIk, PelvisDropsByTheSmallerOffsetAndTheLegsReachTheirTargets)
{
    for (const float w : {1.0f, 0.5f}) {
        Legs legs;
        legs.ik.setWeightNow(w);
        gGround.height[4] = 0.2f;
        gGround.height[8] = 0.5f;
        const Hw::cVec3 a0 = legs.at(3), a1 = legs.at(7);
        const float pelvisY = legs.part(0).position.y;
        legs.ik.prepare();
        ASSERT_TRUE(legs.ik.apply());
        EXPECT_NEAR(legs.ik.legs[0].offset, 0.2f, 1e-5f);
        EXPECT_NEAR(legs.ik.legs[1].offset, 0.5f, 1e-5f);
        EXPECT_NEAR(legs.ik.pelvis.offset, 0.2f, 1e-5f);
        EXPECT_NEAR(legs.part(0).position.y - pelvisY, 0.2f * w, 1e-6f);
        EXPECT_TRUE(legs.part(1).partFlags & cParts::kFlagChanged);
        // Rebuilt from the written rotations, the ankles stand where the
        // solve put them: leg 0 with the pelvis, leg 1 0.3 x w higher.
        legs.pose();
        EXPECT_NEAR(legs.at(3).y, a0.y + 0.2f * w, 1e-4f) << w;
        EXPECT_NEAR(legs.at(7).y, a1.y + 0.5f * w, 1e-4f) << w;
        EXPECT_NEAR(legs.at(3).z, a0.z, 1e-4f);
        EXPECT_NEAR(legs.at(7).z, a1.z, 1e-4f);
        EXPECT_NEAR(legs.at(7).x, a1.x, 1e-4f);
    }
}

TEST(FootIk, SmoothingMovesThePelvisHalfWayEachFrame)
{
    Legs legs(0.5f);
    gGround.height[4] = gGround.height[8] = 0.2f;
    const float want[] = {0.1f, 0.15f, 0.175f};
    for (float p : want) {
        legs.frame();
        EXPECT_NEAR(legs.ik.pelvis.offset, p, 1e-5f);
    }
}

TEST(FootIk, TheWindowClampsTheProbe)
{
    struct Case {
        float low, high, ground, want;
    };
    for (const Case c : {Case{-0.1f, 0.1f, 0.3f, 0.1f}, Case{0.0f, 0.0f, 0.3f, 0.3f}, Case{-0.1f, 0.1f, -0.4f, -0.1f},
                         Case{-0.1f, 0.1f, 0.05f, 0.05f}}) {
        Legs legs;
        legs.ik.legs[0].windowLow = c.low;
        legs.ik.legs[0].windowHigh = c.high;
        gGround.height[4] = c.ground;
        legs.ik.prepare();
        EXPECT_NEAR(legs.ik.legs[0].probe.position.y, c.want, 1e-6f);
    }
}

TEST(FootIk, ATiltedSoleGetsNoGroundAlignment)
{
    auto ankleTurned = [](float soleTilt) {
        Legs legs;
        gGround.normal = {0.0f, std::cos(0.3f), std::sin(0.3f)};
        Hw::cQuat q;
        QuaternionRotationAxis(&q, {1.0f, 0.0f, 0.0f}, soleTilt);
        legs.part(4).rotation = q;
        legs.pose();
        const Hw::cMatrix before = legs.part(3).worldMatrix;
        legs.ik.prepare();
        EXPECT_TRUE(legs.ik.apply());
        float change = 0.0f;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) change += std::fabs(legs.part(3).worldMatrix.m[r][c] - before.m[r][c]);
        return change;
    };
    EXPECT_GT(ankleTurned(0.0f), 1e-3f);
    EXPECT_EQ(ankleTurned(1.2f), 0.0f);
}

TEST(FootIk, RestoreBringsBackTheSavedRotationsExactly)
{
    Legs legs;
    for (int i = 0; i < 9; ++i) legs.part(i).angles = {{0.01f * i, -0.02f * i, 0.03f}, 1.0f};
    Hw::cVec4 before[9];
    for (int i = 0; i < 9; ++i) before[i] = legs.part(i).angles;
    const float pelvisY = legs.part(0).position.y;
    gGround.height[4] = 0.1f;
    gGround.height[8] = 0.3f;
    legs.ik.prepare();
    ASSERT_TRUE(legs.ik.apply());
    EXPECT_NE(legs.part(6).angles.x, before[6].x);
    legs.ik.restoreParts();
    for (int i = 0; i < 9; ++i) EXPECT_EQ(std::memcmp(&before[i], &legs.part(i).angles, sizeof before[i]), 0) << i;
    EXPECT_EQ(legs.part(0).position.y, pelvisY);
    EXPECT_EQ(legs.ik.legs[0].modified + legs.ik.legs[1].modified + legs.ik.pelvis.modified, 0u);

    legs.ik.setWeightNow(0.0f);  // faded out: nothing
    EXPECT_FALSE(legs.ik.apply());
    legs.ik.reset();
    EXPECT_EQ(legs.ik.fader.weight, 1.0f);
    EXPECT_EQ(legs.ik.pelvis.offset, 0.0f);
}

TEST(FootIk, StubGroundIsAtTheActorsHeight)
{
    AnimationActor::setServices({});
    GroundHit hit;
    ASSERT_TRUE(AnimationActor::groundQuery(&hit, {{1.0f, 2.0f, 3.0f}, 1.0f}, {{0, 0, 0}, 1}, nullptr, 4));
    EXPECT_EQ(hit.hit, 1u);
    EXPECT_EQ(hit.position.x, 1.0f);
    EXPECT_EQ(hit.position.z, 3.0f);
    EXPECT_EQ(hit.normal.y, 1.0f);
}

}  // namespace

namespace {

TEST(FootIk, LegsWithoutASolutionAreSkippedForTheFrame)
{
    {
        Legs legs;  // no sole height: the contact factor would divide by 0
        legs.ik.legs[0].soleRest = 0.0f;
        gGround.height[8] = 0.2f;
        const Hw::cVec4 hip = legs.part(1).angles;
        legs.ik.prepare();
        EXPECT_TRUE(legs.ik.apply());
        EXPECT_EQ(legs.ik.legs[0].modified, 0u);
        EXPECT_EQ(std::memcmp(&hip, &legs.part(1).angles, sizeof hip), 0);
        EXPECT_EQ(legs.ik.legs[1].modified, 1u);
    }
    {
        Legs legs;  // the ankle target on the hip: no distance to solve over
        legs.part(7).worldMatrix.m[3][0] = legs.part(5).worldMatrix.m[3][0];
        legs.part(7).worldMatrix.m[3][1] = legs.part(5).worldMatrix.m[3][1];
        legs.part(7).worldMatrix.m[3][2] = legs.part(5).worldMatrix.m[3][2];
        legs.ik.prepare();
        legs.ik.apply();
        EXPECT_EQ(legs.ik.legs[1].modified, 0u);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(legs.part(6).worldMatrix.m[r][c]));
    }
}

}  // namespace
