#include "system/app/PhaseQueries.h"

#include "behavior/BehaviorServices.h"
#include "phase/PhaseManager.h"
#include "system/app/Application.h"
#include "system/room/RoomManager.h"
#include "system/time/SlowRate.h"

uint32_t sceneFrameCount = 0;
float sceneFrameTime = 0.0f;
float sceneSlowedFrameTime = 0.0f;

namespace {
bool inRange(uint32_t id, uint32_t first, uint32_t last) { return id >= first && id <= last; }
}  // namespace

bool isVRMissionPhase(uint32_t id)
{
    return inRange(id, 0xC00, 0xC0F) || inRange(id, 0xC71, 0xC7F) || inRange(id, 0xD20, 0xD2F) ||
           inRange(id, 0xD71, 0xD7F) || inRange(id, 0xE00, 0xEFF);
}

bool isPhaseInListA(uint32_t id) { return id == 0xC08 || id == 0xC09 || inRange(id, 0xEF3, 0xEF7); }
bool isPhaseGroupA00(uint32_t id) { return inRange(id, 0xA00, 0xAFF); }
bool isPhaseD20orD21(uint32_t id) { return id == 0xD20 || id == 0xD21; }

int32_t chapterOfPhase(uint32_t id)
{
    static constexpr int32_t kChapters[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, -1, 8, 9, -1, -1};
    return kChapters[(id >> 8) & 15];
}

bool isCurrentPhaseInListA() { return isPhaseInListA(PhaseManager::currentPhase()); }
bool isCurrentVRMissionPhase() { return isVRMissionPhase(PhaseManager::currentPhase()); }
bool isCurrentPhaseGroupA00() { return isPhaseGroupA00(PhaseManager::currentPhase()); }
int32_t chapterOfCurrentPhase() { return chapterOfPhase(PhaseManager::currentPhase()); }
int32_t chapterOfNextPhase() { return chapterOfPhase(PhaseManager::requestedPhase()); }

uint32_t resolvePhaseId(uint32_t id)
{
    if (id & 0xF00) return id;
    return RoomManager::firstGroupRoom();
}

uint32_t currentPhaseForInput() { return static_cast<uint32_t>(getCurrentPhaseNo()); }

void countSceneFrame()
{
    ++sceneFrameCount;
    sceneFrameTime += 1.0f;
}

void addSlowedFrameTime() { sceneSlowedFrameTime += SlowRateGetRate(Application::timeRate(4)); }

void resetSceneFrameCounters()
{
    sceneFrameCount = 0;
    sceneFrameTime = 0.0f;
    sceneSlowedFrameTime = 0.0f;
}

void setPlayerPosAndYaw(const Hw::cVec3& position, float yaw)
{
    if (!PlayerEntity::exists()) return;
    PlayerEntity::setPosition(position);
    PlayerEntity::setRotation(Hw::cVec3{0.0f, yaw, 0.0f});
}
