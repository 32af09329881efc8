#include "camera/CameraServices.h"

#include "system/thread/CriticalSection.h"

namespace {
bool gSceneStates = false;
}

namespace CameraShake {
void update() {}
}

namespace CameraState {
bool isActive() { return gSceneStates; }
uint32_t resetScene()
{
    gSceneStates = true;
    return 1;
}
uint32_t releaseScene()
{
    gSceneStates = false;
    return 1;
}
}  // namespace CameraState

namespace CameraSystem {
void reset() {}
void resetForward() { reset(); }
}  // namespace CameraSystem

namespace WindActionWork {
namespace {
Hw::cCriticalSection gLock;
uint32_t gCount = 0;
}  // namespace
void initialize()
{
    if (!gLock.isInitialized()) gLock.initialize();
    gCount = 0;
}
void release()
{
    if (gLock.isInitialized()) gLock.terminate();
}
bool isInitialized() { return gLock.isInitialized(); }
uint32_t count() { return gCount; }
}  // namespace WindActionWork
