#pragma once
// The render switches: 128 process-wide bits that turn pieces of the
// scene's drawing on and off, numbered like the game flags (switch n is bit
// 0x80000000 >> (n mod 32) of word n / 32). Words are atomic: job workers
// read them while they register drawing.
#include "system/flags/GameFlags.h"

inline constexpr uint32_t kRenderSwitchWords = 4;

extern std::atomic<uint32_t> g_RenderSwitches[kRenderSwitchWords];

inline bool testRenderSwitch(uint32_t n) { return gameflags::test(g_RenderSwitches, kRenderSwitchWords, n); }
inline void setRenderSwitch(uint32_t n) { gameflags::set(g_RenderSwitches, kRenderSwitchWords, n); }
inline void clearRenderSwitch(uint32_t n) { gameflags::clear(g_RenderSwitches, kRenderSwitchWords, n); }
