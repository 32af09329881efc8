#pragma once
// The menus' records inside the game-work block: the battle record (8,544
// bytes at block offset 18560), the collection record (2,736 bytes at 27104)
// and the default game buttons of the options record. These are thin: they
// carry what the save code relies on, and the menus fill in the rest of
// their layouts.
#include <cstdint>

namespace BattleRecord {
inline constexpr uint32_t kSize = 8544;
inline constexpr uint32_t kPossessionTable = 8268;  // 32 entries
inline constexpr uint32_t kMarks = 8396;            // 16 words
// Re-initialises the record for character kind 0 (main), 1 or 2.
void reset(uint8_t* record, uint32_t kind);
}  // namespace BattleRecord

namespace CollectionRecord {
inline constexpr uint32_t kSize = 2736;
void reset(uint8_t* record, uint32_t part);
// Clears the record's three trailing regions (64, 64 and 32 bytes).
void finish(uint8_t* record);
}  // namespace CollectionRecord

namespace SaveRecords {
// Hands the records above and the possession table's sections to the save
// code (its game hooks); the hooks it does not own are kept.
void installHooks();
}  // namespace SaveRecords
