#include "system/app/GameTask.h"

#include "behavior/BehaviorServices.h"
#include "behavior/Signal.h"
#include "camera/CameraServices.h"
#include "effect/EffectGame.h"
#include "event/EventServices.h"
#include "effect/EspRequest.h"
#include "havok/collision/PhysicsOwner.h"
#include "havok/collision/RigidMaterialTable.h"
#include "havok/cast/RayCastWork.h"
#include "havok/collision/GroupFilterImplement.h"
#include "havok/world/HavokWorld.h"
#include "havok/world/HkDataManager.h"
#include "managers/GameWork.h"
#include "managers/triggermanager/Triggers.h"
#include "object/StageObjectServices.h"
#include "phase/PhaseManager.h"
#include "render/SceneServices.h"
#include "sound/Sound.h"
#include "sound/SoundGame.h"
#include "stage/StageServices.h"
#include "system/app/Application.h"
#include "system/app/LogoSequence.h"
#include "system/app/SceneTask.h"
#include "system/file/DebugPrint.h"
#include "system/file/Dvd.h"
#include "system/file/GameArchives.h"
#include "system/flags/GameFlags.h"
#include "system/mem/ResourceHeaps.h"
#include "system/objread/ObjReadSystem.h"
#include "system/room/PlayerPlacement.h"
#include "system/room/RoomManager.h"
#include "system/save/SaveBlock.h"
#include "system/save/SaveData.h"
#include "system/task/TaskManager.h"
#include "system/thread/Thread.h"
#include "ui/Hud.h"
#include "ui/UIServices.h"

#include <cstdio>
#include <string>

