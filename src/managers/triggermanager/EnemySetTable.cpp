#include "managers/triggermanager/EnemySetTable.h"

#include <map>
#include <utility>

namespace {
std::map<std::pair<int32_t, int32_t>, PathPointCursor::Path> gPaths;
}

namespace EnemySetTable {

const PathPointCursor::Path* findPath(int32_t room, int32_t path)
{
    if (room < 0 || room >= kMaxRooms || path < 0) return nullptr;
    const auto it = gPaths.find({room, path});
    return it != gPaths.end() ? &it->second : nullptr;
}

bool setPath(int32_t room, int32_t path, const PathPointCursor::Path& points)
{
    if (room < 0 || room >= kMaxRooms || path < 0) return false;
    gPaths[{room, path}] = points;
    return true;
}

void clearPaths() { gPaths.clear(); }

}  // namespace EnemySetTable
