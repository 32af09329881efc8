#pragma once
// The game-side effect handle, as far as its optional position and its
// liveness are used so far. Game code stores the point of a successful hit
// test in it; effects driven by a hit-strip handle (kind 4) read it back,
// possibly from another thread, so the record is guarded by a small lock.
#include "system/math/Types.h"

#include <atomic>
#include <cstdint>

class cEspControler {
public:
    static constexpr uint32_t kLiveMarker = 0xabcdabcd;
    static constexpr uint32_t kDeadMarker = 0xdeedbeef;
    static constexpr uint32_t kKindPlain = 0;
    static constexpr uint32_t kKindHitStrip = 4;
    static constexpr uint32_t kKindEvent = 6;

    cEspControler() : cEspControler(kKindPlain) {}
    explicit cEspControler(uint32_t kind);
    virtual ~cEspControler();
    cEspControler(const cEspControler&) = delete;
    cEspControler& operator=(const cEspControler&) = delete;

    uint32_t kind() const { return kind_; }

    // Stores the position (mode 1).
    void setPosition(float x, float y, float z);
    // With a stored position: copies it to out and answers true; otherwise
    // answers false and leaves out untouched.
    bool getPosition(Hw::cVec3* out) const;
    // true unless the live marker holds 0xabcdabcd.
    bool isDead(uint32_t unused = 0) const;

    // Two floats for the controller's effects of one effect id, or for all
    // of them. The effects are the effect system's; the controller keeps
    // the last values it passed on.
    void setParamsById(uint32_t effectId, float a, float b);
    void broadcastParams(float a, float b);
    struct ParamsCall {
        uint32_t count = 0;
        uint32_t effectId = 0xFFFFFFFFu;  // all ones: every effect
        float a = 0.0f, b = 0.0f;
    };
    const ParamsCall& lastParams() const { return lastParams_; }

protected:
    void lockRecord() const;
    void unlockRecord() const;

    uint32_t kind_;
    uint32_t flags_ = 0;
    mutable std::atomic_flag recordLock_;
    uint32_t positionMode_ = 0;
    Hw::cVec3 position_{};
    uint32_t marker_ = kDeadMarker;
    ParamsCall lastParams_;
};

// The handle of kind 4, whose effects report a hit strip and read back the
// position that game code found along it.
class EspControllerHitStrip : public cEspControler {
public:
    static constexpr uint32_t kFlagStripValid = 0x80;

    EspControllerHitStrip() : cEspControler(kKindHitStrip) {}

    // Clears the position mode, the eight strip floats and flag 0x80.
    void reset();

protected:
    float strip_[8] = {};
};