namespace GameTask {

namespace {

constexpr uint32_t kFlagStartupInProgress = 304;  // A304
constexpr uint32_t kFlagLowMemory = 11;           // B11
constexpr size_t kLowMemory = 0x100000;
constexpr size_t kLowSceneMemory = 0x200000;
// The text language of the file names (1: "_us").
constexpr int kLanguage = 1;

// The core packages and where their halves go; "core/coredlc" has no .dtt.
struct CorePackageFiles {
    const char* dat;
    const char* dtt;
    Hw::cHeap* dttHeap;
};
const CorePackageFiles kCorePackageFiles[ApplicationState::kCorePackageCount] = {
    {"core/coreeff.dat", "core/coreeff.dtt", &g_EffectVHeap},
    {"core/coreui.dat", "core/coreui.dtt", &g_UiVHeap},
    {"core/coredlc.dat", nullptr, nullptr},
};

Hw::TaskManager gGameTasks;
cHavokThreadWork gPhysicsMemory;
uint32_t gStartFailures = 0;
bool gStartAttempted = false;

void trace(const char* text) { Hw::debugPrint("%s", text); }

ObjReadSystem& reads() { return ObjReadSystem::instance(); }

// A read through the language-suffix lookup of the file layer.
uint32_t requestRead(const char* name, Hw::cHeap* heap)
{
    char localized[Hw::Dvd::kPathLength + 1];
    if (!Hw::Dvd::getLocalizedName(localized, sizeof localized, name, kLanguage)) return 0;
    return reads().request(ObjReadSystem::kCorePackage, localized, heap, 0, nullptr);
}

bool readData(uint32_t id, const void** data, uint32_t* size)
{
    *data = nullptr;
    *size = 0;
    if (id == 0 || !reads().isReady(id)) return false;
    const ObjReadSystem::FileReadWork* record = reads().findRecord(id);
    if (!record || !record->data || record->size == 0) return false;
    *data = record->data;
    *size = record->size;
    return true;
}

void releaseRead(uint32_t& id)
{
    if (id != 0) reads().release(id);
    id = 0;
}

// Names the data archives that could not be mounted, for a fatal message
// about data that they may have held.
std::string archiveNote()
{
    const std::string& problems = dataArchiveProblems();
    return problems.empty() ? std::string() : " " + problems + ".";
}

void fatalCoreFile(const char* name, const char* why)
{
    char text[1024];
    std::snprintf(text, sizeof text, "The core file \"%s\" %s (data folder %s).%s", name, why, dataRoot,
                  archiveNote().c_str());
    Application::raiseFatalError(text);
}

// Binds one half of the core package; false (after the fatal error) when the
// file is missing or not a package.
bool bindCoreHalf(ApplicationState& s, int archive, uint32_t id, const char* name)
{
    const void* data = nullptr;
    uint32_t size = 0;
    if (!readData(id, &data, &size)) {
        fatalCoreFile(name, "is missing or cannot be read");
        return false;
    }
    std::string why;
    if (!s.corePackage.setArchive(archive, data, size, &why)) {
        fatalCoreFile(name, ("is not a package: " + why).c_str());
        return false;
    }
    return true;
}

// A heap that exists and has at most `limit` bytes free.
bool isLow(const Hw::cHeap& heap, size_t limit) { return heap.isCreated() && heap.getFreeSize() <= limit; }

// The room manager holds rooms started while the scene loads or starts.
uint32_t sceneStateForRooms() { return gSceneState.state; }

// The player placement's ground ray: one immediate cast on the filter
// layer with the entity's system group.
bool castPlacementRay(const char* name, const Hw::cVec3& from, const Hw::cVec3& to, uint32_t group, uint32_t layer,
                      Hw::cVec3* hit)
{
    return RayCastSingleHitWork::castImmediate(hit, nullptr, nullptr, nullptr, from, to,
                                               GroupFilterImplement::makeFilterInfo(layer, group), name);
}

void destroyLogoSequence(ApplicationState& s)
{
    if (!s.logoSequence) return;
    s.logoSequence->release();
    delete s.logoSequence;
    s.logoSequence = nullptr;
}

}  // namespace

uint32_t startFailures() { return gStartFailures; }

// ---------------------------------------------------------------------------
// Boot

// The physics layer reaches impact sounds and effects through its owner
// table, and reads the effect collision table from the core package.
void installPhysicsImpactHooks(ApplicationState& s)
{
    PhysicsOwner::Services services = PhysicsOwner::services();
    services.postImpactSounds = &Sound::postImpactSounds;
    services.requestEffectAtPosition = [](uint32_t high, uint32_t low, const Hw::cVec4& position) {
        requestEffectAtPosition(high, low, position, 0, EspRequest{});
    };
    PhysicsOwner::setServices(services);
    HavokWorld::setCommonPackage(&s.corePackage);
}

bool bootCore(ApplicationState& s)
{
    trace("--- STARTUP BOOT CORE ---");
    Sound::prepareVolumes();
    trace("--- READ CORE FILE ---");
    s.coreDatRead = requestRead("core.dat", &g_CoreFileHeap);
    s.coreDttRead = requestRead("core.dtt", &g_CoreVHeap);
    UIBoot::prepare();
    for (;;) {
        bool finished = reads().isLoaded(s.coreDatRead) && reads().isLoaded(s.coreDttRead);
        if (finished && UIBoot::isReady()) {
            trace("--- END READ CORE FILE ---");
            s.corePackage.clear();
            if (!bindCoreHalf(s, 0, s.coreDatRead, "core.dat") || !bindCoreHalf(s, 1, s.coreDttRead, "core.dtt")) {
                s.corePackage.clear();
                return false;
            }
            registerObjSoundData(s.corePackage, 0);
            installPhysicsImpactHooks(s);
            Sound::loadCoreBanks(s.corePackage, 0);
            DatsuSetTables::create(&g_GlobalHeap);
            if (DatsuSetTables* tables = DatsuSetTables::getInstance()) tables->load(s.corePackage);
            DebrisExplosionParams::create(&g_GlobalHeap);
            if (DebrisExplosionParams* params = DebrisExplosionParams::getInstance()) params->load(s.corePackage);
            cFilterTable::reset();
            PreTexture::reset();
            PreTexture::load(s.corePackage);
            return true;
        }
        Hw::Task::wait(1);
    }
}

void readCorePackages(ApplicationState& s)
{
    for (uint32_t i = 0; i < ApplicationState::kCorePackageCount; ++i) {
        PackageBinding& binding = s.corePackages[i];
        // A retried logo sequence asks again; the earlier reads go first.
        releaseRead(binding.datRead);
        releaseRead(binding.dttRead);
        const CorePackageFiles& files = kCorePackageFiles[i];
        binding.datRead = requestRead(files.dat, &g_CoreFileHeap);
        if (files.dtt) binding.dttRead = requestRead(files.dtt, files.dttHeap);
    }
    CameraSystem::resetForward();
}

bool areCorePackagesLoaded(const ApplicationState& s)
{
    for (const PackageBinding& binding : s.corePackages)
        if (!reads().isLoaded(binding.datRead) || !reads().isLoaded(binding.dttRead)) return false;
    return true;
}

void bindCorePackages(ApplicationState& s)
{
    for (PackageBinding& binding : s.corePackages) {
        binding.package.clear();
        const void* data = nullptr;
        uint32_t size = 0;
        if (readData(binding.datRead, &data, &size)) binding.package.setArchive(0, data, size);
        if (readData(binding.dttRead, &data, &size)) binding.package.setArchive(1, data, size);
    }
}

void releaseCorePackages(ApplicationState& s)
{
    for (PackageBinding& binding : s.corePackages) binding.package.clear();
    s.corePackage.clear();
    for (PackageBinding& binding : s.corePackages) {
        releaseRead(binding.datRead);
        releaseRead(binding.dttRead);
    }
    releaseRead(s.coreDatRead);
    releaseRead(s.coreDttRead);
}

// ---------------------------------------------------------------------------
// Logo sequence

bool startLogoSequence(ApplicationState& s)
{
    trace("--- START LOGO SEQUENCE ---");
    if (s.firstPhaseId == 0xFFFFFFFFu && s.firstPhaseSub == 0xFFFFFFFFu) s.firstPhaseId = 0xF01;
    UIWorkFactory::registerFactories();
    UIFontShaders::create();
    s.startupShaderState = 1;
    auto word = reinterpret_cast<uintptr_t>(&s.startupShaderState);
    if (Hw::Thread::create(&execStartupShader, word, 16384, 0, "ExecStartupShader", 0) == 0) {
        // Without the thread the game would wait for the shaders forever.
        execStartupShader(word);
    }
    if (!runLogoSequence(s)) return false;
    s.logoDone = 1;
    return true;
}

bool runLogoSequence(ApplicationState& s)
{
    bool result = true;
    s.logoSequence = new (&g_GlobalHeap) LogoSequence();
    if (!s.logoSequence || !s.logoSequence->load()) {
        result = false;
    } else {
        readCorePackages(s);
        int stage = 0;
        while (!shuttingDown) {
            if (s.logoSequence) s.logoSequence->update();
            bool finished = !s.logoSequence || s.logoSequence->isFinished();
            bool leave = false;
            if (stage == 0) {
                if (areCorePackagesLoaded(s)) stage = 1;
            } else if (stage == 1) {
                if (s.startupShaderState.load() == 2) {
                    if (!startGame(s)) {
                        result = false;
                        break;
                    }
                    stage = 2;
                }
            } else {
                stepFrame(s);
                leave = finished;
            }
            // Leaving waits out the frame too, so the game frames that
            // follow run one per frame.
            Hw::Task::wait(1);
            if (leave) break;
        }
    }
    destroyLogoSequence(s);
    // At shut-down the task must not wait: clean-up gives it one last turn.
    if (s.startupShaderState.load() != 2 && !shuttingDown) Hw::Task::wait(1);
    return result;
}

// ---------------------------------------------------------------------------
// Task bodies

void main(uintptr_t)
{
    ApplicationState& s = gApplicationState;
    setGameFlagA(kFlagStartupInProgress);
    if (!bootCore(s)) return;  // the task ends; the fatal error ends the program
    remountGameArchives();
    Hw::Task::restart(&run, 0);
}

void run(uintptr_t)
{
    ApplicationState& s = gApplicationState;
    gPhysicsMemory.registerThread();
    gPhysicsMemory.attach();
    if (startLogoSequence(s)) {
        gStartFailures = 0;
        clearGameFlagA(kFlagStartupInProgress);
        while (!shuttingDown) {
            stepFrame(s);
            Hw::Task::wait(1);
        }
    } else if (!shuttingDown) {
        endGame(s);
        gPhysicsMemory.unregisterThread();
        if (++gStartFailures < kMaxStartFailures) Hw::Task::restart(&run, 0);
        char text[1024];
        std::snprintf(text, sizeof text, "The game could not be started (%u attempts failed).%s", gStartFailures,
                      archiveNote().c_str());
        Application::raiseFatalError(text);
        finalize(s);
        Hw::Task::exit();
    }
    finalize(s);
    gPhysicsMemory.unregisterThread();
    Hw::Task::exit();
}

// ---------------------------------------------------------------------------
// Game frame and end

void stepFrame(ApplicationState& s)
{
    SaveData::managerUpdate();
    clearGameFlagB(kFlagLowMemory);
    if (isLow(g_HavokHeap, kLowMemory) || isLow(g_CutDataHeap, kLowMemory) || isLow(g_CutWorkHeap, kLowMemory) ||
        isLow(g_SceneWorkHeap, kLowSceneMemory))
        setGameFlagB(kFlagLowMemory);
    if (GameStageManager* stage = GameStageManager::getInstance()) stage->update();
    PhaseManager::update();
    RoomManager::update();
    EventSystem::update();
    GameProgress::updateEvents();
    if (HkDataManager* data = HkDataManager::getInstance()) data->flushReserved();
    if (s.gameTasks) s.gameTasks->runFrame();
    GameProgress::step();
    NowLoadingDisplay::update();
    SavingDisplay::update();
    ++s.frameCount;
}

void finalize(ApplicationState& s)
{
    if (s.gameTasks) s.gameTasks->runFrame();
    destroyLogoSequence(s);
    endGame(s);
    // The boot's own tables go too when no game was started to end them.
    DatsuSetTables::destroy();
    DebrisExplosionParams::destroy();
    UIShaders::release();
    UIMessages::releaseData();
    PreTexture::release();
    RoomFilter::clear();
    for (PackageBinding& binding : s.corePackages) binding.package.clear();
    s.corePackage.clear();
    for (int i = ApplicationState::kCorePackageCount - 1; i >= 0; --i) {
        releaseRead(s.corePackages[i].datRead);
        releaseRead(s.corePackages[i].dttRead);
    }
    releaseRead(s.coreDatRead);
    releaseRead(s.coreDttRead);
}

// ---------------------------------------------------------------------------
// Game start and end

bool startGame(ApplicationState& s)
{
    gStartAttempted = true;
    // 1
    trace("--- STARTUP GAME ---");
    bindCorePackages(s);
    createSignalManager();
    RoomFilter::reset();
    // 2
    if (!gGameTasks.initialize(4, 0x18000, &g_GlobalHeap)) return false;
    s.gameTasks = &gGameTasks;
    // 3
    RoomManager::resetGame();
    RoomManager::Services rooms = RoomManager::services();
    rooms.sceneState = &sceneStateForRooms;
    RoomManager::setServices(rooms);
    PlayerPlacement::Services placement = PlayerPlacement::services();
    placement.castRay = &castPlacementRay;
    PlayerPlacement::setServices(placement);
    // 4
    if (!UIMessages::createHeaps() || !UITexList::load() || !UIMessages::load()) return false;
    // 5
    s.lod.load(s.corePackage.findFileDataAny("lod.bxm"), s.corePackage.findFileSizeAny("lod.bxm"));
    // 6
    if (!EffectSystem::initializeGame(&g_GlobalHeap)) return false;
    EffectSystem::startCheck();
    EffectSystem::startCheck2();
    PlayerManager::create();
    GameProgress::resetGame();
    GameWorkManager::create(&g_GlobalHeap);
    GameStageManager::create(&g_GlobalHeap);
    VoiceSubtitleManager::create(&g_GlobalHeap);
    PhaseReadManagerImplement::initialize(&s.corePackage);
    // 7
    PhaseManager::requestFirst(s.firstPhaseId, nullptr);
    // 8
    gGameTasks.createTask(&SceneTask::main, 0, 0, "SceneTask");
    // 9
    s.frameCount = 0;
    RigidMaterialTable::load(s.corePackage, 0);
    std::fprintf(stderr, "RigidMaterialTable: %u materials, %u presets\n", RigidMaterialTable::getMaterialCount(),
                 RigidMaterialTable::getPresetCount());
    EventPlayer::initializeGame();
    MovieState::resetGame();
    ProgressFlag::create(gProgressFlag);
    ProgressFlagDlc2::create(gProgressFlagDlc2);
    ProgressFlagDlc3::create(gProgressFlagDlc3);
    ItemTables::load();
    SaveBlock::newGame(SaveBlock::gSaveWork);
    // (a query of the platform service layer whose result is not used)
    GameProgress::clearObjects();
    UICollision::cUIHitManager::create(&g_UiHeap);
    // 10
    s.gameStarted = 1;
    return true;
}

void endGame(ApplicationState& s)
{
    // A start that failed part-way is ended as well, so a retried start
    // finds nothing of the failed one.
    if (!s.gameStarted && !gStartAttempted) return;
    gStartAttempted = false;
    trace("--- END GAME ---");
    GameProgress::releaseObjects();
    ItemTables::release();
    DatsuSetTables::destroy();
    DebrisExplosionParams::destroy();
    SavingDisplay::release();
    NowLoadingDisplay::release();
    UIMessages::release();
    HudTutorialTextures::destroy();
    UITexList::release();
    UICollision::cUIHitManager::destroy();
    MovieState::releaseGame();
    EventPlayer::finalizeGame();
    ProgressFlag::destroy(gProgressFlag);
    ProgressFlagDlc2::destroy(gProgressFlagDlc2);
    ProgressFlagDlc3::destroy(gProgressFlagDlc3);
    GameProgress::releaseGame();
    PlayerManager::destroy();
    VoiceSubtitleManager::destroy();
    GameStageManager::destroy();
    GameWorkManager::destroy();
    // The rooms held are released and the manager's lists and state cleared.
    RoomManager::releaseAll();
    PhaseReadManagerImplement::finalize();
    gGameTasks.terminate();
    s.gameTasks = nullptr;
    EffectSystem::finalizeGame();
    EffectAttributes::release();
    unregisterObjSoundData(s.corePackage, 0);
    Sound::releaseCoreBanks(s.corePackage);
    EffectSystem::finalizeCheck();
    destroySignalManager();
    s.gameStarted = 0;
}

}  // namespace GameTask

