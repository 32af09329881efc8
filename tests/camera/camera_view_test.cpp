// Projection, view, screen mapping and frustum of the cameras.
#include "camera/CameraGame.h"
#include "camera/CameraProjArray.h"
#include "hw/device/Device.h"
#include "support/null_device.h"
#include "system/flags/GameFlags.h"
#include "system/math/Matrix.h"
#include "system/math/Projection.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <tuple>

namespace {

Hw::cVec4 v4(float x, float y, float z, float w = 1.0f) { return Hw::cVec4{{x, y, z}, w}; }
const Hw::cVec4 kUp = v4(0, 1, 0, 0);

// glm is column-major with column vectors: its element [c][r] is our
// transposed m[c][r], so the two layouts compare element for element.
void expectMatches(const Hw::cMatrix& ours, const glm::mat4& theirs, float tolerance)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(ours.m[i][j], theirs[i][j], tolerance * std::max(1.0f, std::fabs(theirs[i][j])))
                << "element " << i + 1 << j + 1;
}

}  // namespace

TEST(CameraProjection, BuildersAgreeWithGlm)
{
    struct Case {
        float fov, aspect, zn, zf;
    } cases[] = {{0.87266463f, 16.0f / 9.0f, 0.1f, 10000.0f}, {1.2f, 4.0f / 3.0f, 0.5f, 300.0f}, {0.3f, 1.0f, 1.0f, 2.0f}};
    for (const Case& c : cases) {
        cCamera cam;
        cam.fovY = c.fov;
        cam.aspect = c.aspect;
        cam.useAspect = 1;
        cam.nearZ = c.zn;
        cam.farZ = c.zf;
        cam.updateProjection();
        expectMatches(cam.projection, glm::perspectiveRH_ZO(c.fov, c.aspect, c.zn, c.zf), 1e-6f);
        Hw::cMatrix product;
        MatrixMultiply(&product, cam.projection, cam.inverseProjection);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_NEAR(product.m[i][j], i == j ? 1.0f : 0.0f, 1e-4f);
    }
    // The lens shift lands in _31 and _32.
    Hw::cMatrix shifted;
    MatrixPerspectiveFov(&shifted, 1.0f, 1.5f, 0.1f, 100.0f, 0.25f, -0.125f);
    EXPECT_EQ(shifted.m[2][0], -0.5f);
    EXPECT_EQ(shifted.m[2][1], 0.25f);

    struct View {
        Hw::cVec4 eye, target, up;
    } views[] = {{v4(0, 0, 0), v4(0, 0, 1), kUp}, {v4(3, 2, -7), v4(-1, 0.5f, 4), kUp}, {v4(1, 1, 1), v4(2, 3, 4), v4(0.3f, 1, 0.2f, 0)}};
    for (const View& v : views) {
        cCamera cam;
        cam.setLookAt(v.eye, v.target, v.up);
        cam.updateViewMatrix();
        expectMatches(cam.view,
                      glm::lookAtRH(glm::vec3(v.eye.x, v.eye.y, v.eye.z), glm::vec3(v.target.x, v.target.y, v.target.z),
                                    glm::vec3(v.up.x, v.up.y, v.up.z)),
                      1e-6f);
        // viewRotationT: the rotation transposed, no translation.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_EQ(cam.viewRotationT.m[i][j], cam.view.m[j][i]);
        EXPECT_EQ(cam.viewRotationT.m[0][3], 0.0f);
        EXPECT_EQ(cam.viewRotationT.m[3][0], 0.0f);
    }
}

TEST(CameraProjection, FixedAspectUnlessAskedAndAZeroTargetKeepsTheLastAspect)
{
    ASSERT_TRUE(testsupport::startNullDevice(1024, 768, 0));
    cCamera cam;
    cam.setPerspective(0.1f, 1000.0f, 1.0f);
    EXPECT_FLOAT_EQ(cam.aspect, 4.0f / 3.0f);
    EXPECT_EQ(cam.useAspect, 0u);
    cam.updateProjection();
    EXPECT_FLOAT_EQ(cam.projection.m[0][0], cam.projection.m[1][1] / (16.0f / 9.0f)) << "16:9 unless useAspect";
    cam.useAspect = 1;
    cam.updateProjection();
    EXPECT_FLOAT_EQ(cam.projection.m[0][0], cam.projection.m[1][1] / (4.0f / 3.0f));
    Hw::finalize();

    // Without a render target (0 x 0) the aspect stays what it was.
    ASSERT_EQ(Hw::getRenderTargetHeight(), 0);
    cam.setPerspective(0.1f, 1000.0f, 1.0f);
    EXPECT_FLOAT_EQ(cam.aspect, 4.0f / 3.0f);
    EXPECT_TRUE(std::isfinite(cam.aspect));
    cCamera fresh;
    EXPECT_FLOAT_EQ(fresh.aspect, 16.0f / 9.0f);
    cCameraFrustum f;
    f.setup(1.0f, 0.1f, 100.0f, 640, 0);
    EXPECT_FLOAT_EQ(f.frustumAspect, 16.0f / 9.0f);
    EXPECT_TRUE(std::isfinite(f.cosH) && std::isfinite(f.sinH));
}

