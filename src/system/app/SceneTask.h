#pragma once
// "SceneTask": owns one scene at a time. For each scene it creates the
// per-scene systems and the five work heaps, waits until the phase and its
// rooms are loaded, fades the picture in, runs the scene frame by frame,
// and on a phase change fades out, waits until everything is idle, tears
// the scene down and restarts itself on a fresh thread for the next scene.
//
// Every phase change goes through the scene-state record (`SceneState`):
// the next-scene globals are set and the scene enters state 4.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "havok/world/HavokWorld.h"
#include "hw/device/Texture.h"

namespace Hw {
class cHeap;
}

struct SceneState {
    enum State : uint32_t {
        kLoading = 0,
        kStarting = 1,
        kRunning = 2,
        kCountdown = 3,   // leaving after a countdown
        kFadingOut = 4,
        kWaitingForIdle = 5,
        kEnded = 6,
    };
    static constexpr uint8_t kFlagStarted = 1u << 0;
    static constexpr uint8_t kFlagRunning = 1u << 1;
    static constexpr uint32_t kIdCounterStart = 16;
    static constexpr uint32_t kIdCounterWrap = 0xFFFFFFF;
    static constexpr float kCountdownSeconds = 1.5f;

    // A step of states 1 and 5; returns whether to go on.
    using Step = bool (*)();

    // The next-phase request of state 3.
    struct Request {
        uint32_t phaseId = 0xFFFFFFFFu;
        char subPhase[32] = {};
        uint32_t nextSceneId = 0xFFFFFFFFu;
        uint32_t arg = 0;
        uint32_t kind = 1;
    };

    uint32_t sceneId = 0xFFFFFFFFu;
    uint32_t state = kLoading;
    uint8_t flags = 0;
    uint32_t fade = 0;
    int32_t subState = -1;
    float fadeValues[2] = {};
    float countdown = 0.0f;
    Request request;
    Step startStep = nullptr;
    Step endStep = nullptr;
    double lastTime = 0.0;      // milliseconds
    double frameSeconds = 0.0;  // between two running updates
    uint32_t retryFlag = 0;
    std::atomic<uint32_t> idCounters[3] = {};
    cHavokThreadWork physicsMemory;

    // The common phase-change request.
    static bool requestPhase(uint32_t phaseId, const char* subPhase, uint32_t nextSceneId, uint32_t instant,
                             uint32_t movieId, uint32_t ignored, uint32_t fromMenu);
    // Refused (false) while game flag A2 is set; with B64 set a request for
    // 0xF07, 0xF31, 0xF33 (or 0x730 with a movie) returns to the title.
    static bool requestPhaseChange(uint32_t phaseId, const char* subPhase, uint32_t movieId);
    static bool requestPhaseFromMenu(uint32_t phaseId, const char* subPhase, uint32_t movieId);
    static bool returnToTitle();
    static void retryPhase();
    // From the title and chapter menus: chapter 0-9, or -1 to continue from
    // the save data.
    static void startChapter(int32_t chapter);
    // Leaves the running scene after the 1.5-second countdown (state 3) with
    // the stored request.
    static void leaveAfterCountdown(uint32_t phaseId, const char* subPhase, uint32_t nextSceneId, uint32_t arg,
                                    uint32_t kind);
    // The movie of a chapter (-1: none) and its loading-screen kind.
    static uint32_t chapterMovie(int32_t chapter);
    static uint32_t chapterLoadingScreen(int32_t chapter);
    // The phase and sub-phase the chapter menu stores for startChapter.
    static void setChapterPhase(uint32_t phaseId, const char* subPhase);

    // Unique ids of the scene, from three counters: `count` ids each; the
    // first and third answer the counter's old value, the second the old
    // value with bit 31 set. A counter that has reached 0xFFFFFFF starts
    // again at 16. Safe from any thread.
    static uint32_t takeIds(uint32_t counter, uint32_t count);

    uint32_t getSceneId() const { return sceneId; }
};

extern SceneState gSceneState;

// The next-scene request: kind 1 normal, 0x100 from a menu, 0x101 without a
// phase; the scene start copies nextSceneId into sceneId.
extern uint32_t nextSceneKind;
extern uint32_t nextSceneId;
extern uint32_t nextSceneArg;
// The stage of the scene's loading sequence (0-9).
extern uint32_t loadingStage;
// The retry counter that a request from a menu sets to 1 when it is -1.
extern int32_t retryCounter;

namespace SceneTask {

// Task body.
void main(uintptr_t argument);
void startScene();
void createSceneSystems();
void destroySceneSystems();
// The scene clean-up: the per-scene systems go, game flags A2, A33, B29 and
// B37 are cleared and the started bit too.
void cleanupScene();
// One step of the scene state machine.
void step();
// One stage of the loading sequence; true when loading is complete.
bool loadStep();
// The four per-frame jobs.
void runParallelUpdates();
// Asks the parallel updates to wait for the batched ray casts.
void requestRayCastWait();

// Test slot: told the name of each step of a game frame's actor and
// physics work as it runs ("pre", "4", "update", "5", "post", "6",
// "physics", "releases", "step", "late", "last", "8"); null stops it.
using FrameRecorder = void (*)(const char* step);
void setFrameRecorder(FrameRecorder recorder);

// A scene runs (its running update executes).
bool isSceneRunning();
// Scenes started since the program started.
uint64_t scenesStarted();
// The engine thread id of the thread the current scene started on.
uint32_t threadId();

}  // namespace SceneTask

// The scene's eight texture slots: a key (-1 free) and a texture made from
// data in memory or from a file read into the slot. Lookups answer the
// slot's handle, or kNone (8) when the key is absent.
namespace SceneTextureSlots {
inline constexpr uint32_t kCount = 8;
inline constexpr uint32_t kNone = 8;
inline constexpr uint32_t kFreeKey = 0xFFFFFFFFu;

// The handle of the new slot; kNone when no slot is free, the key is -1 or
// in use already, or the image is not a texture package.
uint32_t addFromMemory(uint32_t key, const void* image, size_t size);
uint32_t addFromFile(uint32_t key, const char* name, Hw::cHeap* heap);
void remove(uint32_t key);
uint32_t find(uint32_t key);
// The slot's texture once it exists (a file's when its read is done); null
// otherwise.
const Hw::cTexture* texture(uint32_t handle);
void releaseAll();
uint32_t usedCount();
}  // namespace SceneTextureSlots
