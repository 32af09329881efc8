#include "effect/ObjectEffects.h"

#include <mutex>
#include <unordered_map>

namespace {
std::mutex gLock;
std::unordered_map<uint32_t, uint32_t> gReferences;
}  // namespace

void requestObjectEffects(uint32_t objId)
{
    std::lock_guard<std::mutex> guard(gLock);
    ++gReferences[objId];
}

void releaseObjectEffects(uint32_t objId)
{
    std::lock_guard<std::mutex> guard(gLock);
    auto it = gReferences.find(objId);
    if (it == gReferences.end()) return;
    if (--it->second == 0) gReferences.erase(it);
}

uint32_t objectEffectsReferences(uint32_t objId)
{
    std::lock_guard<std::mutex> guard(gLock);
    auto it = gReferences.find(objId);
    return it == gReferences.end() ? 0 : it->second;
}
