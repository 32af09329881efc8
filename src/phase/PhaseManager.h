#pragma once
// The phase manager as the application drives it: it holds the current
// phase and the requested next one, takes a request when it is idle, starts
// the phase it took (loading for two frames, then running) and ends it (back
// to idle at its next step). Thin until the phase system exists.
//
// States: 0 idle, 6-7 starting, 8 running, 10 ending. Idle means 0 or 8.
#include <cstdint>

namespace Hw {
class cFilePackage;
class cHeap;
}

// A sub-phase record: the phase and the sub-phase's name.
struct SubPhase {
    uint32_t phaseId = 0xFFFFFFFFu;
    char name[32] = {};
};

namespace PhaseManager {

inline constexpr uint32_t kStateIdle = 0;
inline constexpr uint32_t kStateStarting = 6;
inline constexpr uint32_t kStateRunning = 8;
inline constexpr uint32_t kStateEnding = 10;

// Cancels a pending request; 1 when there was one.
int32_t cancelRequest();
// The number of the room the player is in.
int32_t currentRoomNo();
void setCurrentRoomNo(int32_t room);
// Takes the phase to continue with from the save data; false when it has none.
bool continueFromSave();
// Clears flag bit 1 and enters state 10.
void endPhase();
// The phase's default sub-phase ("P%03X_START"); null without a manager.
const SubPhase* findSubPhase(uint32_t phaseId);
// The sub-phase of that name (the default for a null or empty name).
const SubPhase* findSubPhaseByName(uint32_t phaseId, const char* name);
bool isBelowState6();
bool isIdle();
// Asks for the next phase (the sub-phase's name is copied; null: none).
void request(uint32_t phaseId, const SubPhase* sub);
// Stores the first phase (null sub-phase: its default) and marks the request.
int32_t requestFirst(uint32_t phaseId, const SubPhase* sub);
// Asks for no phase.
void requestNone();
// Asks for the running phase again.
void restartCurrent();
void setStartFlag();
// Starts the phase taken from the last request.
void startPhase();
// The per-frame step.
uint32_t update();

// Views of the stand-in.
bool exists();
uint32_t state();
uint32_t currentPhase();
// Whether the current phase lies in the group 0xD00-0xDFF.
bool isPhaseGroupD();
// Whether the current phase lies in the group 0xC00-0xCFF or 0xD00-0xDFF.
bool isPhaseGroupCorD();
// Puts isPhaseGroupD into the model layer's hook table.
void installModelHooks();
// The word that accompanies the current phase (0 until the phase system
// reads it from the phase's record).
uint32_t currentPhaseWord();
const char* currentSubPhase();
bool hasRequest();
uint32_t requestedPhase();
const char* requestedSubPhase();
uint32_t flags();
// The phase that continueFromSave takes (-1: none).
void setSavedPhase(uint32_t phaseId);

}  // namespace PhaseManager

namespace PhaseReadManagerImplement {
// Creates the phase manager (its phase list comes from the core package's
// "PhaseInfo.bxm" once the phase system reads it).
bool initialize(const Hw::cFilePackage* corePackage);
void finalize();
}  // namespace PhaseReadManagerImplement

// The running phase's id (-1 while none runs).
int32_t getCurrentPhaseNo();

// The package of a phase of group 0x700.
namespace PhasePackage {
bool isLoaded();
void request();
void bind();
}  // namespace PhasePackage

namespace EnemySetManager {
bool isReady();
}

class ScenarioManager {
public:
    static bool create(Hw::cHeap* heap);
    static void destroy();
    static ScenarioManager* getInstance();
    // The per-frame operation and the pause hook.
    void update();
    void pauseHook();
    uint64_t updates = 0;
};

namespace StageDataLoaders {
bool create(Hw::cHeap* heap);
void destroy();
void releaseScene();
void update();
void updateRequests();
bool exists();
}  // namespace StageDataLoaders

namespace EventCutWork {
void resetScene();
}
