#include "camera/CameraGame.h"
#include "hw/device/Device.h"
#include "support/null_device.h"
#include "system/math/Math.h"

#include <gtest/gtest.h>

TEST(CurrentCamera, QueriesFollowTheSelectedCamera)
{
    cCameraGame cam;
    EXPECT_EQ(cam.getCurrentCamera(), nullptr);
    EXPECT_EQ(cam.getCurrentViewMatrix(), nullptr);
    cam.selectCamera(2);
    EXPECT_EQ(cam.getCurrentCamera(), &cam.camera(2));
    EXPECT_EQ(cam.getCurrentViewMatrix(), &cam.camera(2).view);
    EXPECT_EQ(cam.getCurrentFrustum(), static_cast<cCameraFrustum*>(&cam.camera(2)));
    cam.selectCamera(5);
    cam.selectCamera(-1);
    EXPECT_EQ(cam.getCurrentCamera(), &cam.camera(2));
    EXPECT_EQ(&cam.camera(0), static_cast<cCamera*>(&cam)) << "camera 0 is the game camera itself";
    cam.camera(0).fovY = 0.7f;
    cam.camera(2).fovY = 1.2f;
    EXPECT_EQ(cam.fov(), 0.7f);
}

TEST(CurrentCamera, GlobalQueriesBeforeAndAfterTheCameraSetUp)
{
    cCameraGame& game = *cCameraGame::instance();
    ASSERT_EQ(game.getCurrentCamera(), nullptr);  // nothing selected yet
    EXPECT_EQ(getCurrentCameraViewMatrix(), nullptr);
    EXPECT_EQ(getCurrentCamera(), nullptr);
    Hw::cVec3 out{1, 2, 3};
    EXPECT_FALSE(unprojectWithCurrentCamera(&out, Hw::cVec3{640, 360, 0.5f}));
    EXPECT_EQ(out.x, 1.0f);
    EXPECT_EQ(out.z, 3.0f);
    // The value accessors answer a fresh camera until then.
    EXPECT_EQ(getCurrentCameraTarget()->z, 1.0f);
    EXPECT_EQ(getCurrentCameraPosition()->z, 0.0f);
    EXPECT_EQ(getCurrentCameraUp()->y, 1.0f);
    EXPECT_EQ(getCurrentCameraAngles()[0], 0.0f);
    EXPECT_NE(getCurrentCameraFrustum(), nullptr);
    EXPECT_NE(getCurrentCameraView(), nullptr);

    game.selectCamera(0);
    ASSERT_FALSE(Hw::Device::isCreated());
    EXPECT_FALSE(unprojectWithCurrentCamera(&out, Hw::cVec3{640, 360, 0.5f}));  // no render target yet
    EXPECT_EQ(out.x, 1.0f);
    EXPECT_EQ(getCurrentCameraViewMatrix(), &game.camera(0).view);
    EXPECT_EQ(getGameCameraFov(), Hw::CameraProj::kDefaultFovY);
    game.camera(0).fovY = 0.9f;
    game.selectCamera(3);
    EXPECT_EQ(getGameCameraFov(), 0.9f);
    EXPECT_EQ(getCurrentCameraPosition(), &game.camera(3).eye);
    EXPECT_EQ(getCurrentCameraViewRotation(), &game.camera(3).viewRotationT);
    EXPECT_EQ(getCurrentCameraInverseView(), &game.camera(3).inverseView);

    // The render target's centre at any depth lies on the view axis, in
    // front of the camera.
    ASSERT_TRUE(testsupport::startNullDevice(1280, 720, 0));  // the null device
    cCamera& c = game.camera(3);
    const Hw::cVec4 eye{{5, 2, -3}, 1}, at{{8, 1, 1}, 1}, up{{0, 1, 0}, 0};
    c.setLookAt(eye, at, up);
    c.updateMatrices();
    Hw::cVec3 axis;
    Vec3Sub(&axis, at, eye);
    Vec3Normalize(&axis, axis);
    for (float depth : {0.0f, 0.5f, 0.99f}) {
        Hw::cVec3 p;
        ASSERT_TRUE(unprojectWithCurrentCamera(&p, Hw::cVec3{640, 360, depth}));
        Hw::cVec3 d;
        Vec3Sub(&d, p, eye);
        float along = Vec3Dot(d, axis);
        EXPECT_GT(along, 0.0f);
        EXPECT_LT(PointLineDistance(p, eye, at), 1e-3f * along) << depth;
        // And the projection brings it back to the centre.
        Hw::cVec4 s;
        ASSERT_EQ(projectWithCurrentCamera(&s, Hw::cVec4{{p.x, p.y, p.z}, 1.0f}), 1u);
        EXPECT_NEAR(s.x, 640.0f, 1e-2f);
        EXPECT_NEAR(s.z, depth, 1e-4f);
    }
    Hw::finalize();
}
