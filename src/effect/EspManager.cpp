#include "effect/EspManager.h"

std::atomic<uint32_t> EspManager::controlWord_{0};

namespace {

EspManager gBuiltIn;
std::atomic<EspManager*> gGlobal{&gBuiltIn};

}  // namespace

uint32_t EspManager::create(const EspCreateArgs&)
{
    return 0;  // no effect system yet: nothing is created
}

void EspManager::retimeGroup(float, float, uint32_t, uint32_t, uint32_t)
{
    // no live effects yet
}

uint32_t EspManager::exchangeControlWord(uint32_t value)
{
    return controlWord_.exchange(value, std::memory_order_acq_rel);
}

EspManager* EspManager::global()
{
    return gGlobal.load(std::memory_order_acquire);
}

EspManager* EspManager::setGlobal(EspManager* manager)
{
    return gGlobal.exchange(manager ? manager : &gBuiltIn, std::memory_order_acq_rel);
}