TEST(CameraBase, FreshCameraAndSettersThatLeaveTheMatrices)
{
    cCamera cam;
    EXPECT_EQ(cam.eye.x, 0.0f);
    EXPECT_EQ(cam.eye.z, 0.0f);
    EXPECT_EQ(cam.target.z, 1.0f);
    EXPECT_EQ(cam.up.y, 1.0f);
    EXPECT_EQ(cam.distance, 1.0f);
    EXPECT_EQ(cam.yaw, 0.0f) << "the reset sets the angles without deriving them";
    EXPECT_EQ(cam.eulerOrder, 2u);
    EXPECT_FLOAT_EQ(cam.nearZ, 0.1f);
    EXPECT_FLOAT_EQ(cam.farZ, 10000.0f);
    EXPECT_FLOAT_EQ(cam.fovY, 0.87266463f);
    EXPECT_EQ(cam.enabled, 1u);

    cam.setLookAt(cam.eye, cam.target, cam.up);
    EXPECT_FLOAT_EQ(cam.yaw, 3.14159265f);
    EXPECT_EQ(cam.pitch, 0.0f);
    EXPECT_EQ(cam.roll, 0.0f);

    const Hw::cMatrix view = cam.view, proj = cam.projection, vp = cam.viewProjection;
    cam.setPosition(v4(0, 5, 0));
    cam.setTarget(v4(-3, 5, 0));
    EXPECT_FLOAT_EQ(cam.yaw, 1.5707964f) << "looking along -X";
    EXPECT_FLOAT_EQ(cam.distance, 3.0f);
    cam.setTarget(v4(0, 8, -3));
    EXPECT_FLOAT_EQ(cam.pitch, 0.78539816f) << "positive looking up";
    EXPECT_FLOAT_EQ(cam.yaw, 0.0f);
    const float distance = cam.distance;
    cam.setUp(v4(-1, 1, 0, 0));
    EXPECT_EQ(cam.distance, distance);
    EXPECT_NE(cam.roll, 0.0f);
    EXPECT_EQ(0, std::memcmp(&view, &cam.view, sizeof view));
    EXPECT_EQ(0, std::memcmp(&proj, &cam.projection, sizeof proj));
    EXPECT_EQ(0, std::memcmp(&vp, &cam.viewProjection, sizeof vp));

    // setViewMatrix and setProjectionMatrix keep eye, angles and fovY.
    Hw::cMatrix m;
    MatrixTranslation(&m, 1, 2, 3);
    cam.setViewMatrix(m);
    EXPECT_FLOAT_EQ(cam.inverseView.m[3][0], -1.0f);
    EXPECT_EQ(cam.eye.y, 5.0f);
    MatrixPerspectiveFov(&m, 0.5f, 2.0f, 1.0f, 50.0f, 0, 0);
    cam.setProjectionMatrix(m);
    EXPECT_FLOAT_EQ(cam.fovY, 0.87266463f);
    EXPECT_FLOAT_EQ(cam.inverseProjection.m[0][0], 1.0f / m.m[0][0]);
}

TEST(CameraViewProj, ProductsAndPreviousCopies)
{
    cCamera cam;
    cam.setLookAt(v4(1, 2, 3), v4(0, 0, 0), kUp);
    cam.updateMatrices();
    const Hw::cMatrix first = cam.viewProjection;
    cam.setLookAt(v4(4, 2, 3), v4(0, 0, 0), kUp);
    cam.updateMatrices();
    EXPECT_EQ(0, std::memcmp(&first, cam.getPrevViewProj(), sizeof first));
    Hw::cMatrix product;
    MatrixMultiply(&product, *cam.getViewProj(), *cam.getInvViewProj());
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(product.m[i][j], i == j ? 1.0f : 0.0f, 1e-3f);
}

