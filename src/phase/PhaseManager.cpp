#include "phase/PhaseManager.h"

#include "model/ModelHooks.h"
#include "system/room/RoomManager.h"
#include "system/util/HeapSingleton.h"

#include <cstdio>
#include <cstring>

namespace {

struct Manager {
    bool exists = false;
    uint32_t state = PhaseManager::kStateIdle;
    uint32_t flags = 0;
    uint32_t current = 0xFFFFFFFFu;
    uint32_t currentWord = 0;
    SubPhase currentSub;
    bool hasRequest = false;
    uint32_t requested = 0xFFFFFFFFu;
    SubPhase requestedSub;
    uint32_t savedPhase = 0xFFFFFFFFu;
};
Manager gManager;

// Flag bits: 1 the start flag, 2 a phase is running.
constexpr uint32_t kFlagStart = 1u << 0;
constexpr uint32_t kFlagRunning = 1u << 1;

// Sub-phase records handed out by the finds; a request copies the name, so
// a record is only read right after it was found.
constexpr int kSubPhaseRecords = 16;
SubPhase gSubPhases[kSubPhaseRecords];
int gNextSubPhase = 0;

const SubPhase* makeSubPhase(uint32_t phaseId, const char* name)
{
    SubPhase& record = gSubPhases[gNextSubPhase];
    gNextSubPhase = (gNextSubPhase + 1) % kSubPhaseRecords;
    record.phaseId = phaseId;
    if (name && *name)
        std::snprintf(record.name, sizeof record.name, "%s", name);
    else
        std::snprintf(record.name, sizeof record.name, "P%03X_START", phaseId & 0xFFFu);
    return &record;
}

void setRequest(uint32_t phaseId, const SubPhase* sub)
{
    gManager.hasRequest = true;
    gManager.requested = phaseId;
    gManager.requestedSub = sub ? *sub : SubPhase{};
}

}  // namespace

namespace PhaseManager {

int32_t cancelRequest()
{
    bool had = gManager.hasRequest;
    gManager.hasRequest = false;
    return had ? 1 : 0;
}

bool continueFromSave()
{
    if (!gManager.exists || gManager.savedPhase == 0xFFFFFFFFu) return false;
    setRequest(gManager.savedPhase, findSubPhase(gManager.savedPhase));
    return true;
}

void endPhase()
{
    if (!gManager.exists) return;
    gManager.flags &= ~kFlagRunning;
    gManager.state = kStateEnding;
}

const SubPhase* findSubPhase(uint32_t phaseId)
{
    if (!gManager.exists || phaseId == 0xFFFFFFFFu) return nullptr;
    return makeSubPhase(phaseId, nullptr);
}

const SubPhase* findSubPhaseByName(uint32_t phaseId, const char* name)
{
    if (!gManager.exists || phaseId == 0xFFFFFFFFu) return nullptr;
    return makeSubPhase(phaseId, name);
}

bool isBelowState6() { return gManager.state < 6; }
bool isIdle() { return gManager.state == kStateIdle || gManager.state == kStateRunning; }

void request(uint32_t phaseId, const SubPhase* sub)
{
    if (gManager.exists) setRequest(phaseId, sub);
}

int32_t requestFirst(uint32_t phaseId, const SubPhase* sub)
{
    if (!gManager.exists) return 0;
    setRequest(phaseId, sub ? sub : findSubPhase(phaseId));
    return 1;
}

void requestNone()
{
    if (gManager.exists) setRequest(0xFFFFFFFFu, nullptr);
}

void restartCurrent()
{
    if (gManager.exists) setRequest(gManager.current, &gManager.currentSub);
}

void setStartFlag() { gManager.flags |= kFlagStart; }

void startPhase()
{
    if (!gManager.exists) return;
    gManager.flags |= kFlagRunning;
    gManager.state = kStateStarting;
}

uint32_t update()
{
    if (!gManager.exists) return 0;
    switch (gManager.state) {
    case kStateEnding:
        gManager.state = kStateIdle;
        break;
    case kStateStarting:
    case kStateStarting + 1:
        ++gManager.state;
        break;
    default:
        break;
    }
    if (gManager.state == kStateIdle && gManager.hasRequest) {
        gManager.current = gManager.requested;
        gManager.currentSub = gManager.requestedSub;
        gManager.hasRequest = false;
        gManager.flags &= ~kFlagStart;
    }
    return 1;
}

bool exists() { return gManager.exists; }
uint32_t state() { return gManager.state; }
uint32_t currentPhase() { return gManager.current; }
bool isPhaseGroupD() { return (gManager.current & 0xF00) == 0xD00; }
bool isPhaseGroupCorD()
{
    const uint32_t group = gManager.current & 0xF00;
    return group == 0xC00 || group == 0xD00;
}
void installModelHooks()
{
    ModelHooks hooks = modelHooks();
    hooks.isPhaseGroupD = isPhaseGroupD;
    setModelHooks(hooks);
}
uint32_t currentPhaseWord() { return gManager.currentWord; }
const char* currentSubPhase() { return gManager.currentSub.name; }
bool hasRequest() { return gManager.hasRequest; }
uint32_t requestedPhase() { return gManager.requested; }
const char* requestedSubPhase() { return gManager.requestedSub.name; }
uint32_t flags() { return gManager.flags; }
void setSavedPhase(uint32_t phaseId) { gManager.savedPhase = phaseId; }

namespace {
int32_t gCurrentRoom = 0;
}
int32_t currentRoomNo() { return gCurrentRoom; }
void setCurrentRoomNo(int32_t room) { gCurrentRoom = room; }

}  // namespace PhaseManager

namespace PhaseReadManagerImplement {

bool initialize(const Hw::cFilePackage*)
{
    uint32_t saved = gManager.savedPhase;
    gManager = Manager{};
    gManager.exists = true;
    gManager.savedPhase = saved;
    // The phase reader owns the room manager's game-long state.
    RoomManager::initialize();
    return true;
}

void finalize()
{
    uint32_t saved = gManager.savedPhase;
    gManager = Manager{};
    gManager.savedPhase = saved;
}

}  // namespace PhaseReadManagerImplement

int32_t getCurrentPhaseNo() { return gManager.exists ? int32_t(gManager.current) : -1; }

namespace PhasePackage {
namespace {
bool gRequested = false;
bool gLoaded = true;
}  // namespace
bool isLoaded() { return gLoaded; }
void request()
{
    gRequested = true;
    gLoaded = false;
}
void bind()
{
    if (gRequested) {
        gRequested = false;
        gLoaded = true;
    }
}
}  // namespace PhasePackage

namespace EnemySetManager {
bool isReady() { return true; }
}

bool ScenarioManager::create(Hw::cHeap* heap) { return HeapSingleton<ScenarioManager>::create(heap); }
void ScenarioManager::destroy() { HeapSingleton<ScenarioManager>::destroy(); }
ScenarioManager* ScenarioManager::getInstance() { return HeapSingleton<ScenarioManager>::get(); }
void ScenarioManager::update() { ++updates; }
void ScenarioManager::pauseHook() {}

namespace StageDataLoaders {
namespace {
HeapBlock gWork;
}
bool create(Hw::cHeap* heap) { return gWork.create(heap, 256); }
void destroy() { gWork.release(); }
void releaseScene() {}
void update() {}
void updateRequests() {}
bool exists() { return gWork.exists(); }
}  // namespace StageDataLoaders

namespace EventCutWork {
void resetScene() {}
}
