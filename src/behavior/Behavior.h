#pragma once
// The actor base class: a scene object (its cObj base is the entity's
// object) with the actor's set-up, clean-up, the five per-frame lifecycle
// operations the update passes call, and the default bodies of every
// operation an actor class may override.
//
// Calls between actors during the update passes. The passes visit the
// update list bucket by bucket; in the first four passes a bucket is a
// barrier (every actor of bucket b is done before bucket b + 1 starts),
// the last pass is one chain through buckets 0 to 16.
//  1. An operation changes its own actor freely.
//  2. It reads or calls another actor directly only when that actor cannot
//     be running: outside the passes (game flag A18 clear) or in another
//     bucket of a barrier pass (canCallDirect tells). A direct call that
//     changes the other actor holds that actor's recursive actorLock, and
//     nobody holds two actor locks at once.
//  3. Otherwise it posts the call (postCall: handle, function, three words)
//     into the preallocated per-pass queue, drained on the scene task after
//     the bucket (or the pass) in order, resolving the handle then; a full
//     queue refuses the post and logs.
//  4. Same-bucket reads of position, rotation, world matrix and state word 0
//     use the snapshot preUpdateAll takes before its first bucket; flag
//     words that others test are atomics.
// Part links and parenting write a driven actor from its driver's late
// update: the driven actor belongs in a later bucket than its driver.
#include <atomic>
#include <cstdint>

#include "behavior/EntityHandle.h"
#include "behavior/LockonPartsList.h"
#include "model/Obj.h"
#include "stage/AnimationMap.h"
#include "system/container/Array.h"
#include "system/thread/CriticalSection.h"
#include "system/time/SlowRate.h"

struct BehaviorUniqueRecord;
struct BehaviorData;
class BehaviorList;
class StateMachine;
class StateMachineContext;
class CharacterControl;
class cCloth;
class WaypointNavigator;
class Collision;
class RigidBodyCollection;
class AnimationUnit;
class AnimationMap;
class CollisionAttackData;
class ImpactWave;
class DestructionImpact;
struct RayCastHandle;

class RigidBody;
namespace phys {
class RigidBody;
}
namespace Animation {
struct MotionImage;
struct SequenceAttackData;
}
namespace Hw {
class cFilePackage;
}
struct HitRecord;
struct EspActorRequest;
class CutInfo;
struct WaypointNode;
class PathPointCursor;
class cModelData;

// A dynamic array whose data is freed only when it owns it.
struct BehaviorOwnedArray {
    void* data = nullptr;
    uint32_t capacity = 0;
    uint32_t count = 0;
    uint32_t owned = 0;
};

class Behavior : public cObj {
public:
    static const ObjClassInfo kClassInfo;

    // Bucket limits of the update list: 16 is visited only by the last
    // pass, 17 (the default record's) by none.
    static constexpr int32_t kPriorityLastOnly = 16;
    static constexpr int32_t kPriorityNone = 17;
    static constexpr int32_t kPriorityCount = 18;

    // Object flag bits the actor framework uses.
    static constexpr uint32_t kObjSuspended = 0x4;
    static constexpr uint32_t kObjBlinkShow = 0x10000;
    static constexpr uint32_t kObjBlinkOn = 0x20000;
    static constexpr uint32_t kObjBlinkRun = 0x40000;

    Behavior();
    ~Behavior() override;

    // The plain actor of the registry's default row, zero-filled and
    // constructed on the heap; null when the heap is exhausted.
    static Behavior* create(Hw::cHeap* heap);
    // Runs the destructor; bit 0 of flags also frees the block (whichever
    // heap owns it). Returns the object's address.
    Behavior* deleteThis(uint32_t flags);

    const ObjClassInfo* getClassInfo() const override;

