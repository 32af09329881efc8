#include "hw/device/OtManager.h"

namespace Hw {

void OtManager::flip(OtManager* manager)
{
    if (!manager) return;
    manager->currentSet ^= 1u;
    ++manager->flips;
}

void OtManager::draw(OtManager* manager)
{
    if (manager) ++manager->draws;
}

void OtManager::buildParallel(OtManager* manager, void*, uint32_t)
{
    if (manager) ++manager->builds;
}

void OtManager::terminate(OtManager* manager)
{
    if (manager) *manager = OtManager{};
}

OtManager* sceneOtManager()
{
    static OtManager manager;
    return &manager;
}

}  // namespace Hw
