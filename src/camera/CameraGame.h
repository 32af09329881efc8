#pragma once
// The game camera, as far as it exists so far: five camera projections (the
// first is the camera's own) and the one that is current, which the
// current-camera queries read.
#include "camera/CameraProj.h"

class cCameraGame {
public:
    static constexpr int kCameraCount = 5;

    // The one game camera.
    static cCameraGame* instance();

    void clearTarget() {}

    // The current camera; null until one is selected.
    Hw::CameraProj* getCurrentCamera() const { return current_; }
    // The current camera's view matrix; null when no camera is current.
    const Hw::cMatrix* getCurrentViewMatrix() const { return current_ ? &current_->view : nullptr; }
    // The current camera's frustum data; a camera must be current.
    cCameraFrustum* getCurrentFrustum() const { return &current_->frustum; }

    // Makes camera 0-4 current; any other index leaves the choice unchanged.
    void selectCamera(int index);
    Hw::CameraProj& camera(int index) { return cameras_[index]; }
    // The field of view of the camera's own projection (the first).
    float fov() const { return cameras_[0].fovY; }

private:
    Hw::CameraProj cameras_[kCameraCount];
    Hw::CameraProj* current_ = nullptr;
};

// getCurrentViewMatrix of the game camera.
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
