#pragma once
// The 32-entry possession table of the game-work block, in sections by
// player kind: entries 0-10 for the main character, 11-19 for kind 8,
// 20-26 for kind 9.
#include <cstdint>

namespace PossessionTable {
// The first entry of a player kind's section: kind 8 -> 11, kind 9 -> 20,
// any other kind -> 0.
int32_t firstIndex(uint32_t playerKind);
}  // namespace PossessionTable
