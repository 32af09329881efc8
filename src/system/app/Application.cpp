#include "system/app/Application.h"

#include "animation/MotionDequant.h"
#include "animation/NodePool.h"
#include "behavior/Behavior.h"
#include "behavior/EntityHandle.h"
#include "camera/CameraGame.h"
#include "effect/EffectSystem.h"
#include "effect/SequenceEffectHooks.h"
#include "havok/cast/RayCastManager.h"
#include "havok/world/HavokWorld.h"
#include "stage/PhysicsDataHooks.h"
#include "stage/SequenceStageHooks.h"
#include "hw/device/DebugDraw.h"
#include "hw/device/Device.h"
#include "hw/device/PrimHeap.h"
#include "hw/device/Screenshot.h"
#include "lib/archive/ObjIdNames.h"
#include "lib/string/StringSystem.h"
#include "model/ObjId.h"
#include "hw/device/Texture.h"
#include "hw/device/TextureInfoManager.h"
#include "camera/CameraProjArray.h"
#include "camera/CameraServices.h"
#include "model/ModelHooks.h"
#include "model/ObjDataLoader.h"
#include "platform/env.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "render/OtManager.h"
#include "render/Rendering.h"
#include "render/SceneFrame.h"
#include "sound/SequenceSoundHooks.h"
#include "sound/Sound.h"
#include "system/app/AppSetup.h"
#include "system/flags/GameFlags.h"
#include "system/file/Dvd.h"
#include "system/file/ErrorLog.h"
#include "system/os/UserFolders.h"
#include "system/file/GameArchives.h"
#include "system/file/PackageRegistry.h"
#include "system/app/GameTask.h"
#include "system/app/PhaseQueries.h"
#include "system/app/SceneTask.h"
#include "system/game/GameApp.h"
#include "phase/PhaseManager.h"
#include "system/input/Input.h"
#include "system/objread/ObjReadSystem.h"
#include "system/job/WorkerGroup.h"
#include "system/task/TaskManager.h"
#include "system/thread/CriticalSection.h"
#include "system/thread/Thread.h"
#include "system/time/SlowRate.h"
#include "system/mem/ResourceHeaps.h"
#include "system/math/Random.h"
#include "system/movie/MovieLayer.h"
#include "system/option/GraphicOption.h"
#include "system/save/SaveData.h"
#include "system/service/PlatformGlue.h"
#include "system/texture/HTextureStreamer.h"
#include "system/timer/Timer.h"
#include "system/window/OsWindow.h"
#include "system/window/StartupWindow.h"
#include "ui/MessageWindows.h"
#include "ui/menu/SaveRecords.h"

#include <array>
#include <cstdio>
#include <cstring>

char dataRoot[520];
bool restartRequested = false;
bool quitRequested = false;
bool shuttingDown = false;
ApplicationState gApplicationState;