    // ---- lifecycle ----
    virtual void onObjIdChange(uint32_t) {}
    // The actor's own set-up once its model and animation exist; false makes
    // the entity's creation fail.
    virtual bool setup();
    // Releases what the actor owns; runs before the deleting destructor, after
    // a failed set-up too, and any number of times.
    virtual void cleanup();
    virtual void preUpdate();
    virtual void update();
    virtual void postUpdate();
    virtual void lateUpdate();
    virtual void frameHookA() {}
    virtual void frameHookB() {}
    virtual void lastUpdate();
    virtual void updateAnimation();
    virtual void transformHook() {}
    virtual int32_t getSeqIndex() { return 0; }
    virtual uint32_t getTypeObjId() { return objectId; }
    virtual uint32_t queryHookA() { return 0; }
    virtual void objectHookA() {}
    virtual bool isPreUpdateEnabled() { return true; }
    virtual bool isUpdateEnabled() { return true; }
    virtual bool isPostUpdateEnabled() { return true; }
    virtual uint32_t filterValue(uint32_t value) { return value; }
    virtual uint32_t setCollisionParamC(uint32_t) { return 0; }
    virtual uint32_t isCollisionEnabled() { return 0; }
    virtual uint32_t isCollisionWriteBack() { return 0; }
    virtual uint32_t isGravityEnabled() { return 0; }
    virtual uint32_t getCollisionParamC() { return 0; }
    virtual uint32_t hasCollision() { return 0; }
    virtual uint32_t queryHookB() { return 1; }
    virtual void getGroundContactInfo(uint32_t, float*, uint8_t*) {}
    // Replaces update while the collision state is pushed.
    virtual void updateWhilePushed();
    virtual void notifyEvent(uint32_t, uint32_t) {}
    virtual uintptr_t findLinkedObject(uint32_t, uint32_t) { return 0; }
    virtual void setUniqueParam(uint32_t value) { setUserWord(0, value); }
    virtual void setCreateParams(const void*) {}
    virtual void hookA(uint32_t) {}
    virtual void hookB() {}
    virtual int32_t queryIndexA() { return -1; }
    virtual uint32_t queryHookC() { return 0; }
    virtual uint32_t queryHookD() { return 0; }
    virtual uint32_t queryHookE() { return 0; }
    virtual uint32_t queryHookF() { return 0; }
    virtual float getRangeA() { return 4.0f; }
    virtual float getRangeB() { return 4.1f; }
    virtual float getRangeC() { return 6.5f; }
    virtual uint32_t queryHookG(uint32_t, Entity*) { return 0; }
    virtual void onEvent(uint32_t, Entity*) {}
    virtual void hookC(uint32_t, uint32_t, uint32_t) {}
    virtual uint32_t queryHookH(uint32_t, uint32_t) { return 1; }
    virtual void clearTargetHandle(uint32_t, uint32_t) {}
    virtual void setTargetEntity(Entity*) {}
    virtual bool isAttachPending() { return attachPending != 0 && attached == 0; }
    virtual uint32_t queryHookI(uint32_t) { return 1; }
    virtual void hookD(uint32_t) {}
    virtual uint32_t queryHookJ() { return 0; }
    virtual uint32_t queryHookK() { return 0; }
    virtual int32_t queryIndexB(uint32_t, uint32_t, uint32_t) { return -1; }
    virtual void hookE(uint32_t, uint32_t) {}
    virtual uint32_t tryHookL() { return queryHookN(); }
    virtual uint32_t queryHookM() { return 1; }
    virtual uint32_t queryHookN() { return 1; }
    virtual void onHitTarget(void*, uint32_t) {}
    virtual uint32_t onMessage(uint32_t, Entity*) { return 0; }
    virtual void onReceiveHit(void*, uint32_t) {}
    virtual uint32_t queryHookO(uint32_t) { return 0; }
    virtual void hookF(uint32_t, uint32_t) {}
    // Writes 0x42000 into the first word of each of count three-word entries.
    virtual void fillDefaultIds(uint32_t* entries, uint32_t ignored, int32_t count);
    virtual void onDamage(void*, Entity*) {}
    virtual void hookG(uint32_t, uint32_t, uint32_t) {}
    virtual void hookH() {}
    virtual void hookI() {}
    virtual void setUserWordA(uint32_t value) { userWordA = value; }
    virtual uint32_t getUserWordA() { return userWordA; }
    virtual uint32_t queryHookP() { return 0; }
    virtual void hookJ() {}
    virtual void hookK() {}
    virtual void hookL() {}
    virtual void hookM() {}
    virtual void setUserWordB(uint32_t value) { userWordB = value; }
    virtual uint32_t getUserWordB() { return userWordB; }
    virtual void setUserWordC(uint32_t value) { userWordC = value; }
    virtual uint32_t getUserWordC() { return userWordC; }
    virtual uint32_t isLiving() { return 0; }
    virtual float getTargetHeight() { return 1.0f; }
    virtual uint32_t queryHookQ() { return 0; }
    virtual void setCountdown(float) {}
    virtual void setFloatPair(float, float) {}
    virtual uint32_t isBehaviorFlag29Clear() { return 1; }
    virtual uint32_t queryHookR() { return 1; }
    virtual uint32_t queryHookS() { return 0; }
    virtual uint32_t queryHookT() { return 0; }
    virtual uint32_t queryHookU() { return 0; }
    virtual uint32_t queryHookV() { return 0; }
    virtual uint32_t isClothUpdateEnabled() { return 1; }
    virtual void setEffectRequestTarget(void*, uint32_t, uint32_t) {}
    virtual void onMotionStart(const char*) {}
    virtual uint32_t queryHookW() { return 0; }
    virtual void onBreakRequest(uint32_t, uint32_t) {}
    virtual void onHitAsVictim(uint32_t, Entity*, uint32_t) {}
    virtual void onHitAsAttacker(uint32_t, uint32_t) {}
    virtual uint32_t setEnemySetMember(const void*) { return 1; }
    virtual uint32_t onTargetEvent(uint32_t, uint32_t, const void*) { return 0; }
    virtual uint32_t queryHookZ(uint32_t, uint32_t, uint32_t) { return 0; }
    virtual uint32_t getValueA() { return 0; }
    virtual uint32_t getValueB() { return 0; }
    virtual void hookN() {}
    // The object position with 1.4 added to y.
    virtual void getEyePosition(Hw::cVec4* out);
    virtual uint32_t checkViewA(uint32_t, const Hw::cVec4*, const Hw::cVec4*, uint32_t) { return 1; }
    virtual uint32_t checkViewB(uint32_t, const Hw::cVec4*, const Hw::cVec4*, uint32_t) { return 1; }
    virtual uint32_t checkViewC(uint32_t, const Hw::cVec4*, const Hw::cVec4*, uint32_t) { return 1; }
    virtual uint32_t queryHookAA() { return 1; }
    virtual uint32_t queryHookAB() { return 1; }
    virtual void onCautionRaisedTo1() {}
    virtual void onCautionRaisedTo2() {}
    virtual void onCautionRaisedTo3() {}
    virtual void onCautionRaisedTo4() {}
    virtual void onCautionLoweredTo1() {}
    virtual void onCautionLoweredTo2() {}
    virtual void onCautionLoweredTo3() {}
    virtual void onCautionLoweredTo4() {}
    virtual void onCautionUpdate1() {}
    virtual void onCautionUpdate2() {}
    virtual void onCautionUpdate3() {}
    virtual void onCautionUpdate4() {}
    virtual void onCautionLeave1() {}
    virtual void onCautionLeave2() {}
    virtual void onCautionLeave3() {}
    virtual void onCautionLeave4() {}
    virtual bool canChangeCautionLevel() { return true; }
    // Non-zero once the actor is dying: its caution manager stops.
    uint32_t dyingWord = 0;
    // Perception events asking the neighbours to look at the actor's target
    // point (or, around it, inside a cylinder); the event's index.
    static int32_t requestTargetQuery(Behavior* behaviour, int32_t kind);
    static int32_t requestTargetQueryCylinder(Behavior* behaviour, int32_t kind, float radius);
    virtual void onEventStart(uint32_t, const char*) {}
    virtual void onEventEnd(uint32_t, const char*) {}
    virtual void hookO() {}
    virtual void notifyHitRegistered(uint32_t, uint32_t) { hitRegisteredFlag = 1; }
    virtual void triggerHookA() {}
    virtual void triggerHookB() {}
    virtual bool queryHookAD() { return false; }
    virtual void hookP(uint32_t) {}
    virtual void hookQ() {}
    virtual uint32_t queryHookAE() { return 0; }
    // The point a camera aims at (the object's position unless an actor
    // says otherwise), and the margin a camera keeps around it when framing
    // the actor (the value asked with, unless an actor says otherwise).
    virtual Hw::cVec4* getCameraLookPoint(Hw::cVec4* out)
    {
        *out = position;
        return out;
    }
    virtual float getCameraMargin(float margin) { return margin; }

    // ---- update passes ----
    // The pause rules of the frame (0 or 1), from the type object id word
    // itself (an override of getTypeObjId changes nothing).
    uint32_t computeUpdatePaused() const;
    // Queue a move to another bucket, applied at the next pre-update pass;
    // false (nothing written) when the frame's request queue is full or the
    // actor is on no list.
    bool requestPriorityChange(int32_t priority);
    bool restorePriority();
    // The per-frame time step: the entity's time rate / 60.
    float frameTimeStep() const;
    bool isSuspended() const { return (objectFlags & kObjSuspended) != 0; }

    // ---- calls between actors during the passes (see the top of this file) ----
    // A call posted for a later run on the scene task: the target resolved
    // from its handle, and three words.
    using PostedFunction = void (*)(Behavior* target, uintptr_t a, uintptr_t b, uintptr_t c);
    // Whether other cannot be running now: no pass runs, or it sits in
    // another bucket of a barrier pass.
    static bool canCallDirect(const Behavior* other);
    // Queues fn for the target, run after the running bucket (or pass) in
    // posting order; outside the passes it runs at once (false when the
    // target is gone). False (logged) when the queue is full; a target
    // released by the time the queue is drained is skipped.
    bool postCall(EntityHandle target, PostedFunction fn, uintptr_t a, uintptr_t b, uintptr_t c);
    // What others read of this actor while it may be running: position,
    // rotation, world matrix and state word 0 as they were when the frame's
    // pre-update pass began.
    struct Snapshot {
        Hw::cVec4 position;
        Hw::cVec4 rotation;
        Hw::cMatrix worldMatrix;
        uint32_t mode;
    };
    const Snapshot& snapshot() const { return snapshot_; }
    void takeSnapshot();
    // Held by another actor's direct call that changes this one.
    Hw::cCriticalSection actorLock;

    // Moves the actor to another update group (thin: the group is kept).
    void requestStateChange(uint32_t group) { updateGroup = group; }
    uint32_t updateGroup = 0;

