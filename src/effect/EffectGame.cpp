#include "effect/EffectGame.h"

namespace {
bool gGameInitialized = false;
uint32_t gSharedSceneValue = 0;
uint32_t gSplineState = 0;
}  // namespace

namespace EffectSystem {
bool initializeGame(Hw::cHeap* heap)
{
    if (!heap) return false;
    gGameInitialized = true;
    return true;
}
void finalizeGame() { gGameInitialized = false; }
bool isGameInitialized() { return gGameInitialized; }
bool startCheck() { return true; }
uint32_t startCheck2() { return 0; }
void finalizeCheck() {}
void stop()
{
    if (gSplineState == 1) gSplineState = 2;
}
int32_t frame() { return 1; }
void setSharedSceneValue(uint32_t value) { gSharedSceneValue = value; }
uint32_t sharedSceneValue() { return gSharedSceneValue; }
}  // namespace EffectSystem

namespace EffectControllerList {
void create() {}
}

namespace EffectSplines {
bool create()
{
    gSplineState = 1;
    return true;
}
void destroy() { gSplineState = 0; }
// The spline jobs of this stand-in finish at once.
uint32_t isStopped() { return 1; }
void stopScene()
{
    if (gSplineState != 3 && gSplineState != 0) gSplineState = 3;
}
void update() {}
uint32_t state() { return gSplineState; }
}  // namespace EffectSplines

EffectAttrPackage& EffectAttrPackage::construct(EffectAttrPackage& record)
{
    record = EffectAttrPackage{};
    return record;
}

namespace EffectAttributes {
uint32_t read(const EffectAttrPackage&) { return 1; }
void release() {}
}  // namespace EffectAttributes
