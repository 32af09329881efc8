#include "camera/CameraGame.h"
#include "camera/CameraProjArray.h"

#include "behavior/Behavior.h"
#include "behavior/Entity.h"
#include "behavior/EntityHandle.h"
#include "hw/device/Device.h"
#include "managers/GameWork.h"
#include "model/ModelHooks.h"
#include "model/Obj.h"
#include "player/Pl0000.h"
#include "system/flags/GameFlags.h"
#include "system/math/Matrix.h"
#include "system/math/Projection.h"
#include "system/math/Vector.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kDegree = 0.017453292f;

Entity* resolve(uint32_t handle) { return EntityHandleTable::instance().lookup(handle); }

}  // namespace

// ---- matrix build of the game camera ---------------------------------------

cCameraApp::cCameraApp() = default;

void cCameraApp::updateViewMatrix()
{
    Hw::cMatrix shake;
    MatrixFromEuler(&shake, shakeAngles, 0);
    Hw::cVec3 u;
    Vec3TransformVector(&u, up, shake);
    if (goalPose.roll != 0.0f) {
        // A = Rz(roll) * B * base, B = Rx(elevation) * Ry(heading) * Rz(third),
        // each factor only for a non-zero angle.
        Hw::cMatrix a, r;
        MatrixRotationZ(&a, goalPose.roll);
        if (angles.x != 0.0f) {
            MatrixRotationX(&r, angles.x);
            MatrixMultiply(&a, a, r);
        }
        if (angles.y != 0.0f) {
            MatrixRotationY(&r, angles.y);
            MatrixMultiply(&a, a, r);
        }
        if (angles.z != 0.0f) {
            MatrixRotationZ(&r, angles.z);
            MatrixMultiply(&a, a, r);
        }
        MatrixMultiply(&a, a, baseMatrix);
        Vec3TransformVector(&u, Hw::cVec3{0.0f, 1.0f, 0.0f}, a);
        u.x += a.m[3][0];
        u.y += a.m[3][1];
        u.z += a.m[3][2];
    }
    MatrixLookAtRH(&view, eye, target, u);
    Hw::ViewRotationFromView(&viewRotationT, view);
}

void cCameraApp::updateMatrices()
{
    updateViewMatrix();
    updateProjection();
    updateInverseView();
    updateViewProj();
    updateFrustum();
}

// ---- the game camera -------------------------------------------------------

cCameraGame::cCameraGame() = default;

cCameraGame* cCameraGame::instance()
{
    static cCameraGame camera;
    return &camera;
}

void cCameraGame::initialize() { updateMatrices(); }

void cCameraGame::stepFrame()
{
    savePrevious();
    updateMatrices();
}

void cCameraGame::setPose(const Hw::cVec4& e, const Hw::cVec4& t, const Hw::cVec4& u, float fov)
{
    CameraPose& g = goalPose;
    g.eye = e;
    g.target = t;
    g.pivot = Hw::cVec4{};
    g.up = u;
    g.roll = 0.0f;
    g.fovY = fov;
    const float dx = e.x - t.x, dz = e.z - t.z;
    if (std::sqrt(dx * dx + dz * dz) < kPoseSpacing) {
        g.target.x = e.x + kPoseSpacing * horizontalForward.x;
        g.target.z = e.z + kPoseSpacing * horizontalForward.z;
    }
    const float gx = g.eye.x - g.target.x, gy = g.eye.y - g.target.y, gz = g.eye.z - g.target.z;
    g.distance = std::sqrt(gx * gx + gy * gy + gz * gz);
    currentPose = g;
    startPose = g;
    interpTime = interpCounter = 0.0f;
    setLookAt(e, t, u);
    fovY = fov;
}

float cCameraGame::getFitDistanceForPoint(const Hw::cVec4& pointIn, float margin, float maxRadius) const
{
    Hw::cVec3 point{pointIn.x, pointIn.y, pointIn.z};
    // The followed character's chest; without one the point is not pulled.
    if (const Entity* followed = getFollowedEntity(targetHandle); followed && followed->getObj()) {
        Hw::cVec3 chest;
        Vec3TransformPoint(&chest, Hw::cVec3{0.0f, 1.3f, 0.0f}, followed->getObj()->worldMatrix);
        Hw::cVec3 d{point.x - chest.x, point.y - chest.y, point.z - chest.z};
        const float len = Vec3Length(d);
        if (len > maxRadius) {
            if (len > 0.0f && std::isfinite(len)) Vec3Scale(&d, d, 1.0f / len);
            else d = Hw::cVec3{0.0f, 1.0f, 0.0f};
            point = Hw::cVec3{chest.x + maxRadius * d.x, chest.y + maxRadius * d.y, chest.z + maxRadius * d.z};
        }
    }
    Hw::cMatrix look, v;
    MatrixLookAt(&look, eye, target, up);
    MatrixInverse(&v, look);
    Hw::cVec3 p, t;
    Vec3TransformPoint(&p, point, v);
    Vec3TransformVector(&t, target, v);
    const float tz = t.z + v.m[3][2];
    const float a = std::max(fovY - 0.08726646f, 0.08726646f);
    const float cot = std::cos(a) / std::sin(a);
    const float ax = std::fabs(p.x) + margin, ay = std::fabs(p.y) + margin;
    const float need = std::max(std::fabs(ax * cot), std::fabs(ay * cot * aspect));
    const float result = need - (p.z - tz);
    return result < 0.0f ? 0.0f : result;
}

