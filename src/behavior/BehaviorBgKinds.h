#pragma once
// The four kind bases between the stage object base and the concrete stage
// objects: `BehaviorBg` (the plain animated background object) and the
// fallback classes of the object kinds 0xD0000 (`BehaviorBm`), 0xE0000
// (`BehaviorBh`) and 0xF0000 (`BehaviorBa`).
#include <cstdint>

#include "behavior/BehaviorBgBase.h"
#include "effect/EspControler.h"
#include "havok/collision/RigidBody.h"

class BehaviorBg : public BehaviorBgBase {
public:
    static const ObjClassInfo kClassInfo;
    const ObjClassInfo* getClassInfo() const override;
    bool setup() override;
    // Only the animation; the base's timers and state machine do not run.
    void update() override;
    void postUpdate() override;
};

// The pending release of Ba and Bm objects: once the class's effects have
// all ended, the pending hit collision goes and the entity is released.
struct BgPendingRelease {
    uint32_t pending = 0;
    uint32_t collisionId = 0;
    // True when the release ran.
    bool run(Behavior& owner, const cEspControler& effects);
};

class BehaviorBa : public BehaviorBgBase {
public:
    static const ObjClassInfo kClassInfo;
    const ObjClassInfo* getClassInfo() const override;
    bool setup() override;
    void update() override;
    void postUpdate() override;
    void onMotionStart(const char* name) override;

    cEspControler effects;
    BgPendingRelease release;
    uint32_t animationHold = 0;
};

class BehaviorBm : public BehaviorBgBase {
public:
    static const ObjClassInfo kClassInfo;
    const ObjClassInfo* getClassInfo() const override;
    bool setup() override;
    void postUpdate() override;
    bool checkHitByCut(const HitRecord* hit) override;
    void startFade(bool on);

    BgPendingRelease release;
    cEspControler effects;
    uint32_t fading = 0;
    float fadeValue = 0.0f;
};

class BehaviorBh : public BehaviorBgBase {
public:
    static const ObjClassInfo kClassInfo;
    static constexpr uint32_t kFlagWords = 1;
    static constexpr uint32_t kFlagStarted = 0;
    static constexpr uint32_t kFlagBreakEffect = 2;
    static constexpr uint32_t kFlagBreakStart = 4;
    static constexpr uint32_t kFlagLifeCountdown = 5;
    static constexpr uint32_t kFlagContactEnd = 6;
    static constexpr uint32_t kFlagShortLife = 10;
    // Model flag of an object whose break sequence was asked for.
    static constexpr uint32_t kModelBreakRequested = 0x200000;
    static constexpr uint32_t kMaxContactFrames = 5;
    // Behavior flag word bit that also runs the life countdown.
    static constexpr uint32_t kObjLifeCountdown = 0x200000;
    static constexpr uint32_t kBoxBodyUserFlag = 0x800;

    const ObjClassInfo* getClassInfo() const override;
    bool setup() override;
    void cleanup() override;
    void update() override;
    void lateUpdate() override;
    void preUpdate() override;
    void postUpdate() override;
    void markEntityStarted() override;
    void onBreakRequest(uint32_t a, uint32_t b) override;

    void setFlag(uint32_t n) { if (n < 32 * kFlagWords) flags[n / 32] |= 0x80000000u >> (n % 32); }
    void clearFlag(uint32_t n) { if (n < 32 * kFlagWords) flags[n / 32] &= ~(0x80000000u >> (n % 32)); }
    bool testFlag(uint32_t n) const { return n < 32 * kFlagWords && (flags[n / 32] & (0x80000000u >> (n % 32))); }

    // The box body of size (2.5, 3.25, 5.0) at the object, fixed, on
    // layer 27; a registered one is released first. False without the
    // rigid-body manager.
    bool createBoxBody();
    void releaseBoxBody();

    float life = 0.0f;
    EntityHandle other;
    uint32_t flags[kFlagWords] = {};
    uint32_t word = 0;
    uint32_t boxBodyRegistered = 0;
    RigidBody boxBody;
    cEspControler effectsA;
    cEspControler effectsB;
    // The end by contact or by the second life (flag 6).
    uint32_t started = 0;
    uint32_t contactFrames = 0;
    float secondLife = 0.0f;
};
