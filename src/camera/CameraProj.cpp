#include "camera/CameraProj.h"

#include "camera/CameraGame.h"
#include "hw/device/Device.h"
#include "system/math/Matrix.h"
#include "system/math/Projection.h"

#include <cmath>

namespace Hw {

CameraProj::CameraProj()
{
    MatrixPerspectiveFov(&projection, fovY, 16.0f / 9.0f, nearZ, farZ, 0.0f, 0.0f);
    MatrixIdentity(&view);
    clip[0] = nearZ;
    clip[1] = farZ;
    updateProducts();
}

void CameraProj::screenToWorld(cVec3* out, const cVec3& screen, const cMatrix& viewMatrix) const
{
    Viewport viewport{0, 0, getRenderTargetWidth(), getRenderTargetHeight()};
    ScreenToWorld(out, screen, viewport, projection, viewMatrix);
}

void CameraProj::projectToScreen(cVec4* out, const cVec4& point, float width, float height) const
{
    const cMatrix& m = viewProjection;
    float clip[4];
    for (int j = 0; j < 4; ++j)
        clip[j] = point.x * m.m[0][j] + point.y * m.m[1][j] + point.z * m.m[2][j] + point.w * m.m[3][j];
    const float w = clip[3];
    const float inv = w != 0.0f ? 1.0f / w : 0.0f;
    out->x = (clip[0] * inv * 0.5f + 0.5f) * width;
    out->y = (0.5f - clip[1] * inv * 0.5f) * height;
    out->z = clip[2] * inv;
    out->w = w;
}

void CameraProj::setUp(const cVec4& v) { up = v; }
void CameraProj::setEye(const cVec4& v) { eye = v; }
void CameraProj::setTarget(const cVec4& v) { target = v; }
void CameraProj::setViewMatrix(const cMatrix& m) { view = m; }
void CameraProj::setProjectionMatrix(const CameraProj& other) { projection = other.projection; }

void CameraProj::updateProducts()
{
    MatrixMultiply(&viewProjection, view, projection);
    MatrixMultiply(&viewProjection2, view2, projection2);
}

void CameraProj::updateFrustum()
{
    // Planes of the clip volume 0 <= z <= w, |x| <= w, |y| <= w in world
    // space, from the columns of the view-projection product.
    const auto& m = viewProjection.m;
    auto column = [&](int c) { return cVec4{{m[0][c], m[1][c], m[2][c]}, m[3][c]}; };
    const cVec4 cx = column(0), cy = column(1), cz = column(2), cw = column(3);
    auto plane = [](cVec4 p) {
        const float len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        if (len > 0.0f) {
            p.x /= len;
            p.y /= len;
            p.z /= len;
            p.w /= len;
        }
        return p;
    };
    auto add = [](const cVec4& a, const cVec4& b, float s) {
        return cVec4{{a.x + s * b.x, a.y + s * b.y, a.z + s * b.z}, a.w + s * b.w};
    };
    frustum.planes[0] = plane(cz);
    frustum.planes[1] = plane(add(cw, cx, 1.0f));
    frustum.planes[2] = plane(add(cw, cx, -1.0f));
    frustum.planes[3] = plane(add(cw, cy, 1.0f));
    frustum.planes[4] = plane(add(cw, cy, -1.0f));
    frustum.eye = eye;
    frustum.nearZ = clip[0];
    frustum.farZ = clip[1];
}

}  // namespace Hw

namespace CameraProjArray {

Hw::CameraProj* get(int index)
{
    if (index < 0 || index >= cCameraGame::kCameraCount) index = 0;
    return &cCameraGame::instance()->camera(index);
}

void installHooks()
{
    Hw::SceneHooks hooks = Hw::sceneHooks();
    hooks.cameraProj = [](int index) -> Hw::CameraProjFields* { return get(index); };
    hooks.refreshCamera = [](int index) {
        Hw::CameraProj* camera = get(index);
        camera->updateProducts();
        camera->updateFrustum();
    };
    Hw::installSceneHooks(hooks);
}

}  // namespace CameraProjArray
