#include "system/app/PhaseQueries.h"

#include "behavior/BehaviorServices.h"
#include "phase/PhaseManager.h"
#include "system/app/Application.h"
#include "system/room/RoomManager.h"
#include "system/time/SlowRate.h"

uint32_t sceneFrameCount = 0;
float sceneFrameTime = 0.0f;
float sceneSlowedFrameTime = 0.0f;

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
