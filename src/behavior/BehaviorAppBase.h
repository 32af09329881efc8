#pragma once
// The base of every actor with a body in the fight (players, enemies, their
// separate part models, thrown objects): hit points, a character collision
// whose state the collision queries show, movement by velocity, a countdown
// in frames, an eight-deep hit history and a target.
#include <cstdint>

#include "behavior/Behavior.h"

class BehaviorAppBase : public Behavior {
public:
    static const ObjClassInfo kClassInfo;
    static constexpr uint32_t kHitHistoryDepth = 8;
    static constexpr uint32_t kEmptyHit = 0xFEFEFEFEu;

    const ObjClassInfo* getClassInfo() const override;

    void markReady() override;
    bool setup() override;
    // The countdown counts frames.
    void preUpdate() override;
    void postUpdate() override;
    uint32_t isCollisionEnabled() override;
    uint32_t isCollisionWriteBack() override;
    uint32_t isGravityEnabled() override;
    uint32_t getCollisionParamC() override { return 0; }
    uint32_t hasCollision() override { return 1; }
    void setCreateParams(const void* params) override;
    void clearTargetHandle(uint32_t, uint32_t) override { targetHandle.reset(); }
    uint32_t isLiving() override;
    void setCountdown(float seconds) override { countdown = seconds; }
    // Spawns the hit's effect: the simple form for a hit without part.
    void onHitTarget(void* hit, uint32_t flags) override;

    virtual void onReadyHook() {}
    virtual void onSetupHook() {}
    // hp -= amount; below 1 it becomes 0 (or 1 with keepOne). Returns the
    // difference before that floor, or 1 when keepOne held it.
    virtual int32_t subHp(int32_t amount, bool keepOne);
    // A negative amount is ignored (and returned); else hp grows up to
    // maxHp, which is returned.
    virtual int32_t addHp(int32_t amount);
    virtual void clearMoveFlag() { moveFlag = 0; }
    virtual void setMoveFlag() { moveFlag = 1; }
    virtual void appHook() {}
    // Moves the character control by moveVelocity x 60 x dt; false for an
    // upward move, without a control or when the control refuses it.
    virtual bool moveByVelocity(float dt);
    virtual int32_t getAppValue() { return appValue; }
    virtual void tickCountdown(float dt);

    void initHp(int32_t value) { hp = maxHp = value; }
    void setMaxHp(int32_t value) { maxHp = value; }
    void setHp(int32_t value) { hp = value; }
    int32_t getHp() const { return hp; }
    int32_t getMaxHp() const { return maxHp; }
    void setHpToOne() { hp = 1; }
    bool isCountdownActive() const { return countdown > 0.0f; }
    // Whether the id is among the last eight already; then stores it first.
    bool pushHitHistory(uint32_t hitId);

    // The target point and the target yaw (the second float of the block).
    void setTargetLocalPosition(const Hw::cVec4& point);
    void setTargetYaw(float yaw) { targetYawBlock.y = yaw; }
    void setTargetYawBlock(const Hw::cVec4& block) { targetYawBlock = block; }
    Hw::cVec4* getTargetYawRef() { return &targetYawBlock; }
    // The yaw to targetPoint; 0 when both offsets are below 0.001.
    float calcYawToTargetPoint() const;
    // Turns toward the target yaw plus yawOffset (turnYawToward); the
    // wrapped error is kept in yawError.
    void turnYaw(float rate, float deadZone, float maxStep, float yawOffset)
    {
        yawError = turnYawToward(targetYawBlock.y, rate, deadZone, maxStep, yawOffset);
    }

    int32_t hp = 0;
    int32_t maxHp = 0;
    int32_t appWordA = 0, appWordB = 0, appWordC = 0;
    uint32_t moveFlag = 0;
    Hw::cVec4 moveVelocity{};
    int32_t appValue = 0;
    int32_t motionFrame = 0;
    uint32_t hitHistory[kHitHistoryDepth] = {};
    float countdown = 0.0f;
    Hw::cVec4 targetPoint{};
    Hw::cVec4 targetYawBlock{};
    EntityHandle targetHandle;
    Hw::cMatrix appMatrix{};
    uint32_t appWordD = 0;
    Hw::cVec4 appVector{};
    float yawError = 0.0f;

private:
    // Yaw from the actor to a world point in the object's base frame.
    float yawTo(const Hw::cVec4& point, float deadZone) const;
};
