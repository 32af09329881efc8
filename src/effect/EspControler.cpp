#include "effect/EspControler.h"

cEspControler::cEspControler(uint32_t kind) : kind_(kind)
{
    recordLock_.clear();
    marker_ = kLiveMarker;
}

cEspControler::~cEspControler()
{
    marker_ = kDeadMarker;
}

void cEspControler::lockRecord() const
{
    while (recordLock_.test_and_set(std::memory_order_acquire)) {
    }
}

void cEspControler::unlockRecord() const
{
    recordLock_.clear(std::memory_order_release);
}

void cEspControler::setPosition(float x, float y, float z)
{
    lockRecord();
    positionMode_ = 1;
    position_ = Hw::cVec3{x, y, z};
    unlockRecord();
}

bool cEspControler::getPosition(Hw::cVec3* out) const
{
    lockRecord();
    bool stored = positionMode_ == 1;
    if (stored) *out = position_;
    unlockRecord();
    return stored;
}

bool cEspControler::isDead(uint32_t) const
{
    return marker_ != kLiveMarker;
}

void EspControllerHitStrip::reset()
{
    lockRecord();
    positionMode_ = 0;
    for (float& f : strip_) f = 0.0f;
    flags_ &= ~kFlagStripValid;
    unlockRecord();
}

void cEspControler::setParamsById(uint32_t effectId, float a, float b)
{
    lastParams_ = {lastParams_.count + 1, effectId, a, b};
}

void cEspControler::broadcastParams(float a, float b)
{
    lastParams_ = {lastParams_.count + 1, 0xFFFFFFFFu, a, b};
}
