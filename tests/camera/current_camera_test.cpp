#include "camera/CameraGame.h"
#include "camera/CameraProjArray.h"
#include "hw/device/Device.h"
#include "support/null_device.h"
#include "system/math/Math.h"

#include <gtest/gtest.h>

TEST(CurrentCamera, QueriesFollowTheSelectedCamera)
{
    cCameraGame cam;
    CameraProjArray array(cam);
    EXPECT_EQ(array.current(), nullptr);
    array.selectProjection(2);
    EXPECT_EQ(array.current(), array.projection(2));
    array.selectProjection(5);
    array.selectProjection(-1);
    EXPECT_EQ(array.current(), array.projection(2)) << "an index outside 0..4 changes nothing";
    EXPECT_EQ(array.projection(0), static_cast<cCamera*>(&cam)) << "camera 0 is the game camera itself";
    EXPECT_EQ(array.projection(7), static_cast<cCamera*>(&cam));
    EXPECT_EQ(array.projection(-1), static_cast<cCamera*>(&cam));
    array.projection(0)->fovY = 0.7f;
    array.projection(2)->fovY = 1.2f;
    EXPECT_EQ(cam.fov(), 0.7f);
}

TEST(CurrentCamera, GlobalQueriesBeforeAndAfterTheCameraSetUp)
{
    CameraProjArray& array = CameraProjArray::instance();
    ASSERT_EQ(array.current(), nullptr);  // nothing selected yet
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

    array.selectProjection(0);
    ASSERT_FALSE(Hw::Device::isCreated());
    EXPECT_FALSE(unprojectWithCurrentCamera(&out, Hw::cVec3{640, 360, 0.5f}));  // no render target yet
    EXPECT_EQ(out.x, 1.0f);
    EXPECT_EQ(getCurrentCameraViewMatrix(), &array.projection(0)->view);
    EXPECT_EQ(getGameCameraFov(), Hw::CameraProj::kDefaultFovY);
    array.projection(0)->fovY = 0.9f;
    array.selectProjection(3);
    EXPECT_EQ(getGameCameraFov(), 0.9f);
    EXPECT_EQ(getCurrentCameraPosition(), &array.projection(3)->eye);
    EXPECT_EQ(getCurrentCameraViewRotation(), &array.projection(3)->viewRotationT);
    EXPECT_EQ(getCurrentCameraInverseView(), &array.projection(3)->inverseView);

    // The render target's centre at any depth lies on the view axis, in
    // front of the camera.
    ASSERT_TRUE(testsupport::startNullDevice(1280, 720, 0));  // the null device
    cCamera& c = *array.projection(3);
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
