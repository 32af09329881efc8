#include "effect/EspCtrlCustomImpl.h"

#include <atomic>

namespace {
std::atomic<uint32_t> gParamsCalls{0};
}

bool requestEffectRaw(uint32_t objId, uint32_t effectNumber, const EspRequest& request)
{
    const uint32_t noTarget[2] = {EspId::effectOwnerOf(objId), 0xFFFFFFFFu};
    return EspRequest::startEffect(effectNumber, 0, nullptr, request, nullptr, noTarget, 0);
}

bool requestEffectRawAtPose(uint32_t objId, uint32_t effectNumber, const EspRequest& request,
                            const Hw::cVec4& position, const Hw::cVec3& angles)
{
    EspRequest placed = request;
    placed.setRotation(angles.x, angles.y, angles.z);
    placed.setPosition(position.x, position.y, position.z);
    return requestEffectRaw(objId, effectNumber, placed);
}

namespace EspFront {
void setParamsByEffectNumber(uint32_t, float, float) { gParamsCalls.fetch_add(1, std::memory_order_relaxed); }
uint32_t paramsByEffectNumberCalls() { return gParamsCalls.load(std::memory_order_relaxed); }
}  // namespace EspFront

bool EspCtrlCustomImpl::add(uint32_t id, cEspControler* controler)
{
    if (controler == nullptr || count_ == kCapacity) return false;
    entries_[count_++] = {id, controler};
    return true;
}

cEspControler* EspCtrlCustomImpl::findControler(uint32_t id) const
{
    for (uint32_t i = 0; i < count_; ++i)
        if (entries_[i].id == id) return entries_[i].controler;
    return nullptr;
}
