#pragma once
// The game camera (camera 0), as far as it exists so far: its poses, orbit
// angles and speeds, the followed character and its matrix build. The
// further cameras and the current one are CameraProjArray's.
#include "camera/CameraOps.h"
#include "camera/CameraProj.h"

#include <cstdint>

class Behavior;
class Entity;
class Pl0000;
class cObj;

class cCameraTypes {};

class cCameraApp : public cCamera, public cCameraTypes {
public:
    cCameraApp();

    virtual void clearTarget() { targetHandle = 0; targetModel = nullptr; player = nullptr; }

    // The game camera's per-frame view: up turned by the shake angles (or,
    // with a goal roll, by the roll, the orbit angles and the base matrix).
    void updateViewMatrix();
    // updateViewMatrix, projection, inverse view, products and (unless
    // disabled or held) the frustum.
    void updateMatrices();

    Hw::cVec4 angles{};         // orbit pitch, yaw, roll and a fourth value
    uint32_t targetHandle = 0;  // the followed entity's handle
    cObj* targetModel = nullptr;
    Pl0000* player = nullptr;   // the camera's player, when the target is one
    float interpTime = 0.0f;
    float interpCounter = 0.0f;
    const CameraPose* startPoseOverride = nullptr;
    Hw::cMatrix baseMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    CameraPose startPose;
    CameraPose currentPose;
    CameraPose goalPose;
    Hw::cVec4 shakeAngles{};  // rotation of the strongest camera shake
    // Unit forward of the shown view with y 0.
    Hw::cVec4 horizontalForward{{0.0f, 0.0f, 1.0f}, 0.0f};
};

class cCameraGame : public cCameraApp {
public:
    // Game flag B 46: the partner (player 1) is followed when there is one.
    static constexpr uint32_t kPartnerModeFlag = 46;
    static constexpr float kPoseSpacing = 0.05f;

    cCameraGame();

    // The one game camera.
    static cCameraGame* instance();

    // The camera's initialize operation: its matrices built. Thin until the
    // camera states exist.
    void initialize();
    // The per-frame step of the game camera: previous matrices kept, the
    // matrices rebuilt from its eye, target and up. Thin until the camera
    // states exist.
    void stepFrame();
    // The field of view of the game camera's own projection.
    float fov() const { return fovY; }

    // ---- direct pose ----
    // Goal and shown pose at once (a near-vertical view gets its target
    // moved 0.05 along the horizontal forward), and the base camera's
    // look-at with the given target.
    void setPose(const Hw::cVec4& eye, const Hw::cVec4& target, const Hw::cVec4& up, float fovY);

    // ---- framing ----
    // The extra distance that keeps the point (with a margin) in view; the
    // point is first pulled to within maxRadius of the followed chest point.
    float getFitDistanceForPoint(const Hw::cVec4& point, float margin, float maxRadius) const;
    float getFitDistance(Behavior* behavior, float maxRadius) const;

    // ---- orbit speeds (radians per frame, clamped to 4 or 8 degrees) ----
    void setInputPitchSpeed(float v);
    void setAutoPitchSpeed(float v);
    void setAutoYawSpeed(float v);

    // ---- the followed character ----
    uint32_t hasFollowed() const;
    Entity* getFollowedEntity(uint32_t handle) const;
    uint32_t isFollowedMoving() const;
    // The followed model's position; a zero vector without one.
    const Hw::cVec4* getFollowedPosition() const;
    void copyFollowedPosition(Hw::cVec4* out) const;
    Entity* getHeldEntity() const;
    uint32_t isBattleFlagSet() const;
    uint32_t isResetBlocked() const;
    uint32_t isFollowedCameraLocked() const;
    uint32_t getFollowedBladeWord() const;

    float inputPitchSpeed = 0.0f;
    float inputYawSpeed = 0.0f;
    float autoPitchSpeed = 0.0f;
    float autoYawSpeed = 0.0f;
    uint32_t autoFollowAllowed = 1;
    uint32_t viewFocusKind = 0;  // 0 none; 1 lock-on target; 2 preferred; 3 kept
    float frameScale = 1.0f;     // frames elapsed per game frame at 60 per second

    // ---- driven by a camera actor's motion ----
    // Starts an interpolation over the frames (0: a cut). Thin until the
    // scripted camera moves exist: the frame count is only kept.
    void startInterpolation(int32_t frames) { interpolationFrames = frames; }
    // Set while a camera actor's motion drives the camera.
    uint32_t motionFlag = 0;
    Hw::cVec4 overrideVector{{0.0f, 1.0f, 0.0f}, 0.0f};
    int32_t interpolationFrames = -1;

private:
    // The partner entity in partner mode, else null.
    Entity* partner() const;
    // The camera's player unless a partner is followed.
    const Pl0000* ownPlayer() const;

};

// The current camera's view matrix; null before a camera is current.
const Hw::cMatrix* getCurrentCameraViewMatrix();
// The world point at a screen point (x, y in pixels of the render target,
// depth 0..1) as the current camera sees it. With no current camera (or no
// render target yet), out is left untouched and the answer is false.
bool unprojectWithCurrentCamera(Hw::cVec3* out, const Hw::cVec3& screen);
// The game camera's own field of view, whichever camera is current.
float getGameCameraFov();

struct ModelCameraView;
// The current camera as the model passes read it (g_CurrentCamera): its
// placement matrix (the inverse of the view), position, frustum and the
// near distance as the close-camera radius. False with no current camera.
bool getCurrentCameraForModels(ModelCameraView* out);
// Puts the current-camera query into the model layer's hook table.
void installCameraModelHooks();
