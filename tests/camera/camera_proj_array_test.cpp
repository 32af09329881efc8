// The cameras as the device layer's view slots reach them.
#include "camera/CameraGame.h"
#include "camera/CameraProjArray.h"
#include "hw/device/SceneHooks.h"
#include "system/math/Matrix.h"
#include "system/math/Projection.h"

#include <gtest/gtest.h>

TEST(CameraProjArray, IndicesOutsideGiveTheFirstAndTheHooksReachThem)
{
    EXPECT_EQ(CameraProjArray::get(7), CameraProjArray::get(0));
    EXPECT_EQ(CameraProjArray::get(-1), CameraProjArray::get(0));
    EXPECT_EQ(CameraProjArray::get(0), static_cast<cCamera*>(cCameraGame::instance()));
    EXPECT_NE(CameraProjArray::get(4), CameraProjArray::get(0));
    const Hw::SceneHooks saved = Hw::sceneHooks();
    CameraProjArray::installHooks();

    // A read hands over the camera's current values.
    cCamera* camera2 = CameraProjArray::get(2);
    camera2->setLookAt(Hw::cVec4{{1, 2, 3}, 1}, Hw::cVec4{{1, 2, -3}, 1}, Hw::cVec4{{0, 1, 0}, 0});
    camera2->updateMatrices();
    const Hw::CameraProjFields* r = Hw::Scene::cameraProj(2);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->eye.z, 3.0f);
    EXPECT_EQ(r->view.m[3][2], camera2->view.m[3][2]);
    EXPECT_EQ(r->viewProjection.m[2][3], camera2->viewProjection.m[2][3]);
    EXPECT_EQ(r->clip[0], camera2->nearZ);
    EXPECT_EQ(r->clip[1], camera2->farZ);

    // What the device writes into camera 4's record reaches the camera with
    // the refresh: products and frustum follow.
    cCamera* camera = CameraProjArray::get(4);
    Hw::CameraProjFields* record = Hw::Scene::cameraProj(4);
    const Hw::cVec4 eye{{0, 0, 5}, 1}, target{{0, 0, 0}, 1};
    MatrixLookAtRH(&record->view, eye, target, Hw::cVec3{0, 1, 0});
    record->eye = eye;
    record->target = target;
    record->clip[0] = 0.5f;
    record->word = 77;
    Hw::Scene::refreshCamera(4);
    EXPECT_EQ(camera->eye.z, 5.0f);
    EXPECT_EQ(camera->nearZ, 0.5f);
    Hw::cMatrix product;
    MatrixMultiply(&product, camera->view, camera->projection);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(camera->viewProjection.m[i][j], product.m[i][j]);
    EXPECT_EQ(camera->frustumEye.z, 5.0f);
    EXPECT_EQ(camera->frustumNear, 0.5f);
    // Plane 0 faces along the view: its value is the distance in front.
    const Hw::cVec4& p0 = camera->planes[0];
    EXPECT_NEAR(p0.z * -10.0f + p0.w, 15.0f, 1e-5f);
    // The device's own fields stay in its record.
    EXPECT_EQ(Hw::Scene::cameraProj(4)->word, 77u);
    Hw::installSceneHooks(saved);
}
