#include "sound/Sound.h"

namespace Sound {

static bool gInitialized = false;

void setDefaults(Params& params) { params = Params{}; }
bool initialize(const Params&)
{
    gInitialized = true;
    return true;
}
bool isInitialized() { return gInitialized; }
void shutdown() { gInitialized = false; }
uint32_t update() { return gInitialized ? 1u : 0u; }
void stopAll() {}
void stopAllForward() { stopAll(); }
void frameHookA() {}
void frameHookAForward() { frameHookA(); }
void frameHookB() {}
void frameHookBForward() { frameHookB(); }

}  // namespace Sound
