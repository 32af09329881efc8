#include "camera/CameraProj.h"

#include "camera/CameraGame.h"
#include "camera/CameraProjArray.h"
#include "hw/device/Device.h"
#include "system/flags/GameFlags.h"
#include "system/math/Matrix.h"
#include "system/math/Projection.h"
#include "system/math/Vector.h"

#include <cmath>

namespace {

Hw::cMatrix identity()
{
    Hw::cMatrix m;
    MatrixIdentity(&m);
    return m;
}

// v / |v|, or (0, 1, 0) without a usable direction.
Hw::cVec3 unitOrUp(const Hw::cVec3& v)
{
    Hw::cVec3 r;
    SafeNormalize(&r, v);
    return r;
}

Hw::cVec4 plane(const Hw::cVec3& n, float d) { return Hw::cVec4{{n.x, n.y, n.z}, d}; }

// The render target's aspect, or the given one when the target has no area.
float renderTargetAspect(float previous)
{
    const int32_t w = Hw::getRenderTargetWidth(), h = Hw::getRenderTargetHeight();
    if (w <= 0 || h <= 0) return previous;
    return static_cast<float>(w) / static_cast<float>(h);
}

}  // namespace

namespace Hw {

// ---- projection ------------------------------------------------------------

CameraProj::CameraProj() : projection(identity()), inverseProjection(identity()) {}

void CameraProj::setPerspective(float nearValue, float farValue, float fov)
{
    aspect = renderTargetAspect(aspect);
    useAspect = 0;
    nearZ = nearValue;
    farZ = farValue;
    fovY = fov;
}

void CameraProj::updateProjection()
{
    MatrixPerspectiveFov(&projection, fovY, useAspect != 0 ? aspect : kFixedAspect, nearZ, farZ, 0.0f, 0.0f);
    MatrixInverse(&inverseProjection, projection);
}

void CameraProj::setProjectionMatrix(const cMatrix& m)
{
    projection = m;
    MatrixInverse(&inverseProjection, m);
}

// ---- base camera -----------------------------------------------------------

cCameraBase::cCameraBase()
    : view(identity()), viewRotationT(identity()), inverseView(identity()), previousView(identity()), eye{},
      target{}, up{}
{
    reset();
}

void cCameraBase::reset()
{
    // Points carry w = 1 for the shader constants that take them whole.
    eye = cVec4{{0.0f, 0.0f, 0.0f}, 1.0f};
    target = cVec4{{0.0f, 0.0f, 1.0f}, 1.0f};
    up = cVec4{{0.0f, 1.0f, 0.0f}, 0.0f};
    pitch = yaw = roll = fourthAngle = 0.0f;
    eulerOrder = 2;
    distance = 1.0f;
}

void cCameraBase::setPosition(const cVec4& v)
{
    eye = v;
    updateAngles();
    updateDistance();
}

void cCameraBase::setTarget(const cVec4& v)
{
    target = v;
    updateAngles();
    updateDistance();
}

void cCameraBase::setUp(const cVec4& v)
{
    up = v;
    updateAngles();
}

void cCameraBase::setLookAt(const cVec4& e, const cVec4& t, const cVec4& u)
{
    eye = e;
    target = t;
    up = u;
    updateAngles();
    updateDistance();
}

void cCameraBase::updateAngles()
{
    // The back direction eye - target, so that a view along +Z turns by +pi.
    const float bx = eye.x - target.x, by = eye.y - target.y, bz = eye.z - target.z;
    pitch = std::atan2(-by, std::sqrt(bx * bx + bz * bz));
    yaw = std::atan2(bx, bz);
    cMatrix ry, rx;
    MatrixRotationY(&ry, -yaw);
    MatrixRotationX(&rx, -pitch);
    cVec3 u;
    Vec3TransformVector(&u, up, ry);
    Vec3TransformVector(&u, u, rx);
    roll = std::atan2(-u.x, u.y);
}

void cCameraBase::updateDistance()
{
    const float dx = target.x - eye.x, dy = target.y - eye.y, dz = target.z - eye.z;
    distance = std::sqrt(dx * dx + dy * dy + dz * dz);
}

void cCameraBase::updateViewMatrix()
{
    MatrixLookAtRH(&view, eye, target, up);
    ViewRotationFromView(&viewRotationT, view);
}

void cCameraBase::setViewMatrix(const cMatrix& m)
{
    view = m;
    MatrixInverse(&inverseView, m);
}

void cCameraBase::updateInverseView() { MatrixInverse(&inverseView, view); }

void ViewRotationFromView(cMatrix* out, const cMatrix& v)
{
    cMatrix r = v;
    r.m[3][0] = r.m[3][1] = r.m[3][2] = 0.0f;
    MatrixTranspose(out, r);
}

}  // namespace Hw