    // ---- motions and motion sequences ----
    // A motion is addressed by id (0-15 a slot of the unit, else a node
    // handle, -1 none), by motion name, or by animation-map id (the map
    // entry's motion name; an id the map lacks names no motion).
    // Until the animation-slot bookkeeping lands with the map playback:
    struct AnimationSlot {
        int32_t handle = -1;
        int32_t mapId = -1;
        char motionName[32] = {};
        float previousTime = 0.0f;
        uint32_t stale = 0;
    };
    struct AnimationSlotList {
        static constexpr uint32_t kCapacity = 16;
        AnimationSlot entries[kCapacity];
        uint32_t count = 0;
    };
    AnimationSlotList* getAnimationSlotList() const { return static_cast<AnimationSlotList*>(animationSlots); }
    // Records a started handle; false (logged) for a name too long or a full
    // slot array.
    bool recordAnimationSlot(int32_t handle, const char* name);
    const AnimationMap* getAnimationMap() const { return static_cast<const AnimationMap*>(animationMap); }

    // The entity's animation unit; null without entity.
    AnimationUnit* getAnimation() const;
    SlowRateReference* getTimeRateRef() const;
    float getTimeRate() const;
    // getTimeRate x 1/60: the seconds this frame advances the actor.
    float getDeltaTime() const { return getTimeRate() * 0.016666668f; }
    // The actor's own rate for `duration` frames after `delay` frames; a
    // duration of 0 or less gives 1.0.
    void setTimeRateNode(float rate, int32_t duration, int32_t delay);
    // The sequence file name + "_<seq index>_seq.bxm" of the actor's file
    // package; empty without one, or when the name does not fit.
    virtual Animation::MotionImage loadSeqFile(const char* name);

    // Starts: the motion id, or -1 without entity or animation unit (or
    // without the other actor's). The unit is always called with 0x400;
    // the sequence is attached here unless flags hold 0x400.
    int32_t playMotionDirect(Animation::MotionImage motion, Animation::MotionImage sequence, int32_t slot,
                             float interpolation, float speed, uint32_t flags, float startFrame, float rate);
    int32_t playMotionWithSeq(Animation::MotionImage motion, Animation::MotionImage sequence, const char* name,
                              int32_t slot, float interpolation, float speed, uint32_t flags, float startFrame,
                              float rate);
    int32_t playMotionFromPackage(const Hw::cFilePackage& package, int32_t n, int32_t slot, float interpolation,
                                  float speed, uint32_t flags, float startFrame, float rate);
    int32_t playMotionByFileName(const Hw::cFilePackage& package, const char* name, int32_t slot, float interpolation,
                                 float speed, uint32_t flags, float startFrame, float rate);
    int32_t playObjMotion(uint32_t objId, const char* name, int32_t slot, float interpolation, float speed,
                          uint32_t flags, float startFrame, float rate);
    int32_t playMotionOfEntity(Entity* other, const char* name, int32_t slot, float interpolation, float speed,
                               uint32_t flags, float startFrame, float rate);
    int32_t playMotionOfEntityById(Entity* other, uint32_t objId, const char* name, int32_t slot, float interpolation,
                                   float speed, uint32_t flags, float startFrame, float rate);
    int32_t playMotionOfEntityByOwnId(Entity* other, const char* name, int32_t slot, float interpolation, float speed,
                                      uint32_t flags, float startFrame, float rate);
    int32_t playMotionOfEntityOnSlot(Entity* other, const char* name, int32_t slot, float interpolation, float speed,
                                     uint32_t flags, float startFrame, float rate);
    // Through the unit's own starts (no rate, hold-bit or motionStarted
    // bookkeeping).
    int32_t playMotionNode(const char* name, float interpolation, uint32_t flags, int32_t layer);
    int32_t playMotionNodeEx(const char* name, float interpolation, uint32_t flags, int32_t layer);
    int32_t playMotionByName(int32_t w1, int32_t w2, int32_t w3, int32_t w4, int32_t w5, const char* name, float rate,
                             uint32_t flags);
    int32_t playAnimationEx(int32_t w1, int32_t w2, int32_t w3, int32_t w4, int32_t w5, int32_t mapId, float rate,
                            uint32_t flags);
    int32_t playMotionFromEntityByName(Entity* other, int32_t w1, int32_t w2, int32_t w3, int32_t w4, int32_t w5,
                                       const char* name, float rate, uint32_t flags);
    int32_t playAnimationFromEntityMapEx(Entity* other, int32_t w1, int32_t w2, int32_t w3, int32_t w4, int32_t w5,
                                         int32_t mapId, float rate, uint32_t flags);
    int32_t playMotionFromPackageEx(const Hw::cFilePackage& package, int32_t w1, int32_t w2, int32_t w3, int32_t w4,
                                    int32_t w5, int32_t n, float rate, uint32_t flags);

    // End and play state.
    bool testMotion(int32_t id) const;
    bool testMotionByName(const char* name) const;
    bool testMotionByMapId(int32_t mapId) const;
    bool isMotionNodePlaying(int32_t id) const;
    bool isMotionNodePlayingByName(const char* name) const;
    bool isAnimationActive(int32_t mapId) const;
    // Frame tests: frames of 1/60 s compared as frame x 0.016666668 (f32).
    bool isMotionFrameBetween(int32_t id, float from, float to) const;
    bool isMotionFrameBetween(int32_t id, int32_t from, int32_t to) const { return isMotionFrameBetween(id, float(from), float(to)); }
    bool isMotionFrameBetweenByName(const char* name, float from, float to) const;
    bool isMotionFrameBetweenByMapId(int32_t mapId, float from, float to) const;
    bool isMotionFrameBetweenByMapId(int32_t mapId, int32_t from, int32_t to) const { return isMotionFrameBetweenByMapId(mapId, float(from), float(to)); }
    bool isMotionFrameReached(int32_t id, float frame) const;
    bool isMotionFrameReached(int32_t id, int32_t frame) const { return isMotionFrameReached(id, float(frame)); }
    bool isMotionFrameReachedByName(const char* name, float frame) const;
    bool isMotionFrameReachedByMapId(int32_t mapId, float frame) const;
    bool isMotionFrameReachedByMapId(int32_t mapId, int32_t frame) const { return isMotionFrameReachedByMapId(mapId, float(frame)); }
    bool isMotionEventFrame(int32_t id, float frame) const;
    bool isMotionEventFrame(int32_t id, int32_t frame) const { return isMotionEventFrame(id, float(frame)); }
    bool isMotionEventFrameByName(const char* name, float frame) const;
    bool isMotionEventFrameByName(const char* name, int32_t frame) const { return isMotionEventFrameByName(name, float(frame)); }
    bool isMotionEventFrameByMapId(int32_t mapId, float frame) const;
    bool isMotionEventFrameByMapId(int32_t mapId, int32_t frame) const { return isMotionEventFrameByMapId(mapId, float(frame)); }
    bool isAnimationEventWindow(int32_t mapId) const;
    // Times in seconds, frames truncated toward zero.
    float getMotionLength(int32_t id) const;
    int32_t getMotionLengthFrames(int32_t id) const;
    int32_t getMotionLengthFramesByName(const char* name) const;
    int32_t getMotionLengthFramesByMapId(int32_t mapId) const;
    float getMotionCurrentTime(int32_t id) const;
    float getMotionCurrentTimeByMapId(int32_t mapId) const;
    int32_t getMotionCurrentFrame(int32_t id) const;
    float getMotionRemainingTime(int32_t id) const;
    float getMotionRemainingFrames(int32_t id) const;
    // Node lookup and bookkeeping.
    int32_t findMotionNodeByName(const char* name) const;
    int32_t findMotionNodeByMapId(int32_t mapId) const;
    const char* getMotionNodeName(int32_t id) const;
    AnimationSlot* findAnimationSlot(int32_t id) const;
    int32_t getAnimationMapIdOfMotion(int32_t id) const;
    bool hasAnimationSlotForMapId(int32_t mapId) const;
    int32_t findMotionEntry(Animation::SequenceAttackData* list, int32_t max) const;
    // Controls.
    void setMotionBlendParams(int32_t id, float a, float b, float c);
    void setMotionSpeed(int32_t id, float value);
    void setMotionNodeValue(int32_t id, float speed);
    void applyMotionNodeValue(int32_t id, float time);
    void copyMotionNodeValue(int32_t id, Entity* other);
    // The root node's value input (its fade time, passed on to its
    // children and their playback).
    void setRootMotionValue(float value);
    void setMotionRate(float rate);
    void setMotionRates(const Hw::cVec3& rates);
    void setMotionPause(bool first, bool second);
    int32_t setMotionNodeFlag(int32_t id, int32_t flag, bool on);
    int32_t setMotionNodeFlagByMapId(int32_t mapId, int32_t flag, bool on);
    uint32_t getMotionFlagMask(int32_t id) const;
    void setMotionRemapTable(const uint16_t* pairs, uint32_t count);
    uint32_t remapMotionNo(uint32_t number) const;
    void setMotionPartRemap(const void* table);
    void usePartRemapOf(Entity* other);

