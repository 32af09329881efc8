#include "camera/CameraGame.h"

cCameraGame* cCameraGame::instance()
{
    static cCameraGame camera;
    return &camera;
}
