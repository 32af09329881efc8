#include "system/game/GameApp.h"

#include <atomic>

namespace GameApp {

namespace {
std::atomic<uint32_t> gApplicationState{0};
std::atomic<float> gSceneFrameStep{0.0f};
std::atomic<bool> gHoldProgress{false};
std::atomic<uint32_t> gControlLayout{0};
}  // namespace

uint32_t applicationState() { return gApplicationState.load(std::memory_order_acquire); }
void setApplicationState(uint32_t state) { gApplicationState.store(state, std::memory_order_release); }

float sceneFrameStep() { return gSceneFrameStep.load(std::memory_order_relaxed); }
void setSceneFrameStep(float seconds) { gSceneFrameStep.store(seconds, std::memory_order_relaxed); }

bool holdProgress() { return gHoldProgress.load(std::memory_order_acquire); }
void setHoldProgress(bool on) { gHoldProgress.store(on, std::memory_order_release); }

uint32_t controlLayout() { return gControlLayout.load(std::memory_order_relaxed); }
void setControlLayout(uint32_t layout) { gControlLayout.store(layout <= 3 ? layout : 0, std::memory_order_relaxed); }

}  // namespace GameApp

namespace SceneControl {

namespace {
Hooks gHooks;
}  // namespace

void setHooks(const Hooks& hooks) { gHooks = hooks; }
const Hooks& hooks() { return gHooks; }

bool requestPhaseChange(uint32_t phaseId, const char* subPhase, uint32_t movieId)
{
    return gHooks.requestPhaseChange ? gHooks.requestPhaseChange(phaseId, subPhase, movieId) : false;
}

bool requestPhase(uint32_t phaseId, const char* subPhase, uint32_t nextSceneId, uint32_t instant, uint32_t movieId,
                  uint32_t ignored, uint32_t fromMenu)
{
    return gHooks.requestPhase
               ? gHooks.requestPhase(phaseId, subPhase, nextSceneId, instant, movieId, ignored, fromMenu)
               : false;
}

void retryPhase()
{
    if (gHooks.retryPhase) gHooks.retryPhase();
}

}  // namespace SceneControl
