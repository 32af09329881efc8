#pragma once
// The application: entry, the start-up sequence that brings every system up
// in a fixed order, the frame loop, clean-up and the relaunch of the
// program's own executable after a settings change.
#include <cstdint>
#include <string>
#include <vector>

namespace Hw {
class TaskManager;
}

// The data folder: the executable's folder followed by "GameData/" (or the
// folder named by QTX_DATA_ROOT), always ending in '/'.
extern char dataRoot[520];

// Set by the options menu when a graphics setting needs a restart.
extern bool restartRequested;
// Set by the title menu's confirmed exit.
extern bool quitRequested;
// Set at the start of clean-up; the game task's loops end when they see it.
extern bool shuttingDown;

struct ApplicationState {
    uint32_t firstPhase = 0xFFFFFFFFu;  // -1: none
    void* logoSequence = nullptr;
    uint32_t logoSequenceDone = 0;
    uint32_t startupShaderState = 0;  // 0 not started, 1 running, 2 finished
    uint32_t fifth = 1;
    uint32_t requestA = 0xFFFFFFFFu;
    uint32_t requestB = 0xFFFFFFFFu;
};
extern ApplicationState gApplicationState;

// Game flag numbers the application reads and writes.
namespace AppFlag {
inline constexpr uint32_t kHalfRateEventA = 1;     // A1
inline constexpr uint32_t kLoadingMode = 16;       // A16
inline constexpr uint32_t kBlockingLoad = 17;      // A17
inline constexpr uint32_t kHalfRateEvent = 49;     // A49
inline constexpr uint32_t kHalfRateFrame = 50;     // A50
inline constexpr uint32_t kForce30Fps = 298;       // A298
inline constexpr uint32_t kStartupInProgress = 304;  // A304
inline constexpr uint32_t kFullScreen = 311;       // A311
inline constexpr uint32_t kNoMovieUpdate = 102;    // B102
}  // namespace AppFlag

namespace Application {

// The steps of the start-up sequence, in their order.
enum class Step : int {
    DataRoot,
    GraphicOptions,
    AppSetup,
    ResourceHeaps,
    StringSystem,
    RandomReset,
    FileSystem,
    GameState,
    ThreadEnvironment,
    PackageRegistry,
    PhysicsData,
    PhysicsSlotsLock,
    JobGroups,
    Rendering,
    TextureStreaming,
    Sound,
    MovieLayer,
    SaveData,
    Input,
    ScreenFilters,
    OrderingTables,
    RandomSeed,
    TaskManager,
    ObjectReadSystem,
    ObjectDataLoader,
    EffectListManager,
    TimeRates,
    GameCamera,
    GameTask,
    ProgressTables,
    KeyRepeat,
    EntityHandles,
    MotionDequant,
    Count
};
const char* stepName(Step step);
// Finds a step by name ("" when none); used by the start-up failure hook.
bool stepByName(const std::string& name, Step& out);

// Runs the whole program: start-up, the frame loop, clean-up and relaunch.
// Returns the process exit code.
int run();

bool initialize();
void runMainLoop();
void cleanup();
void relaunchIfRequested();
void beginBlockingLoad();
void endBlockingLoad();
bool resetGameState();
void stepTasks();
bool endFrame();

// The step at which the last start-up stopped; Step::Count when it completed.
Step failedStep();
// Whether a step completed (clean-up only undoes those).
bool stepCompleted(Step step);

// Test hooks: make a step fail, and read what clean-up undid, in order.
void setFailingStep(Step step);
void clearFailingStep();
const std::vector<std::string>& cleanupLog();
// Frames run by the last frame loop.
uint64_t framesRun();
// The task manager that runs "GameTask" and the tasks it starts.
Hw::TaskManager& taskManager();

}  // namespace Application
