#pragma once
// An enemy's alert level (0 not running, 1 normal, 2 first suspicion,
// 3 raised suspicion, 4 alert) with a detection record per level, the
// transitions between levels with the hooks they call on the owner, and a
// small stack of timed sub-states the enemy's behaviours push and pop.
//
// The owner constructs the manager, calls initialize (or initializeFixed)
// during set-up and update once per frame in its own update job.
#include <array>
#include <cstdint>

#include "behavior/EntityHandle.h"
#include "havok/cast/RayCastWork.h"
#include "system/math/Types.h"

class Behavior;
class Entity;

// One level's detection parameters. Yaw limits and ranges are stored
// squared (the tuned data is read that way); pitch limits as given.
struct CautionLevelRecord {
    float valueA = 0.0f;
    float timeLimit = 0.0f;
    int32_t levelId = 0;
    float wideYaw = 0.0f;
    float widePitch = 0.0f;
    float wideRange2 = 0.0f;
    float nearYaw = 0.0f;
    float nearPitch = 0.0f;
    float nearRange2 = 0.0f;
};

struct cEnemySubState {
    float duration = 0.0f;
    uint32_t subState = 0;
};

class cEnemyCautionStateManager {
public:
    static constexpr uint32_t kSubStateCapacity = 8;
    static constexpr uint32_t kLevelCount = 5;
    static constexpr uint32_t kRowWords = 9;
    static constexpr float kAlertQueryRadius = 30.0f;
    static constexpr int32_t kAlarmCountdown = 120;

    // Flag bits, most significant first.
    static constexpr uint32_t kFlagActive = 1u << 31;
    static constexpr uint32_t kFlagLocked = 1u << 30;
    static constexpr uint32_t kFlagNoAlarmOnAlert = 1u << 29;
    static constexpr uint32_t kFlagNoAlarmOnCaution = 1u << 28;
    static constexpr uint32_t kFlagNoAlarmOnReset = 1u << 27;
    static constexpr uint32_t kFlagFrame = 1u << 26;
    static constexpr uint32_t kFlagNoticed = 1u << 25;
    static constexpr uint32_t kFlagFixed = 1u << 24;
    static constexpr uint32_t kFlagSightClear = 1u << 23;
    static constexpr uint32_t kFlagNoticeAtOnce = 1u << 22;
    static constexpr uint32_t kFlagSeeThroughFence = 1u << 21;
    static constexpr uint32_t kFlagEyeTracking = 1u << 20;

    cEnemyCautionStateManager();
    virtual ~cEnemyCautionStateManager();
    cEnemyCautionStateManager(const cEnemyCautionStateManager&) = delete;
    cEnemyCautionStateManager& operator=(const cEnemyCautionStateManager&) = delete;

    // Rows of 9 words: levelId, value A, time limit, near yaw, near pitch,
    // near range, wide yaw, wide pitch, wide range. False (inactive) with
    // no table.
    bool initialize(Entity* owner, int32_t eyePart, const float* table, int32_t rows);
    // A manager that never changes level and keeps the anchor in its level
    // word; with an eye it tracks the player's visibility.
    bool initializeFixed(Entity* owner, int32_t anchor, bool hasEye, int16_t eyePart);
    // Rows whose level id lies outside 0-4 are skipped (logged).
    void setLevelParams(const float* table, int32_t rows);

    void setUseEyePitch(uint32_t value) { useEyePitch = value; }
    void setFlagBit(uint32_t n) { flags |= 1u << (31 - n); }
    void clearFlagBit(uint32_t n) { flags &= ~(1u << (31 - n)); }
    bool isNoticeAtOnce() const { return (flags & kFlagNoticeAtOnce) != 0; }
    bool hasNoSightResult() const;

    int32_t getLevel() const { return level; }
    bool isLevel1() const { return level == 1; }
    bool isLevel2() const { return level == 2; }
    bool isLevel3or4() const { return level == 3 || level == 4; }
    bool isFixedAt(int32_t value) const { return (flags & kFlagFixed) != 0 && level == value; }
    int32_t getSubState() const;
    float getSubStateTime() const;

    bool canChangeLevel();
    void setLevel(int32_t k);
    void requestLevel(int32_t k, bool immediate);
    bool changeLevel(int32_t k, bool notify);
    void raiseLevel();
    void setAlert(bool notify);
    void raiseToLevel2(bool notify);
    void raiseToLevel3(bool notify);
    void lowerToLevel3(bool notify);
    void lowerToLevel2(bool notify);
    void resetToLevel1(bool notify);
    void lowerLevel();
    void stepFromAlertCall(bool notify);
    void stepToSearch(bool notify);
    void notifyAlert(Entity* source, const Hw::cVec4& position);
    void notifyCaution(Entity* source, const Hw::cVec4& position);
    void notify(int32_t level, Entity* source, const Hw::cVec4& position);
    void setFlag27(bool on) { setBit(kFlagNoAlarmOnReset, on); }
    void setFlag28(bool on) { setBit(kFlagNoAlarmOnCaution, on); }
    void setFlag29(bool on) { setBit(kFlagNoAlarmOnAlert, on); }

    void pushSubState(uint32_t id, float duration);
    void popSubState();
    void clearSubStates();
    void tickSubState(Behavior* owner);

    // ---- perception (once per frame, by the owner) ----
    static constexpr float kNoticeTime = 20.0f;
    static constexpr float kHearingRadius = 10.0f;
    static constexpr uint32_t kSightSeeThroughObjId = 0x31031;
    void update();
    // Fixed managers: whether the player is visible (bit 25).
    void trackPlayerSight();
    void requestSightRay(Behavior* ownerBehavior, const Hw::cVec4& from, const Hw::cVec4& to);
    void requestCyborgSightRay(Behavior* ownerBehavior, const Hw::cVec4& from, const Hw::cVec4& to,
                               RayCastHandle* handle);
    // Last frame's sight cast toward the target: true while it has no
    // result yet.
    bool checkSightResult(Entity* target);
    static float getEyeHeight(const Behavior* ownerBehavior);

    // The owner's Behavior when the owner is alive; a dying owner drops the
    // level to 0 and gives null.
    Behavior* checkOwner();

    // ---- state (read by the owner and the perception) ----
    uint32_t reserved[3] = {};
    uint32_t parametersLoaded = 0;
    CautionLevelRecord current{};
    int32_t level = 0;
    EntityHandle owner;
    int32_t eyePart = -1;
    std::array<CautionLevelRecord, kLevelCount> records{};
    float levelTime = 0.0f;
    float levelTime2 = 0.0f;
    float subStateTime = -1.0f;
    uint32_t subStateFrozen = 0;
    uint32_t useEyePitch = 0;
    uint32_t alertRaised = 0;
    uint32_t enabled = 1;
    float noticeTime = 0.0f;
    Hw::cVec4 alertPosition{};
    EntityHandle alertSource;
    uint32_t flags = 0;
    float alertQueryRadius = 0.0f;
    uint32_t subStateCount = 0;
    std::array<cEnemySubState, kSubStateCapacity> subStates{};
    RayCastHandle sightRay;
    RayCastHandle soldierRays[10];

private:
    void setBit(uint32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }
    void callLeave(int32_t old);
    void callRaised(int32_t k, bool notify);
    void callLowered(int32_t k);
    // The inline transitions: check, set, leave hook, raise or lowering hook.
    bool stepTo(int32_t k, bool notify);
    // Eye position, heading and pitch of the owner.
    void eye(Behavior* ownerBehavior, Hw::cVec4* position, float* heading, float* pitch) const;
    bool registered_ = false;
};