    // ---- transforms, parenting and ground support ----
    virtual const Hw::cVec4* getPosition() const;
    virtual void setPosition(const Hw::cVec4& v);
    virtual void addPosition(const Hw::cVec4& offset);
    virtual void addHeight(float dy);
    virtual const Hw::cVec4* getRotation() const;
    virtual void setRotation(const Hw::cVec4& angles);
    virtual const Hw::cVec4* getScale() const;
    virtual void setScale(const Hw::cVec4& scale);
    virtual void setPositionRotation(const Hw::cVec4& position, const Hw::cVec4& angles);
    virtual void setTransform(const Hw::cVec4& position, const Hw::cVec4& angles, const Hw::cVec4& scale);
    // After a jump: parts update, controller moved with zero velocity,
    // bodies placed from their parts, cloth re-seated.
    void teleportFollowUp();
    // Base-matrix translation + the axis turned by the rotation and the base
    // matrix; the direction forms leave the translation out.
    Hw::cVec4* getFrontPosition(Hw::cVec4* out) const;
    Hw::cVec4* getSidePosition(Hw::cVec4* out) const;
    Hw::cVec4* getUpPosition(Hw::cVec4* out) const;
    Hw::cVec4* getAxisDirection(Hw::cVec4* out, const Hw::cVec3& axis) const;
    // The local front and side vectors at length 1; out is returned.
    Hw::cVec4* getFrontDirection(Hw::cVec4* out) const;
    Hw::cVec4* getSideDirection(Hw::cVec4* out) const;
    // The object id override of a parent (the model layer's system group
    // override): attack collisions, character control and bodies follow.
    void onSystemGroupChange(uint32_t id) override;
    void enableUnlessLocked(uint32_t flags);
    void disableUnlessLocked(uint32_t flags);
    virtual void collisionHookA();
    void refreshParts();
    virtual bool attachToParent(Entity* parent, int32_t partIndex);
    virtual void detachFromParent();
    virtual void dropFromParent(const Hw::cVec4& linearVelocity);
    virtual void updateAttachment();
    // The ground under a part through a queued sphere cast (read one call
    // later); the state goes 0 -> 1 -> 2 while supported.
    void updateGroundSupportForParts(RayCastHandle* castHandle, Hw::cVec4* outPosition, int32_t* inOutState,
                                     phys::RigidBody** outBody, int32_t partIndex);
    int32_t findNearestPart(const Hw::cVec4& point) const;
    void getPartAimAngles(int32_t part, const Hw::cVec4& target, const Hw::cVec4& restDirection, float* outPitch,
                          float* outYaw) const;
    void getPartAimAnglesFrom(int32_t part, int32_t referencePart, const Hw::cVec4& target,
                              const Hw::cVec4& direction, float* outPitch, float* outYaw) const;
    void getPartAimAnglesLocal(int32_t part, const Hw::cVec4& target, const Hw::cVec4& restDirection,
                               float* outPitch, float* outYaw) const;
    // The turn toward a target yaw of the fighting actors: the wrapped
    // error (target + offset - yaw), written before the dead-zone test.
    float turnYawToward(float targetYaw, float rate, float deadZone, float maxStep, float yawOffset);

    // ---- collision lists and motion-driven collisions ----
    // Until the list storage lands with the state-word services:
    template <uint32_t N>
    struct CollisionArray {
        static constexpr uint32_t kCapacity = N;
        Collision* items[N] = {};
        uint32_t count = 0;
        bool push(Collision* c)
        {
            if (count >= N) return false;
            items[count++] = c;
            return true;
        }
        void removeAt(uint32_t i)
        {
            for (uint32_t j = i + 1; j < count; ++j) items[j - 1] = items[j];
            --count;
        }
    };
    using CollisionList = CollisionArray<250>;
    using AttackCollisionList = CollisionArray<64>;
    CollisionList* getCollisions() const { return static_cast<CollisionList*>(collisions); }
    AttackCollisionList* getAttackCollisions() const { return static_cast<AttackCollisionList*>(attackCollisions); }
    AttackCollisionList* getExtraCollisions() const { return static_cast<AttackCollisionList*>(extraCollisions); }

    void releaseCollisions();
    void releaseExtraCollisions();
    void releaseAttackCollisions();
    Collision* findCollisionById(uint32_t id) const;
    Collision* findExtraCollisionById(uint32_t id) const;
    Collision* findAttackCollisionById(uint32_t id) const;
    void activateAttackCollisions();
    void activateExtraCollisions();
    void deactivateAttackCollisions();
    void activateAttackCollisionsById(uint32_t id);
    void deactivateAttackCollisionsById(uint32_t id);
    void deactivateAttackCollisionsByName(const char* text);
    // Append while the caller's array has room; the count appended.
    uint32_t collectAttackCollisionsByName(Collision** out, uint32_t max, const char* text) const;
    uint32_t collectAttackCollisionsById(Collision** out, uint32_t max, uint32_t id) const;
    void setAttackCollisionsCategory(int32_t category);
    bool addAttackCollision(Collision* collision, uint32_t groupWord);
    bool createAttackCollisionFromBody(phys::RigidBody* body, int32_t group, uint32_t groupWord);
    bool createAttackCollisions(const RigidBodyCollection* bodySet, int32_t group);
    bool createExtraCollisionFromBody(phys::RigidBody* body, uint32_t kindWord, uint32_t groupNumber, int32_t group,
                                      uint32_t createArg);
    // Impact requests, one filled per impact.
    struct ImpactWaveRequest {
        const void* attackRecord = nullptr;  // a CollisionAttackRecord
        Hw::cVec4 position{};
        float endRadius = 0.0f, startRadius = 0.0f, growth = 0.0f;
        uint32_t waveFlag = 0;
        float lifeTime = 0.0f;
        uint32_t classWord = 0, objectWord = 0, phantomFlag = 0;
    };
    struct ImpactVolumeRequest {
        const void* attackRecord = nullptr;
        Hw::cVec4 position{};
        float size1[3] = {};  // start, end, growth
        float size2[3] = {};
        float timing[2] = {};
        float delay = 0.0f;
        uint32_t classWord = 0, objectWord = 0, phantomFlag = 0;
    };
    ImpactWave* createImpactWave(const ImpactWaveRequest& request);
    DestructionImpact* createImpactVolume(const ImpactVolumeRequest& request);
    // The attack data of a sequence collision entry (null: the entry makes
    // no collision).
    virtual CollisionAttackData* createAttackData(const Animation::SequenceAttackData& entry);
    // Creates, moves and retires the collisions the playing motions'
    // sequence windows name; run after the motion step.
    virtual void updateMotionCollisions();
    // Owners of the first list's attack collisions within a sector around
    // center; the count appended (while out has room).
    uint32_t collectCollisionOwnersInSector(Entity** out, uint32_t max, Entity* center, float referenceYaw,
                                            float halfAngle, float radius, uint32_t targetBit);
    // Whether entity owns one of the attack collisions strictly within
    // radius of centerEntity, its direction from there less than
    // sectorAngle off yaw (at most 32 owners looked at; never the actor's
    // own collisions).
    bool isEntityNearby(const Entity* entity, Entity* centerEntity, float yaw, float sectorAngle, float radius);
    static constexpr uint32_t kMaxMotionCollisionEntries = 16;

