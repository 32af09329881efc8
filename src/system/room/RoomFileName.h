#pragma once
// Room package names: "st%x\r%x%02x.dat" (which 0) and "st%x\r%x%02x.dtt"
// (which 1) from the stage digit and the room byte of the slot's room, so
// room 0x310 reads st3\r310.dat.
#include <cstdint>

#include "system/room/RoomManager.h"

namespace RoomFileName {

// The name's length; an empty name for a slot that only unloads (or has no
// room); -1 when the buffer is too small (nothing is cut).
int32_t format(const RoomManager::Slot& slot, char* buffer, uint32_t size, uint32_t which);
int32_t formatId(uint32_t roomId, char* buffer, uint32_t size, uint32_t which);

}  // namespace RoomFileName
