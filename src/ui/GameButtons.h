#pragma once
// The default game-button table of the user options.
#include <cstdint>

namespace GameButtons {
// Words 12-34 of the 36-word options record hold the 23 game buttons.
inline constexpr uint32_t kFirstWord = 12;
inline constexpr uint32_t kCount = 23;
// Writes the 23 default entries into the options record (an entry with bit
// 31 set is a mouse-button mask, any other a key code).
void setDefaults(uint32_t* optionsRecord);
// The same into the record as it lies in the save block: little-endian words
// at byte offset 4 x word, with no alignment assumed.
void setDefaults(uint8_t* optionsRecord);
}  // namespace GameButtons