    // ---- members ----
    uint32_t debrisGroupId = 0;
    Hw::cVec4 velocity{};
    uint32_t collisionState[5] = {};
    BehaviorUniqueRecord* uniqueRecord = nullptr;
    BehaviorData* behaviorData = nullptr;
    uint32_t updatePaused = 0;
    uint8_t groundAttribute = 0;
    float groundSupportDistance = 0.0f;
    int32_t updatePriority = kPriorityNone;
    int32_t previousPriority = kPriorityNone;
    BehaviorList* behaviorList = nullptr;
    int32_t listNodeIndex = -1;
    uint32_t stateWords[4] = {};
    uint32_t previousStateWords[4] = {};
    Hw::cCriticalSection* instructionLock = nullptr;
    void* instructionList = nullptr;
    int32_t collisionGroup = 0;
    float frameValue = 0.0f;
    uint32_t attachPending = 0;
    uint32_t attached = 0;
    uint32_t droppedFromParent = 0;
    EntityHandle parentHandle;
    uint32_t parentPartIndex = 0;
    uint32_t readyMarked = 0;
    BehaviorOwnedArray ownedArray;
    uint32_t userWordA = 0;
    Hw::cVec3 referencePosition{};
    Hw::cVec3 referenceRotation{};
    uint8_t referencePoseValid = 0;
    uint32_t userWordB = 0;
    uint32_t userWordC = 0;
    int32_t lockonPartIndex = -1;
    Hw::cVec4 lockonOffset{};
    int32_t targetPartIndex = -1;
    int32_t aimPartIndex = -1;
    float lockonScale = 1.0f;
    uint32_t lockonEnabled = 0;
    cLockonPartsList lockonParts;
    int32_t timeRateDuration = 0;
    int32_t timeRateDelay = 0;
    float timeRateValue = 1.0f;
    int32_t timeRateDelay2 = 0, timeRateDuration2 = 0;
    float timeRateValue2 = 1.0f;
    int32_t timeRateDelay3 = 0, timeRateDuration3 = 0;
    float timeRateValue3 = 1.0f;
    const void* battleParameter = nullptr;
    const void* itemRate = nullptr;
    const void* animationMap = nullptr;
    uint32_t uniqueIdBase = 0;
    CharacterControl* characterControl = nullptr;
    uint32_t clothUpdate = 0;
    cCloth* cloth = nullptr;
    cCloth* cloth2 = nullptr;
    void* animationSlots = nullptr;
    uint32_t motionStarted = 0;
    uint32_t motionCollisionsWereActive = 0, motionCollisionsActive = 0;
    float collisionScale = 1.0f;
    uint32_t* partsPairs = nullptr;
    int32_t partsPairCount = 0;
    uint32_t motionFlags[2] = {};
    void* espControlerContainer = nullptr;
    void* espControlers = nullptr;
    void* effectIntegration = nullptr;
    void* collisions = nullptr;
    void* attackCollisions = nullptr;
    void* extraCollisions = nullptr;
    RigidBodyCollection* rigidBodies = nullptr;
    void* rigidBodyCustom = nullptr;
    void* nearCollisions = nullptr;
    uint32_t versusFilter = 0;
    uint32_t breakValue = 0;
    void* constraints = nullptr;
    StateMachine* stateMachine = nullptr;
    StateMachineContext* stateContext = nullptr;
    void* thirdStateObject = nullptr;
    WaypointNavigator* waypointNavigator = nullptr;
    uint32_t navigatorWord = 0;
    Hw::cVec4 waypointGoal{};
    uint32_t waypointMode = 0;
    int32_t replanCounter = 0;
    void* pathCursor = nullptr;
    int32_t blinkCounter = 0;
    uint32_t debrisListGroup = 0;
    uint32_t inheritWordA = 0, inheritWordB = 0;
    uint8_t hitRegisteredFlag = 0;
    uint8_t byteFlag = 0;
    Hw::cVec4 frameVector{{0.0f, 0.0f, 0.0f}, 1.0f};

    // ---- member services: effects, the animation frame end, clean-up ----
    // Broadcasts (value, 0.0) to the effects of the controller with the id
    // when the actor's effect-controller container has one.
    void notifyEspControlerById(uint32_t controllerId, float value);
    // The animation unit's end of the frame, when it is ready: its
    // post-control works prepare, then apply; when one changed parts, the
    // changed parts and those below them are recomputed and every change
    // mark is cleared.
    void finishAnimationFrame();
    // Gives the animation map back to its manager (part of cleanup; a second
    // call does nothing).
    void releaseAnimationMap();

    // ---- hits, lock-on points, cut checks, navigation and small helpers ----
    // What a hit effect is asked for: where and under which name.
    struct HitEffectRequest {
        Hw::cVec4 position{};
        char name[64] = {};
    };
    // Effect numbers of the hit effects that flags replace.
    static constexpr uint32_t kHitEffectGuard = 230;
    static constexpr uint32_t kHitEffectHeavy = 231;
    // The effect of a hit at its point: the hit's effect number, or 230/231
    // by flags; nothing for flags 0x2100 or a hit without part.
    virtual void spawnHitEffect(const HitRecord* hit, uint32_t flags, Behavior* owner);
    // The effect of a hit without part, its kind from the hit's flag word.
    virtual void spawnHitEffectSimple(uint32_t effectNumber, const HitRecord* hit, uint32_t partWord,
                                      const HitEffectRequest* request, Behavior* owner);
    // Tells the attacker and the victim (either may be null) of a hit.
    virtual void notifyHit(uint32_t value, Entity* attacker, Entity* victim);
    // The point the player's lock-on (aim) settles on; out is returned.
    virtual Hw::cVec4* getLockonPosition(Hw::cVec4* out);
    virtual Hw::cVec4* getAimPosition(Hw::cVec4* out);
    // The model's cut information; null when it has none.
    CutInfo* getCutInfo() const;
    // Whether a blade hit may slice the model, and the hand-over of one.
    bool canBeCut(const HitRecord* hit);
    // The cut system's answer whether the hit may target the actor, flag
    // passed on; false without cut information or hit.
    bool isTargetOfLockon(const HitRecord* hit, uint32_t flag);
    virtual bool checkHitByCut(const HitRecord* hit) { return isTargetOfLockon(hit, 0); }
    // Whether the hit's attacker is the current player (false without one
    // or without hit); 3 while a player exists, else 0.
    static bool isHitFromPlayer(const HitRecord* hit);
    static int32_t getPlayerConstant();
    bool applyCut(const HitRecord* hit);