// ---- view and projection ---------------------------------------------------

cCameraViewProj::cCameraViewProj()
    : viewProjection(identity()), inverseViewProjection(identity()), previousViewProjection(identity())
{
    cCameraViewProj::reset();
}

void cCameraViewProj::reset()
{
    Hw::cCameraBase::reset();
    setPerspective(kDefaultNear, kDefaultFar, kDefaultFovY);
}

void cCameraViewProj::updateViewProj()
{
    MatrixMultiply(&viewProjection, view, projection);
    MatrixMultiply(&inverseViewProjection, inverseProjection, inverseView);
}

void cCameraViewProj::savePrevious()
{
    previousViewProjection = viewProjection;
    previousView = view;
}

uint32_t cCameraViewProj::projectToScreen(Hw::cVec4* out, const Hw::cVec4& point) const
{
    return projectToScreen(out, point, static_cast<float>(Hw::getRenderTargetWidth()),
                           static_cast<float>(Hw::getRenderTargetHeight()));
}

uint32_t cCameraViewProj::projectToScreen(Hw::cVec4* out, const Hw::cVec4& p, float width, float height) const
{
    const auto& v = view.m;
    const float vx = p.x * v[0][0] + p.y * v[1][0] + p.z * v[2][0] + v[3][0];
    const float vy = p.x * v[0][1] + p.y * v[1][1] + p.z * v[2][1] + v[3][1];
    const float vz = p.x * v[0][2] + p.y * v[1][2] + p.z * v[2][2] + v[3][2];
    const float d = -vz;
    float sx, sy, depth;
    if (std::fabs(d) < 1e-6f) {
        sx = width * 0.5f;
        sy = height * 0.5f;
        depth = 0.0f;
    } else {
        const auto& m = projection.m;
        const float cx = vx * m[0][0] + vy * m[1][0] + vz * m[2][0] + m[3][0];
        const float cy = vx * m[0][1] + vy * m[1][1] + vz * m[2][1] + m[3][1];
        const float cz = vx * m[0][2] + vy * m[1][2] + vz * m[2][2] + m[3][2];
        const float inv = 1.0f / d;
        sx = width * (cx * inv + 1.0f) * 0.5f;
        sy = height * (1.0f - cy * inv) * 0.5f;
        depth = cz * inv;
    }
    // Written as a negated range test so that a NaN depth is refused too.
    if (!(depth >= 0.0f && depth <= 1.0f)) {
        *out = Hw::cVec4{{0.0f, 0.0f, 0.0f}, -0.1f};
        return 0;
    }
    *out = Hw::cVec4{{sx, sy, depth}, d};
    return 1;
}

uint32_t cCameraViewProj::unproject(Hw::cVec3* out, const Hw::cVec3& screen) const
{
    return unproject(out, screen, static_cast<float>(Hw::getRenderTargetWidth()),
                     static_cast<float>(Hw::getRenderTargetHeight()));
}

