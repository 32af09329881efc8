#include "player/StateContextPl0010.h"

#include "behavior/Entity.h"

#include <mutex>
#include <unordered_map>

namespace {
std::mutex gTimerLock;
std::unordered_map<uint32_t, float> gTimers;
}  // namespace

void StateContextPl0010::setBladeTimer(Entity* player, float frames)
{
    if (player == nullptr) return;
    std::lock_guard<std::mutex> guard(gTimerLock);
    gTimers[player->getHandle().value()] = frames;
}

float StateContextPl0010::getBladeTimer(const Entity* player)
{
    if (player == nullptr) return 0.0f;
    std::lock_guard<std::mutex> guard(gTimerLock);
    auto it = gTimers.find(player->getHandle().value());
    return it != gTimers.end() ? it->second : 0.0f;
}
