#pragma once
// The base of every enemy: what all enemies share on top of the fighting
// actor (the caution state machine, the link to a separate body actor,
// the per-frame relation to the player, the fall-and-hover movement step,
// the out-of-view timer, cut-piece bookkeeping, kill marking).
#include <cstdint>

#include "behavior/BehaviorAppBase.h"
#include "behavior/EnemyCautionState.h"
#include "system/thread/CriticalSection.h"

class BehaviorEmBase : public BehaviorAppBase {
public:
    static const ObjClassInfo kClassInfo;
    const ObjClassInfo* getClassInfo() const override { return &kClassInfo; }

    // One record per cut piece: part masks (pieces' parts, severed parts),
    // the object id of the actor the piece becomes, its index, and -1.
    struct CutPieceRecord {
        uint32_t partWords[6] = {};
        uint32_t objId = 0;
        uint32_t pieceIndex = 0;
        int32_t initial = -1;
    };
    static constexpr uint32_t kGenericPieceId = 0x42000;

    uint32_t tryHookL() override;
    uint32_t queryHookM() override { return reactionLatch; }
    uint32_t queryHookN() override { return 1; }
    uint32_t queryHookU() override { return 1; }
    uint32_t queryHookV() override { return 1; }
    void appHook() override;
    // The relation to the player, the frame, the impulse, then the
    // fall-and-hover step.
    void update() override;

    // Hit points 100, the pending-hit buffer, the enemy lock, the active
    // enemy list, movement and enemy defaults.
    bool setup() override;
    void cleanup() override;
    // Caches the player, stores the frame's time rate, clears the reaction
    // latch and handles the pending hits before the fighting actor's step.
    void preUpdate() override;
    // Another actor's hit reaches the enemy only through this: appended to
    // the pending-hit buffer under the enemy lock; false when it is full
    // (or there is no buffer).
    bool postPendingHit(const HitRecord& hit);
    // The pending hits, moved out under the enemy lock; the count.
    uint32_t takePendingHits(HitRecord* out, uint32_t max);
    void enable() override;
    void disable() override;
    void spawnHitEffect(const HitRecord* hit, uint32_t flags, Behavior* owner) override;
    void spawnHitEffectSimple(uint32_t effectNumber, const HitRecord* hit, uint32_t partWord,
                              const HitEffectRequest* request, Behavior* owner) override;

    // What the cutting system tells of one piece: its actor's type and the
    // parts it holds and had severed (bits 0-63 = parts 2-65).
    struct CutPieceInfo {
        uint32_t typeId = 0;
        uint64_t partMask = 0;
        uint64_t severedMask = 0;
    };
    // Names each piece's actor (entries of three words: object id, object
    // id of the source, keep word). The piece of this enemy's type with the
    // most unsevered parts (ties: the later one) stays this enemy, or its
    // body; the others of its type become generic pieces. Releases the
    // enemy when none stays. The index of the piece kept, -1 for none.
    int32_t fillDefaultIds(uint32_t* entries, const CutPieceInfo* infos, uint32_t count);

    // The life countdown: bit 0 running, 1 first threshold passed, 2 second
    // threshold passed, 3 expired, 4 expiry taken.
    void startLifeCountdown(int32_t total, float fraction1, float fraction2);
    void tickLifeCountdown(int32_t amount);
    int32_t getLifePhase() const;
    bool isLifePhase3() const { return (lifeState & 1) != 0 && getLifePhase() == 3; }
    bool isLifePhase2() const { return (lifeState & 1) != 0 && getLifePhase() == 2; }
    bool isLifePhase1() const { return (lifeState & 1) != 0 && getLifePhase() == 1; }
    bool takeLifeExpired();
    // Counts frames; from the fourth call on answers true (the frame whose
    // model parts are checked). The counter wraps at 10000.
    bool tickPeriodicCheck();
    Behavior* getBodyBehavior() const;

    // Once per life: marks the member in the enemy-set table (nothing more
    // when it already is) and, with notify, counts the kill (method 3 while
    // the forced-kill-method flag is set).
    virtual void markDefeated(uint32_t killKind, uint32_t killMethod, bool notify);

    // Whether part 0 has been off the current render target for at least
    // the frames (the timer counts in time-rate steps and resets while the
    // part is on screen).
    virtual bool isOutOfViewFor(float frames);

    virtual bool processPendingHits() { return false; }
    virtual bool canPlayMotion() { return true; }
    virtual void onEnemyEvent(uint32_t, uint32_t, uint32_t) {}
    virtual void fillCutPieceRecord(const void* pieceInfo, CutPieceRecord* record);
    virtual void clearLockonTested() { lockonTested = 0; }
    virtual void requestDefaultAction() {}
    virtual void resumeDefaultAction() { requestDefaultAction(); }
    virtual uint32_t getEnemyStateCode() { return 0; }
    uint32_t getValueB() override { return lockonTested; }

