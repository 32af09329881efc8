#pragma once
// Rules on phase numbers that the game layers ask below the application:
// which phases are VR missions or make no progress, the chapter of a phase,
// the area group a phase shares its camera areas with, and the difficulty
// and assist that apply in the current phase.
//
// A phase number holds a group nibble (bits 8-11: the stage, or 0xC00 and
// 0xD00 for the two downloadable stories, 0xE00 the VR missions, 0xF00 the
// title and menus) and a phase byte; -1 is none. The current phase is the
// one the save layer's game hooks report (SaveBlock::currentPhase).
#include <cstdint>

bool isVRMissionPhase(uint32_t id);
// 0xC08, 0xC09 and 0xEF3-0xEF7: phases that store no progress.
bool isPhaseInListA(uint32_t id);
bool isPhaseGroupA00(uint32_t id);
bool isPhaseD20orD21(uint32_t id);
// The chapter of a phase: the stage digit 0-9 itself, 10 -> 0, 12 -> 8,
// 13 -> 9; 11, 14 and 15 -> -1.
int32_t chapterOfPhase(uint32_t id);

// The same on the current phase: isCurrentPhaseInListA is the question
// whether the running phase stores no progress.
bool isCurrentPhaseInListA();
bool isCurrentVRMissionPhase();
bool isCurrentPhaseGroupA00();
int32_t chapterOfCurrentPhase();

// The area group of a phase, which all its phases share: -1 for -1 and for
// numbers below 0x100; otherwise, with b the phase byte, the group nibble
// alone for b below 32 (-1 when the nibble is 0), the nibble with 32, 64,
// 96, 128, 160 or 192 for b in 32-63 ... 192-223, and -1 for b above 223.
int32_t getPhaseAreaGroup(uint32_t phase);

// The difficulty in effect in `phase` with the game's chosen difficulty
// `chosen` (0-4, -1 while none is chosen): 3 in 0xE02, 4 in 0xE03, 1 in
// 0xE40; 4 in 0xC71-0xC75 and 0xD71-0xD75 when the chosen one is 3 or 4;
// 0 in 0xC75 otherwise; then the fixed level 1 or 2 the phase table gives
// the phase (through the hook below); else the chosen one. A chosen value
// outside 0-4 counts as none (-1).
int32_t effectiveDifficultyOf(uint32_t phase, int32_t chosen);
// The same for the current phase and the live save block's difficulty.
int32_t getEffectiveDifficulty();
// The saved assist option (options word 5) while the effective difficulty
// is 0 or the current phase is 0xC08, 0xC09, 0xD20, 0xD21 or 0xEF3-0xEF7;
// 0 otherwise.
uint32_t getEasyAssist();
// The extra voice set of the player data is never offered.
bool isExtraVoiceSetEnabled();

// The phase table's fixed difficulty of a phase (1 or 2), or -1 when it
// fixes none. Installed by the phase table; unset, no phase fixes one.
using PhaseLevelHook = int32_t (*)(uint32_t phase);
void setPhaseLevelHook(PhaseLevelHook hook);
