#pragma once
// The stage's enemy-set table as far as the actors ask it: the paths of a
// room. Thin until the enemy-set files are read: paths are given by the
// stage.
#include <cstdint>

#include "stage/WaypointNavigation.h"

namespace EnemySetTable {
inline constexpr int32_t kMaxRooms = 32;
// Path n of a room; null when missing (or out of range).
const PathPointCursor::Path* findPath(int32_t room, int32_t path);
// Files a copy of a path under (room, n); false out of range.
bool setPath(int32_t room, int32_t path, const PathPointCursor::Path& points);
void clearPaths();
}  // namespace EnemySetTable