TEST(CameraViewProj, ProjectToScreenCases)
{
    cCamera cam;
    cam.setLookAt(v4(0, 1, 10), v4(0, 1, 0), kUp);
    cam.updateMatrices();
    const float w = 1280, h = 720;
    Hw::cVec4 out;
    // The target: the centre, a depth inside (0, 1), w the distance.
    ASSERT_EQ(cam.projectToScreen(&out, cam.target, w, h), 1u);
    EXPECT_NEAR(out.x, 640.0f, 1e-3f);
    EXPECT_NEAR(out.y, 360.0f, 1e-3f);
    EXPECT_GT(out.z, 0.0f);
    EXPECT_LT(out.z, 1.0f);
    EXPECT_FLOAT_EQ(out.w, 10.0f);
    // Above and to the right of the target: right and up on the screen.
    ASSERT_EQ(cam.projectToScreen(&out, v4(1, 2, 0), w, h), 1u);
    EXPECT_GT(out.x, 640.0f);
    EXPECT_LT(out.y, 360.0f);
    struct Case {
        Hw::cVec4 point;
        uint32_t result;
        Hw::cVec4 expected;
    } cases[] = {
        {v4(0, 1, 20), 0, v4(0, 0, 0, -0.1f)},        // behind the eye
        {v4(0, 1, -20000), 0, v4(0, 0, 0, -0.1f)},    // beyond the far plane
        {v4(3, 4, 10), 1, v4(640, 360, 0, 0)},        // on the eye plane
        {v4(0, 1, 10 - 0.05f), 0, v4(0, 0, 0, -0.1f)},  // before the near plane
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cam.projectToScreen(&out, c.point, w, h), c.result) << c.point.z;
        EXPECT_NEAR(out.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(out.y, c.expected.y, 1e-3f);
        EXPECT_EQ(out.z, c.expected.z);
        EXPECT_NEAR(out.w, c.expected.w, 1e-6f);
    }
}

TEST(CameraViewProj, UnprojectInvertsTheProjection)
{
    cCamera cam;
    cam.setLookAt(v4(2, 3, -4), v4(5, 1, 6), kUp);
    cam.updateMatrices();
    const float w = 1280, h = 720;
    Hw::cVec3 dir{cam.target.x - cam.eye.x, cam.target.y - cam.eye.y, cam.target.z - cam.eye.z};
    const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    // The far distance comes back as exactly as the single-precision _33 of
    // 10000 / (0.1 - 10000) lets it (1 + _33 is about -1e-5).
    for (auto [depth, distance, tolerance] : {std::tuple{0.0f, cam.nearZ, 1e-6f}, std::tuple{1.0f, cam.farZ, 2e-3f}}) {
        Hw::cVec3 p;
        ASSERT_EQ(cam.unproject(&p, Hw::cVec3{640, 360, depth}, w, h), 1u);
        for (int k = 0; k < 3; ++k) {
            const float e = (&cam.eye.x)[k] + (&dir.x)[k] / len * distance;
            EXPECT_NEAR((&p.x)[k], e, tolerance * distance + 1e-5f) << depth << " axis " << k;
        }
    }
    // A depth that maps to no distance, and a target with no area.
    Hw::cVec3 p{7, 7, 7};
    EXPECT_EQ(cam.unproject(&p, Hw::cVec3{640, 360, -cam.projection.m[2][2]}, w, h), 0u);
    EXPECT_EQ(cam.unproject(&p, Hw::cVec3{640, 360, 0.5f}, w, 0), 0u);
    EXPECT_EQ(p.x, 7.0f);

    // Random visible points round-trip. The single-precision depth bounds
    // the distances this can hold to: its step near 1 is 6e-8, a distance
    // step of d * d / near times that.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f), dist(0.5f, 60.0f);
    int checked = 0;
    for (int i = 0; i < 10000; ++i) {
        const float d = dist(rng);
        Hw::cVec3 s{(u(rng) * 0.5f + 0.5f) * w, (u(rng) * 0.5f + 0.5f) * h, 0};
        // A world point at that pixel and distance.
        Hw::cVec3 onNear;
        cam.unproject(&onNear, s, w, h);
        const Hw::cVec3 ray{onNear.x - cam.eye.x, onNear.y - cam.eye.y, onNear.z - cam.eye.z};
        const float k = d / cam.nearZ;
        const Hw::cVec4 world = v4(cam.eye.x + ray.x * k, cam.eye.y + ray.y * k, cam.eye.z + ray.z * k);
        Hw::cVec4 screen;
        if (cam.projectToScreen(&screen, world, w, h) == 0) continue;
        Hw::cVec3 back;
        ASSERT_EQ(cam.unproject(&back, Hw::cVec3{screen.x, screen.y, screen.z}, w, h), 1u);
        const float dx = back.x - world.x, dy = back.y - world.y, dz = back.z - world.z;
        EXPECT_LT(std::sqrt(dx * dx + dy * dy + dz * dz), 1e-4f * d) << d;
        EXPECT_NEAR(screen.w, d, 1e-5f * d);
        ++checked;
    }
    EXPECT_GT(checked, 9000);
}

