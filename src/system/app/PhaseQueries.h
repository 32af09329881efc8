#pragma once
// Questions on phase ids (bits 8-11 the stage or group digit, bits 0-7 the
// phase within it; 0xF00-0xFFF title and menus, 0xF01 the title) and small
// services of the application: the scene's frame counters and placing the
// player.
#include <cstdint>

#include "system/game/PhaseRules.h"
#include "system/math/Types.h"

// The chapter of the phase manager's requested next phase (the rules on
// phase ids and on the current phase are in system/game/PhaseRules.h).
int32_t chapterOfNextPhase();

// The id itself when it has a stage digit, else the room manager's first
// group room (-1 when none is requested).
uint32_t resolvePhaseId(uint32_t id);

// The running phase for the merged input (-1 while none runs).
uint32_t currentPhaseForInput();

// The scene's frame counters, reset by the scene's system creation.
extern uint32_t sceneFrameCount;
extern float sceneFrameTime;
extern float sceneSlowedFrameTime;
// Frame count + 1, frame time + 1.0.
void countSceneFrame();
// Slowed frame time + the rate of the application's fifth time-rate
// reference (the one bound to channel 3).
void addSlowedFrameTime();
void resetSceneFrameCounters();

// When the player entity exists: its position, and the rotation (0, yaw, 0).
void setPlayerPosAndYaw(const Hw::cVec3& position, float yaw);