    // The relation to the cached player (zeroed squared distances without
    // one).
    void updatePlayerRelation();
    // Movement defaults of set-up: landed, V = (0, -0.01, 0), gravity 0.01,
    // no hover, no impulse.
    void resetMovement();
    // Adds the impulse to the position and damps it by 0.6^rate.
    void applyImpulse(float rate);

    uint32_t debrisValue = 0;
    uint32_t debrisWord = 0;
    // Set once the enemy holds an enemy-kind cut target (one per enemy).
    uint32_t cutTargetMark = 0;
    // Set once a cut-and-take piece was taken from the enemy.
    uint32_t datsuTakenMark = 0;


    // Hover after a jump.
    Hw::cCriticalSection enemyLock;
    uint32_t hoverPending = 0;
    float hoverTime = 0.0f;
    float hoverCountdown = -1.0f;
    uint32_t lockonTested = 0;
    EntityHandle body;
    // The player cache and the relation to the player.
    BehaviorAppBase* playerApp = nullptr;
    Entity* playerEntity = nullptr;
    float playerDistance2 = 0.0f;
    float playerHorizontalDistance2 = 0.0f;
    float playerHeightDiff = 0.0f;
    float playerHeightDiffAbs = 0.0f;
    float playerYaw = 0.0f;
    float playerYawAbs = 0.0f;
    float outOfViewTime = 0.0f;
    uint32_t lifeState = 0;
    int32_t lifeRemaining = 0;
    int32_t lifeThreshold1 = 0;
    int32_t lifeThreshold2 = 0;
    int32_t lifeTotal = 0;
    float periodicCounter = 0.0f;
    uint32_t periodicStarted = 0;
    uint32_t releaseWithBody = 0;
    // The enemy-set membership: room, set and member numbers and the key
    // the set table knows the member by; the defeat-reported word.
    int32_t setRoom = 0;
    int16_t setNumber = 0;
    int16_t setMember = 0;
    uint32_t setKey = 0;
    uint32_t defeatReported = 0;
    // The state words and cut bytes captured when the enemy was cut.
    int32_t cutStateWords[4] = {-1, -1, -1, -1};
    cEnemyCautionStateManager caution;
    uint32_t reactionLatch = 0;
    uint32_t forcedKillMethod = 0;
    // Movement words the fall-and-hover step uses.
    float gravity = 0.01f;
    float frameTimeRate = 1.0f;
    uint32_t fallWord = 0;
    Hw::cVec4 impulse{};

    // Alarm stage (0 calm, 1 caution, 2 alert) and its countdown, written
    // by the caution transitions; the caution level mirrored every frame.
    int32_t alarmStage = 0;
    int32_t alarmCountdown = 0;
    int32_t cautionLevel = 0;
    // The word kept from the creation parameters that perception events
    // carry.
    int32_t senseCreationWord = -1;

    // The action request the enemy's own logic consumes.
    static constexpr uint8_t kActionRequested = 0x1;
    static constexpr uint8_t kActionBlocked = 0x8;
    // Raises the action request unless it is blocked.
    void requestAction()
    {
        if ((actionRequest & kActionBlocked) == 0) actionRequest |= kActionRequested;
    }
    // The request level is at least n and the request state is 2 or -1.
    bool isActionLevelReached(uint8_t n) const
    {
        return actionLevel >= n && (actionState == 2 || actionState == -1);
    }
    uint8_t actionRequest = 0;
    uint8_t actionLevel = 0;
    int32_t actionState = 0;
};

// The armoured unit enemy: the target request its team hands it.
class Em0060 : public BehaviorEmBase {
public:
    static const ObjClassInfo kClassInfo;
    const ObjClassInfo* getClassInfo() const override { return &kClassInfo; }

    // Raises the request; the entity's handle when one is given (else the
    // old one stays), the point and the mode.
    void setTargetRequest(const Entity* target, const Hw::cVec4& point, uint32_t mode);

    // The handle and point go to the fighting actor's target members.
    uint32_t targetRequest = 0;
    uint32_t targetMode = 0;
};

// The downloadable enemies' base: its damage scaling. Thin until it exists.
class EmBaseDLC : public BehaviorEmBase {
public:
    static const ObjClassInfo kClassInfo;
    const ObjClassInfo* getClassInfo() const override { return &kClassInfo; }
    uint32_t damageScaling = 0;
    float damageScale = 1.0f;
};