void execStartupShader(uintptr_t stateWord)
{
    auto* state = reinterpret_cast<std::atomic<uint32_t>*>(stateWord);
    state->store(1);
    ShaderSettings::read();
    state->store(2);
}

// ---------------------------------------------------------------------------
// The application state's members that belong to the game task

void ApplicationState::reset()
{
    lod = LodTable{};
    coreDatRead = coreDttRead = 0;
    corePackage.clear();
    for (PackageBinding& binding : corePackages) binding = PackageBinding{};
    gameTasks = nullptr;
    firstPhaseId = firstPhaseSub = firstPhaseExtra = 0xFFFFFFFFu;
    logoSequence = nullptr;
    logoDone = 0;
    startupShaderState = 0;
    fifth = 1;
    gameStarted = 0;
    frameCount = 0;
}

void ApplicationState::setFirstPhase(uint32_t phaseId, const char* subPhase, uint32_t first, uint32_t second,
                                     uint32_t third)
{
    firstPhaseId = first;
    firstPhaseSub = second;
    firstPhaseExtra = third;
    if (phaseId == 0xFFFFFFFFu)
        PhaseManager::requestNone();
    else
        PhaseManager::request(phaseId, PhaseManager::findSubPhaseByName(phaseId, subPhase));
}

void ApplicationState::stepGameTasks()
{
    if (gameTasks) gameTasks->runFrame();
}
