#pragma once
// The application: entry, the start-up sequence that brings every system up
// in a fixed order, the frame loop, clean-up and the relaunch of the
// program's own executable after a settings change.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/lod/LodTable.h"
#include "system/file/FilePackage.h"
#include "system/time/SlowRate.h"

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

class LogoSequence;

// One package binding: a loaded package's .dat and (optional) .dtt.
struct PackageBinding {
    uint32_t datRead = 0;  // read-request ids (0: none)
    uint32_t dttRead = 0;
    Hw::cFilePackage package;
};

// The application state record: the LOD table, the core package bindings,
// the game's task manager, the first phase, the logo sequence and the
// start-up shader state. `reset` is what Application::resetGameState does.
struct ApplicationState {
    static constexpr uint32_t kCoreEff = 0, kCoreUi = 1, kCoreDlc = 2, kCorePackageCount = 3;

    LodTable lod;
    uint32_t coreDatRead = 0;
    uint32_t coreDttRead = 0;
    Hw::cFilePackage corePackage;
    PackageBinding corePackages[kCorePackageCount];
    Hw::TaskManager* gameTasks = nullptr;  // the game's own task manager once the game started
    uint32_t firstPhaseId = 0xFFFFFFFFu;   // -1: none
    uint32_t firstPhaseSub = 0xFFFFFFFFu;  // the word that goes with it
    uint32_t firstPhaseExtra = 0xFFFFFFFFu;
    LogoSequence* logoSequence = nullptr;
    uint32_t logoDone = 0;
    // 0 not started, 1 running, 2 finished; written by "ExecStartupShader".
    std::atomic<uint32_t> startupShaderState{0};
    uint32_t fifth = 1;
    uint32_t gameStarted = 0;
    uint32_t frameCount = 0;

    ApplicationState() = default;
    ApplicationState(const ApplicationState&) = delete;
    ApplicationState& operator=(const ApplicationState&) = delete;

    // The fields back to their start values (the LOD table and the package
    // views included).
    void reset();

    // Stores the three values and asks the phase manager for the phase and
    // sub-phase (phase -1: for none).
    void setFirstPhase(uint32_t phaseId, const char* subPhase, uint32_t first, uint32_t second, uint32_t third);

    bool isStartupShaderRunning() const { return startupShaderState.load() == 1; }
    bool isStartupShaderFinished() const { return startupShaderState.load() == 2; }
    bool isFifthSet() const { return fifth == 1 || fifth == 256; }
    uint32_t getLogoDone() const { return logoDone; }
    uint32_t getFirstPhaseId() const { return firstPhaseId; }
    // One step of the game's task manager.
    void stepGameTasks();
    // Always false.
    bool queryFlag() const { return false; }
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
// The frame loop for at most `frames` frames (test hook: the loop's own
// ends apply as well); the frames run.
uint64_t runFrames(uint64_t frames);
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
// The application's six time-rate references (bound to the channels 0, 1,
// 2, 3, 3 and 0).
const SlowRateReference& timeRate(int index);

// Ends the program with a fatal error: the frame loop ends at this frame's
// exit check, and after clean-up the text goes to the library-error box and
// "message_box.txt"; run returns 1. The first text is kept.
void raiseFatalError(const char* text);
bool hasFatalError();
const std::string& fatalErrorText();

}  // namespace Application
