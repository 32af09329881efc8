// The operations the camera states share: ramps, eases, the safe vector
// operations, poses, the direct pose, fit distance, speeds and the followed
// character.
#include "behavior/Behavior.h"
#include "camera/CameraGame.h"
#include "system/flags/GameFlags.h"
#include "system/math/Matrix.h"
#include "hw/device/ShaderEffect.h"
#include "player/Pl0000.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

Hw::cVec4 v4(float x, float y, float z, float w = 0.0f) { return Hw::cVec4{{x, y, z}, w}; }
const Hw::cVec4 kUp = v4(0, 1, 0);

// x, y, z finite; the fourth component, carried along, is not NaN (a huge
// one may overflow when it is divided by a short length).
bool finite4(const Hw::cVec4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && !std::isnan(v.w); }

}  // namespace

TEST(CameraRamp, ProgressTable)
{
    struct Case {
        CameraRamp ramp;
        float expected;
    } cases[] = {
        {{0, 5, 0.3f, 2}, 1.0f},         {{0, 0, 0, 0}, 1.0f},          {{30, 15, 0, 0}, 0.5f},
        {{30, 30, 0.2f, 1}, 1.0f},       {{30, 30, 1.4f, -3}, 1.0f},    {{30, 0, 1.4f, 1}, 0.0f},
        {{30, 45, 0, 2}, 1.0f},          // elapsed beyond the length
        {{-30, 15, 1, 2}, 0.0f},         // a negative length
        {{30, -5, 0, 0}, 0.0f},
    };
    for (const Case& c : cases) {
        const float p = c.ramp.getProgress();
        EXPECT_NEAR(p, c.expected, 1e-6f) << c.ramp.length << " " << c.ramp.elapsed << " " << c.ramp.rate1;
    }
    // The shaping: an ease-in (negative rate) lags, an ease-out leads.
    const CameraRamp easeIn{30, 10, 0, -1}, easeOut{30, 10, 0, 1}, sharp{30, 10, 0, 2};
    const float in = easeIn.getProgress(), out = easeOut.getProgress();
    EXPECT_LT(in, 1.0f / 3.0f);
    EXPECT_GT(out, 1.0f / 3.0f);
    EXPECT_NEAR(in, 1.0f - std::cos(1.0f / 3.0f * 1.5707964f), 1e-6f);
    EXPECT_NEAR(sharp.getProgress(), std::pow(std::sin(1.0f / 3.0f * 1.5707964f), 0.5f), 1e-6f);
}

TEST(CameraRamp, EaseInOutRatedTable)
{
    struct Case {
        float x, r, expected;
    } cases[] = {
        {0.25f, 0, 0.25f},         {0.25f, 1, 0.14644661f}, {0.5f, 0.3f, 0.5f},  {0.5f, 3, 0.5f},
        {0.75f, 1, 0.85355339f},   {0, 1, 0},               {1, 1, 1},           {1, 0, 1},
        {0.25f, 2, 0.5f * 0.29289322f * 0.29289322f},
    };
    for (const Case& c : cases) EXPECT_NEAR(EaseInOutRated(c.x, c.r), c.expected, 1e-6f) << c.x << " " << c.r;
}

