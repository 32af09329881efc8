#pragma once
// The trigger system and VR missions as the scene task drives them: the
// scene's trigger action list, trigger task lists and VR mission data, and
// the game's progress-flag tables. Thin until the trigger system exists.
#include <cstdint>

#include "managers/triggermanager/ProgressFlag.h"

namespace Hw {
class cHeap;
}

// The game's progress-flag tables.
extern ProgressFlag gProgressFlag;
extern ProgressFlagDlc2 gProgressFlagDlc2;
extern ProgressFlagDlc3 gProgressFlagDlc3;

namespace TriggerActionList {
// 16 entries and a 0x10000-byte buffer on "SCENE".
int32_t create();
uint32_t destroy();
void update();
}  // namespace TriggerActionList

namespace TriggerLists {
bool create(Hw::cHeap* heap);
void destroy();
void update();
}  // namespace TriggerLists

// The VR mission data; the game frame also steps a second mission object
// while game flag A8 is set.
namespace VRMissionData {
bool create();
uint32_t destroy();
void update(uint32_t mission = 0);
uint32_t updateActions();
}  // namespace VRMissionData
