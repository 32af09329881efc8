#include "managers/GameCamera.h"

#include "camera/CameraGame.h"

#include <atomic>

namespace GameCamera {

namespace {
std::atomic<uint64_t> gUpdates{0};
}

// The game camera (the first of the five cameras) becomes current, with its
// matrices built.
void initialize()
{
    cCameraGame* camera = cCameraGame::instance();
    camera->updateMatrices();
    camera->selectCamera(0);
    CameraProjArray::installHooks();
}

void update() { gUpdates.fetch_add(1, std::memory_order_relaxed); }
uint64_t updates() { return gUpdates.load(std::memory_order_relaxed); }

}  // namespace GameCamera