namespace Application {

namespace {

constexpr std::array<const char*, static_cast<size_t>(Step::Count)> kStepNames = {
    "data root",
    "graphics options",
    "application set-up",
    "resource heaps",
    "string system",
    "random state",
    "file system",
    "game state",
    "thread environment",
    "package registry",
    "physics data manager",
    "physics thread-memory lock",
    "job groups",
    "rendering",
    "texture streaming",
    "sound",
    "movie player layer",
    "save data",
    "input",
    "screen filters",
    "ordering tables",
    "random seed",
    "task manager",
    "object read system",
    "object-data loader",
    "effect-list manager",
    "time rates",
    "game camera",
    "game task",
    "progress tables",
    "key repeat",
    "entity handles",
    "motion dequantisation",
};

constexpr int32_t kMainJobSlots[5] = {0, 2, 3, 5, 1};
constexpr int32_t kSubJobSlots[2] = {0, 1};
const char* const kMainJobNames[5] = {"MainJob0", "MainJob1", "MainJob2", "MainJob3", "MainJob4"};
// The GL context stays on the main thread: it is worker 0 of the two-worker
// group and runs the draw job; the update runs on the "MainUpdate" thread.
const char* const kSubJobNames[3] = {"MainDraw", "MainUpdate", "MainSound"};

Hw::TaskManager gTasks;

// What the layers below reach of the application: the current phase for
// the save layer, and the scene controls for the game.
void installGameHooks()
{
    SaveBlock::GameHooks save = SaveBlock::gameHooks();
    save.currentPhase = &PhaseManager::currentPhase;
    SaveBlock::setGameHooks(save);
    SceneControl::Hooks scene;
    scene.requestPhaseChange = &SceneState::requestPhaseChange;
    scene.requestPhase = &SceneState::requestPhase;
    scene.retryPhase = &SceneState::retryPhase;
    SceneControl::setHooks(scene);
    Hw::installDebugDrawHooks();
    SequenceEffects::install();
    SequenceStage::install();
    SequenceSound::install();
}

// The application's own time-rate references, bound to the rate channels.
SlowRateReference gAppRates[6];
constexpr int32_t kAppRateChannels[6] = {0, 1, 2, 3, 3, 0};

// Physics thread-memory slots of the job workers: each worker takes one when
// it starts and gives it back when it ends.
constexpr int32_t kPhysicsSlots = 7;
Hw::cCriticalSection gPhysicsSlotsLock;
bool gPhysicsSlotBusy[kPhysicsSlots] = {};
cHavokThreadWork gPhysicsSlots[kPhysicsSlots];

int32_t workerStart()
{
    setCurrentThreadWorkIndex(Hw::mainJobs.threadWorkerIndex());
    Hw::ScopedLock<Hw::cCriticalSection> guard(gPhysicsSlotsLock);
    for (int32_t i = 0; i < kPhysicsSlots; ++i)
        if (!gPhysicsSlotBusy[i]) {
            gPhysicsSlotBusy[i] = true;
            gPhysicsSlots[i].registerThread();
            gPhysicsSlots[i].attach();
            return i;
        }
    return 0;
}

void workerEnd(int32_t slot)
{
    setCurrentThreadWorkIndex(0);
    Hw::ScopedLock<Hw::cCriticalSection> guard(gPhysicsSlotsLock);
    if (slot >= 0 && slot < kPhysicsSlots && gPhysicsSlotBusy[slot]) {
        gPhysicsSlots[slot].detach();
        gPhysicsSlots[slot].unregisterThread();
        gPhysicsSlotBusy[slot] = false;
    }
}

std::array<bool, static_cast<size_t>(Step::Count)> gCompleted{};
Step gFailedStep = Step::Count;
bool gHasFailingStep = false;
Step gFailingStep = Step::Count;
std::vector<std::string> gCleanupLog;
uint64_t gFramesRun = 0;
bool gFatalError = false;
std::string gFatalText;

// Runs one start-up step and remembers that it completed.
template <class Fn>
bool runStep(Step step, Fn&& fn)
{
    bool ok = !(gHasFailingStep && gFailingStep == step) && fn();
    HW::StartupWindow::pump();
    if (!ok) {
        gFailedStep = step;
        return false;
    }
    gCompleted[static_cast<size_t>(step)] = true;
    return true;
}

// Runs one clean-up action when the step that started it had completed.
template <class Fn>
void undoStep(Step step, const char* what, Fn&& fn)
{
    if (!gCompleted[static_cast<size_t>(step)]) return;
    fn();
    gCleanupLog.emplace_back(what);
}

bool buildDataRoot()
{
    std::string root;
    if (auto env = platform::envString(platform::env::kDataRoot); env && !env->empty()) {
        root = *env;
        if (root.back() != '/') root.push_back('/');
    } else {
        std::string folder = platform::executableFolder();
        if (folder.empty()) return false;
        root = folder + "GameData/";
    }
    if (root.size() >= sizeof dataRoot) return false;
    std::memcpy(dataRoot, root.c_str(), root.size() + 1);
    return true;
}

bool isHalfRateEventFrame()
{
    return testGameFlagA(AppFlag::kHalfRateEvent) && testGameFlagA(AppFlag::kHalfRateEventA);
}

// The update job: input, message windows, then the tasks.
void updateJob(uint32_t = 0, uintptr_t = 0)
{
    if (!testGameFlagA(AppFlag::kLoadingMode)) {
        Input::updateMerged();
        MessageWindows::update();
    }
    stepTasks();
}

// The draw job: the previous frame's ordering tables, or the loading display.
// It runs on the main thread (worker 0) beside the update job.
void drawJob(uint32_t = 0, uintptr_t = 0)
{
    Hw::beginDrawPhase();
    EffectSystem::setRenderTargets();
    if (testGameFlagA(AppFlag::kLoadingMode))
        ScreenFilter::drawLoadingDisplay();
    else
        cOtManager::instance().draw();
    Sound::frameHookBForward();
    Hw::endDrawPhase();
}

void frameUpdate()
{
    bool halfRate = isHalfRateEventFrame();
    if (halfRate) setGameFlagA(AppFlag::kHalfRateFrame);
    Hw::subJobs.setJob(&drawJob, 0, 0);
    Hw::subJobs.setJob(&updateJob, 0, 1);
    Hw::subJobs.runParallel(2);
    clearGameFlagA(AppFlag::kHalfRateFrame);
    if (halfRate && testGameFlagA(AppFlag::kHalfRateEventA)) {
        // A half-rate event advances game time twice per displayed frame.
        if (!testGameFlagA(AppFlag::kLoadingMode)) {
            Input::updateMerged();
            MessageWindows::update();
        }
        stepTasks();
        Sound::frameHookBForward();
    }
    bool requested = testGameFlagA(AppFlag::kBlockingLoad);
    bool loading = testGameFlagA(AppFlag::kLoadingMode);
    if (requested && !loading) {
        setGameFlagA(AppFlag::kLoadingMode);
        ScreenFilter::captureLoadingDisplay();
    } else if (!requested && loading) {
        clearGameFlagA(AppFlag::kLoadingMode);
    }
}

}  // namespace

const char* stepName(Step step)
{
    size_t i = static_cast<size_t>(step);
    return i < kStepNames.size() ? kStepNames[i] : "none";
}

bool stepByName(const std::string& name, Step& out)
{
    for (size_t i = 0; i < kStepNames.size(); ++i)
        if (name == kStepNames[i]) {
            out = static_cast<Step>(i);
            return true;
        }
    return false;
}

Step failedStep() { return gFailedStep; }
bool stepCompleted(Step step) { return gCompleted[static_cast<size_t>(step)]; }
void setFailingStep(Step step)
{
    gHasFailingStep = true;
    gFailingStep = step;
}
void clearFailingStep()
{
    gHasFailingStep = false;
    gFailingStep = Step::Count;
}
const std::vector<std::string>& cleanupLog() { return gCleanupLog; }
uint64_t framesRun() { return gFramesRun; }
Hw::TaskManager& taskManager() { return gTasks; }

bool resetGameState()
{
    clearAllGameFlagsA();
    gApplicationState.reset();
    return true;
}

const SlowRateReference& timeRate(int index) { return gAppRates[index >= 0 && index < 6 ? index : 0]; }

void raiseFatalError(const char* text)
{
    if (!gFatalError) {
        gFatalError = true;
        gFatalText = text ? text : "";
    }
    quitRequested = true;
}

bool hasFatalError() { return gFatalError; }
const std::string& fatalErrorText() { return gFatalText; }

void beginBlockingLoad() { setGameFlagA(AppFlag::kBlockingLoad); }
void endBlockingLoad() { clearGameFlagA(AppFlag::kBlockingLoad); }

bool initialize()
{
    gCompleted.fill(false);
    gFailedStep = Step::Count;
    gCleanupLog.clear();
    shuttingDown = false;
    gFatalError = false;
    gFatalText.clear();
    gFramesRun = 0;
    // The error log reaches the player: "qtx.log" beside the save data and
    // standard error.
    Hw::cErrorLog::instance().setOutput(Hw::saveDataFolder() + "/qtx.log", true);

    // The start-up picture shows while start-up runs; it closes as this
    // returns, before the main window first shows.
    struct SplashGuard {
        ~SplashGuard() { HW::StartupWindow::close(); }
    } splash;
    if (!runStep(Step::DataRoot, buildDataRoot)) return false;
    HW::StartupWindow::show((std::string(dataRoot) + "startup").c_str(), "*.bmp");
    if (!runStep(Step::GraphicOptions, [] {
            GraphicOption::load();  // a missing file gives the defaults
            return true;
        }))
        return false;
    if (!runStep(Step::AppSetup, App::setup)) return false;
    // This instance owns the save folder from here on.
    Hw::cErrorLog::instance().info("started: data folder %s, save folder %s", dataRoot, Hw::saveDataFolder().c_str());
    if (!runStep(Step::ResourceHeaps, App::createResourceHeaps)) return false;
    if (!runStep(Step::StringSystem, [] {
            // The serializable values' heap is set up beside the string system,
            // and the archives learn the object-id names from the model layer.
            if (!sys::StringSystem::instance().setup() || !sys::StringSystem::instance().setupMetaParam())
                return false;
            sys::setObjIdNameTable(&objIdFromString, &objIdToString);
            return true;
        }))
        return false;
    if (!runStep(Step::RandomReset, initRandom)) return false;
    if (!runStep(Step::FileSystem, [] {
            if (!platform::isDirectory(dataRoot)) {
                std::fprintf(stderr, "qtx: the data folder %s does not exist\n", dataRoot);
                return false;
            }
            return mountGameArchives(dataRoot, true, &g_GlobalHeap);
        }))
        return false;
    if (!runStep(Step::GameState, resetGameState)) return false;
    if (!runStep(Step::ThreadEnvironment, [] { return Hw::ThreadEnvironment::initialize(32); })) return false;
    if (!runStep(Step::PackageRegistry, [] { return Hw::PackageRegistry::create(Hw::PackageRegistry::kStartupCount); }))
        return false;
    if (!runStep(Step::PhysicsData, HavokWorld::initialize)) return false;
    if (!runStep(Step::PhysicsSlotsLock, [] {
            gPhysicsSlotsLock.initialize();
            return true;
        }))
        return false;
    if (!runStep(Step::JobGroups, [] {
            return Hw::JobManager::initialize(&Hw::mainJobs, 5, kMainJobSlots, &g_GlobalHeap, &workerStart,
                                              &workerEnd, kMainJobNames, nullptr) &&
                   Hw::JobManager::initialize(&Hw::subJobs, 2, kSubJobSlots, &g_GlobalHeap, &workerStart,
                                              &workerEnd, kSubJobNames, nullptr);
        }))
        return false;
    if (!runStep(Step::Rendering, [] {
            uint32_t samples = GraphicOption::sampleCountForAntiAlias(GraphicOption::values[GraphicOption::kAntiAlias]);
            const std::string package = std::string(dataRoot) + "shader2.dat";
            return Rendering::initialize(GraphicOption::values[GraphicOption::kResolution], samples,
                                         package.c_str());
        }))
        return false;
    if (!runStep(Step::TextureStreaming, HTextureStreamer::initialize)) return false;
    if (!runStep(Step::Sound, [] {
            Sound::Params params;
            Sound::setDefaults(params);
            params.streamBufferSize = 0x140000;
            params.flagAfterParams = 1;
            return Sound::initialize(params);
        }))
        return false;
    if (!runStep(Step::MovieLayer, [] {
            MovieLayerConfig config;
            MovieLayer::setDefaults(config);
            config.onDemand = config.recordsA = config.recordsB = 1;
            config.allocate = App::movieAllocate;
            config.free = App::movieFree;
            config.draw = &SceneRenderer::drawMovieFrame;
            return MovieLayer::initialize(config);
        }))
        return false;
    if (!runStep(Step::SaveData, [] {
            installGameHooks();
            if (skipSaveSystem()) return true;
            if (!SaveData::startup()) return false;
            SaveRecords::installHooks();
            return true;
        }))
        return false;
    if (!runStep(Step::Input, [] {
            if (!Input::setup()) return false;
            Input::GameHooks hooks;
            hooks.currentPhase = &currentPhaseForInput;
            Input::setGameHooks(hooks);
            return true;
        }))
        return false;
    if (!runStep(Step::ScreenFilters, [] {
            ScreenFilter::Params params;
            ScreenFilter::setDefaults(params);
            params.sizes[0] = 0x280000;
            params.sizes[1] = 0x34A000;
            params.sizes[2] = 0x20B000;
            params.flag = 1;
            return ScreenFilter::initialize(params);
        }))
        return false;
    if (!runStep(Step::OrderingTables,
                 [] { return cOtManager::instance().initialize(cOtManager::kSceneDesc, &g_GlobalHeap); }))
        return false;
    if (!runStep(Step::RandomSeed, [] {
            gRandom.clearSeed();
            gRandom.setSeed(Hw::getMilliseconds());
            return true;
        }))
        return false;
    if (!runStep(Step::TaskManager, [] { return gTasks.initialize(4, 0x18000, &g_GlobalHeap); })) return false;
    if (!runStep(Step::ObjectReadSystem, [] { return ObjReadSystem::instance().initialize(); })) return false;
    if (!runStep(Step::ObjectDataLoader, [] {
            StagePhysicsData::install();
            // Object models fall back to the dummy files of the core package.
            ModelHooks hooks = modelHooks();
            hooks.commonPackage = []() -> const Hw::cFilePackage* { return &gApplicationState.corePackage; };
            setModelHooks(hooks);
            return cObjDataLoader::initialize();
        }))
        return false;
    if (!runStep(Step::EffectListManager, [] { return EffectListManager::initialize(4); })) return false;
    if (!runStep(Step::TimeRates, [] {
            if (SlowRate::getPool()->initialize(&g_GlobalHeap, 60.0f) != 1) return false;
            for (int i = 0; i < 6; ++i)
                if (SlowRateSetRate(gAppRates[i], kAppRateChannels[i]) != 1) return false;
            return true;
        }))
        return false;
    if (!runStep(Step::GameCamera, [] {
            CameraProjArray::instance().initialize();
            CameraProjArray::installHooks();
            return true;
        }))
        return false;
    if (!runStep(Step::GameTask, [] { return gTasks.createTask(&GameTask::main, 0, 0, "GameTask") != 0; }))
        return false;
    if (!runStep(Step::ProgressTables, [] { return SaveData::createProgressTables(60); })) return false;
    if (!runStep(Step::KeyRepeat, [] {
            Hw::Pad::setRepeat(20, 6);
            return true;
        }))
        return false;
    if (!runStep(Step::EntityHandles, [] {
            installEntityHooks();
            return EntityHandleTable::instance().initialize();
        })) return false;
    if (!runStep(Step::MotionDequant, [] {
            MotionDequant::initializeForward();
            return initializeAnimationSystem(&g_GlobalHeap);
        }))
        return false;
    return true;
}

void stepTasks()
{
    if (testGameFlagA(AppFlag::kBlockingLoad)) {
        cObjDataLoader::pollPending();
        if (testGameFlagA(AppFlag::kBlockingLoad)) return;  // the tasks stay suspended
    }
    gTasks.runFrame();
    if (!testGameFlagA(AppFlag::kBlockingLoad)) {
        RayCastManager::instance().update();
        RayCastManager::instance().wait();
        RayCastManager::instance().sweep();
        PlatformGlue::update();
        EffectListManager::sweep();
        Sound::frameHookAForward();
    }
}

void runMainLoop()
{
    gFramesRun = 0;
    runFrames(UINT64_MAX);
}

uint64_t runFrames(uint64_t frames)
{
    uint64_t ran = 0;
    while (ran < frames) {
        // 1-2: game-time measurement and frame pacing.
        if (SlowRate::getPool()->isInitialized()) {
            SlowRate::getPool()->measureFrame(!isHalfRateEventFrame(), 1.0f);
            SlowRate::getPool()->update();
        }
        Hw::setFrameRateMode((testGameFlagA(AppFlag::kForce30Fps) || isHalfRateEventFrame()) ? 1 : 0);
        // 3-4
        cOtManager::instance().swapBuffer();
        Hw::g_PrimHeapPair.swap();
        ScreenFilter::beginFrame();
        // 5
        if (!Hw::isDeviceLost()) {
            Hw::beginFrame();
            Hw::TextureManager::clearChanged();
            Hw::TextureInfoManager::resetFrameCache();
            if (!testGameFlagA(AppFlag::kLoadingMode)) ScreenFilter::apply();
            HTextureStreamer::update();
            if (!testGameFlagB(AppFlag::kNoMovieUpdate)) {
                MovieLayer::drawPass();
                MovieLayer::update();
            }
        }
        // 6
        if (!Hw::isDeviceLost() && !Hw::isResetPending()) {
            // Until something draws, the frame target is cleared to black.
            Hw::clear(0xFF000000u, 1.0f, 0, Hw::kClearTarget | Hw::kClearZBuffer | Hw::kClearStencil);
            frameUpdate();
        } else {
            ScreenFilter::deviceLostPath();
            Hw::clear(0, 1.0f, 0, Hw::kClearTarget);
        }
        ++gFramesRun;
        ++ran;
        // 7
        if (!HW::OsWindow::update()) break;
        // 8
        if ((restartRequested || quitRequested) && gApplicationState.startupShaderState != 1) break;
        // 9: the scene ends; the present waits for the end of the frame.
        Hw::frameHookA();
        Hw::endScene();
        Hw::frameHookB();
        // 10
        if (!endFrame() && gApplicationState.startupShaderState != 1) break;
        // 11
        Hw::frameHookA();
        Sound::update();
        // 12
        bool loading = testGameFlagA(AppFlag::kLoadingMode);
        cOtManager::instance().sortWork(loading ? &Hw::subJobs : &Hw::mainJobs, loading ? 2 : 5);
        Hw::endFrame();
        Hw::frameHookB();
    }
    return ran;
}

void cleanup()
{
    gCleanupLog.clear();
    if (HW::OsWindow::isAnotherInstance()) {
        // Another instance owns the game: only this window goes.
        HW::OsWindow::destroy();
        gCleanupLog.emplace_back("window");
        return;
    }
    // 1
    undoStep(Step::AppSetup, "main window", [] { HW::OsWindow::destroyWindow(); });
    undoStep(Step::Sound, "stop sounds", [] { Sound::stopAllForward(); });
    undoStep(Step::MovieLayer, "stop movies", [] {
        MovieLayer::stopAll();
    });
    // 2
    shuttingDown = true;
    undoStep(Step::TaskManager, "last task step", [] { gTasks.runFrame(); });
    // 3
    undoStep(Step::TextureStreaming, "texture streaming", [] { HTextureStreamer::finalize(); });
    // 4
    undoStep(Step::GameCamera, "camera target", [] {
        cCameraGame::instance()->clearTarget();
        WindActionWork::release();
    });
    undoStep(Step::EntityHandles, "entity handles", [] { EntityHandleTable::instance().finalize(); });
    undoStep(Step::EffectListManager, "effect-list manager", [] { EffectListManager::shutdown(); });
    undoStep(Step::ObjectDataLoader, "object-data loader", [] { cObjDataLoader::finalize(); });
    undoStep(Step::ObjectReadSystem, "object read system", [] { ObjReadSystem::instance().finalize(); });
    // 5
    undoStep(Step::TaskManager, "task manager", [] { gTasks.terminate(); });
    undoStep(Step::MotionDequant, "animation system", [] { finalizeAnimationSystem(); });
    undoStep(Step::MovieLayer, "movie player layer", [] { MovieLayer::shutdown(); });
    undoStep(Step::Sound, "sound", [] { Sound::shutdown(); });
    undoStep(Step::OrderingTables, "ordering tables", [] { cOtManager::instance().shutdown(); });
    undoStep(Step::ScreenFilters, "screen filters", [] { ScreenFilter::shutdown(); });
    MenuLayer::shutdownHook();
    undoStep(Step::SaveData, "save data", [] { SaveData::shutdown(); });
    // 6
    undoStep(Step::AppSetup, "cursor", [] { HW::OsWindow::showCursor(true); });
    undoStep(Step::Input, "input", [] { Hw::Input::terminate(); });
    // 7
    undoStep(Step::JobGroups, "job groups", [] {
        Hw::mainJobs.terminate();
        Hw::subJobs.terminate();
    });
    undoStep(Step::PhysicsSlotsLock, "physics thread-memory lock", [] { gPhysicsSlotsLock.terminate(); });
    // 8
    undoStep(Step::PhysicsData, "physics data manager", [] { HavokWorld::finalize(); });
    PlatformGlue::shutdown();
    undoStep(Step::PackageRegistry, "package registry", [] { Hw::PackageRegistry::destroy(); });
    undoStep(Step::ThreadEnvironment, "thread environment", [] { Hw::ThreadEnvironment::terminate(); });
    // 9
    undoStep(Step::TimeRates, "time rates", [] {
        for (auto& rate : gAppRates) rate.release();
        SlowRate::getPool()->finalize();
    });
    // 10
    undoStep(Step::Rendering, "render targets", [] { SceneRenderer::releaseTargets(); });
    undoStep(Step::FileSystem, "file system", [] { Hw::Dvd::finalize(); });
    undoStep(Step::StringSystem, "string system", [] {
        sys::setObjIdNameTable(nullptr, nullptr);
        sys::StringSystem::instance().shutdownMetaParam();
        sys::StringSystem::instance().shutdown();
    });
    // 11
    undoStep(Step::ResourceHeaps, "resource heaps", [] { App::destroyResourceHeaps(); });
    // 12
    undoStep(Step::AppSetup, "window layer", [] { HW::OsWindow::terminate(); });
    gCompleted.fill(false);
    // "--- MAIN CLEANUP END ---"
}

void relaunchIfRequested()
{
    if (!restartRequested) return;
    if (platform::envFlag(platform::env::kNoRelaunch)) return;
    std::string exe = platform::executablePath();
    if (!exe.empty()) platform::spawnDetached(exe, {});
}

int run()
{
    if (auto fail = platform::envString(platform::env::kFailStep)) {
        Step step;
        if (stepByName(*fail, step)) setFailingStep(step);
    }
    bool started = initialize();
    if (started) runMainLoop();
    if (auto shot = platform::envString(platform::env::kScreenshot); started && shot && !shot->empty()) {
        if (!Hw::writeScreenshot(shot->c_str()))
            std::fprintf(stderr, "qtx: the screenshot %s could not be written\n", shot->c_str());
    }
    bool anotherInstance = HW::OsWindow::isAnotherInstance() != 0;
    Step failed = failedStep();
    int exitCode = HW::OsWindow::exitCode();
    cleanup();
    relaunchIfRequested();
    if (anotherInstance) {
        std::fprintf(stderr, "qtx: another instance is already running\n");
        return 0;
    }
    if (!started) {
        std::fprintf(stderr, "qtx: start-up failed at step %d (%s)\n", static_cast<int>(failed) + 1,
                     stepName(failed));
        return 1;
    }
    if (gFatalError) {
        Hw::cErrorLog::instance().fatal("%s", gFatalText.c_str());
        Hw::showLibraryError("%s", gFatalText.c_str());
        return 1;
    }
    return exitCode;
}

}  // namespace Application