float cCameraGame::getFitDistance(Behavior* behavior, float maxRadius) const
{
    if (!behavior) return 0.0f;
    Hw::cVec4 point{};
    behavior->getCameraLookPoint(&point);
    const float margin = behavior->getCameraMargin(8.0f);
    return getFitDistanceForPoint(point, margin, maxRadius);
}

void cCameraGame::setInputPitchSpeed(float v)
{
    if (viewFocusKind == 1) {
        inputPitchSpeed = 0.0f;
        return;
    }
    if (v != 0.0f) {
        setAutoPitchSpeed(0.0f);
        autoFollowAllowed = 0;
    }
    const float limit = 8.0f * kDegree * frameScale;
    inputPitchSpeed = std::clamp(v, -limit, limit);
}

namespace {

// The automatic speed: 0 while the stick turns the same axis, else v
// clamped to 8 degrees per frame with a view focus and 4 without.
float autoSpeed(float v, float inputSpeed, uint32_t focusKind, float frameScale)
{
    if (inputSpeed != 0.0f) return 0.0f;
    const float limit = (focusKind != 0 ? 8.0f : 4.0f) * kDegree * frameScale;
    return std::clamp(v, -limit, limit);
}

}  // namespace

void cCameraGame::setAutoPitchSpeed(float v) { autoPitchSpeed = autoSpeed(v, inputPitchSpeed, viewFocusKind, frameScale); }
void cCameraGame::setAutoYawSpeed(float v) { autoYawSpeed = autoSpeed(v, inputYawSpeed, viewFocusKind, frameScale); }

// ---- the followed character ------------------------------------------------

Entity* cCameraGame::partner() const
{
    if (!testGameFlagB(kPartnerModeFlag)) return nullptr;
    const PlayerManager* players = PlayerManager::getInstance();
    return players ? players->getPlayerEntity(1) : nullptr;
}

const Pl0000* cCameraGame::ownPlayer() const { return partner() ? nullptr : player; }

uint32_t cCameraGame::hasFollowed() const { return getFollowedEntity(targetHandle) != nullptr ? 1 : 0; }

Entity* cCameraGame::getFollowedEntity(uint32_t handle) const
{
    if (Entity* p = partner()) return p;
    return resolve(handle);
}

uint32_t cCameraGame::isFollowedMoving() const
{
    // A partner would answer from its own input record; no partner class
    // keeps one yet, so a followed partner never counts as moving.
    if (partner()) return 0;
    const Pl0000* p = player;
    if (!p) return 0;
    return p->leftStickLengthSq > p->walkThreshold * p->walkThreshold ? 1 : 0;
}

const Hw::cVec4* cCameraGame::getFollowedPosition() const
{
    static Hw::cVec4 position;
    const Entity* e = getFollowedEntity(targetHandle);
    const cObj* obj = e ? e->getObj() : nullptr;
    if (!obj) position = Hw::cVec4{};
    else {
        const auto& m = obj->worldMatrix.m;
        position = Hw::cVec4{{m[3][0], m[3][1], m[3][2]}, m[3][3]};
    }
    return &position;
}

void cCameraGame::copyFollowedPosition(Hw::cVec4* out) const { *out = *getFollowedPosition(); }

Entity* cCameraGame::getHeldEntity() const
{
    const Pl0000* p = ownPlayer();
    return p ? resolve(p->heldHandle) : nullptr;
}

uint32_t cCameraGame::isBattleFlagSet() const
{
    const Pl0000* p = ownPlayer();
    return p ? p->battleWord : 0;
}

uint32_t cCameraGame::isResetBlocked() const
{
    const Pl0000* p = ownPlayer();
    return p ? p->cameraResetBlockWord : 0;
}

uint32_t cCameraGame::isFollowedCameraLocked() const
{
    const Pl0000* p = ownPlayer();
    return p && p->isBusy() ? 1 : 0;
}

uint32_t cCameraGame::getFollowedBladeWord() const
{
    const Pl0000* p = ownPlayer();
    if (!p || !p->bladeControllerExpected || g_PartsCuttingFlag != 0) return 0;
    return p->bladeControllerWord;
}

// ---- queries over the current camera ---------------------------------------

const Hw::cMatrix* getCurrentCameraViewMatrix()
{
    const cCamera* camera = CameraProjArray::instance().current();
    return camera ? &camera->view : nullptr;
}

bool unprojectWithCurrentCamera(Hw::cVec3* out, const Hw::cVec3& screen)
{
    const cCamera* camera = CameraProjArray::instance().current();
    if (!camera) return false;
    return camera->unproject(out, screen) != 0;
}

float getGameCameraFov() { return cCameraGame::instance()->fov(); }

bool getCurrentCameraForModels(ModelCameraView* out)
{
    const cCamera* camera = CameraProjArray::instance().current();
    if (camera == nullptr || out == nullptr) return false;
    MatrixInverse(&out->matrix, camera->view);
    out->position = {{out->matrix.m[3][0], out->matrix.m[3][1], out->matrix.m[3][2]}, 1.0f};
    out->frustum = static_cast<const cCameraFrustum*>(camera);
    out->nearRadius = camera->frustumNear;
    return true;
}

void installCameraModelHooks()
{
    ModelHooks hooks = modelHooks();
    hooks.getCurrentCamera = getCurrentCameraForModels;
    setModelHooks(hooks);
}
