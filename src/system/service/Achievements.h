#pragma once
// The game's achievement rule: when an achievement may be unlocked, and the
// record of every unlock in the achievement bits of the live game-work block.
#include <cstdint>

// Unlocks achievement `number` by the phase rules: nothing in the title
// phase (0xF01); 52-55 only in phase group 0xC00 or phases 0xF31 and 0xF32;
// 56-59 only in group 0xD00 or phases 0xF33 and 0xF34; every other one only
// outside both groups. An unlock sets the achievement bit in the live block
// and asks the platform to unlock it. True when the rules allowed it.
bool unlockPhaseAchievement(uint32_t number);

// Sets the achievement bit in the live block only (numbers 0..59).
void setAchievementBit(uint32_t number);
bool isAchievementBitSet(uint32_t number);
