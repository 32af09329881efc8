#pragma once
// What the game layers read of the application that runs them: the
// application state word, the scene's frame step, the hold-progress flag
// and the control-layout option; and the scene controls (phase changes and
// the restart from the checkpoint), which the application installs as hooks
// because the game layers lie below it.
//
// The words are written by the application's tasks and read from the job
// workers of the actor passes, so they are atomic.
#include <cstdint>

namespace GameApp {

// The application state word: 1 while a scene is being prepared, 2 while
// a game scene runs, 4 while the application leaves it (fade-out and
// clean-up); 0 before the first scene.
inline constexpr uint32_t kStatePreparing = 1;
inline constexpr uint32_t kStatePlaying = 2;
inline constexpr uint32_t kStateLeaving = 4;
uint32_t applicationState();
void setApplicationState(uint32_t state);

// Seconds of the current scene frame (1/60 while a scene runs).
float sceneFrameStep();
void setSceneFrameStep(float seconds);

// Set while a scene change must not store the player's progress (a restart
// from the checkpoint or a chapter start is under way).
bool holdProgress();
void setHoldProgress(bool on);

// The control-layout option 0-3, taken from the options record when the
// options are applied (a stored value above 3 reads as 0).
uint32_t controlLayout();
void setControlLayout(uint32_t layout);

}  // namespace GameApp

// The scene controls. Each entry may be left null: a request then answers
// false and the restart does nothing. Tests install doubles.
namespace SceneControl {

struct Hooks {
    // The common phase-change request (refused while phase changes are
    // blocked; redirects some menu phases to the title on a second
    // playthrough).
    bool (*requestPhaseChange)(uint32_t phaseId, const char* subPhase, uint32_t movieId) = nullptr;
    // The full request: `instant` non-zero changes without the 30-frame
    // fade.
    bool (*requestPhase)(uint32_t phaseId, const char* subPhase, uint32_t nextSceneId, uint32_t instant,
                         uint32_t movieId, uint32_t ignored, uint32_t fromMenu) = nullptr;
    // Restarts the phase from the checkpoint: the phase manager and the
    // save layer are told, the picture fades to black over 30 frames and
    // the scene leaves with its retry flag set.
    void (*retryPhase)() = nullptr;
};
void setHooks(const Hooks& hooks);
const Hooks& hooks();

bool requestPhaseChange(uint32_t phaseId, const char* subPhase, uint32_t movieId);
bool requestPhase(uint32_t phaseId, const char* subPhase, uint32_t nextSceneId, uint32_t instant, uint32_t movieId,
                  uint32_t ignored, uint32_t fromMenu);
void retryPhase();

}  // namespace SceneControl