uint32_t cCameraViewProj::unproject(Hw::cVec3* out, const Hw::cVec3& s, float width, float height) const
{
    // In double precision: near the far plane the depth's denominator is a
    // small difference of two values close to 1.
    const auto& P = projection.m;
    const double denominator = double(s.z) + double(P[2][2]);
    if (!(width > 0.0f && height > 0.0f) || denominator == 0.0) return 0;
    const double d = double(P[3][2]) / denominator;
    if (!std::isfinite(d)) return 0;
    const double x = (2.0 * s.x / width - 1.0) * d / P[0][0];
    const double y = (1.0 - 2.0 * s.y / height) * d / P[1][1];
    const double z = -d;
    const auto& V = view.m;
    const double qx = x - V[3][0], qy = y - V[3][1], qz = z - V[3][2];
    out->x = float(V[0][0] * qx + V[0][1] * qy + V[0][2] * qz);
    out->y = float(V[1][0] * qx + V[1][1] * qy + V[1][2] * qz);
    out->z = float(V[2][0] * qx + V[2][1] * qy + V[2][2] * qz);
    return 1;
}

// ---- frustum ---------------------------------------------------------------

cCameraFrustum::cCameraFrustum() : planes{}, frustumEye{} { updateHalfAngles(Hw::CameraProj::kDefaultFovY); }

void cCameraFrustum::updateHalfAngles(float fovY)
{
    cosV = std::cos(fovY * 0.5f);
    sinV = std::sin(fovY * 0.5f);
    const float s = frustumAspect * sinV;
    const float len = std::sqrt(cosV * cosV + s * s);
    cosH = cosV / len;
    sinH = s / len;
}

void cCameraFrustum::setup(float fovY, float nearValue, float farValue, uint32_t width, uint32_t height)
{
    if (width != 0 && height != 0) frustumAspect = static_cast<float>(width) / static_cast<float>(height);
    updateHalfAngles(fovY);
    frustumNear = nearValue;
    frustumFar = farValue;
    for (int i = 1; i < 5; ++i) planes[i] = Hw::cVec4{};
}

void cCameraFrustum::setFov(float fovY) { updateHalfAngles(fovY); }

namespace {

// The view direction, plane 0 and the up vector the side planes use (its y
// and z swapped when it nearly runs along the view).
struct FrustumAxes {
    Hw::cVec3 f;
    Hw::cVec3 up;
};

FrustumAxes frustumAxes(const Hw::cVec4& eye, const Hw::cVec4& target, const Hw::cVec4& up)
{
    FrustumAxes a;
    a.f = unitOrUp(Hw::cVec3{target.x - eye.x, target.y - eye.y, target.z - eye.z});
    a.up = Hw::cVec3{up.x, up.y, up.z};
    if (std::fabs(Vec3Dot(a.f, a.up)) > 0.99f) std::swap(a.up.y, a.up.z);
    return a;
}

Hw::cVec3 combine(const Hw::cVec3& a, float s, const Hw::cVec3& b, float t)
{
    return {a.x * s + b.x * t, a.y * s + b.y * t, a.z * s + b.z * t};
}

Hw::cVec4 sidePlane(const Hw::cVec3& n, const Hw::cVec4& eye) { return plane(n, -Vec3Dot(n, eye)); }

}  // namespace

void cCameraFrustum::buildPlanes(const Hw::cVec4& e, const Hw::cVec4& target, const Hw::cVec4& up)
{
    const FrustumAxes a = frustumAxes(e, target, up);
    const Hw::cVec3& f = a.f;
    planes[0] = plane(f, -Vec3Dot(f, e));
    const Hw::cVec3 side = unitOrUp(Vec3Cross(a.up, f));
    const Hw::cVec3 u = unitOrUp(Vec3Cross(f, side));
    planes[1] = sidePlane(combine(side, cosH, f, -sinH), e);
    planes[2] = sidePlane(combine(side, -cosH, f, -sinH), e);
    planes[3] = sidePlane(combine(u, cosV, f, -sinV), e);
    planes[4] = sidePlane(combine(u, -cosV, f, -sinV), e);
    frustumEye = e;
}

