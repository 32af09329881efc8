#include "camera/CameraGame.h"

#include "hw/device/Device.h"
#include "model/ModelHooks.h"
#include "system/math/Matrix.h"

cCameraGame* cCameraGame::instance()
{
    static cCameraGame camera;
    return &camera;
}

void cCameraGame::selectCamera(int index)
{
    if (index < 0 || index >= kCameraCount) return;
    current_ = &cameras_[index];
}

const Hw::cMatrix* getCurrentCameraViewMatrix()
{
    return cCameraGame::instance()->getCurrentViewMatrix();
}

bool unprojectWithCurrentCamera(Hw::cVec3* out, const Hw::cVec3& screen)
{
    Hw::CameraProj* camera = cCameraGame::instance()->getCurrentCamera();
    if (!camera) return false;
    // No render target (no device yet): there is no screen to map from.
    if (Hw::getRenderTargetWidth() <= 0 || Hw::getRenderTargetHeight() <= 0) return false;
    camera->screenToWorld(out, screen, camera->view);
    return true;
}

float getGameCameraFov()
{
    return cCameraGame::instance()->fov();
}

bool getCurrentCameraForModels(ModelCameraView* out)
{
    Hw::CameraProj* camera = cCameraGame::instance()->getCurrentCamera();
    if (camera == nullptr || out == nullptr) return false;
    MatrixInverse(&out->matrix, camera->view);
    out->position = {{out->matrix.m[3][0], out->matrix.m[3][1], out->matrix.m[3][2]}, 1.0f};
    out->frustum = &camera->frustum;
    out->nearRadius = camera->frustum.nearZ;
    return true;
}

void installCameraModelHooks()
{
    ModelHooks hooks = modelHooks();
    hooks.getCurrentCamera = getCurrentCameraForModels;
    setModelHooks(hooks);
}
