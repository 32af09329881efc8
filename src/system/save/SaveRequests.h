#pragma once
// The save manager's store request: stores the game mode and checks the
// player before a save of the given kind. Thin until the save manager's
// request queue exists: the last request kind and a count are kept.
#include <cstdint>

namespace SaveData {
void storeModeAndCheckPlayer(uint32_t kind);
uint32_t lastStoreRequestKind();
uint32_t storeRequestCount();
}  // namespace SaveData
