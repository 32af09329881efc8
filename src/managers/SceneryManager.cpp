#include "managers/SceneryManager.h"

#include <unordered_map>

#include "system/flags/GameFlags.h"

namespace {
struct Groups {
    std::unordered_map<uint32_t, SceneryVisibilityMask> byHash;
    uint32_t hide[4] = {};
};
Groups& groups()
{
    static Groups g;
    return g;
}
constexpr uint32_t kShowHiddenSceneryFlag = 27;
}  // namespace

namespace sceneryManager {

void defineGroup(uint32_t nameHash, const uint32_t words[4])
{
    SceneryVisibilityMask& m = groups().byHash[nameHash];
    for (int i = 0; i < 4; ++i) m.words[i] = words[i];
}

void getVisibilityMask(uint32_t nameHash, SceneryVisibilityMask* out)
{
    if (out == nullptr) return;
    const auto it = groups().byHash.find(nameHash);
    *out = it != groups().byHash.end() ? it->second : SceneryVisibilityMask{};
    out->set = true;
}

bool isShown(const SceneryVisibilityMask& mask)
{
    if (!mask.set || testGameFlagA(kShowHiddenSceneryFlag)) return true;
    for (int i = 0; i < 4; ++i)
        if (mask.words[i] & groups().hide[i]) return false;
    return true;
}

void setHideMask(const uint32_t words[4])
{
    for (int i = 0; i < 4; ++i) groups().hide[i] = words[i];
}

void clear() { groups() = Groups{}; }

}  // namespace sceneryManager