TEST(CameraVectors, FallbacksFollowTheHorizontalForward)
{
    cCameraGame& game = *cCameraGame::instance();
    game.horizontalForward = v4(0.6f, 0, 0.8f);
    Hw::cVec4 out;
    SafeNormalizeDir(&out, v4(0.0003f, 0.0004f, 0, 0));  // length 0.0005
    const float n = std::sqrt(0.36f + 0.0004f * 0.0004f + 0.64f);
    EXPECT_NEAR(out.x, 0.6f / n, 1e-6f);
    EXPECT_NEAR(out.y, 0.0004f / n, 1e-6f);
    EXPECT_NEAR(out.z, 0.8f / n, 1e-6f);
    SafeNormalizeDir(&out, v4(0, 0, 3, 6));
    EXPECT_EQ(out.z, 1.0f);
    EXPECT_EQ(out.w, 2.0f) << "all four components";

    SafeNormalizeUp(&out, v4(0, 0.0005f, 0));
    EXPECT_EQ(out.y, 1.0f);
    SafeNormalizeUp(&out, v4(2, 0, 0));
    EXPECT_EQ(out.x, 1.0f);

    SafeUpVector(&out, kUp, v4(0, -1, 0));  // looking straight down
    EXPECT_FLOAT_EQ(out.x, -0.6f);
    EXPECT_FLOAT_EQ(out.z, -0.8f);
    SafeUpVector(&out, v4(1, 0, 0), v4(1, 0, 0));  // parallel, horizontal
    EXPECT_EQ(out.y, 1.0f);
    SafeUpVector(&out, v4(0, 2, 0), v4(0, 0, 1));
    EXPECT_EQ(out.y, 1.0f);

    SafeCrossRight(&out, kUp, v4(0, 0, 1));
    EXPECT_FLOAT_EQ(out.x, 1.0f);
    SafeCrossRight(&out, kUp, kUp);  // b vertical: the fallback from -forward
    EXPECT_TRUE(finite4(out));
    EXPECT_NEAR(out.x * out.x + out.y * out.y + out.z * out.z, 1.0f, 1e-5f);
    SafeCrossUp(&out, v4(0, 0, 1), v4(1, 0, 0));
    EXPECT_FLOAT_EQ(out.y, 1.0f);
    SafeCrossUp(&out, v4(0, 0, 1), v4(0, 0, 1));
    EXPECT_NEAR(out.x * out.x + out.y * out.y + out.z * out.z, 1.0f, 1e-5f);

    EXPECT_EQ(NormalizeVec4(&out, v4(0, 3, 4, 10)), 1u);
    EXPECT_FLOAT_EQ(out.w, 2.0f);
    EXPECT_EQ(NormalizeVec4(&out, v4(1e-8f, 0, 0, 5)), 0u);
    EXPECT_EQ(out.w, 5.0f);

    // A vertical view: the side axis comes from the horizontal forward.
    Hw::cMatrix m;
    MatrixLookAt(&m, v4(0, 10, 0), v4(0, 0, 0), kUp);
    for (const auto& row : m.m)
        for (float e : row) EXPECT_TRUE(std::isfinite(e));
    EXPECT_FLOAT_EQ(m.m[2][1], -1.0f);
    EXPECT_FLOAT_EQ(m.m[3][1], 10.0f);
    game.horizontalForward = v4(0, 0, 1);
}

