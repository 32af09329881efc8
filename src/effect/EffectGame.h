#pragma once
// The effect system as the game start and the scene task drive it: the
// game-lifetime start and end, the scene's effect services (splines,
// controllers, attributes) and the per-frame work. Thin until effects exist.
#include <cstdint>

namespace Hw {
class cHeap;
}

namespace EffectSystem {
// Starts the effect system and its data manager on the heap; false without
// a heap.
bool initializeGame(Hw::cHeap* heap);
void finalizeGame();
bool isGameInitialized();
bool startCheck();
uint32_t startCheck2();
void finalizeCheck();
// Stops the spline work when it runs.
void stop();
// The per-frame work (parallel job 0).
int32_t frame();
// The shared scene value that the effect system reads (the scene start sets 0).
void setSharedSceneValue(uint32_t value);
uint32_t sharedSceneValue();
}  // namespace EffectSystem

namespace EffectControllerList {
void create();
}

// The scene's effect services. Spline work states: 0 none, 1 running,
// 2 stopping, 3 stopped.
namespace EffectSplines {
bool create();
void destroy();
uint32_t isStopped();
void stopScene();
void update();
uint32_t state();
}  // namespace EffectSplines

// A package record of the effect attributes (index 0: the core package).
struct EffectAttrPackage {
    const void* archives[2] = {};
    uint32_t sizes[2] = {};
    uint32_t index = 0;
    static EffectAttrPackage& construct(EffectAttrPackage& record);
};

namespace EffectAttributes {
uint32_t read(const EffectAttrPackage& record);
void release();
}  // namespace EffectAttributes