TEST(CameraFrustum, VisibilityTests)
{
    cCamera cam;
    cam.setLookAt(v4(0, 0, 0), v4(0, 0, -1), kUp);
    cam.farZ = 100.0f;
    cam.updateMatrices();
    struct Sphere {
        Hw::cVec4 c;
        float r;
        uint32_t visible, visibleNoFar;
    } spheres[] = {
        {v4(0, 0, 0), 0.2f, 1, 1},        // around the eye, r > near
        {v4(0, 0, 0), 0.05f, 0, 0},       // around the eye, r < near
        {v4(0, 0, -50), 1.0f, 1, 1},      // ahead
        {v4(0, 0, -102), 1.0f, 0, 1},     // beyond far + r
        {v4(0, 0, -100.5f), 1.0f, 1, 1},  // straddling the far plane
        {v4(0, 0, 5), 1.0f, 0, 0},        // behind
        {v4(200, 0, -50), 1.0f, 0, 0},    // far to the right
        {v4(-200, 0, -50), 1.0f, 0, 0},   // far to the left
        {v4(0, 200, -50), 1.0f, 0, 0},    // above
        {v4(0, -200, -50), 1.0f, 0, 0},   // below
    };
    for (const Sphere& s : spheres) {
        EXPECT_EQ(cam.testSphere(s.c, s.r), s.visible) << s.c.x << "," << s.c.y << "," << s.c.z;
        EXPECT_EQ(cam.testSphereNoFar(s.c, s.r), s.visibleNoFar) << s.c.x << "," << s.c.y << "," << s.c.z;
    }
    // Just outside the left side plane (the horizontal half angle) and just
    // inside it.
    const float tanH = cam.sinH / cam.cosH;
    EXPECT_EQ(cam.testSphere(v4(-50 * tanH - 0.5f, 0, -50), 0.1f), 0u);
    EXPECT_EQ(cam.testSphere(v4(-50 * tanH + 0.5f, 0, -50), 0.1f), 1u);
    EXPECT_NEAR(tanH, std::tan(cam.fovY / 2) * 16.0f / 9.0f, 1e-5f);

    struct Box {
        CameraBox b;
        uint32_t visible, visibleNoFar;
    } boxes[] = {
        {{v4(0, 0, -50), {1, 1, 1}}, 1, 1},
        {{v4(0, 0, -150), {10, 10, 10}}, 0, 1},
        {{v4(0, 0, -100), {5, 5, 5}}, 1, 1},     // straddles the far plane
        {{v4(-200, 0, -50), {199, 1, 1}}, 1, 1},  // reaches into the view from the left
        {{v4(-200, 0, -50), {100, 1, 1}}, 0, 0},
        {{v4(0, 0, 10), {1, 1, 1}}, 0, 0},
    };
    for (const Box& b : boxes) {
        EXPECT_EQ(cam.testBox(b.b), b.visible) << b.b.centre.x << "," << b.b.centre.z;
        EXPECT_EQ(cam.testBoxNoFar(b.b), b.visibleNoFar) << b.b.centre.x << "," << b.b.centre.z;
    }
}

TEST(CameraFrustum, OrthoPlanesMatchTheirInputs)
{
    cCameraFrustum f;
    const Hw::cVec4 eye = v4(1, 2, 3);
    f.buildOrthoPlanes(eye, v4(1, 2, -7), kUp, -4, 6, -3, 5, 0.5f, 80.0f);
    auto value = [](const Hw::cVec4& p, float x, float y, float z) { return p.x * x + p.y * y + p.z * z + p.w; };
    // Right (x = 1 + 6), top (y = 2 + 5), left (x = 1 - 4), bottom (y = 2 - 3).
    EXPECT_NEAR(value(f.planes[1], 7, 2, 0), 0.0f, 1e-5f);
    EXPECT_NEAR(value(f.planes[2], 1, 7, 0), 0.0f, 1e-5f);
    EXPECT_NEAR(value(f.planes[3], -3, 2, 0), 0.0f, 1e-5f);
    EXPECT_NEAR(value(f.planes[4], 1, -1, 0), 0.0f, 1e-5f);
    EXPECT_GT(value(f.planes[1], 8, 2, 0), 0.0f) << "outward";
    EXPECT_GT(value(f.planes[3], -4, 2, 0), 0.0f) << "outward";
    EXPECT_NEAR(value(f.planes[0], 1, 2, -7), 10.0f, 1e-5f);
    EXPECT_EQ(f.frustumNear, 0.5f);
    EXPECT_EQ(f.frustumFar, 80.0f);
    EXPECT_EQ(f.testSphere(v4(6.5f, 2, -10), 0.1f), 1u);
    EXPECT_EQ(f.testSphere(v4(7.5f, 2, -10), 0.1f), 0u);
}

