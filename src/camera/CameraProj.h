#pragma once
// Every camera of the program: a perspective projection (Hw::CameraProj), a
// view built from eye, target and up (Hw::cCameraBase), their products and
// previous-frame copies (cCameraViewProj) and a view frustum for visibility
// tests (cCameraFrustum); cCamera joins them.
//
// Conventions: matrices are in the Direct3D layout with row vectors (p * M,
// A * B applies A first); the world is right-handed with +Y up, a view looks
// along -Z of view space and a projection maps depth to 0 at the near plane
// and 1 at the far plane. Screen points are pixels of the current render
// target, x from the left and y from the top.
//
// Setters only store values (and keep the derived angles and distance in
// step); matrices are built only by the builders.
#include "hw/device/SceneHooks.h"
#include "system/math/Types.h"

#include <cmath>
#include <cstdint>

namespace Hw {

class CameraProj {
public:
    static constexpr float kDefaultNear = 0.1f;
    static constexpr float kDefaultFar = 10000.0f;
    static constexpr float kDefaultFovY = 0.87266463f;  // 50 degrees
    static constexpr float kFixedAspect = 1.7777778f;   // 16:9

    CameraProj();
    virtual ~CameraProj() = default;

    // aspect = width / height of the current render target (kept as it was
    // when the target has no area), useAspect = 0, and the three values.
    void setPerspective(float nearZ, float farZ, float fovY);
    // projection from fovY, the aspect (16:9 unless useAspect), near and far;
    // inverseProjection its inverse.
    void updateProjection();
    // projection = m and its inverse; fovY, planes and aspect stay.
    void setProjectionMatrix(const cMatrix& m);

    cMatrix projection;
    cMatrix inverseProjection;
    float aspect = kFixedAspect;
    float fovY = kDefaultFovY;
    float nearZ = kDefaultNear;
    float farZ = kDefaultFar;
    uint32_t useAspect = 0;
};

class cCameraBase {
public:
    cCameraBase();

    // eye (0, 0, 0), target (0, 0, 1), up (0, 1, 0), angles 0, Euler order
    // 2, distance 1. The angles are set, not derived.
    void reset();
    void setPosition(const cVec4& eye);
    void setTarget(const cVec4& target);
    void setUp(const cVec4& up);
    void setLookAt(const cVec4& eye, const cVec4& target, const cVec4& up);
    // pitch (positive looking up), yaw (0 looking along -Z) and roll from
    // eye, target and up.
    void updateAngles();
    void updateDistance();
    // view = look-at of eye, target, up; viewRotationT from it.
    void updateViewMatrix();
    // view = m, inverseView its inverse; nothing else changes.
    void setViewMatrix(const cMatrix& m);
    void updateInverseView();

    cMatrix view;
    cMatrix viewRotationT;  // the view's rotation transposed: rows right, up, back
    cMatrix inverseView;
    cMatrix previousView;
    cVec4 eye;
    cVec4 target;
    cVec4 up;
    float pitch = 0.0f, yaw = 0.0f, roll = 0.0f;
    float fourthAngle = 0.0f;
    uint32_t eulerOrder = 2;
    float distance = 1.0f;
};

// viewRotationT of a view matrix: the rotation part transposed, no
// translation.
void ViewRotationFromView(cMatrix* out, const cMatrix& view);

}  // namespace Hw

class cCameraViewProj : public Hw::CameraProj, public Hw::cCameraBase {
public:
    cCameraViewProj();

    // The base camera's reset and the default perspective.
    virtual void reset();
    // viewProjection = view * projection; inverseViewProjection =
    // inverseProjection * inverseView.
    void updateViewProj();
    void savePrevious();
    const Hw::cMatrix* getViewProj() const { return &viewProjection; }
    const Hw::cMatrix* getInvViewProj() const { return &inverseViewProjection; }
    const Hw::cMatrix* getPrevViewProj() const { return &previousViewProjection; }

    // The point on the current render target: x, y in pixels, z the depth,
    // w the view distance; 1. A point on the eye plane lands on the centre
    // with depth 0. Outside the depth range 0..1: (0, 0, 0, -0.1) and 0.
    uint32_t projectToScreen(Hw::cVec4* out, const Hw::cVec4& point) const;
    // The same for a render target of the given size.
    uint32_t projectToScreen(Hw::cVec4* out, const Hw::cVec4& point, float width, float height) const;
    // A screen point (pixels of the current render target, z the depth
    // 0..1) back to the world point. 0 (out untouched) when the depth maps to
    // no distance or the target has no area.
    uint32_t unproject(Hw::cVec3* out, const Hw::cVec3& screen) const;
    uint32_t unproject(Hw::cVec3* out, const Hw::cVec3& screen, float width, float height) const;

    Hw::cMatrix viewProjection;
    Hw::cMatrix inverseViewProjection;
    Hw::cMatrix previousViewProjection;
};

// A box for the frustum tests: centre and half extents along the world axes.
struct CameraBox {
    Hw::cVec4 centre;
    Hw::cVec3 extents;
};

class cCameraFrustum {
public:
    cCameraFrustum();
    virtual ~cCameraFrustum() = default;

