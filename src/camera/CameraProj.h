#pragma once
// A camera's projection, view and frustum data, as far as the current-camera
// queries read them. The camera subsystem fills these in.
#include "hw/device/SceneHooks.h"
#include "system/math/Types.h"

#include <cstdint>

// The view frustum: five planes (n, d) with n . p + d; plane 0 faces along
// the view, 1 to 4 are the sides.
struct cCameraFrustum {
    Hw::cVec4 planes[5] = {};
    Hw::cVec4 eye = {};
    float aspect = 16.0f / 9.0f;
    float cosH = 0.0f, sinH = 0.0f;
    float cosV = 0.0f, sinV = 0.0f;
    float nearZ = 0.1f, farZ = 10000.0f;
    uint32_t enabled = 1;
};

namespace Hw {

// The fields the device layer's view slots copy (projection, view, their
// product, the second pair, the extra matrix, eye, target, up, the further
// vector, clip values) come from CameraProjFields.
class CameraProj : public CameraProjFields {
public:
    static constexpr float kDefaultFovY = 0.87266463f;  // 50 degrees

    CameraProj();

    // ScreenToWorld for the viewport (0, 0, render-target width, height)
    // with this camera's projection and the given view matrix.
    void screenToWorld(cVec3* out, const cVec3& screen, const cMatrix& view) const;

    // The point through view x projection into a target of the given size:
    // x, y in pixels (y downwards), z the depth in [0, 1], w the view
    // distance (the clip w; 0 or less behind the eye).
    void projectToScreen(cVec4* out, const cVec4& point, float width, float height) const;

    void setUp(const cVec4& up);
    void setEye(const cVec4& eye);
    void setTarget(const cVec4& target);
    void setViewMatrix(const cMatrix& view);
    // Copies another camera's projection matrix.
    void setProjectionMatrix(const CameraProj& other);
    // view x projection and view2 x projection2.
    void updateProducts();
    // The frustum planes from the view-projection product and the eye.
    void updateFrustum();

    float fovY = kDefaultFovY;  // vertical field of view, radians
    float nearZ = 0.1f;
    float farZ = 10000.0f;
    cCameraFrustum frustum;
};

}  // namespace Hw

// The five camera projections of the game camera.
namespace CameraProjArray {
// Projection 0-4; any other index gives the first.
Hw::CameraProj* get(int index);
// Installs the camera entries of the device layer's scene hooks.
void installHooks();
}  // namespace CameraProjArray