    // The waypoint navigator on the whole graph (subGraph < 0) or one
    // sub-graph; the previous one is destroyed first. False (no navigator)
    // when it cannot be allocated.
    bool createWaypointNavigator(int32_t subGraph);
    void releaseWaypointNavigator();
    bool isWaypointNavigatorActive() const;
    bool getWaypointGoal(Hw::cVec4* out) const;
    // Moves the route on toward goal; true when it planned a route or
    // stopped at the goal.
    bool updateWaypointNavigator(const Hw::cVec4& goal, float radius, bool flat);
    // The graph node nearest to point that no wall hides from the actor.
    const WaypointNode* findReachableWaypointNode(const Hw::cVec4& point);
    // The navigator's own step: re-plans every tenth call; whether a move
    // is pending.
    bool stepWaypointNavigator();
    // A cursor on path n of a room (room < 0: the current room).
    bool setPath(int32_t path, int32_t room);
    void clearPath();
    // Steps the cursor when the actor is strictly within radius of its point.
    bool stepPathIfReached(float radius, bool flat);
    static bool approachPointXZ(Hw::cVec4* out, const Hw::cVec4& current, const Hw::cVec4& target, float rate,
                                float minStep, float maxStep);
    static bool approachValue(float* out, float current, float target, float rate, float minStep, float maxStep);

    // Queued instructions: seven words given by the caller and a timer.
    struct InstructionContainer {
        uint32_t words[7] = {};
        float timer = 0.0f;
    };
    static constexpr uint32_t kInstructionCapacity = 32;
    bool createInstructionList();
    bool pushInstruction(const uint32_t words[7]);
    // Entry n; null without the list or for n at or beyond its capacity.
    InstructionContainer* getInstruction(uint32_t n);
    void releaseInstructionList();
    // Deletes the third state object, the machine and its context.
    void releaseStateMachine();
    // Three 64-bit masks (A, B, C as six words, group k at bit k counted from
    // the most significant bit of word k / 32) of the model data's groups.
    static void buildPartGroupMasks(uint32_t out[6], const cModelData* modelData);

    int32_t navigatorStepCountdown = 10;


    // ==== member services: state words, motion flags, time rate, collision
    // state, effects, collision lists, part links, instructions, direction
    // and angle helpers, animation slots, set-up from files, attack hits ====

    // ---- state words (plain, unsynchronised) ----
    uint32_t getMode() const { return stateWords[0]; }
    uint32_t getPhase() const { return stateWords[1]; }
    uint32_t getStateWord2() const { return stateWords[2]; }
    uint32_t getStateWord3() const { return stateWords[3]; }
    // Keeps the four current words as the previous ones; returns word2.
    uint32_t setState(uint32_t mode, uint32_t phase, uint32_t word2, uint32_t word3)
    {
        for (int i = 0; i < 4; ++i) previousStateWords[i] = stateWords[i];
        stateWords[0] = mode;
        stateWords[1] = phase;
        stateWords[2] = word2;
        stateWords[3] = word3;
        return word2;
    }
    void setMode(uint32_t v) { stateWords[0] = v; }
    void setPhase(uint32_t v) { stateWords[1] = v; }
    void setStateWord2(uint32_t v) { stateWords[2] = v; }
    void setStateWord3(uint32_t v) { stateWords[3] = v; }
    void setPhaseAndWords(uint32_t phase, uint32_t word2, uint32_t word3)
    {
        stateWords[1] = phase;
        stateWords[2] = word2;
        stateWords[3] = word3;
    }
    void setStateWords23(uint32_t word2, uint32_t word3)
    {
        stateWords[2] = word2;
        stateWords[3] = word3;
    }
    bool isMode(uint32_t mode) const { return stateWords[0] == mode; }
    bool isModePhase(uint32_t mode, uint32_t phase) const { return isMode(mode) && stateWords[1] == phase; }
    bool isModePhaseWord2(uint32_t mode, uint32_t phase, uint32_t word2) const
    {
        return isModePhase(mode, phase) && stateWords[2] == word2;
    }
    bool isState(uint32_t mode, uint32_t phase, uint32_t word2, uint32_t word3) const
    {
        return isModePhaseWord2(mode, phase, word2) && stateWords[3] == word3;
    }
    void addMode(uint32_t n) { stateWords[0] += n; }
    void addPhase(uint32_t n) { stateWords[1] += n; }
    void addStateWord2(uint32_t n) { stateWords[2] += n; }
    void addStateWord3(uint32_t n) { stateWords[3] += n; }
    void subMode(uint32_t n) { stateWords[0] -= n; }
    void subPhase(uint32_t n) { stateWords[1] -= n; }
    void subStateWord2(uint32_t n) { stateWords[2] -= n; }
    void subStateWord3(uint32_t n) { stateWords[3] -= n; }

    // ---- motion flags: flag n is bit n % 32 (least significant first) of
    // word n / 32; refreshed from the motion layers after every animation
    // step ----
    bool testFlag(uint32_t n) const { return n < 64 && (motionFlags[n >> 5] & (1u << (n & 31))) != 0; }
    void refreshMotionFlags();

    // ---- time rate: three requests {delay, duration, rate} ----
    void requestTimeRate(int32_t duration, float rate, int32_t delay);
    void requestTimeRateWith(Behavior* other, int32_t duration, float rate, int32_t delay);
    void scheduleTimeRate2(int32_t delay, int32_t duration, float rate);
    void scheduleTimeRate3(int32_t delay, int32_t duration, float rate);
    // The second, the third, then the first request's delay counts down;
    // a delay reaching 0 applies its request.
    void tickTimers();

    // ---- collision state {pushed, enabled, write-back, gravity, C} ----
    uint32_t pushCollisionState();
    void popCollisionState();
    bool isCollisionStatePushed() const { return collisionState[0] != 0; }
    virtual void setCollisionEnable(bool on);
    // Object flag bit 2 of the actor and of every driven actor of its part
    // links.
    void setSuspend(bool on);

    // ---- effects ----
    // An effect started for an actor and, while tied to an animation-map id,
    // ended with the two end values once that animation stops.
    struct EffectIntegrationContainer {
        int32_t controller = -1;  // index of the actor's controller; -1 the global service
        uint32_t objId = 0;
        uint32_t objIdAtPose = 0;
        uint32_t effectNumber = 0;
        int32_t mapId = -1;
        float endA = 0.0f;
        float endB = 0.0f;
    };
    using EffectIntegrationList = lib::StaticArray<EffectIntegrationContainer, 32>;
    // flags[1]: the integration list, flags[0]: one controller, flags[2]:
    // the controller container. False when an allocation failed (what was
    // made stays).
    bool createEffectContainers(const uint32_t flags[3]);
    void releaseEspControlers();
    // Controller n; null (logged) outside the array or without one.
    cEspControler* getEspControler(int32_t n) const;
    int32_t espControlerCount() const;
    void setEspControlerParamsById(int32_t n, uint32_t effectId, float a, float b);
    void setEspParamsById(uint32_t effectId, float a, float b) { setEspControlerParamsById(0, effectId, a, b); }
    void setEspControlerParams(int32_t n, float a, float b);
    void reissueIntegratedEffect(const EffectIntegrationContainer& entry);
    bool requestEffectForObjId(uint32_t objId, const EspActorRequest& request);
    bool requestEffectAtPose(uint32_t objId, const EspActorRequest& request);
    EffectIntegrationList* effectIntegrationList() const { return static_cast<EffectIntegrationList*>(effectIntegration); }
    // An effect of the entity's own object id (a tied map id is recorded for
    // the animation step to end it).
    bool requestEffect(const EspActorRequest& request);
    // Effect number effectNo on part 0 of the actor's own model.
    bool requestEffectByNo(uint32_t effectNo);