    // aspect = width / height (kept when either is 0), the half angles, near
    // and far; the side planes are cleared.
    void setup(float fovY, float nearZ, float farZ, uint32_t width, uint32_t height);
    void setFov(float fovY);
    // The perspective volume of a camera at eye looking at target.
    void buildPlanes(const Hw::cVec4& eye, const Hw::cVec4& target, const Hw::cVec4& up);
    // An orthographic box; side planes 1 to 4 are right, top, left, bottom.
    void buildOrthoPlanes(const Hw::cVec4& eye, const Hw::cVec4& target, const Hw::cVec4& up, float left, float right,
                          float bottom, float top, float nearZ, float farZ);

    // 1 when the volume may be visible, 0 when it lies wholly outside; a
    // volume straddling a plane counts as visible.
    uint32_t testSphere(const Hw::cVec4& centre, float radius) const { return outside<true>(centre, radius) ? 0 : 1; }
    uint32_t testSphereNoFar(const Hw::cVec4& centre, float radius) const
    {
        return outside<false>(centre, radius) ? 0 : 1;
    }
    uint32_t testBox(const CameraBox& box) const { return outside<true>(box.centre, box.extents) ? 0 : 1; }
    uint32_t testBoxNoFar(const CameraBox& box) const { return outside<false>(box.centre, box.extents) ? 0 : 1; }

    // Plane (n, d): n . p + d. Plane 0 faces along the view through the eye
    // (its value is the distance in front of the eye); 1 to 4 are the sides
    // with outward normals.
    // The eye, aspect and distances are the frustum's own copies (named
    // apart from the view's and projection's fields of a cCamera).
    Hw::cVec4 planes[5];
    Hw::cVec4 frustumEye;
    float frustumAspect = Hw::CameraProj::kFixedAspect;
    float cosH = 0.0f, sinH = 0.0f;
    float cosV = 0.0f, sinV = 0.0f;
    float frustumNear = Hw::CameraProj::kDefaultNear;  // distances along plane 0
    float frustumFar = Hw::CameraProj::kDefaultFar;
    uint32_t enabled = 1;

private:
    void updateHalfAngles(float fovY);

    float value(int i, const Hw::cVec4& p) const
    {
        const Hw::cVec4& n = planes[i];
        return n.x * p.x + n.y * p.y + n.z * p.z + n.w;
    }
    // How far a box with half extents e reaches along plane i's normal.
    float reach(int i, const Hw::cVec3& e) const
    {
        const Hw::cVec4& n = planes[i];
        return std::fabs(n.x) * e.x + std::fabs(n.y) * e.y + std::fabs(n.z) * e.z;
    }
    float reach(int, float radius) const { return radius; }
    // Every plane is evaluated and the answers combined without branches:
    // visibility varies from one volume to the next, so early exits would
    // mostly be mispredicted. A NaN compares false and counts as visible.
    template <bool kFar, class Extent>
    bool outside(const Hw::cVec4& c, const Extent& e) const
    {
        const float dist = value(0, c), r0 = reach(0, e);
        bool out = dist < frustumNear - r0;
        if constexpr (kFar) out = out | (dist > frustumFar + r0);
        return out | (value(1, c) > reach(1, e)) | (value(2, c) > reach(2, e)) | (value(3, c) > reach(3, e)) |
               (value(4, c) > reach(4, e));
    }
};

class cCamera : public cCameraViewProj, public cCameraFrustum {
public:
    // A reset camera with its matrices and frustum built.
    cCamera();

    // The per-frame build of a plain camera: the previous matrices saved,
    // view, projection, inverse view and products rebuilt, and the frustum
    // unless it is disabled or game flag A 288 holds it.
    void updateMatrices();
    // A spare projection's defaults: eye (0, 0, 0), target (0, 0, -2), up
    // (0, 1, 0), 50 degrees, 16:9, near 0.1, far 10000; view, projection and
    // (unless disabled or held) frustum built.
    void setDefaults();
    // The frustum from fovY, near, far and eye, target, up, unless it is
    // disabled or held.
    void updateFrustum();
};

namespace CameraConstants {
// Game flag A 288 holds every camera's frustum as it is.
inline constexpr uint32_t kFrustumHoldFlag = 288;
}  // namespace CameraConstants

// The current camera, as effects, sound, the HUD and the renderer read it.
// Until a camera is selected getCurrentCamera answers null and the value
// accessors answer the fresh camera record.
cCamera* getCurrentCamera();
cCameraFrustum* getCurrentCameraFrustum();
const Hw::cVec4* getCurrentCameraPosition();
const Hw::cVec4* getCurrentCameraTarget();
const Hw::cVec4* getCurrentCameraUp();
// pitch, yaw, roll (and the fourth angle).
const float* getCurrentCameraAngles();
const Hw::cMatrix* getCurrentCameraView();
const Hw::cMatrix* getCurrentCameraInverseView();
// The camera's rotation kept for camera-facing drawing (viewRotationT).
const Hw::cMatrix* getCurrentCameraViewRotation();
// The game camera's view-projection, whichever camera is current.
const Hw::cMatrix* getGameCameraViewProj();
uint32_t projectWithCurrentCamera(Hw::cVec4* out, const Hw::cVec4& point);