TEST(CameraVectors, NeverNaNForRandomAndDegenerateInput)
{
    cCameraGame::instance()->horizontalForward = v4(0, 0, 1);
    std::mt19937 rng(11);
    const float specials[] = {0.0f, -0.0f, 1e-30f, 1e-7f, 0.0005f, 1.0f, -1.0f, 1e30f, -1e30f, 3.0e38f};
    std::uniform_real_distribution<float> u(-10.0f, 10.0f);
    std::uniform_int_distribution<int> pick(0, 9), mode(0, 3);
    auto value = [&]() { return mode(rng) == 0 ? specials[pick(rng)] : u(rng); };
    auto vec = [&]() {
        switch (mode(rng)) {
        case 0: return v4(0, 0, 0);
        case 1: return v4(0, value(), 0);  // vertical
        default: return v4(value(), value(), value(), value());
        }
    };
    int failures = 0;
    auto check = [&](bool ok, const char* what, int i, const Hw::cVec4& a, const Hw::cVec4& b) {
        if (ok || ++failures > 5) return;
        ADD_FAILURE() << what << " gives NaN for input " << i << ": (" << a.x << ", " << a.y << ", " << a.z << ", "
                      << a.w << ") / (" << b.x << ", " << b.y << ", " << b.z << ", " << b.w << ")";
    };
    for (int i = 0; i < 1000000 && failures <= 5; ++i) {
        const Hw::cVec4 a = vec(), b = (i & 7) == 0 ? a : vec(), c = vec();
        Hw::cVec4 out;
        SafeNormalizeDir(&out, a);
        check(finite4(out), "SafeNormalizeDir", i, a, b);
        SafeNormalizeUp(&out, a);
        check(finite4(out), "SafeNormalizeUp", i, a, b);
        SafeUpVector(&out, a, b);
        check(finite4(out), "SafeUpVector", i, a, b);
        SafeCrossRight(&out, a, b);
        check(finite4(out), "SafeCrossRight", i, a, b);
        SafeCrossUp(&out, a, b);
        check(finite4(out), "SafeCrossUp", i, a, b);
        if (i % 4 == 0) {
            Hw::cMatrix m;
            MatrixLookAt(&m, a, b, c);
            bool finite = true;
            for (int r = 0; r < 3; ++r)
                for (float e : m.m[r]) finite = finite && std::isfinite(e);
            check(finite, "MatrixLookAt", i, a, b);
            CameraPose pose;
            pose.eye = a;
            pose.target = b;
            pose.up = c;
            Hw::cVec3 angles;
            CameraPose::getAngles(pose, &angles);
            check(std::isfinite(angles.x) && std::isfinite(angles.y) && std::isfinite(angles.z), "getAngles", i, a, b);
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(CameraVectors, LinePlaneIntersectAndTransformByAngles)
{
    Hw::cVec4 out = v4(9, 9, 9, 9);
    const Hw::cVec4 p = v4(0, 0, 0), n = v4(0, 1, 0);
    struct Case {
        Hw::cVec4 origin, dir;
        uint32_t result;
        Hw::cVec4 expected;
    } cases[] = {
        {v4(1, 5, 2, 1), v4(0, -1, 0, 0), 1, v4(1, 0, 2, 1)},    // towards
        {v4(1, 5, 2, 1), v4(0, 1, 0, 0), 0, v4(9, 9, 9, 9)},     // away
        {v4(1, 0, 2, 1), v4(1, 1, 0, 0), 1, v4(1, 0, 2, 1)},     // starting on the plane
        {v4(1, 5, 2, 1), v4(1, 0, 0, 0), 0, v4(9, 9, 9, 9)},     // parallel beside it
        {v4(1, 0, 2, 1), v4(1, 0, 0, 0), 0, v4(9, 9, 9, 9)},     // parallel within it: 0 / 0
    };
    for (const Case& c : cases) {
        out = v4(9, 9, 9, 9);
        EXPECT_EQ(LinePlaneIntersect(&out, p, n, c.origin, c.dir), c.result);
        EXPECT_EQ(out.x, c.expected.x);
        EXPECT_EQ(out.y, c.expected.y);
        EXPECT_EQ(out.z, c.expected.z);
        EXPECT_EQ(out.w, c.expected.w);
    }

    Hw::cMatrix base;
    MatrixTranslation(&base, 10, 0, 0);
    TransformByAngles(&out, v4(0, 0, -2), Hw::cVec3{0, 1.5707964f, 0}, base);
    EXPECT_NEAR(out.x, 8.0f, 1e-5f);
    EXPECT_NEAR(out.z, 0.0f, 1e-5f);
}

TEST(CameraPose, OrbitPivotAndAngles)
{
    cCameraGame::instance()->horizontalForward = v4(0, 0, 1);
    CameraPose pose;
    pose.roll = 0.3f;
    pose.distance = 7.0f;
    CameraPose::setFromAngles(&pose, v4(1, 1, 1, 1), Hw::cVec3{0, 0, 0}, 4.0f);
    EXPECT_FLOAT_EQ(pose.eye.z, 5.0f) << "eye = target - (0, 0, -distance) turned";
    EXPECT_EQ(pose.up.y, 1.0f);
    EXPECT_EQ(pose.roll, 0.3f);
    EXPECT_EQ(pose.distance, 7.0f);
    // The angles of that pose come back: a yaw of 0 for the eye at +Z
    // looking along -Z.
    Hw::cVec3 a;
    CameraPose::getAngles(pose, &a);
    EXPECT_NEAR(a.x, 0.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(a.y), 3.14159265f, 1e-6f);
    // Looking down is a positive pitch; a rolled up vector gives the roll.
    pose.eye = v4(0, 3, 3);
    pose.target = v4(0, 0, 0);
    pose.up = kUp;
    CameraPose::getAngles(pose, &a);
    EXPECT_NEAR(a.x, 0.78539816f, 1e-6f);
    EXPECT_NEAR(std::fabs(a.y), 3.14159265f, 1e-6f) << "the eye behind a character facing along -Z (heading pi)";
    EXPECT_NEAR(a.z, 0.0f, 1e-6f);
    pose.eye = v4(0, 0, 3);
    pose.up = v4(-1, 1, 0);
    CameraPose::getAngles(pose, &a);
    EXPECT_NEAR(a.z, 0.78539816f, 1e-6f);

    // Pivot: a side offset moves eye and target together.
    CameraPose pivoted;
    CameraPose::setPivoted(&pivoted, v4(0, 2, -5), v4(0, 2, 0), v4(1, 0.5f, 0));
    Hw::cVec4 w;
    CameraPose::getWorldPivot(pivoted, &w);
    EXPECT_NEAR(pivoted.eye.x + w.x, 0.0f, 1e-6f);
    EXPECT_NEAR(pivoted.target.y + w.y, 2.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(w.x), 1.0f, 1e-6f);
    pivoted.eye = v4(4, 2, -5);
    pivoted.target = v4(4, 9, -5);  // vertical view
    CameraPose::getWorldPivot(pivoted, &w);
    EXPECT_EQ(w.x, 0.0f);
    EXPECT_EQ(w.y, 0.0f);

    // Up made perpendicular; the orientation is a unit quaternion.
    CameraPose tilted;
    tilted.eye = v4(0, 0, 0);
    tilted.target = v4(0, 0, 10);
    tilted.up = v4(0, 1, 1);
    CameraPose::orthonormalizeUp(&tilted);
    EXPECT_NEAR(tilted.up.z, 0.0f, 1e-6f);
    EXPECT_NEAR(tilted.up.y, 1.0f, 1e-6f);
    Hw::cQuat q;
    CameraPose::getOrientation(tilted, &q);
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
}

TEST(CameraGame, SetPoseSpacesANearVerticalView)
{
    cCameraGame game;
    game.horizontalForward = v4(1, 0, 0);
    game.interpTime = 12.0f;
    const Hw::cVec4 eye = v4(0, 10, 0), target = v4(0.01f, 0, 0);
    game.setPose(eye, target, kUp, 0.9f);
    EXPECT_FLOAT_EQ(game.goalPose.target.x, 0.05f);
    EXPECT_FLOAT_EQ(game.goalPose.target.z, 0.0f);
    EXPECT_FLOAT_EQ(game.goalPose.distance, std::sqrt(100.0f + 0.0025f));
    EXPECT_EQ(game.currentPose.target.x, game.goalPose.target.x);
    EXPECT_EQ(game.startPose.fovY, 0.9f);
    EXPECT_EQ(game.interpTime, 0.0f);
    EXPECT_EQ(game.target.x, 0.01f) << "the base camera looks at the given target";
    EXPECT_EQ(game.fovY, 0.9f);
    game.setPose(v4(0, 0, 0), v4(3, 0, 4), kUp, 0.9f);
    EXPECT_EQ(game.goalPose.target.x, 3.0f);
    EXPECT_FLOAT_EQ(game.goalPose.distance, 5.0f);
}

TEST(CameraGame, FitDistance)
{
    cCameraGame game;
    game.setLookAt(v4(0, 0, 0), v4(0, 0, -10), kUp);
    game.fovY = 0.87266463f;
    game.aspect = 16.0f / 9.0f;
    // On the axis beyond the target: nothing to add.
    EXPECT_EQ(game.getFitDistanceForPoint(v4(0, 0, -20), 0.5f, 100.0f), 0.0f);
    // Far to the side near the target: the camera has to move back.
    const float a = 0.87266463f - 0.08726646f;
    const float expected = (6.0f + 0.5f) * std::cos(a) / std::sin(a);
    EXPECT_NEAR(game.getFitDistanceForPoint(v4(6, 0, -10), 0.5f, 100.0f), expected, 1e-4f);
    EXPECT_EQ(game.getFitDistance(nullptr, 8.0f), 0.0f);
}

TEST(CameraGame, SpeedClamps)
{
    cCameraGame game;
    struct Case {
        uint32_t focus;
        float limit;
    } cases[] = {{0, 0.06981317f}, {2, 0.13962634f}, {3, 0.13962634f}};
    for (const Case& c : cases) {
        game.viewFocusKind = c.focus;
        game.inputPitchSpeed = game.inputYawSpeed = 0.0f;
        game.setAutoPitchSpeed(1.0f);
        game.setAutoYawSpeed(-1.0f);
        EXPECT_FLOAT_EQ(game.autoPitchSpeed, c.limit);
        EXPECT_FLOAT_EQ(game.autoYawSpeed, -c.limit);
    }
    game.viewFocusKind = 0;
    game.autoFollowAllowed = 1;
    game.setInputPitchSpeed(-2.0f);
    EXPECT_FLOAT_EQ(game.inputPitchSpeed, -0.13962634f);
    EXPECT_EQ(game.autoPitchSpeed, 0.0f);
    EXPECT_EQ(game.autoFollowAllowed, 0u);
    game.setAutoPitchSpeed(0.01f);
    EXPECT_EQ(game.autoPitchSpeed, 0.0f) << "the stick is turning the pitch";
    game.frameScale = 2.0f;
    game.setInputPitchSpeed(2.0f);
    EXPECT_FLOAT_EQ(game.inputPitchSpeed, 2 * 0.13962634f);
    game.viewFocusKind = 1;
    game.setInputPitchSpeed(0.05f);
    EXPECT_EQ(game.inputPitchSpeed, 0.0f);
}

TEST(CameraGame, FollowedQueriesWithoutAndWithAPlayer)
{
    cCameraGame game;
    EXPECT_EQ(game.hasFollowed(), 0u);
    EXPECT_EQ(game.getFollowedEntity(0), nullptr);
    const Hw::cVec4* p = game.getFollowedPosition();
    EXPECT_EQ(p->x, 0.0f);
    EXPECT_EQ(p->y, 0.0f);
    EXPECT_EQ(game.isFollowedMoving(), 0u);
    EXPECT_EQ(game.getHeldEntity(), nullptr);
    EXPECT_EQ(game.isBattleFlagSet(), 0u);

    Pl0000 player;
    player.leftStickLengthSq = 0.5f;
    player.walkThreshold = 0.6f;
    player.battleWord = 1;
    player.cameraResetBlockWord = 2;
    player.bladeModeKind = 1;
    player.bladeControllerWord = 9;
    game.player = &player;
    EXPECT_EQ(game.isFollowedMoving(), 1u);
    player.walkThreshold = 0.8f;
    EXPECT_EQ(game.isFollowedMoving(), 0u);
    EXPECT_EQ(game.isBattleFlagSet(), 1u);
    EXPECT_EQ(game.isResetBlocked(), 2u);
    EXPECT_EQ(game.isFollowedCameraLocked(), 1u);
    EXPECT_EQ(game.getFollowedBladeWord(), 0u) << "a controller of another class";
    player.bladeControllerExpected = true;
    EXPECT_EQ(game.getFollowedBladeWord(), 9u);
    g_PartsCuttingFlag = 1;
    EXPECT_EQ(game.getFollowedBladeWord(), 0u);
    g_PartsCuttingFlag = 0;
}

namespace {

class RecordingEffect : public Hw::ShaderEffect {
public:
    int32_t findParameter(int32_t parent, const char* name) override
    {
        return parent == 3 && std::string(name) == "PointArray" ? 7 : -1;
    }
    void setFloatArray(int32_t index, const float* values, uint32_t count) override
    {
        floats.assign(values, values + count);
        lastIndex = index;
    }
    void setIntArray(int32_t index, const int32_t* values, uint32_t count) override
    {
        ints.assign(values, values + count);
        lastIndex = index;
    }
    std::vector<float> floats;
    std::vector<int32_t> ints;
    int32_t lastIndex = -1;
};

}  // namespace

TEST(ShaderEffect, ArraySettersByName)
{
    RecordingEffect e;
    const float f[3] = {1, 2, 3};
    const int32_t i[2] = {4, 5};
    EXPECT_EQ(e.setFloatArrayByName(3, "PointArray", f, 3), 1u);
    EXPECT_EQ(e.floats.size(), 3u);
    EXPECT_EQ(e.lastIndex, 7);
    EXPECT_EQ(e.setIntArrayByName(3, "OutlineIndexArray", i, 2), 0u);
    EXPECT_TRUE(e.ints.empty());
    EXPECT_EQ(e.setIntArrayByName(3, "PointArray", i, 2), 1u);
    EXPECT_EQ(e.ints[1], 5);
}