    // ---- collision lists (from the behaviour heap) ----
    static constexpr uint32_t kCollisionCapacity = 250;
    static constexpr uint32_t kAttackCollisionCapacity = 64;
    static constexpr uint32_t kThirdCollisionCapacity = 64;
    static constexpr uint32_t kPendingHitCapacity = 64;
    using PendingHitList = lib::StaticArray<HitRecord, kPendingHitCapacity>;
    bool createCollisionList();
    bool createAttackCollisionList();
    bool createThirdCollisionList();
    // New empty first and attack lists (the collisions of the old ones
    // released); the two words are not used.
    bool createCollisionLists(uint32_t, uint32_t);
    void releaseCollisionLists();
    bool createCollisionArray();
    void copyCollisionList(lib::Array<Collision*>& out) const;
    void copyAttackCollisionList(lib::Array<Collision*>& out) const;
    bool addCollision(Collision* collision, uint32_t id);
    bool addThirdCollision(Collision* collision, uint32_t id, uint32_t id2);
    void setAttackCollisionsGroup(uint32_t group);
    void setAttackCollisionsGroupByName(const char* text, uint32_t group);
    void setAttackCollisionsKind(uint32_t kind, bool flag);
    void setAttackCollisionsKindOfGroup(uint32_t group, uint32_t kind, bool flag);
    void setAttackCollisionsUserValueByName(const char* text, uint32_t value);
    void addAttackCollisionsFlagsOfGroup(uint32_t group, uint32_t bits);
    void setAttackCollisionsIdOfGroup(uint32_t id, uint32_t group, bool flag);
    void clearAttackCollisionsFlagsOfGroup(uint32_t bits, uint32_t group);
    Collision* findCollisionByTag(uint32_t tag) const;
    // Removes the collisions of the group word (or tag) whose state is 0, 2
    // or 3: unregistered, taken out of their list, deactivated.
    void removeCollisionsOfGroup(uint32_t groupWord);
    void removeCollisionsByTag(uint32_t tag);
    // The attack collisions of a group, at most max; the count.
    uint32_t gatherAttackCollisionsOfGroup(uint32_t group, Collision** out, uint32_t max) const;
    // The contacts of the group's active attack collisions as hit records,
    // appended while the list has room.
    void collectAttackHits(lib::Array<HitRecord>& out, uint32_t group);
    void collectAttackHitsOfGroup(uint32_t group);
    PendingHitList* pendingHits = nullptr;

    // ---- part links: a driven entity's model (or part) follows a driver's ----
    struct Constraints {
        int32_t id = -1;
        EntityHandle driver;
        EntityHandle driven;
        uint32_t driverPart = 0xFFFFFFFFu;  // all ones: the model root
        uint32_t drivenPart = 0xFFFFFFFFu;
        int32_t partNo = -1;
        float rotX = 0.0f, rotY = 0.0f, rotZ = 0.0f;
        Hw::cVec4 offset{};
        uint32_t lateStep = 0;  // 0: before the cloth step, else after it
    };
    using ConstraintList = lib::StaticArray<Constraints, 32>;
    ConstraintList* constraintList() const;
    bool createConstraintList();
    bool addConstraint(int32_t id, Entity* driver, Entity* driven, uint32_t driverPart, uint32_t drivenPart);
    bool addConstraintByPartNo(int32_t id, Entity* driver, Entity* driven, uint32_t driverPart, uint32_t drivenPart,
                               int32_t partNo);
    void removeConstraint(int32_t id);
    void removeConstraintAt(uint32_t n);
    void removeConstraintOfEntity(const Entity* driven);
    bool setConstraintParams(int32_t id, uint32_t driverPart, uint32_t drivenPart);
    bool setConstraintExtra(int32_t id, uint32_t selector);
    Constraints* findConstraintOfEntity(const Entity* driven) const;
    Constraints* findConstraint(int32_t id) const;
    uint32_t getConstraintCount() const;
    // Record n; null outside the list or without one.
    Constraints* getConstraintAt(uint32_t n) const;
    // The driven entity of record id; null without record or once it is gone.
    Entity* getConstraintEntity(int32_t id) const;
    // The record whose driven entity is entity; the list's end when none
    // (null without a list).
    Constraints* findConstraintRecordOfEntity(const Entity* entity) const;
    // Asks every driven entity still alive to be released, then frees the
    // list.
    void releaseConstraintList();
    // The late steps: records with selector 0, then the others.
    void applyConstraintsEarly();
    void applyConstraintsLate();

    // ---- instructions (under instructionLock) ----
    // Empties the list under its lock.
    void clearInstructions();

    // ---- directions and positions ----
    void getFrontVector(Hw::cVec4* out, float scale) const;
    void getSideVector(Hw::cVec4* out, float scale) const;
    void getUpVector(Hw::cVec4* out, float scale) const;
    void getLocalFrontVector(Hw::cVec4* out, float scale) const;
    void getLocalSideVector(Hw::cVec4* out, float scale) const;
    void getLocalUpVector(Hw::cVec4* out, float scale) const;
    void getBackVector(Hw::cVec4* out) const;
    void getDownVector(Hw::cVec4* out, float scale) const;
    void localToWorld(Hw::cVec4* out, const Hw::cVec4& local) const;
    void localToWorldInPlace(Hw::cVec4* inOut) const { localToWorld(inOut, Hw::cVec4(*inOut)); }
    void localToWorldWithOffset(Hw::cVec4* out, const Hw::cVec4& local) const;
    float getSpeed() const;
    float getHorizontalSpeed() const;
    Hw::cVec4 transformPosition(const Hw::cMatrix& m) const;
    void transformMatrix(const Hw::cMatrix& m);
    // Offsets: the local vector (or (0, 0, distance)) turned by the rotation
    // of the angles (a, b, 0), or of the actor's own rotation, in the order
    // Ry x Rx x Rz, then by the base matrix, plus the base matrix's x and z
    // translation. The move forms hand that to addPosition; the point
    // forms return it (w 1).
    void moveForwardBy(float distance);
    void moveForwardByAngles(float distance, float a, float b);
    void moveByLocalVector(const Hw::cVec4& vector, float a, float b);
    Hw::cVec4* getForwardPoint(Hw::cVec4* out, float distance, float a, float b) const;
    Hw::cVec4* getLocalVectorPoint(Hw::cVec4* out, const Hw::cVec4& vector, float a, float b) const;

    // ---- angles and interception ----
    static float stepAngleWithin(float current, float target, float rate, float maxDelta, float minStep);
    static bool stepAngleToward(float* out, float current, float target, float rate, float maxDelta, float minStep);
    static bool stepPositionToward(Hw::cVec4* out, const Hw::cVec4& from, const Hw::cVec4& to, float rate,
                                   float stopDistance, float maxStep);
    float calcYawToLocalPoint(const Hw::cVec4& point) const { return calcYawToLocalPointFrom(point, position); }
    float calcYawToLocalPointFrom(const Hw::cVec4& point, const Hw::cVec4& from) const;
    float calcPitchToLocalPoint(const Hw::cVec4& point) const;
    void calcAnglesToLocalPoint(Hw::cVec3* out, const Hw::cVec4& point) const;
    static void calcInterceptPosition(Hw::cVec4* out, const Hw::cVec4& targetPosition, const Hw::cVec4& targetVelocity,
                                      const Hw::cVec4& shooterPosition, float projectileSpeed, float scale);

