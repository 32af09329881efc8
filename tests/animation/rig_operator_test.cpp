// Rig operators: the six evaluated kinds on a small skeleton, the views and
// names, and the checks of a file against its size.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

#include "animation/RigOperatorBinding.h"
#include "lib/qtxtools/SopWriter.h"
#include "pose_support.h"
#include "system/hash/NameHash.h"
#include "system/math/Quaternion.h"
#include "system/math/Vector.h"

namespace {

using Animation::RigOperatorBinding;
using Animation::RigOperatorView;
using qtxtools::SopOperator;
using Param = qtxtools::SopOperator::Parameter;

struct Fixture {
    animtest::TestSkeleton skeleton{{0, 1, 2, 3}};
    RigOperatorBinding binding;
    std::vector<uint8_t> file;

    Fixture() { binding.setModel(&skeleton.model); }
    cParts& part(int16_t n) { return *skeleton.model.getParts(n); }
    void setSource(float x, float y, float z) { part(1).angles = {{x, y, z}, 1.0f}; }
    void run(const std::vector<SopOperator>& ops)
    {
        file = qtxtools::writeSop(ops);
        ASSERT_TRUE(binding.setData(file.data(), uint32_t(file.size())));
        binding.evaluate();
    }
};

Hw::cQuat quatOf(const cParts& p)
{
    Hw::cQuat q;
    QuaternionFromEuler(&q, Hw::cVec3{p.angles.x, p.angles.y, p.angles.z});
    return q;
}

// The same rotation, either sign.
void expectSameRotation(const Hw::cQuat& a, const Hw::cQuat& b, float tolerance = 1e-5f)
{
    const float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    EXPECT_NEAR(std::fabs(d), 1.0f, tolerance) << a.x << " " << a.y << " " << a.z << " " << a.w << " vs " << b.x << " "
                                               << b.y << " " << b.z << " " << b.w;
}

SopOperator op(const char* kind, std::vector<Param> params, int32_t out = 2, int32_t in = 1)
{
    return {kind, {{"OutXform", 3}, {"Outlocal", out}}, {{"InSource", in}}, std::move(params)};
}

TEST(RigOperator, NamesHashAsStored)
{
    EXPECT_EQ(NameHash("Outlocal"), 0x0FFEA2D0u);
    std::set<uint32_t> hashes;
    for (int i = 0; i < Animation::kRigOperatorNameCount; ++i) {
        const auto& n = Animation::rigOperatorNames()[i];
        EXPECT_EQ(n.hash, NameHash(n.name));
        hashes.insert(n.hash);
    }
    EXPECT_EQ(hashes.size(), size_t(Animation::kRigOperatorNameCount));
}

TEST(RigOperator, ViewReadsPortsAndParametersByHash)
{
    Fixture f;
    f.run({{"CopyRotateOp",
            {{"Outlocal", 2}, {"Outlocal", 3}, {"OutXform", -4}},
            {{"InSource", 99}},
            {Param::integer("MoveType", 7), Param::real("Rate", 0.25f), {"EtcRate", 2, 9}, Param::real("MoveType", 3)}}});
    RigOperatorView v;
    ASSERT_TRUE(f.binding.getView(0, &v));
    EXPECT_FALSE(f.binding.getView(1, &v));
    ASSERT_TRUE(f.binding.getView(0, &v));
    EXPECT_EQ(v.kind(), NameHash("CopyRotateOp"));
    EXPECT_EQ(v.findOutputPartNo(NameHash("Outlocal")), 2);
    EXPECT_EQ(v.getOutputPart(NameHash("Outlocal")), &f.part(2));
    EXPECT_EQ(v.findOutputPartNo(NameHash("OutXform")), -4);
    EXPECT_EQ(v.getOutputPart(NameHash("OutXform")), nullptr);  // negative number
    EXPECT_EQ(v.findInputPartNo(NameHash("InSource")), 99);
    EXPECT_EQ(v.getInputPart(NameHash("InSource")), nullptr);  // not in the model
    EXPECT_EQ(v.findInputPartNo(NameHash("Inlocal")), -1);
    EXPECT_EQ(v.getIntParam(NameHash("MoveType")), 7u);  // the first one
    EXPECT_EQ(v.getIntParam(NameHash("EtcRate")), 9u);   // type 2
    EXPECT_EQ(v.getIntParam(NameHash("Rate")), 0u);      // a float
    EXPECT_EQ(v.getFloatParam(NameHash("Rate")), 0.25f);
    EXPECT_EQ(v.getFloatParam(NameHash("MoveType")), 0.0f);
    EXPECT_EQ(v.getFloatParam(NameHash("Weight")), 0.0f);
}

TEST(RigOperator, CopyRotateScalesTheSourceRotation)
{
    for (const float rate : {0.0f, 1.0f, 0.5f}) {
        Fixture f;
        f.setSource(0.3f, -0.7f, 1.1f);
        f.part(2).angles = {{2.0f, 2.0f, 2.0f}, 0.0f};
        f.run({op("CopyRotateOp", {Param::real("Rate", rate)})});
        Hw::cQuat want;
        const Hw::cQuat identity{{0, 0, 0}, 1};
        QuaternionSlerp(&want, identity, quatOf(f.part(1)), rate);
        expectSameRotation(quatOf(f.part(2)), want);
        EXPECT_EQ(f.part(2).angles.w, 1.0f);
        if (rate == 0.0f) EXPECT_NEAR(std::fabs(f.part(2).angles.x) + std::fabs(f.part(2).angles.y) +
                                          std::fabs(f.part(2).angles.z), 0.0f, 1e-6f);
    }
}

TEST(RigOperator, AxisRollBlendWithFullRatesReproducesItsSource)
{
    for (uint32_t axis = 0; axis < 3; ++axis) {
        Fixture f;
        f.setSource(0.4f, 0.9f, -0.6f);
        f.run({op("AxisRollBlendOp", {Param::integer("RotateAxis", axis), Param::real("RotateRate", 1.0f),
                                      Param::real("EtcRate", 1.0f)})});
        expectSameRotation(quatOf(f.part(2)), quatOf(f.part(1)));

        // With EtcRate 0 it is the plain roll, whose result turns only about
        // the axis.
        Fixture g, h;
        g.setSource(0.4f, 0.9f, -0.6f);
        h.setSource(0.4f, 0.9f, -0.6f);
        g.run({op("AxisRollBlendOp", {Param::integer("RotateAxis", axis), Param::real("RotateRate", 0.7f)})});
        h.run({op("AxisRollOp", {Param::integer("RotateAxis", axis), Param::real("RotateRate", 0.7f)})});
        expectSameRotation(quatOf(g.part(2)), quatOf(h.part(2)));
        const Hw::cQuat q = quatOf(h.part(2));
        for (uint32_t k = 0; k < 3; ++k)
            if (k != axis) EXPECT_NEAR((&q.x)[k], 0.0f, 1e-5f) << axis;
    }
}

TEST(RigOperator, AxisRollMoveSetsOneClampedCoordinate)
{
    struct Case {
        float moveMin, moveMax, wantY;
    };
    for (const Case c : {Case{-1.0f, 1.0f, 0.0f}, Case{2.0f, 5.0f, 0.2f}, Case{-5.0f, -2.0f, -0.2f}}) {
        Fixture f;
        f.setSource(0.8f, 0.0f, 0.0f);  // a roll about x: the axis does not tip
        f.part(2).position = {{1.0f, 2.0f, 3.0f}, 4.0f};
        f.run({op("AxisRollMoveOp", {Param::integer("RotateAxis", 0), Param::integer("MoveAxis", 1),
                                     Param::integer("MoveType", 1), Param::real("RotateRate", 1.0f),
                                     Param::real("MoveRate", 3.0f), Param::real("MoveMin", c.moveMin),
                                     Param::real("MoveMax", c.moveMax)})});
        EXPECT_FLOAT_EQ(f.part(2).position.x, 1.0f);
        EXPECT_NEAR(f.part(2).position.y, c.wantY, 1e-6f);
        EXPECT_FLOAT_EQ(f.part(2).position.z, 3.0f);
        EXPECT_FLOAT_EQ(f.part(2).position.w, 4.0f);
        expectSameRotation(quatOf(f.part(2)), quatOf(f.part(1)));
    }
    // A tipping source moves by its tip times the rate.
    Fixture f;
    f.setSource(0.0f, 0.5f, 0.0f);
    f.run({op("AxisRollMoveOp", {Param::integer("RotateAxis", 0), Param::integer("MoveAxis", 1),
                                 Param::integer("MoveType", 2), Param::real("MoveRate", 10.0f),
                                 Param::real("MoveMin", -100.0f), Param::real("MoveMax", 100.0f)})});
    EXPECT_NEAR(std::fabs(f.part(2).position.z), std::sin(0.5f), 1e-5f);
}

TEST(RigOperator, YawPitch)
{
    const std::vector<Param> limits = {Param::real("YawRate", 1.0f),     Param::real("PitchRate", 1.0f),
                                       Param::real("YawMin", -90.0f),    Param::real("YawMax", 90.0f),
                                       Param::real("PitchMin", -90.0f),  Param::real("PitchMax", 90.0f)};
    auto with = [](std::vector<Param> a, const std::vector<Param>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    {
        Fixture f;  // identity source: identity result
        f.part(2).angles = {{1, 1, 1}, 0};
        f.run({op("YawPitchRotateOp", with({Param::integer("YawAxis", 1), Param::integer("PitchAxis", 0)}, limits))});
        expectSameRotation(quatOf(f.part(2)), {{0, 0, 0}, 1});
    }
    {
        Fixture f;  // the axis form without vectors: everything falls back to up
        f.part(2).angles = {{1, 1, 1}, 0};
        f.run({op("YawPitchRotateAxisOp", limits)});
        expectSameRotation(quatOf(f.part(2)), {{0, 0, 0}, 1});
    }
    {
        Fixture f;  // YawMin above 0 still yields YawMin: a 10 degree turn about up
        f.run({op("YawPitchRotateOp", {Param::integer("YawAxis", 1), Param::integer("PitchAxis", 0),
                                       Param::real("YawMin", 10.0f), Param::real("YawMax", 20.0f)})});
        const Hw::cQuat q = quatOf(f.part(2));
        EXPECT_NEAR(q.x, 0.0f, 1e-6f);
        EXPECT_NEAR(q.z, 0.0f, 1e-6f);
        EXPECT_NEAR(2.0f * std::acos(std::fabs(q.w)), 10.0f * 0.01745329f, 1e-5f);
    }
    {
        Fixture f;  // a pitch source is followed by the axis form aimed along z
        f.setSource(0.3f, 0.0f, 0.0f);
        f.run({op("YawPitchRotateAxisOp", with({Param::real("aimVecZ", 2.0f), Param::real("upVecY", 1.0f)}, limits))});
        Hw::cVec3 got, want;
        RotateVectorByQuaternion(&got, {0, 0, 1}, quatOf(f.part(2)));
        RotateVectorByQuaternion(&want, {0, 0, 1}, quatOf(f.part(1)));
        EXPECT_NEAR(got.x, want.x, 1e-5f);
        EXPECT_NEAR(got.y, want.y, 1e-5f);
        EXPECT_NEAR(got.z, want.z, 1e-5f);
    }
    {
        Fixture f;  // limited yaw and pitch beyond pi/2 together: behind the forward plane
        f.run({op("YawPitchRotateOp", {Param::integer("YawAxis", 1), Param::integer("PitchAxis", 0),
                                       Param::real("YawMin", 60.0f), Param::real("YawMax", 60.0f),
                                       Param::real("PitchMin", 60.0f), Param::real("PitchMax", 60.0f)})});
        Hw::cVec3 forward;
        RotateVectorByQuaternion(&forward, {0, 0, -1}, quatOf(f.part(2)));  // F = up x side = y x x = -z
        EXPECT_NEAR(forward.z, 0.5f, 1e-5f);                                  // D . F = cos(120 degrees)
    }
}

TEST(RigOperator, OperatorsThatLeaveTheirPartAlone)
{
    const std::vector<std::pair<const char*, SopOperator>> cases = {
        {"axis out of range", op("AxisRollOp", {Param::integer("RotateAxis", 3), Param::real("RotateRate", 1.0f)})},
        {"move axis out of range", op("AxisRollMoveOp", {Param::integer("MoveAxis", 9), Param::integer("MoveType", 1),
                                                          Param::real("MoveMin", 1.0f), Param::real("MoveMax", 1.0f)})},
        {"equal roll and move axes", op("AxisRollMoveOp", {Param::integer("MoveType", 1), Param::real("MoveMin", 1.0f),
                                                            Param::real("MoveMax", 1.0f)})},
        {"equal yaw and pitch axes", op("YawPitchRotateOp", {Param::real("YawMin", 10.0f)})},
        {"yaw axis out of range", op("YawPitchRotateOp", {Param::integer("YawAxis", 4), Param::real("YawMin", 10.0f)})},
        {"unknown kind", op("RotateDriverOp", {Param::real("Rate", 1.0f)})},
        {"no source", op("CopyRotateOp", {Param::real("Rate", 1.0f)}, 2, 42)},
        {"negative driven part", op("CopyRotateOp", {Param::real("Rate", 1.0f)}, -1)},
        {"no Outlocal", {"CopyRotateOp", {{"OutXform", 2}}, {{"InSource", 1}}, {Param::real("Rate", 1.0f)}}},
    };
    for (const auto& [name, o] : cases) {
        Fixture f;
        f.setSource(0.5f, 0.5f, 0.5f);
        f.part(2).angles = {{0.1f, 0.2f, 0.3f}, 0.5f};
        f.part(2).position = {{1, 2, 3}, 1};
        f.run({o, op("CopyRotateOp", {Param::real("Rate", 1.0f)}, 3)});
        EXPECT_EQ(f.part(2).angles.x, 0.1f) << name;
        EXPECT_EQ(f.part(2).angles.w, 0.5f) << name;
        EXPECT_EQ(f.part(2).position.y, 2.0f) << name;
        expectSameRotation(quatOf(f.part(3)), quatOf(f.part(1)));  // the next one still runs
    }
    // Flag 0x80 keeps every operator off the part.
    Fixture f;
    f.setSource(0.5f, 0.5f, 0.5f);
    f.part(2).partFlags |= cParts::kFlagNoRigOperator;
    f.part(2).position = {{1, 2, 3}, 1};
    f.run({op("CopyRotateOp", {Param::real("Rate", 1.0f)}),
           op("AxisRollMoveOp", {Param::integer("MoveAxis", 1), Param::integer("MoveType", 1),
                                 Param::real("MoveMin", 1.0f), Param::real("MoveMax", 1.0f)})});
    EXPECT_EQ(f.part(2).angles.x, 0.0f);
    EXPECT_EQ(f.part(2).position.y, 2.0f);
}

TEST(RigOperator, OperatorsRunInFileOrder)
{
    Fixture f;
    f.setSource(0.2f, -0.4f, 0.6f);
    f.run({op("CopyRotateOp", {Param::real("Rate", 1.0f)}, 3, 2), op("CopyRotateOp", {Param::real("Rate", 1.0f)}, 2, 1),
           op("CopyRotateOp", {Param::real("Rate", 1.0f)}, 0, 2)});
    expectSameRotation(quatOf(f.part(3)), {{0, 0, 0}, 1});  // ran before part 2 was driven
    expectSameRotation(quatOf(f.part(0)), quatOf(f.part(1)));
}

TEST(RigOperator, OperatorsSharingASourceSeeItChange)
{
    // Parts 2 and 0 both read part 1; in between, part 1 is driven from 3.
    Fixture f;
    const Hw::cQuat first = [&] {
        f.setSource(0.2f, -0.4f, 0.6f);
        return quatOf(f.part(1));
    }();
    f.part(3).angles = {{-0.5f, 0.3f, 0.1f}, 1.0f};
    f.run({op("CopyRotateOp", {Param::real("Rate", 1.0f)}, 2, 1), op("CopyRotateOp", {Param::real("Rate", 1.0f)}, 1, 3),
           op("CopyRotateOp", {Param::real("Rate", 1.0f)}, 0, 1)});
    expectSameRotation(quatOf(f.part(2)), first);
    expectSameRotation(quatOf(f.part(0)), quatOf(f.part(3)));

    // The next frame reads the angles as they are then.
    f.part(3).angles = {{0.7f, -0.2f, -0.9f}, 1.0f};
    f.setSource(-1.0f, 0.5f, 0.25f);
    const Hw::cQuat second = quatOf(f.part(1));
    f.binding.evaluate();
    expectSameRotation(quatOf(f.part(2)), second);
    expectSameRotation(quatOf(f.part(0)), quatOf(f.part(3)));
}

TEST(RigOperator, BadFilesBindNothing)
{
    const std::vector<uint8_t> good = qtxtools::writeSop(
        {op("CopyRotateOp", {Param::real("Rate", 1.0f)}), op("AxisRollOp", {Param::integer("RotateAxis", 1)})});
    RigOperatorBinding b;
    for (size_t n = 1; n < good.size(); ++n) {
        EXPECT_FALSE(b.setData(good.data(), uint32_t(n))) << n;
        EXPECT_EQ(b.data, nullptr);
        EXPECT_FALSE(b.getView(0, nullptr));
    }
    EXPECT_FALSE(b.setData(good.data(), 0));
    EXPECT_TRUE(b.setData(good.data(), uint32_t(good.size())));
    std::vector<uint8_t> huge = good;
    huge[11] = 0x40;  // count
    EXPECT_FALSE(b.setData(huge.data(), uint32_t(huge.size())));
    std::vector<uint8_t> lists = good;
    lists[good[16] + 6] = 200;  // the second record's parameter count
    EXPECT_FALSE(b.setData(lists.data(), uint32_t(lists.size())));
}

TEST(RigOperator, RandomMutationsAreSafe)
{
    const std::vector<uint8_t> good = qtxtools::writeSop(
        {op("CopyRotateOp", {Param::real("Rate", 1.0f)}),
         op("AxisRollMoveOp", {Param::integer("RotateAxis", 0), Param::integer("MoveAxis", 1),
                               Param::integer("MoveType", 1), Param::real("MoveMin", -1.0f), Param::real("MoveMax", 1.0f)}),
         op("YawPitchRotateAxisOp", {Param::real("aimVecZ", 1.0f), Param::real("YawMax", 30.0f)}, 3, 2)});
    Fixture f;
    f.setSource(0.3f, 0.2f, 0.1f);
    const int bound = animtest::mutateImages(good, 125, 100000, [&](const std::vector<uint8_t>& b) {
        if (!f.binding.setData(b.data(), uint32_t(b.size()))) return false;
        f.binding.evaluate();
        return true;
    });
    EXPECT_GT(bound, 0);
}

}  // namespace
