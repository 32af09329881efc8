#pragma once
// The base of every stage object that is not a character: scenery that can
// be broken or cut, containers, doors, props that can be carried and
// thrown. It adds the rigid bodies of the object's "_col.hkx", the damage
// rigid list of its "_DRInfo.bxm" (hits break it in levels), the switches
// of its "_param.bxm", the looping set-object sound, registration as a cut
// and lock-on target, hide groups, the carry-and-throw protocol and the
// pushing aside by enemies.
#include <cstdint>

#include "behavior/Behavior.h"

class DamageRigidList;
class cEspControler;
class cXml;

class BehaviorBgBase : public Behavior {
public:
    static const ObjClassInfo kClassInfo;

    // Object flag bits of stage objects.
    static constexpr uint32_t kObjHasDamageList = 0x80000;
    // Model flags read at set-up.
    static constexpr uint32_t kModelPhysicsDrives = 0x2000000;
    // User flag of bodies whose recorded motion type comes back after carrying.
    static constexpr uint32_t kBodyKeepMotionA = 0x20000;
    static constexpr uint32_t kBodyKeepMotionB = 0x40000;
    static constexpr uint32_t kCutPieceObjId = 0x42000;
    static constexpr float kPushedLife = 10.0f;
    static constexpr float kThrowTime = 180.0f;
    static constexpr uint32_t kThrowCountdown = 3;

    // The attack parameters of a thrown object.
    struct MotionParam {
        uint32_t attackId = 0;
        uint32_t attackValue = 0;
        uint8_t options[9] = {};
        uint8_t kind = 0;
    };

    BehaviorBgBase();
    ~BehaviorBgBase() override;

    const ObjClassInfo* getClassInfo() const override;

    // ---- overrides ----
    void enable() override;
    void disable() override;
    void setParam(int32_t value) override;
    void onBreak() override;
    void markReady() override;
    void onObjIdChange(uint32_t id) override;
    bool setup() override;
    void cleanup() override;
    void preUpdate() override;
    void update() override;
    void postUpdate() override;
    void lateUpdate() override;
    void lastUpdate() override;
    void objectHookA() override {}
    uint32_t isCollisionEnabled() override;
    uint32_t hasCollision() override { return 0; }
    uint32_t queryHookG(uint32_t, Entity*) override { return 0; }
    void hookC(uint32_t a, uint32_t b, uint32_t c) override;
    bool attachToParent(Entity* parent, int32_t partIndex) override;
    void detachFromParent() override;
    void dropFromParent(const Hw::cVec4& linearVelocity) override;
    // The throw toward a point.
    using Behavior::hookD;
    virtual void hookD(const Hw::cVec4& target);
    void hookF(uint32_t, uint32_t) override {}
    void fillDefaultIds(uint32_t* entries, uint32_t ignored, int32_t count) override;
    bool queryHookAD() override;
    void hookP(uint32_t) override { brokenOnce = 1; }

    // Whether a cut hit counts: with CutZanMode a hit whose cut-test word
    // (the first cut word) is 0 at once; otherwise the lock-on test of the
    // cut services.
    bool checkHitByCut(const HitRecord* hit) override;

    // The collision switch of the character control and the bodies (the
    // framework's switch does the character control only).
    void setCollisionEnable(bool on) override;

    // ---- new operations ----
    virtual void setHideGroup(uint32_t objId);
    virtual void linkActor(Entity* actor, uint32_t word);
    virtual void fillCutPieceRecord(const void* info, uint32_t* record);

    void setRigidModeFlags(uint32_t physicsDrives, uint32_t objectDrives, uint32_t follow);
    void clearRigidModeFlags() { physicsDrivesObject = objectDrivesPhysics = followParts = 0; }
    void setFollowParts(uint32_t value) { followParts = value; }
    void hideMeshesNamed(const char* text);
    void showAppearMeshes();
    void showHideMeshes();
    void pushByContact();
    bool pushByContactHeld();
    void resetBodyMotionTypes();
    void createThrowAttack();
    void checkThrowLanding(bool countTimer);
    void stepThrow();
    bool hasDamageLevel(uint8_t level) const;
    bool forceDamageBreak(uint32_t index, uint8_t level);
    bool countDownPushedLife();
    void releaseLinkedActor();
    void enableWithOptions(uint32_t options);
    void disableWithOptions(uint32_t options);
    void stopCarryAndBreak();
    // The model's skip test: its level of detail is lost (out of sight).
    bool isModelSkipped() const { return lod.level < 0; }
    // Whether the hide group hides the object this frame.
    bool isHiddenByGroup() const;
    // Reads the "_param.bxm" switches.
    void readParamFile(const cXml& xml);

    // ---- members ----
    uint32_t hideGroupEnabled = 0;
    uint32_t hideGroupMask[4] = {};
    DamageRigidList* damageList = nullptr;
    cEspControler* damageEffects = nullptr;
    uint32_t needlessApplyRigidBody = 0;
    uint32_t installationKeyframed = 0;
    uint32_t rideCheckActivate = 0;
    int32_t autoSePlay = 0;
    uint32_t setObjSoundHandle = 0;
    uint32_t physicsDrivesObject = 0;
    uint32_t objectDrivesPhysics = 0;
    uint32_t followParts = 0;
    uint32_t cutZanMode = 0;
    uint32_t pushed = 0;
    float pushedLife = 0.0f;
    uint32_t bgWordA = 0;
    Hw::cVec4 throwTarget{};
    Hw::cVec3 throwStep{};
    uint32_t throwCountdown = 0;
    MotionParam motionParam;
    float throwTimer = 0.0f;
    uint32_t qteAlarm = 0;
    uint32_t enemyNoBreak = 0;
    // Layout data of the "_sco.bxm" (the file, kept for the layout readers).
    const void* layoutData = nullptr;
    uint32_t layoutSize = 0;
    float zanTargetEnableRange = 3.0f;
    float zanTargetRad = 10.0f;
    float zanTargetHomingRange = 1.0f;
    uint32_t zanTargetDisp = 0;
    int32_t cutTargetId = -1;
    int32_t lockonTargetId = -1;
    EntityHandle linkedActor;
    void* cutPieces = nullptr;
    uint8_t brokenOnce = 0;
    uint32_t bgWordB = 0;
    // The word after droppedFromParent: a throw toward a point runs.
    uint32_t thrown = 0;

protected:
    void stopSetObjSound();
};

// Formats into a 256-byte text.
void formatString256(char* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