    // ---- small services ----
    void allocUniqueIds();
    static uint32_t allocUniqueIdBlock();
    // Refused (false, logged) beyond the array.
    bool pushPartsPair(uint32_t a, uint32_t b, uint32_t capacity);
    void setReferencePose(const Hw::cVec3& pos, const Hw::cVec3& rot)
    {
        referencePosition = pos;
        referenceRotation = rot;
        referencePoseValid = 1;
    }
    void setCollisionScale(float value) { collisionScale = value; }
    uint8_t getByteFlag() const { return byteFlag; }
    void resetCloth();
    bool isCharacterControlOnGround() const;
    // A state machine made for the actor (null when there is no memory).
    StateMachine* createStateMachine();
    // Rigid-body forwarders: nothing (an empty body) without a collection.
    void setRigidBodiesDynamic();
    void setRigidBodiesKeyframed();
    void setRigidBodiesFixed();
    void setRigidBodiesDynamicByPart(int32_t part, int32_t firstOnly);
    void setRigidBodiesKeyframedByPart(int32_t part, int32_t firstOnly);
    void setRigidBodiesFixedByPart(int32_t part, int32_t firstOnly);
    void setRigidBodiesMode(int32_t mode);
    void setRigidBodiesSystemGroup(uint32_t group);
    // The bodies' collision switch (off moves them to the no-collision
    // layer).
    void setRigidBodiesEnable(bool on);
    // The bodies whose name contains the text join (enable) or leave the
    // physics world.
    void setRigidBodiesActiveByName(bool enable, const char* name);
    // Body index of the collection; an empty handle without one or outside.
    void getRigidBodyA(RigidBody* out, int32_t index) const;
    void getRigidBodyB(RigidBody* out, int32_t index) const { getRigidBodyA(out, index); }
    // Model-data group tests: the group value of a key equals value; is 1 or
    // 2 (an absent key answers 2, data without group tables -1).
    static bool isModelGroupValue(const cModelData* data, int32_t key, int32_t value);
    static bool isModelGroupValueOneOrTwo(const cModelData* data, int32_t key);

    // ---- animation slots and animation-map playback ----
    static constexpr uint32_t kMotionOnce = 0x8000000;
    static constexpr uint32_t kMotionNoSequence = 0x400;
    int32_t startMotion(const char* motion, int32_t slot, float interpolation, float speed, uint32_t flags,
                        float startFrame, float rate);
    const AnimationMap::Unit* findMapEntry(int32_t mapId) const;
    const char* getMapMotion(int32_t mapId) const;
    uint32_t isMapEntryLooping(int32_t mapId) const;
    float getMapInterpolation(int32_t mapId) const;
    float getMapStartFrame(int32_t mapId) const;
    uint32_t getMapFlagA(int32_t mapId) const;
    uint32_t getMapFlagB(int32_t mapId) const;
    uint32_t getMapFlagC(int32_t mapId) const;
    // The playback flags of a map entry (0x10000, 0x20000, 64 and
    // 0x8000000 for an entry that does not loop).
    uint32_t getMapEntryFlags(int32_t mapId) const;
    int32_t playAnimation(int32_t mapId, int32_t slot, float interpolation, float speed, uint32_t flags,
                          float startFrame, float rate);
    int32_t playAnimationIfNotActive(int32_t mapId, int32_t slot, float interpolation, float speed, uint32_t flags,
                                     float startFrame, float rate);
    int32_t playAnimationDefault(int32_t mapId);
    int32_t playAnimationDefaultWithInterpolation(int32_t mapId, float interpolation);
    int32_t playAnimationDefaultWithStartFrame(int32_t mapId, float startFrame);
    // Entries of another entity's animation map, the motion taken from that
    // entity's motion sources (playMotionOfEntity*); -1 without that map,
    // the entry or the entity.
    int32_t playEntityAnimationDefault(int32_t mapId, Entity* other);
    int32_t playAnimationFromEntityMap(int32_t mapId, Entity* other, int32_t slot, float interpolation, float speed,
                                       uint32_t flags, float startFrame, float rate);
    int32_t playAnimationFromEntityMapWithObjId(uint32_t objId, int32_t mapId, Entity* other, int32_t slot,
                                                float interpolation, float speed, uint32_t flags, float startFrame,
                                                float rate);
    // The own node of the entry's motion when there is one.
    int32_t playAnimationFromEntityMapIfNotActive(int32_t mapId, Entity* other, int32_t slot, float interpolation,
                                                  float speed, uint32_t flags, float startFrame, float rate);
    int32_t playAnimationFromEntityMapByOwnId(int32_t mapId, Entity* other, int32_t slot, float interpolation,
                                              float speed, uint32_t flags, float startFrame, float rate);
    // The first word is not used (the slot form takes none).
    int32_t playAnimationFromEntityMapOnSlotByOwnId(int32_t, int32_t mapId, Entity* other, int32_t slot,
                                                    float interpolation, float speed, uint32_t flags,
                                                    float startFrame, float rate);
    int32_t startMotionIfNotActiveOnce(const char* motion, int32_t slot, float interpolation, float speed,
                                       uint32_t flags, float startFrame, float rate);
    // startMotion with kMotionOnce added to flags.
    int32_t startMotionOnce(const char* motion, int32_t slot, float interpolation, float speed, uint32_t flags,
                            float startFrame, float rate);
    // The node already playing the motion, else a new start; slot -1 starts
    // nothing and answers -1.
    int32_t startMotionIfNotActive(const char* motion, int32_t slot, float interpolation, float speed,
                                   uint32_t flags, float startFrame, float rate);
    // Drops the slots and, with an animation unit, sets it ready, makes new
    // slots and trades the map for the one of the type object id (without a
    // unit the map stays and there are no slots).
    void loadAnimationMap();
    // The map entry with its own start value (playAnimationDefaultWithStartFrame);
    // -1 without a map.
    int32_t playAnimationMapRate(int32_t mapId);
    // Steps the animation, retires what was tied to stopped animations and
    // refreshes the motion flags (the overridable updateAnimation calls it).
    void stepAnimationSlots();

    // ---- set-up from files ----
    bool loadCloth(const Hw::cFilePackage& package);
    uint32_t loadVersusFilter() const;
    void applyVersusFilter();
    const void* loadItemRate(int32_t id);
    void releaseItemRate(int32_t id);
    const void* registerBattleParameter();
    void unregisterBattleParameter();
    bool loadCollisionFile();
    virtual bool attachUniqueRecord(BehaviorUniqueRecord* record);
    virtual void markReady();
    virtual void markEntityStarted();
    virtual void takeOverFrom(Behavior* source);
    uint8_t collisionFileLoaded = 0;  // rigidBodies made by loadCollisionFile
    // What the set-up from files and the services above made, released
    // (cleanup runs it; a second run does nothing).
    void releaseMemberServices();

private:
    Snapshot snapshot_{};
};

// Whether the class record chain from info meets wanted.
bool ListContains(const ObjClassInfo* info, const ObjClassInfo* wanted);

// The actor as class T (a class with a kClassInfo record), null when it is
// not one or is null.
template <class T>
T* behaviorCast(cObj* obj)
{
    return obj != nullptr && ListContains(obj->getClassInfo(), &T::kClassInfo) ? static_cast<T*>(obj) : nullptr;
}

// Installs the entity entries into the hook tables of the model, animation
// and physics layers.
void installEntityHooks();
// The character controls' entries for their owning actors.
void installBehaviorPhysicsHooks();
// Adds the rows of the actor classes built so far to the class table.
