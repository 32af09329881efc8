#include "system/app/SceneTask.h"

#include "animation/NodePool.h"
#include "battle/BattleGeometry.h"
#include "battle/BattleServices.h"
#include "behavior/BehaviorDatabase.h"
#include "behavior/BehaviorServices.h"
#include "behavior/BehaviorSystem.h"
#include "behavior/Entity.h"
#include "behavior/Signal.h"
#include "camera/CameraGame.h"
#include "camera/CameraServices.h"
#include "codec/CodecServices.h"
#include "cut/CutServices.h"
#include "effect/EffectGame.h"
#include "enemy/EnemyTeams.h"
#include "event/EventServices.h"
#include "havok/cast/RayCastManager.h"
#include "havok/world/HavokWorld.h"
#include "havok/world/HkDataManager.h"
#include "hw/device/Device.h"
#include "camera/CameraProjArray.h"
#include "managers/LockonTarget.h"
#include "managers/CutTarget.h"
#include "managers/GameWork.h"
#include "managers/ZangekiWork.h"
#include "managers/MoviePlayer.h"
#include "managers/triggermanager/Triggers.h"
#include "model/SceneModelSystem.h"
#include "render/SceneModelServices.h"
#include "render/TitleScene.h"
#include "model/ObjDataLoader.h"
#include "object/StageObjectServices.h"
#include "phase/PhaseManager.h"
#include "render/SceneFrame.h"
#include "render/SceneServices.h"
#include "render/ScreenFade.h"
#include "sound/SoundGame.h"
#include "stage/StageServices.h"
#include "system/app/Application.h"
#include "system/app/PhaseQueries.h"
#include "system/file/DebugPrint.h"
#include "system/file/ErrorLog.h"
#include "system/file/FilePackage.h"
#include "system/flags/GameFlags.h"
#include "system/game/GameApp.h"
#include "system/input/InputDevice.h"
#include "system/job/WorkerGroup.h"
#include "system/mem/ResourceHeaps.h"
#include "system/movie/MovieLayer.h"
#include "system/objread/ObjReadSystem.h"
#include "system/option/GraphicOption.h"
#include "system/room/RoomManager.h"
#include "system/save/SaveData.h"
#include "system/save/SaveStatus.h"
#include "system/task/TaskManager.h"
#include "system/texture/HTextureStreamer.h"
#include "system/thread/Thread.h"
#include "system/time/SlowRate.h"
#include "system/timer/Timer.h"
#include "ui/Hud.h"
#include "ui/MessageWindows.h"
#include "ui/UIControlManager.h"
#include "ui/UIServices.h"

#include <cstdio>
#include <cstring>

SceneState gSceneState;
uint32_t nextSceneKind = 1;
uint32_t nextSceneId = 0xFFFFFFFFu;
uint32_t nextSceneArg = 0;
uint32_t loadingStage = 0;
int32_t retryCounter = -1;