TEST(CameraFrustum, UpAlongTheViewStaysFinite)
{
    cCameraFrustum f;
    f.buildPlanes(v4(0, 10, 0), v4(0, 0, 0), kUp);  // straight down, up along the view
    for (const Hw::cVec4& p : f.planes) EXPECT_TRUE(std::isfinite(p.x + p.y + p.z + p.w));
    EXPECT_EQ(f.testSphere(v4(0, 0, 0), 0.5f), 1u);
    f.buildPlanes(v4(0, 0, 0), v4(0, 0, 0), kUp);  // no direction at all
    for (const Hw::cVec4& p : f.planes) EXPECT_TRUE(std::isfinite(p.x + p.y + p.z + p.w));
}

TEST(CameraFrustum, HeldByTheFlagOrWhenDisabled)
{
    cCamera cam;
    cam.setLookAt(v4(0, 0, 0), v4(0, 0, -1), kUp);
    cam.updateMatrices();
    const Hw::cVec4 before = cam.planes[0];
    cam.setLookAt(v4(0, 0, 0), v4(1, 0, 0), kUp);
    setGameFlagA(CameraConstants::kFrustumHoldFlag);
    cam.updateMatrices();
    clearGameFlagA(CameraConstants::kFrustumHoldFlag);
    EXPECT_EQ(cam.planes[0].z, before.z);
    cam.enabled = 0;
    cam.updateMatrices();
    EXPECT_EQ(cam.planes[0].z, before.z);
    cam.enabled = 1;
    cam.updateMatrices();
    EXPECT_FLOAT_EQ(cam.planes[0].x, 1.0f);

    // The game camera's build follows the same rule.
    cCameraGame game;
    game.setLookAt(v4(0, 0, 0), v4(0, 0, -1), kUp);
    game.updateMatrices();
    game.setLookAt(v4(0, 0, 0), v4(1, 0, 0), kUp);
    setGameFlagA(CameraConstants::kFrustumHoldFlag);
    game.updateMatrices();
    clearGameFlagA(CameraConstants::kFrustumHoldFlag);
    EXPECT_FLOAT_EQ(game.planes[0].z, -1.0f);
    EXPECT_FLOAT_EQ(game.view.m[0][2], -1.0f) << "the view itself is rebuilt";
}

TEST(CameraGame, RollTurnsTheUpVectorAndShakeAnglesTurnIt)
{
    cCameraGame game;
    game.setLookAt(v4(0, 0, 0), v4(0, 0, -1), kUp);
    game.goalPose.roll = 1.5707964f;
    game.updateMatrices();
    // Up turned by 90 degrees about z: the view's x axis now points up.
    EXPECT_NEAR(game.viewRotationT.m[0][1], 1.0f, 1e-5f);
    game.goalPose.roll = 0.0f;
    game.shakeAngles = v4(0, 0, -1.5707964f, 0);
    game.updateMatrices();
    EXPECT_NEAR(game.viewRotationT.m[0][1], -1.0f, 1e-5f);
}

TEST(CurrentCamera, GameViewProjStaysOnTheGameCamera)
{
    cCameraGame& game = *cCameraGame::instance();
    game.setLookAt(v4(0, 0, 5), v4(0, 0, 0), kUp);
    game.updateMatrices();
    cCamera& other = *CameraProjArray::get(2);
    other.setLookAt(v4(9, 9, 9), v4(0, 0, 0), kUp);
    other.updateMatrices();
    CameraProjArray::instance().selectProjection(2);
    EXPECT_EQ(getCurrentCamera(), &other);
    EXPECT_EQ(getGameCameraViewProj(), &game.viewProjection);
    EXPECT_EQ(getCurrentCameraPosition()->x, 9.0f);
    Hw::cVec4 out;
    ASSERT_EQ(projectWithCurrentCamera(&out, v4(0, 0, 0)), 1u);
    EXPECT_NEAR(out.w, std::sqrt(243.0f), 1e-3f) << "seen from the current camera";
}
