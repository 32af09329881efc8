// The camera projections as the device layer's view slots reach them.
#include "camera/CameraProj.h"
#include "hw/device/SceneHooks.h"
#include "system/math/Matrix.h"

#include <gtest/gtest.h>

TEST(CameraProjArray, IndicesOutsideGiveTheFirstAndTheHooksReachThem)
{
    EXPECT_EQ(CameraProjArray::get(7), CameraProjArray::get(0));
    EXPECT_EQ(CameraProjArray::get(-1), CameraProjArray::get(0));
    EXPECT_NE(CameraProjArray::get(4), CameraProjArray::get(0));
    const Hw::SceneHooks saved = Hw::sceneHooks();
    CameraProjArray::installHooks();
    EXPECT_EQ(Hw::Scene::cameraProj(2), CameraProjArray::get(2));

    // A refresh recomputes the products and the frustum's eye.
    Hw::CameraProj* camera = CameraProjArray::get(4);
    const Hw::CameraProj before = *camera;
    MatrixTranslation(&camera->view, 0.0f, 0.0f, -5.0f);
    camera->eye = Hw::cVec4{{0.0f, 0.0f, 5.0f}, 1.0f};
    Hw::Scene::refreshCamera(4);
    Hw::cMatrix product;
    MatrixMultiply(&product, camera->view, camera->projection);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(camera->viewProjection.m[r][c], product.m[r][c]);
    EXPECT_EQ(camera->frustum.eye.z, 5.0f);
    // The near plane faces along the view: a point in front of the camera
    // is on its positive side, one behind it on the negative.
    const Hw::cVec4& nearPlane = camera->frustum.planes[0];
    auto side = [&](float z) { return nearPlane.x * 0.0f + nearPlane.y * 0.0f + nearPlane.z * z + nearPlane.w; };
    EXPECT_GT(side(-10.0f), 0.0f);
    EXPECT_LT(side(10.0f), 0.0f);
    *camera = before;
    Hw::installSceneHooks(saved);
}