namespace {

std::atomic<SceneTask::FrameRecorder> gFrameRecorder{nullptr};

// Names a step of the frame to the test slot, when one is set.
void recordStep(const char* step)
{
    if (SceneTask::FrameRecorder recorder = gFrameRecorder.load(std::memory_order_acquire)) recorder(step);
}

// A frame signal, named to the test slot by its number.
void frameSignal(uint32_t id)
{
    static const char* const kNames[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8"};
    sendSignal(id);
    if (id < 9) recordStep(kNames[id]);
}

void flushReservedPhysicsData()
{
    if (HkDataManager* data = HkDataManager::getInstance()) data->flushReserved();
}


constexpr uint32_t kBlack = cFilter::kBlack;
constexpr uint32_t kClear = cFilter::kClear;
constexpr uint32_t kTitlePhase = 0xF01;
constexpr const char* kTitleStart = "PF01_START";
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr float kFrameStep = 1.0f / 60.0f;

// Request kinds.
constexpr uint32_t kKindNormal = 1;
constexpr uint32_t kKindMenu = 0x100;
constexpr uint32_t kKindNoPhase = 0x101;

// Game flags.
namespace Flag {
constexpr uint32_t kNoPhaseChange = 2;          // A2
constexpr uint32_t kSecondMission = 8;          // A8
constexpr uint32_t kEventPause = 19;            // A19
constexpr uint32_t kMenuPause = 24;             // A24
constexpr uint32_t kScenarioPause = 29;         // A29
constexpr uint32_t kShortFadeIn = 33;           // A33
constexpr uint32_t kFrameFlag39 = 39;           // A39
constexpr uint32_t kSaveBlocking = 49;          // A49
constexpr uint32_t kNoBehaviour = 128;          // A128
constexpr uint32_t kNoEffectSplines = 132;      // A132
constexpr uint32_t kStopped = 160;              // A160
constexpr uint32_t kStartupInProgress = 304;    // A304
constexpr uint32_t kSecondPlaythrough = 64;     // B64
constexpr uint32_t kSceneFlagB29 = 29;          // B29
constexpr uint32_t kSceneFlagB37 = 37;          // B37
}  // namespace Flag

// The per-scene bits of game flags B cleared at the scene start: B96-B102
// and B107-B110 (word 3). The owning subsystems add their bits of words 0
// and 1 here.
constexpr uint32_t kPerSceneFlagsB[] = {96, 97, 98, 99, 100, 101, 102, 107, 108, 109, 110};

SceneState& S() { return gSceneState; }

// Physics data waits in the reserve list while a movie plays or the scene
// is being set up.
void installPhysicsDataConditions()
{
    HkDataManager::Conditions conditions;
    conditions.moviePlaying = [] { return MoviePlayer::isPlaying(); };
    conditions.sceneState = [] { return S().state; };
    HkDataManager::setConditions(conditions);
}

uint64_t gScenesStarted = 0;
std::atomic<uint32_t> gSceneThread{0};
std::atomic<bool> gRayCastWaitRequested{false};

// The chapter menu's phase and sub-phase.
uint32_t gChapterPhase = kNone;
char gChapterSubPhase[32] = {};

// Second-playthrough values copied from the save data's progress record.
uint8_t gPlaythroughWordA = 0;
uint8_t gPlaythroughWordB = 0;

void trace(const char* text) { Hw::debugPrint("%s", text); }

bool flagA(uint32_t n) { return testGameFlagA(n); }

// Replaces the current fade by a new one.
void replaceFade(uint32_t from, uint32_t to, uint32_t frames)
{
    cFilter::remove(S().fade);
    S().fade = cFilter::request(from, to, frames);
}

void askPhaseManager(uint32_t phaseId, const char* subPhase)
{
    if (phaseId == kNone) {
        PhaseManager::requestNone();
        return;
    }
    const SubPhase* sub = subPhase && *subPhase ? PhaseManager::findSubPhaseByName(phaseId, subPhase)
                                                : PhaseManager::findSubPhase(phaseId);
    PhaseManager::request(phaseId, sub);
}

// No fade, the pause menu asks, no movie and the save layer's return flag.
bool retryRequestHolds()
{
    return S().fade == 0 && UIPauseMenu::isRequestReady() && !MoviePlayer::isPlaying() && SaveData::returnFlag();
}

// Reads the device's resolution, anti-aliasing and filtering back into the
// graphics options.
void readGraphicsOptionsFromDevice()
{
    if (!Hw::Device::isCreated()) return;
    GraphicOption::DeviceState state;
    state.screenWidth = static_cast<uint32_t>(Hw::getRenderTargetWidth());
    state.samples = Hw::getAntiAliasSamples();
    state.filterLevel = GraphicOption::filterLevelForIndex(GraphicOption::values[GraphicOption::kTextureFilter]);
    GraphicOption::syncFromDevice(state, 0);
}

uint32_t playerKind() { return PlayerManager::currentPlayerKind(); }
uint32_t currentPhase() { return PhaseManager::currentPhase(); }

// ---------------------------------------------------------------------------
// Start and end steps

bool secondStartStep();

// The phase-start step.
bool phaseStartStep()
{
    uint32_t kind = playerKind();
    if (kind == 8 || kind == 9) {
        Hw::cFilePackage package;
        if (!cObjDataLoader::loadDataNow(package, kind == 8 ? 0x11400 : 0x11500, 0)) return false;
        uint32_t slot = kind == 8 ? 1 : 2;
        EffectAttrPackage effects;
        EffectAttrPackage::construct(effects);
        SeAttrPackage sounds;
        SeAttrPackage::construct(sounds);
        BulletTablePackage bullets;
        BulletTablePackage::construct(bullets);
        for (int i = 0; i < 2; ++i) {
            effects.archives[i] = sounds.archives[i] = bullets.archives[i] = package.archive(i);
            effects.sizes[i] = sounds.sizes[i] = bullets.sizes[i] = uint32_t(package.archiveSize(i));
        }
        effects.index = sounds.index = slot;
        bullets.indexes[0] = bullets.indexes[1] = slot;
        EffectAttributes::read(effects);
        SeAttributes::load(sounds);
        BulletTables::load(bullets);
    }
    if (PlayerManager* players = PlayerManager::getInstance()) players->setupPlayer();
    PhaseManager::setStartFlag();
    S().startStep = &secondStartStep;
    return true;
}

bool secondStartStep()
{
    if (!PhaseManager::isIdle()) return false;
    SceneRenderer::clearSceneWord();
    BgmDirector::clearStartFlags();
    ObjReadSystem::instance().startScene();
    StageConnect::update();
    HudWork::create(playerKind());
    RayCastManager::instance().update();
    RayCastManager::instance().wait();
    Possessions::resetPhase();
    TerritoryAtTable::clearHeadAgain();
    S().startStep = nullptr;
    return true;
}

// The idle wait of state 5.
bool idleWait()
{
    if (!PhaseManager::isIdle() || !EventPlayer::isIdle() || !MovieLayer::isIdle() || MoviePlayer::isPlaying() ||
        !EffectSplines::isStopped())
        return false;
    S().endStep = nullptr;
    flushReservedPhysicsData();
    return true;
}

// The end step of state 4.
void endStep()
{
    Sound::stopHandle(1, 3.0f);
    for (uint32_t pad = 0; pad < 4; ++pad) setPadVibrationLevels(pad, 0.0f, 0.0f, 0);
    EventPlayer::stop();
    MoviePlayer::release();
    PhaseManager::endPhase();
    flushReservedPhysicsData();
    EffectSystem::stop();
    SceneRenderer::endScene();
    EntitySystem::instance().processReleases();
    CutDataManager::update();
    EventPlayer::frame();
    countSceneFrame();
    addSlowedFrameTime();
    S().endStep = &idleWait;
}

// ---------------------------------------------------------------------------
// Frame kinds

void behaviourPasses()
{
    SceneBehaviorSystem::get()->preUpdateAll();
    sendSignal(4);
    SlowRate::getPool()->update();
    SceneBehaviorSystem::get()->updateAll();
    sendSignal(5);
    SceneBehaviorSystem::get()->postUpdateAll();
    sendSignal(6);
}

void movieFrame()
{
    countSceneFrame();
    EventPlayer::frame();
    EventPlayer::update();
}

void stoppedFrame()
{
    countSceneFrame();
    CameraShake::update();
    if (CameraState::isActive()) CameraProjArray::instance().update();
    sendSignal(8);
}

void menuPauseFrame()
{
    countSceneFrame();
    if (flagA(Flag::kScenarioPause))
        if (ScenarioManager* scenario = ScenarioManager::getInstance()) scenario->pauseHook();
    if (!flagA(Flag::kNoBehaviour)) behaviourPasses();
    RadioQueues::frame();
    EntitySystem::instance().processReleases();
    SceneModelSystem::instance().freeReleased();
    UIControls::menuPauseUpdate();
    CodecVMList::executeRunning();
    if (SituationManager* situation = SituationManager::getInstance()) situation->update();
    GameWorkManager::stepState();
    MenuLayer::frame();
}

void eventPauseFrame()
{
    countSceneFrame();
    if (EventPlayer::timeScale() > 0.0f && !flagA(Flag::kNoBehaviour)) behaviourPasses();
    UIControls::eventPauseUpdate();
    GameWorkManager::stepState();
    MenuLayer::frame();
}

void gameFrame()
{
    const bool behaviour = !flagA(Flag::kNoBehaviour);  // the steps marked † run only with A128 clear
    const bool holding = GameWorkManager::isHoldingA() || GameWorkManager::isHoldingB();  // ‡ steps skip

    // 1
    countSceneFrame();
    addSlowedFrameTime();
    // 2
    GameWorkState::update();
    if (PlayerManager* players = PlayerManager::getInstance()) players->preUpdate();
    if (SceneBgManager* bg = SceneBgManager::getInstance()) bg->update();
    if (BehaviorDatabase* database = getBehaviorDatabase()) database->update(kFrameStep);
    // 3 ‡
    if (!holding) {
        if (ScenarioManager* scenario = ScenarioManager::getInstance()) scenario->update();
        VRMissionData::update();
        AntiqueScroll::update();
        TriggerLists::update();
        if (flagA(Flag::kSecondMission)) VRMissionData::update(1);
        TriggerActionList::update();
        InfraredLineTable::clear();
        if (ScrManager* scr = ScrManager::getInstance()) scr->update();
    }
    // 4
    StageDataLoaders::updateRequests();
    StageDataLoaders::update();
    EventPlayer::frame();
    RayCastManager::instance().update();
    RayCastManager::instance().wait();
    // 5 †
    if (behaviour) {
        EnemyRegistryTable::update();
        LockOnTable::update();
        LockonTargetTable::instance().update();
        GameWorkManager::frameHook();
        LayoutPrimTable::update();
        RoomAreaManager::update();
        TargetQueryTable::update();
        TerritoryAtTable::update();
        Em0060Team::update();
        Emc060Team::update();
        Em8060Team::update();
        CutTargetTable::instance().frameUpdate();
        ZangekiWork::instance().update(SlowRateGetRate(Application::timeRate(0)));
        DebrisHandleList::frame();
        if (DebrisManager* debris = DebrisManager::getInstance()) debris->update();
        SwapRequestLists::update();
        EnemyCautionRegistry::update();
        LockedEntityList::update();
    }
    // 6 †
    if (behaviour) {
        SceneBehaviorSystem::get()->preUpdateAll();
        recordStep("pre");
        frameSignal(4);
        SlowRate::getPool()->update();
        SceneBehaviorSystem::get()->updateAll();
        recordStep("update");
        frameSignal(5);
        GroundQueryTable::update();
        SceneBehaviorSystem::get()->postUpdateAll();
        recordStep("post");
        frameSignal(6);
        ScaTable::update();
    }
    // 7 ‡
    if (!holding) {
        VRMissionData::updateActions();
        StageObjects::frameSteps();
        HostageList::update();
        GimmickTable::update();
        ManipulatorTable::update();
        RadioQueues::frame();
        AreaRecordTable::update();
        EventPlayer::updateEvent();
    }
    // 8
    GameWorkPool::update();
    flushReservedPhysicsData();
    recordStep("physics");
    HavokWorld::runFrame(!behaviour, SlowRateGetRate(Application::timeRate(0)), [](void*) {
        recordStep("releases");
        EntitySystem::instance().processReleases();
        SceneModelSystem::instance().freeReleased();
        GameWorkPool::lateUpdate();
    });
    recordStep("step");
    flushReservedPhysicsData();
    // 9 †
    if (behaviour) {
        SceneBehaviorSystem::get()->lateUpdateAll();
        recordStep("late");
        if (BattleCollisionManager* battle = BattleCollisionManager::getInstance()) battle->update();
        RadioTime::update();
    }
    // 10
    CameraShake::update();
    CameraProjArray::instance().update();
    RoomPrimTable::update();
    // 11
    if (behaviour) {
        SceneBehaviorSystem::get()->lastUpdateAll();
        recordStep("last");
    }
    if (!flagA(Flag::kNoEffectSplines)) EffectSplines::update();
    // 12
    RayCastManager::instance().wait();
    ScreenFilter::sceneStep();
    GaaWork::update();
    if (GameWorkManager* work = GameWorkManager::getInstance()) work->frameEnd();
    UIControls::update();
    TutorialManager::update();
    CodecVMList::executeRunning();
    if (SituationManager* situation = SituationManager::getInstance()) situation->update();
    if (AnimationMapManager* maps = AnimationMapManager::getInstance()) maps->frameEnd();
    if (BattleParameterManager* parameters = BattleParameterManager::getInstance()) parameters->frameEnd();
    if (NinjaRunEventManager* ninjaRun = NinjaRunEventManager::getInstance()) ninjaRun->frameEnd();
    if (GameStageManager* stage = GameStageManager::getInstance()) stage->update();
    VoiceSubtitleRequest::dispatch();
    BgmDirector::frame();
    GameWorkManager::stepState();
    MenuLayer::frame();
    CutSystem::update();
    CutDataManager::update();
    // 13
    if (retryRequestHolds()) {
        MenuLayer::close();
        SaveData::retryHook();
        GameProgress::releaseObjects();
        SceneState::requestPhaseChange(kTitlePhase, kTitleStart, kNone);
    }
    // The end of the scene frame.
    frameSignal(8);
}

// The running update of states 2 to 4.
void runningUpdate()
{
    SceneState& s = S();
    // 1
    s.flags |= SceneState::kFlagRunning;
    if (s.state == SceneState::kRunning && s.fade != 0 && cFilter::isFinished(s.fade)) {
        cFilter::remove(s.fade);
        s.fade = 0;
    }
    // 2
    double now = Hw::getMilliseconds();
    s.frameSeconds = s.lastTime > 0.0 ? (now - s.lastTime) * 0.001 : 0.0;
    s.lastTime = now;
    GameApp::setSceneFrameStep(kFrameStep);
    // 3
    (void)SaveData::isBusy();  // a query whose result is not used
    // 4
    if (MoviePlayer::isOnScreen())
        movieFrame();
    else if (flagA(Flag::kStopped))
        stoppedFrame();
    else if (flagA(Flag::kMenuPause))
        menuPauseFrame();
    else if (flagA(Flag::kEventPause))
        eventPauseFrame();
    else
        gameFrame();
    // The title scene's stand-in object while the title phase runs.
    TitleScene::frame(currentPhase() == TitleScene::kPhase, 1.0f / 60.0f);
    // 5
    HudWork::update();
    // 6
    if (retryRequestHolds()) {
        MenuLayer::close();
        SaveData::retryHook();
        GameProgress::releaseObjects();
        clearGameFlagB(4);
        if (!flagA(Flag::kNoPhaseChange)) {
            if (nextSceneKind == kKindNormal || nextSceneKind == kKindMenu) PhaseManager::cancelRequest();
            nextSceneId = kNone;
            nextSceneArg = 0;
            nextSceneKind = kKindNormal;
            PhaseManager::request(kTitlePhase, PhaseManager::findSubPhase(kTitlePhase));
            replaceFade(kClear, kBlack, 30);
            s.state = SceneState::kFadingOut;
        }
    }
    // 7
    clearGameFlagA(Flag::kFrameFlag39);
}

// ---------------------------------------------------------------------------
// States

bool loadingState()
{
    SceneState& s = S();
    bool loaded = SceneTask::loadStep();
    // MoviePlayer::isBlocking answers 0: all four sub-steps take part.
    (void)MoviePlayer::isBlocking();
    bool busy = SaveData::isBusyForward();
    bool leave = false;
    switch (s.subState) {
    case 0:
        if (MoviePlayer::hasEnded() || busy) {
            if (busy) EventPlayer::flagReadyUnitsForward();
            s.fade = cFilter::request(kBlack, kBlack, 0);
            s.subState = 1;
        }
        break;
    case 1:
        if (!MoviePlayer::isPlaying() || busy) {
            if (busy) EventPlayer::flagReadyUnitsForward();
            replaceFade(kBlack, kClear, 30);
            if (!loaded)
                s.subState = 2;
            else
                leave = true;
        }
        break;
    case 2:
        if (cFilter::isFinished(s.fade)) {
            cFilter::remove(s.fade);
            s.fade = 0;
            s.subState = 3;
        }
        break;
    case 3:
        if (loaded) {
            replaceFade(kClear, kBlack, 30);
            leave = true;
        }
        break;
    default:
        break;
    }
    if (!leave) return false;
    s.state = SceneState::kStarting;
    s.subState = -1;
    return true;
}

bool startingState()
{
    SceneState& s = S();
    while (s.startStep) {
        bool goOn = s.startStep();
        HudWork::update();
        if (!goOn) return false;
    }
    if (s.fade != 0 && cFilter::isFinished(s.fade)) {
        cFilter::remove(s.fade);
        s.fade = 0;
    }
    if (s.fade != 0) return false;
    if (MoviePlayer::isPlaying())
        s.fade = cFilter::request(kBlack, kBlack, 90);
    else if (flagA(Flag::kShortFadeIn))
        s.fade = cFilter::request(kBlack, kBlack, 10);
    else
        s.fade = cFilter::request(kBlack, kClear, 90);
    s.retryFlag = 0;
    clearGameFlagA(Flag::kStartupInProgress);
    s.state = SceneState::kRunning;
    return true;
}

bool countdownState()
{
    SceneState& s = S();
    runningUpdate();
    if (s.state != SceneState::kCountdown) return false;
    s.countdown += kFrameStep;
    // Ninety steps of 1/60 make 1.5 s; the margin absorbs the rounding.
    if (s.countdown < SceneState::kCountdownSeconds - 0.5f * kFrameStep) return false;
    nextSceneId = s.request.nextSceneId;
    nextSceneArg = s.request.arg;
    nextSceneKind = s.request.kind;
    askPhaseManager(s.request.phaseId, s.request.subPhase);
    replaceFade(kClear, kBlack, 30);
    s.state = SceneState::kFadingOut;
    return false;
}

bool fadingOutState()
{
    SceneState& s = S();
    runningUpdate();
    if (MoviePlayer::isPlaying() && !MoviePlayer::isPastStart()) return false;
    if (!cFilter::isFinished(s.fade)) return false;
    endStep();
    s.flags &= uint8_t(~SceneState::kFlagRunning);
    s.state = SceneState::kWaitingForIdle;
    return true;
}

bool waitingForIdleState()
{
    SceneState& s = S();
    while (s.endStep)
        if (!s.endStep()) return false;
    s.state = SceneState::kEnded;
    return true;
}

// ---------------------------------------------------------------------------
// Parallel jobs

void job0(uint32_t, uintptr_t) { EffectSystem::frame(); }
void job1(uint32_t, uintptr_t) { WaypointGraph::update(); }
void job2(uint32_t, uintptr_t)
{
    SceneRenderer::frame();
    cFilterOwner::frame();
    SoundAreas::frame();
}
void job3(uint32_t, uintptr_t)
{
    HudWork::frame();
    HudPackages::frame();
    CodecModels::frame();
    UIControls::frame();
}

}  // namespace

// ---------------------------------------------------------------------------
// Phase requests

bool SceneState::requestPhase(uint32_t phaseId, const char* subPhase, uint32_t nextScene, uint32_t instant,
                              uint32_t movieId, uint32_t, uint32_t fromMenu)
{
    SceneState& s = S();
    // 1
    if (fromMenu) {
        if (PlayerManager* players = PlayerManager::getInstance()) players->onMenuRequest();
        if (retryCounter == -1) retryCounter = 1;
    }
    // 2
    uint32_t kind = phaseId == kNone ? kKindNoPhase : fromMenu ? kKindMenu : kKindNormal;
    if (nextSceneKind == kKindNormal || nextSceneKind == kKindMenu) PhaseManager::cancelRequest();
    nextSceneId = nextScene;
    nextSceneArg = instant;
    nextSceneKind = kind;
    // 3
    askPhaseManager(phaseId, subPhase);
    // 4
    cFilter::remove(s.fade);
    s.fade = 0;
    if (movieId != kNone) {
        MoviePlayer::play(movieId);
        s.state = kFadingOut;
        return true;
    }
    s.fade = nextSceneArg == 0 ? cFilter::request(kClear, kBlack, 30) : cFilter::request(kBlack, kBlack, 0);
    s.state = kFadingOut;
    return true;
}

bool SceneState::requestPhaseChange(uint32_t phaseId, const char* subPhase, uint32_t movieId)
{
    if (testGameFlagA(Flag::kNoPhaseChange)) return false;
    bool redirect = testGameFlagB(Flag::kSecondPlaythrough) &&
                    (phaseId == 0xF07 || phaseId == 0xF31 || phaseId == 0xF33 || (phaseId == 0x730 && movieId != kNone));
    if (redirect) {
        MenuLayer::close();
        PhaseManager::cancelRequest();
        PhaseManager::request(kTitlePhase, PhaseManager::findSubPhaseByName(kTitlePhase, kTitleStart));
        replaceFade(kClear, kBlack, 30);
        S().state = kFadingOut;
        return true;
    }
    return requestPhase(phaseId, subPhase, kNone, 0, movieId, 0, 0);
}

bool SceneState::requestPhaseFromMenu(uint32_t phaseId, const char* subPhase, uint32_t movieId)
{
    if (testGameFlagA(Flag::kNoPhaseChange)) return false;
    return requestPhase(phaseId, subPhase, kNone, 0, movieId, 0, 1);
}

bool SceneState::returnToTitle()
{
    if (testGameFlagA(Flag::kNoPhaseChange)) return false;
    PhaseManager::cancelRequest();
    PhaseManager::request(kTitlePhase, PhaseManager::findSubPhase(kTitlePhase));
    replaceFade(kClear, kBlack, 30);
    S().state = kFadingOut;
    return true;
}

void SceneState::retryPhase()
{
    PhaseManager::restartCurrent();
    SaveData::resetRetryState();
    replaceFade(kClear, kBlack, 30);
    S().state = kFadingOut;
    S().retryFlag = 1;
}

uint32_t SceneState::chapterMovie(int32_t chapter)
{
    static constexpr uint32_t kMovies[10] = {0, 0x1000, 0x3000, 0x4000, kNone, 0x6000, 0x6020, 0x7010, 0xC000, kNone};
    return chapter >= 0 && chapter < 10 ? kMovies[chapter] : kNone;
}

uint32_t SceneState::chapterLoadingScreen(int32_t chapter) { return chapter == 8 ? 3 : chapter == 9 ? 4 : 2; }

void SceneState::setChapterPhase(uint32_t phaseId, const char* subPhase)
{
    gChapterPhase = phaseId;
    std::snprintf(gChapterSubPhase, sizeof gChapterSubPhase, "%s", subPhase ? subPhase : "");
}

void SceneState::startChapter(int32_t chapter)
{
    SaveData::resetRetryState();
    S().retryFlag = 1;
    if (chapter >= 0 && chapter < 10) {
        UILoadingScreen::setKind(chapterLoadingScreen(chapter));
        requestPhaseChange(gChapterPhase, gChapterSubPhase, chapterMovie(chapter));
    } else {
        PhaseManager::continueFromSave();
        replaceFade(kClear, kBlack, 30);
        S().state = kFadingOut;
    }
    uint8_t a = 0, b = 0;
    if (SaveBlock::progressMarker(&a, &b)) {
        setGameFlagB(Flag::kSecondPlaythrough);
        gPlaythroughWordA = a;
        gPlaythroughWordB = b;
    } else {
        clearGameFlagB(Flag::kSecondPlaythrough);
    }
}

void SceneState::leaveAfterCountdown(uint32_t phaseId, const char* subPhase, uint32_t nextScene, uint32_t arg,
                                     uint32_t kind)
{
    SceneState& s = S();
    s.request.phaseId = phaseId;
    std::snprintf(s.request.subPhase, sizeof s.request.subPhase, "%s", subPhase ? subPhase : "");
    s.request.nextSceneId = nextScene;
    s.request.arg = arg;
    s.request.kind = kind;
    s.countdown = 0.0f;
    s.state = kCountdown;
}

uint32_t SceneState::takeIds(uint32_t counter, uint32_t count)
{
    if (counter > 2) return 0;
    std::atomic<uint32_t>& word = S().idCounters[counter];
    uint32_t old = word.load(std::memory_order_relaxed);
    for (;;) {
        uint32_t base = old >= kIdCounterWrap ? kIdCounterStart : old;
        if (word.compare_exchange_weak(old, base + count, std::memory_order_acq_rel)) {
            old = base;
            break;
        }
    }
    return counter == 1 ? old | 0x80000000u : old;
}

// ---------------------------------------------------------------------------
// The scene task

namespace SceneTask {

void setFrameRecorder(FrameRecorder recorder) { gFrameRecorder.store(recorder, std::memory_order_release); }

bool isSceneRunning() { return (S().flags & SceneState::kFlagRunning) != 0; }
uint64_t scenesStarted() { return gScenesStarted; }
uint32_t threadId() { return gSceneThread.load(); }
void requestRayCastWait() { gRayCastWaitRequested = true; }

void cleanupScene()
{
    trace("--- SCENE CLEANUP ---");
    SceneModelSystem::instance().resetScene();
    destroySceneSystems();
    clearGameFlagA(Flag::kNoPhaseChange);
    clearGameFlagA(Flag::kShortFadeIn);
    clearGameFlagB(Flag::kSceneFlagB29);
    clearGameFlagB(Flag::kSceneFlagB37);
    S().flags &= uint8_t(~SceneState::kFlagStarted);
}

void main(uintptr_t)
{
    SceneState& s = S();
    // 1
    installPhysicsDataConditions();
    s.physicsMemory.registerThread();
    s.physicsMemory.attach();
    // 2
    startScene();
    // 3
    while (!shuttingDown) {
        gRayCastWaitRequested = false;
        step();
        runParallelUpdates();
        if (s.state == SceneState::kEnded) {
            if (shuttingDown) break;
            if (s.flags & SceneState::kFlagStarted) cleanupScene();
            s.physicsMemory.unregisterThread();
            Hw::Task::restart(&main, 0);
        }
        Hw::Task::wait(1);
    }
    // 4
    SavingDisplay::markParts();
    if (s.flags & SceneState::kFlagStarted) cleanupScene();
    s.physicsMemory.unregisterThread();
    Hw::Task::exit();
}

void startScene()
{
    SceneState& s = S();
    // 1
    s.flags = 0;
    trace("--- SCENE STARTUP ---");
    s.flags |= SceneState::kFlagStarted;
    s.sceneId = nextSceneId;
    s.fadeValues[0] = s.fadeValues[1] = 0.0f;
    s.endStep = nullptr;
    s.startStep = &phaseStartStep;
    ++gScenesStarted;
    gSceneThread = Hw::Thread::currentId();
    // 2
    if (s.fade != 0) {
        cFilter::remove(s.fade);
        s.fade = 0;
    }
    if (MoviePlayer::isPlaying()) {
        s.fade = 0;
        s.subState = 0;
    } else {
        s.subState = 2;
        if (gApplicationState.logoDone) s.fade = cFilter::request(kBlack, kClear, 30);
    }
    // 3
    createSceneSystems();
    // 4
    SceneRenderer::setSharedSceneValue(0);
    EffectSystem::setSharedSceneValue(0);
    ModelParts::setSharedSceneScale(1.0f);
    SceneModelSystem::instance().resetScene();
    // 5
    s.state = SceneState::kLoading;
    for (auto& counter : s.idCounters) counter.store(SceneState::kIdCounterStart);
    // 6
    setGameFlagA(Flag::kStartupInProgress);
    for (uint32_t flag : kPerSceneFlagsB) clearGameFlagB(flag);
    // 7
    SceneRenderer::setFadeFactor(1.0f);
    s.lastTime = s.frameSeconds = 0.0;
    SlowRate::getPool()->resetChannels();
    readGraphicsOptionsFromDevice();
    s.flags &= uint8_t(~SceneState::kFlagRunning);
}

void createSceneSystems()
{
    const Hw::cFilePackage& core = gApplicationState.corePackage;
    // 1
    sendSignal(0);
    MovieState::resetScene();
    GameWorkState::resetSceneWords();
    resetSceneFrameCounters();
    ObjReadSystem::instance().resetScene();
    // 2
    for (uint32_t word = 0; word < 8; ++word) g_GameFlagA[word].store(0);
    Sound::setLanguage(1);
    MovieLayer::setLanguage(1);
    // 3
    ScreenFilter::releaseBindings();
    createWorkHeaps();
    // 4
    HavokWorld::startScene();
    AnimationMapManager::create(&g_SceneWorkHeap);
    BattleParameterManager::create(&g_SceneWorkHeap);
    BattleSituationManager::create(&g_SceneWorkHeap);
    SceneLights::resetScene();
    SceneView::resetScene();
    BattleCollisionFilter::create(&g_BattleWorkHeap);
    BattleCollisionManager::create(&g_BattleWorkHeap);
    BattleRegionManager::create(&g_BattleWorkHeap);
    // 5
    getBehaviorDatabase();
    createBehaviorDatabaseAndAllocator();
    CameraState::resetScene();
    SceneModelSystem::instance().initialize();
    SceneBehaviorSystem::initialize();
    installCameraModelHooks();
    installBattleModelHooks();
    installCutModelHooks();
    SceneModelServices::install();
    PhaseManager::installModelHooks();
    Event::installModelHooks();
    EntitySystem::instance().initialize();
    SceneRenderer::createScene();
    // 6
    cFilterOwner::init(core.findFileDataAny("color_table.wtb"));
    // 7
    BulletTables::clear();
    BulletTablePackage bullets;
    BulletTablePackage::construct(bullets);
    for (int i = 0; i < 2; ++i) {
        bullets.archives[i] = core.archive(i);
        bullets.sizes[i] = uint32_t(core.archiveSize(i));
    }
    BulletTables::load(bullets);
    SeAttributes::clear();
    SeAttrPackage sounds;
    SeAttrPackage::construct(sounds);
    for (int i = 0; i < 2; ++i) {
        sounds.archives[i] = core.archive(i);
        sounds.sizes[i] = uint32_t(core.archiveSize(i));
    }
    SeAttributes::load(sounds);
    EffectSplines::create();
    EffectControllerList::create();
    GaaData::setUpScene();
    // 8
    SceneBgManager::create(&g_SceneWorkHeap);
    ScenarioManager::create(&g_SceneWorkHeap);
    ScrManager::create(&g_SceneWorkHeap);
    GaaWork::initialize();
    StencilWorkRecords::initialize();
    VoiceSubtitleRequest::clear();
    BgmDirector::create();
    // 9
    HTextureStreamer::startScene();
    SceneTextureSlots::releaseAll();
    SceneRenderer::setClearColor(0);
    SceneRenderer::setClearColorArgb(0);
    ScreenFilter::reset();
    // 10
    GameWorkPool::create();
    RoomAreaManager::resetScene();
    TargetQueryTable::initialize();
    EnemyRegistryTable::initialize();
    SwapRequestLists::initialize();
    LockOnTable::initialize();
    LockonTargetTable::instance().setup();
    QteAreaTable::initialize();
    LayoutPrimTable::initialize();
    TerritoryAtTable::initialize();
    CutSystem::createLists();
    CutDataManager::initialize();
    WaypointGraph::initialize();
    NinjaRunEventManager::create(&g_NinjaRunWorkHeap);
    TutorialList::resetScene();
    HudTutorialTextures::create();
    RoomPrimTable::resetScene();
    TriggerActionList::create();
    VRMissionData::create();
    TriggerLists::create(&g_SceneWorkHeap);
    ScaTable::resetScene();
    ItemDropList::clear();
    ItemManager::resetScene();
    GimmickTable::resetScene();
    ManipulatorTable::resetScene();
    for (uint32_t queue = 0; queue < RadioQueue::kQueueCount; ++queue) RadioQueue::resetScene(queue);
    RadioQueues::resetScene();
    QtePositions::clear();
    AreaRecordTable::resetScene();
    GroundQueryTable::initialize();
    DoorTable::initialize();
    HostageList::initialize();
    InfraredLineTable::initialize();
    EnemyCautionRegistry::initialize();
    LockedEntityList::initialize();
    // 11 (the scene state is still the previous scene's here)
    GameWorkManager::resetScene();
    GameWorkManager::setHoldStill(S().state >= SceneState::kRunning ? 1 : 0);
    MenuLayer::resetScene();
    UiSoundQueue::resetScene();
    SituationManager::create(&g_SceneWorkHeap);
    EventReadUnits::create();
    StageDataLoaders::create(&g_SceneWorkHeap);
    EventCutWork::resetScene();
    AntiqueScroll::create();
    Em0060Team::init(&g_SceneWorkHeap);
    Emc060Team::init(&g_SceneWorkHeap);
    Em8060Team::init(&g_SceneWorkHeap);
    CutTargetTable::instance().setup();
    ZangekiWork::instance().setup();
    DebrisHandleList::initialize();
    DatsuSet::resetScene();
    // 12
    if (GameWorkManager* work = GameWorkManager::getInstance()) work->sceneStart();
    sendSignal(1);
    loadingStage = 0;
}

void destroySceneSystems()
{
    // 1
    if (GameWorkManager* work = GameWorkManager::getInstance()) work->sceneEnd();
    InfraredLineTable::release();
    HostageList::release();
    DoorTable::release();
    TerritoryAtTable::clearHead();
    ItemManager::releaseScene();
    ItemHolder::release();
    sendSignal(2);
    // 2
    AntiqueScroll::destroy();
    if (PlayerManager* players = PlayerManager::getInstance()) players->sceneEnd();
    MovieState::releaseScene();
    GameWorkState::releaseSceneWords();
    EffectSplines::stopScene();
    // 3
    ManipulatorTable::release();
    EnemyRegistryTable::release();
    TargetQueryTable::release();
    RoomAreaManager::release();
    SwapRequestLists::release();
    StencilWorkRecords::release();
    ScrManager::destroy();
    TriggerLists::destroy();
    VRMissionData::destroy();
    TriggerActionList::destroy();
    LockOnTable::release();
    LockonTargetTable::instance().cleanup();
    QteAreaTable::release();
    LayoutPrimTable::release();
    TerritoryAtTable::release();
    CutSystem::destroyLists();
    ZangekiWork::instance().cleanup();
    RoomPrimTable::release();
    GameWorkManager::releaseScene();
    MenuLayer::releaseScene();
    TutorialList::release();
    UIControlManager::releaseScene();
    GaaWork::release();
    EventReadUnits::destroy();
    DebrisManager::releaseScene();
    // 4
    flushReservedPhysicsData();
    CameraState::releaseScene();
    ScenarioManager::destroy();
    cCameraGame::instance()->clearTarget();
    NinjaRunEventManager::destroy();
    cFilterOwner::removeEntry(0xFFFD);
    cFilterOwner::release();
    GaaData::releaseScene();
    SceneRenderer::clearScene();
    // 5
    EntitySystem::instance().finalize();
    SceneBehaviorSystem::finalize();
    TitleScene::release();
    SceneModelSystem::instance().finalize();
    Animation::Motion::reportLiveNodes("scene end");
    getBehaviorDatabase();
    destroyBehaviorDatabaseAndAllocator();
    Em0060Team::release();
    Emc060Team::release();
    Em8060Team::release();
    CutTargetTable::instance().cleanup();
    DebrisHandleList::release();
    DatsuSet::release();
    BattleRegionManager::destroy();
    BattleCollisionManager::destroy();
    BattleCollisionFilter::destroy();
    WaypointGraph::release();
    // 6
    EffectSplines::destroy();
    SeAttributes::release();
    SceneLights::release();
    SceneView::release();
    SceneTextureSlots::releaseAll();
    SceneBgManager::destroy();
    HTextureStreamer::endScene();
    StageDataLoaders::releaseScene();
    StageDataLoaders::destroy();
    BgmDirector::destroy();
    VoiceSubtitleRequest::clear();
    ScreenFilter::releaseBindings();
    CutDataManager::release();
    BulletTables::release();
    // 7
    EnemyCautionRegistry::release();
    LockedEntityList::release();
    ScaTable::release();
    AreaRecordTable::release();
    GroundQueryTable::release();
    GimmickTable::release();
    RadioQueues::release();
    for (uint32_t queue = 0; queue < RadioQueue::kQueueCount; ++queue) RadioQueue::release(queue);
    QtePositions::release();
    BattleSituationManager::destroy();
    BattleParameterManager::destroy();
    AnimationMapManager::destroy();
    SituationManager::destroy();
    UiSoundQueue::release();
    GameWorkManager::endScene();
    HavokWorld::stopScene();
    // 8
    destroyWorkHeaps();
    sendSignal(3);
}

namespace {
// The application state word and the hold-progress flag as the game
// layers see them.
void publishApplicationState()
{
    uint32_t word = GameApp::kStatePreparing;
    switch (S().state) {
    case SceneState::kLoading:
    case SceneState::kStarting: word = GameApp::kStatePreparing; break;
    case SceneState::kRunning:
    case SceneState::kCountdown: word = GameApp::kStatePlaying; break;
    default: word = GameApp::kStateLeaving; break;
    }
    GameApp::setApplicationState(word);
    // A retry or a chapter start leaves the scene without storing the
    // player's progress.
    GameApp::setHoldProgress(S().retryFlag != 0);
}
void stepStates();
}  // namespace

void step()
{
    publishApplicationState();
    stepStates();
    publishApplicationState();
}

namespace {
void stepStates()
{
    for (;;) {
        bool goOn = false;
        switch (S().state) {
        case SceneState::kLoading: goOn = loadingState(); break;
        case SceneState::kStarting: goOn = startingState(); break;
        case SceneState::kRunning: runningUpdate(); break;
        case SceneState::kCountdown: goOn = countdownState(); break;
        case SceneState::kFadingOut: goOn = fadingOutState(); break;
        case SceneState::kWaitingForIdle: goOn = waitingForIdleState(); break;
        default: break;
        }
        if (!goOn) return;
    }
}
}  // namespace

bool loadStep()
{
    countSceneFrame();
    const uint32_t P = currentPhase();
    const uint32_t W = PhaseManager::currentPhaseWord();
    bool done = false;
    switch (loadingStage) {
    case 0:
        if (!MoviePlayer::isPlaying() || MoviePlayer::isOnScreen()) loadingStage = 1;
        break;
    case 1:
        if (!testGameFlagA(Flag::kSaveBlocking) && SaveData::isReady()) {
            GameProgress::checkpoint(P);
            MenuProgress::onPhaseLoad(P);
            loadingStage = 2;
        }
        break;
    case 2:
        if (isPlayerDataSettled() && !testGameFlagA(Flag::kSaveBlocking) &&
            ItemData::arePhaseReadsDone(P, W) && ItemData::checkEpisode(P, W) &&
            !testGameFlagA(Flag::kSaveBlocking) && !SaveData::isBusyForward()) {
            ItemData::requestForPhase(P, W);
            loadingStage = 3;
        }
        break;
    case 3:
        if (Possessions::isReady() && ItemData::arePhaseDataReady(P, W) && ItemManager::isPhaseDataReady(P, W)) {
            ItemUnion::create(P, W);
            if ((P & 0xF00) == 0x700 && (P & 0xFF) >= 1 && !PhasePackage::isLoaded()) {
                PhasePackage::request();
                loadingStage = 4;
            } else {
                PhaseManager::startPhase();
                loadingStage = 5;
            }
        }
        break;
    case 4:
        PhasePackage::bind();
        if (PhasePackage::isLoaded()) {
            PhaseManager::startPhase();
            loadingStage = 5;
        }
        break;
    case 5:
        if (!PhaseManager::isBelowState6()) loadingStage = 6;
        break;
    case 6:
        if (RoomManager::areAllRoomsLoaded()) loadingStage = 7;
        break;
    case 7:
        if (EnemySetManager::isReady()) loadingStage = 8;
        break;
    case 8:
        if (ItemData::isSettled()) loadingStage = 9;
        break;
    case 9:
        done = !SavingDisplay::isBusy();
        break;
    default:
        break;
    }
    EventPlayer::frame();
    EventPlayer::update();
    if (GameStageManager* stage = GameStageManager::getInstance()) stage->update();
    return done && gApplicationState.logoDone != 0;
}

void runParallelUpdates()
{
    Hw::WorkerGroup& jobs = Hw::mainJobs;
    if (jobs.isInitialized()) {
        jobs.setJob(&job0, 0, 0);
        jobs.setJob(&job1, 0, 1);
        jobs.setJob(&job2, 0, 2);
        jobs.setJob(&job3, 0, 3);
        jobs.runParallel(4);
    } else {
        job0(0, 0);
        job1(0, 0);
        job2(0, 0);
        job3(0, 0);
    }
    if (gRayCastWaitRequested) RayCastManager::instance().wait();
}

}  // namespace SceneTask

// ---------------------------------------------------------------------------
// Texture slots

namespace SceneTextureSlots {

namespace {

struct Slot {
    uint32_t key = kFreeKey;
    Hw::cTexture texture;
    uint32_t readId = 0;
    uint32_t fromFile = 0;
};
Slot gSlots[kCount];

uint32_t freeSlot(uint32_t key)
{
    if (key == kFreeKey || find(key) != kNone) return kNone;
    for (uint32_t i = 0; i < kCount; ++i)
        if (gSlots[i].key == kFreeKey) return i;
    return kNone;
}

bool holdsTexture(const Hw::cTexture& texture)
{
    const Hw::cTextureInstance* entry = texture.getEntry(0);
    return entry && entry->texture;
}

void clearSlot(Slot& slot)
{
    // The slot's image has its own set; it goes with the slot.
    if (slot.texture.image()) Hw::TextureManager::releaseSet(Hw::TextureManager::findSet(slot.texture.image()));
    slot.texture.reset();
    if (slot.readId != 0) ObjReadSystem::instance().release(slot.readId);
    slot.readId = 0;
    slot.fromFile = 0;
    slot.key = kFreeKey;
}

}  // namespace

uint32_t addFromMemory(uint32_t key, const void* image, size_t size)
{
    uint32_t i = freeSlot(key);
    if (i == kNone) return kNone;
    if (!gSlots[i].texture.createFromWtb(image, size)) return kNone;
    gSlots[i].key = key;
    return i;
}

uint32_t addFromFile(uint32_t key, const char* name, Hw::cHeap* heap)
{
    uint32_t i = freeSlot(key);
    if (i == kNone) return kNone;
    uint32_t id = ObjReadSystem::instance().request(ObjReadSystem::kTexture, name, heap, 0, nullptr);
    if (id == 0) return kNone;
    gSlots[i].key = key;
    gSlots[i].readId = id;
    gSlots[i].fromFile = 1;
    return i;
}

void remove(uint32_t key)
{
    uint32_t i = find(key);
    if (i != kNone) clearSlot(gSlots[i]);
}

uint32_t find(uint32_t key)
{
    if (key == kFreeKey) return kNone;
    for (uint32_t i = 0; i < kCount; ++i)
        if (gSlots[i].key == key) return i;
    return kNone;
}

const Hw::cTexture* texture(uint32_t handle)
{
    if (handle >= kCount || gSlots[handle].key == kFreeKey) return nullptr;
    Slot& slot = gSlots[handle];
    if (slot.fromFile && !holdsTexture(slot.texture)) {
        ObjReadSystem& reads = ObjReadSystem::instance();
        if (!reads.isReady(slot.readId)) return nullptr;
        const ObjReadSystem::FileReadWork* record = reads.findRecord(slot.readId);
        std::string why;
        if (!record) return nullptr;
        if (!slot.texture.createFromWtb(record->data, record->size, &why)) {
            Hw::cErrorLog::instance().error("texture %s refused: %s", record->name, why.c_str());
            slot.fromFile = 0;  // said once; the slot stays without a texture
            return nullptr;
        }
    }
    return holdsTexture(slot.texture) ? &slot.texture : nullptr;
}

void releaseAll()
{
    for (Slot& slot : gSlots)
        if (slot.key != kFreeKey || slot.readId != 0) clearSlot(slot);
}

uint32_t usedCount()
{
    uint32_t n = 0;
    for (const Slot& slot : gSlots) n += slot.key != kFreeKey;
    return n;
}

}  // namespace SceneTextureSlots
