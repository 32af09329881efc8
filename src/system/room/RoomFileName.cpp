#include "system/room/RoomFileName.h"

#include <cstdio>

namespace RoomFileName {

int32_t formatId(uint32_t roomId, char* buffer, uint32_t size, uint32_t which)
{
    if (!buffer || size == 0) return -1;
    if (roomId == RoomManager::kNone || roomId == RoomManager::kUnloadOnly) {
        buffer[0] = '\0';
        return 0;
    }
    const uint32_t stage = (roomId >> 8) & 0xF;
    const int n = std::snprintf(buffer, size, which ? "st%x\\r%x%02x.dtt" : "st%x\\r%x%02x.dat", stage, stage,
                                roomId & 0xFF);
    if (n < 0 || uint32_t(n) >= size) {
        buffer[0] = '\0';
        return -1;
    }
    return n;
}

int32_t format(const RoomManager::Slot& slot, char* buffer, uint32_t size, uint32_t which)
{
    return formatId(slot.loadId, buffer, size, which);
}

}  // namespace RoomFileName
