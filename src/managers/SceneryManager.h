#pragma once
// Scenery visibility groups: each named group has a mask of four words (128
// group bits); the manager's hide mask hides every group that shares a bit
// with it. Thin until the scenery manager exists: groups are defined by the
// stage code that knows them.
#include <cstdint>

struct SceneryVisibilityMask {
    uint32_t words[4] = {};
    bool set = false;
};

namespace sceneryManager {
// Defines (or redefines) the mask of a group name hash.
void defineGroup(uint32_t nameHash, const uint32_t words[4]);
// Fills the mask of a group and marks it set (a group never defined has no bits).
void getVisibilityMask(uint32_t nameHash, SceneryVisibilityMask* out);
// True when the mask is not set, when hidden scenery is shown (game flag
// 27), or when it shares no bit with the hide mask.
bool isShown(const SceneryVisibilityMask& mask);
void setHideMask(const uint32_t words[4]);
void clear();
}  // namespace sceneryManager