void cCameraFrustum::buildOrthoPlanes(const Hw::cVec4& e, const Hw::cVec4& target, const Hw::cVec4& up, float left,
                                      float right, float bottom, float top, float nearValue, float farValue)
{
    const FrustumAxes a = frustumAxes(e, target, up);
    const Hw::cVec3& f = a.f;
    planes[0] = plane(f, -Vec3Dot(f, e));
    const Hw::cVec3 r = unitOrUp(Vec3Cross(f, a.up));
    const Hw::cVec3 u = unitOrUp(Vec3Cross(r, f));
    const float re = Vec3Dot(r, e), ue = Vec3Dot(u, e);
    planes[1] = plane(r, -re - right);
    planes[2] = plane(u, -ue - top);
    planes[3] = plane(Hw::cVec3{-r.x, -r.y, -r.z}, left + re);
    planes[4] = plane(Hw::cVec3{-u.x, -u.y, -u.z}, bottom + ue);
    frustumNear = nearValue;
    frustumFar = farValue;
    frustumEye = e;
}

// ---- camera ----------------------------------------------------------------

cCamera::cCamera()
{
    frustumAspect = aspect;
    updateMatrices();
    previousView = view;
    previousViewProjection = viewProjection;
}

void cCamera::updateMatrices()
{
    savePrevious();
    updateViewMatrix();
    updateProjection();
    updateInverseView();
    updateViewProj();
    updateFrustum();
}

void cCamera::setDefaults()
{
    setLookAt(Hw::cVec4{{0.0f, 0.0f, 0.0f}, 1.0f}, Hw::cVec4{{0.0f, 0.0f, -2.0f}, 1.0f},
              Hw::cVec4{{0.0f, 1.0f, 0.0f}, 0.0f});
    fovY = kDefaultFovY;
    aspect = kFixedAspect;
    nearZ = kDefaultNear;
    farZ = kDefaultFar;
    updateViewMatrix();
    updateProjection();
    updateInverseView();
    updateViewProj();
    updateFrustum();
}

void cCamera::updateFrustum()
{
    if (enabled == 0 || testGameFlagA(CameraConstants::kFrustumHoldFlag)) return;
    setFov(fovY);
    frustumNear = nearZ;
    frustumFar = farZ;
    buildPlanes(eye, target, up);
}

// ---- current camera --------------------------------------------------------

namespace {

// What the value accessors answer before a camera is selected.
const cCamera& freshCamera()
{
    static const cCamera camera;
    return camera;
}

const cCamera& currentOrFresh()
{
    const cCamera* c = CameraProjArray::instance().current();
    return c ? *c : freshCamera();
}

}  // namespace

cCamera* getCurrentCamera() { return CameraProjArray::instance().current(); }

cCameraFrustum* getCurrentCameraFrustum()
{
    cCamera* c = getCurrentCamera();
    return c ? static_cast<cCameraFrustum*>(c) : const_cast<cCamera*>(&freshCamera());
}

const Hw::cVec4* getCurrentCameraPosition() { return &currentOrFresh().eye; }
const Hw::cVec4* getCurrentCameraTarget() { return &currentOrFresh().target; }
const Hw::cVec4* getCurrentCameraUp() { return &currentOrFresh().up; }
const float* getCurrentCameraAngles() { return &currentOrFresh().pitch; }
const Hw::cMatrix* getCurrentCameraView() { return &currentOrFresh().view; }
const Hw::cMatrix* getCurrentCameraInverseView() { return &currentOrFresh().inverseView; }
const Hw::cMatrix* getCurrentCameraViewRotation() { return &currentOrFresh().viewRotationT; }
const Hw::cMatrix* getGameCameraViewProj() { return cCameraGame::instance()->getViewProj(); }

uint32_t projectWithCurrentCamera(Hw::cVec4* out, const Hw::cVec4& point)
{
    return currentOrFresh().projectToScreen(out, point);
}

