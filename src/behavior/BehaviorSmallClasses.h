#pragma once
// Small actor classes that override only a few operations of `Behavior` or
// `BehaviorAppBase`, and the operations of the bullet base that the actor
// framework holds (the bullets fill in the rest of that class).
#include <cstdint>

#include "behavior/Behavior.h"
#include "behavior/BehaviorAppBase.h"
#include "behavior/EntityHandle.h"
#include "effect/EspControler.h"

namespace phys {
class Phantom;
}

// Scene objects driven only by their animation.
class BehaviorEs : public Behavior {
public:
    static const ObjClassInfo kClassInfo;
    const ObjClassInfo* getClassInfo() const override;
    bool setup() override;
    void update() override;
    void updateWhilePushed() override { updateAnimation(); }
    void postUpdate() override;
    void lateUpdate() override;
};

// The after-image copy shown behind a fast-moving enemy.
class EmAfterImage : public BehaviorAppBase {
public:
    static const ObjClassInfo kClassInfo;
    static constexpr uint32_t kLoverBandObjId = 0x40002;
    static constexpr float kDrawRate = 0.8f;

    const ObjClassInfo* getClassInfo() const override;
    bool setup() override;
    // Keeps the band and puts the "loverBand" actor into mode 4.
    void spawnLoverBand(int32_t kind, const Hw::cVec4& position, float value);
    void clearLoverBand();

    int32_t bandKind = -1;
    Hw::cVec4 bandPosition{};
    float bandValue = 0.0f;
    EntityHandle bandHandle;
};

// A test actor that plays motion "000".
class BehaviorTest : public BehaviorAppBase {
public:
    static const ObjClassInfo kClassInfo;
    const ObjClassInfo* getClassInfo() const override;
    bool setup() override;
    void update() override { updateAnimation(); }
    void postUpdate() override;
};

// A marker actor with two effect markers; the mode (state word 0) is 1 or
// 2 while the first or second marker shows, 0 for none. A duration of -1
// means no time-out.
class BehaviorLockOnMarker : public Behavior {
public:
    static const ObjClassInfo kClassInfo;
    const ObjClassInfo* getClassInfo() const override;
    bool setup() override;
    void cleanup() override;
    void update() override;
    void postUpdate() override;
    void hideFirstMarker();
    void hideSecondMarker();
    void hideMarkers();
    void setMarkerPosition(const Hw::cVec4& position, bool restart);
    // Ends marker i (0 or 1): its effects are told (1.0, 0.0).
    void endMarker(int i) { markers[i].broadcastParams(1.0f, 0.0f); }

    cEspControler markers[2];
    float duration = -1.0f;
    float remaining = -1.0f;
};

// The organ object the player's grab handling takes; its set-up, clean-up
// and update are the projectile system's.
class BehaviorDatsu : public Behavior {
public:
    static const ObjClassInfo kClassInfo;
    static constexpr float kAgeLimit = 250.0f;
    static constexpr float kAgeEnd = 6000.0f;
    static constexpr float kColorPeriod = 30.0f;

    struct LinkRecord {
        EntityHandle linkHandle;
        uint32_t linkWord = 0;
        float linkValue = 0.0f;
        float age = 0.0f;
        uint32_t screenTracking = 0;
    };

    const ObjClassInfo* getClassInfo() const override;
    void preUpdate() override {}

    void stepTakeOut();  // the step of the sequence variant
    void stepTakeOut0();
    void stepTakeOut1();
    void stepTakeOut2();
    void stepTakeOut3();
    // Advances the colour timer by the global rate and colours the meshes.
    void updateDatsuColor(float globalRate);
    // The colour (alpha, red, green, blue bytes) of a kind at a timer value.
    static uint32_t datsuColor(int32_t kind, float timer);
    // The effect id the colour kind selects.
    static uint32_t datsuEffectId(int32_t kind);
    void setDatsuEffect();
    void startDatsuMode1();
    bool isDatsuMode1() const { return stateWords[0] == 1; }
    bool isDatsuAgeOver() const { return link.age > kAgeLimit; }
    void storeDatsuPosition(const Hw::cVec4& v) { datsuPosition = v; }
    void setDatsuPosition(const Hw::cVec4& v)
    {
        if (held == 0) datsuPosition = v;
    }
    const Hw::cVec4& getDatsuPosition() const { return datsuPosition; }
    void holdDatsu() { held = 1; }
    void releaseDatsu() { held = 0; }

    int32_t sequenceVariant = 0;
    int32_t colorKind = 0;
    float colorTimer = 0.0f;
    uint32_t meshVisibilityHold = 0;
    LinkRecord link;
    LinkRecord link2;
    uint32_t clothWord = 0;
    Hw::cVec4 datsuPosition{};
    uint32_t held = 0;
    cEspControler effectControler;

private:
    void stepPhaseAfterMotion();
    void stepTimeRatePhases(bool phaseGroupTest);
};

// The base of bullets and projectiles: the operations the actor framework
// holds. Its members, set-up, movement and hit handling are the bullets'.
class BehaviorBulletBase : public Behavior {
public:
    static const ObjClassInfo kClassInfo;
    static constexpr uint32_t kDefaultPieceId = 0x4200B;
    static constexpr uint32_t kModeRemoved = 100;
    static constexpr uint32_t kNoPath = 0xFFFF;
    static constexpr uint32_t kHeldCapacity = 16;
    static constexpr float kPhantomRadius = 0.7f;
    static constexpr uint32_t kPhantomLayer = 6;
    static constexpr uint32_t kKindStartStep = 17;

    const ObjClassInfo* getClassInfo() const override;
    void fillDefaultIds(uint32_t* entries, uint32_t ignored, int32_t count) override;
    void postUpdate() override;
    void lateUpdate() override;
    virtual void onBulletHitRecord(const void* hit, uint32_t flags)
    {
        (void)hit;
        (void)flags;
    }

    void setTarget(Entity* target, int32_t part, const Hw::cVec4& offset);
    void setTargetFlag(uint32_t value) { targetFlag = value; }

    // Steps of the bullets' own update.
    void stepRemoval();
    void stepOwnerWatch();
    // How many items a drop kind gives (0 for kinds without a group).
    static int32_t dropCountOf(int32_t kind);
    // Run once by the set-up of downloadable bullets: the collision file's
    // bodies and the phantom around the bullet.
    void setupPhysics();
    void releaseHeldEntities();

    // Path queries; 0 while the bullet has no path. Toward the target point
    // (when one is set), toward the bullet's own block, and about a point.
    int32_t queryPathToTarget() { return runPathQuery(false); }
    int32_t queryPathToBlock() { return runPathQuery(true); }
    int32_t queryPathPoint(const Hw::cVec4& point) const;
    // The collision of the body collection switched with the rest.
    void setCollisionEnable(bool on) override;

    uint32_t removalWord = 0;
    uint32_t tiedToOwner = 0;
    EntityHandle ownerHandle;
    uint32_t bulletKind = 0;
    uint32_t targetWord = 0;
    uint32_t startFlags = 0, startFlags2 = 0;
    uint32_t targetFlag = 0;
    EntityHandle targetHandle;
    int32_t targetPart = -1;
    Hw::cVec4 targetOffset{};
    // The part the custom bodies follow (-1 none).
    int32_t bodyPart = -1;
    uint32_t pathId = kNoPath;
    uint32_t pathSubId = 0;
    uint32_t hasTargetPoint = 0;
    Hw::cVec4 targetPoint{};
    int32_t targetPointPart = -1;
    uint32_t pathBlock[8] = {};
    uint32_t pathResult = 0;
    phys::Phantom* phantom = nullptr;
    EntityHandle held[kHeldCapacity];
    // The start step of kind 17 with its target word and two values.
    float startValues[2] = {};

private:
    int32_t runPathQuery(bool towardBlock);
    void driveCustomBodies();
};

// A bullet actor with 25 groups of 10 projectile records.
class BehaviorBalkan : public BehaviorBulletBase {
public:
    static const ObjClassInfo kClassInfo;
    static constexpr uint32_t kGroups = 25, kPerGroup = 10;
    struct ProjectileRecord {
        uint8_t activeBits = 0;  // bit 0: active
        uint32_t id = 0;
        uint32_t hit = 0;
        Hw::cVec4 position{};
    };
    // What a hit hands over.
    struct Hit {
        uint32_t id = 0;
        Hw::cVec4 position{};
    };
    const ObjClassInfo* getClassInfo() const override;
    void onBulletHitRecord(const void* hit, uint32_t flags) override;
    ProjectileRecord records[kGroups][kPerGroup] = {};
};

// An actor whose motion drives the game camera in scripted player moves.
class BehaviorCamera : public BehaviorAppBase {
public:
    static const ObjClassInfo kClassInfo;
    static constexpr uint32_t kPlayOnce = 0x8000000;
    static constexpr uint32_t kNameSize = 48;

    const ObjClassInfo* getClassInfo() const override;
    bool setup() override;
    void cleanup() override;
    void update() override;
    void postUpdate() override;
    void frameHookB() override {}
    // Starts camera motion `number` of the actor's type on slot 0; false
    // without a unit, for a name that does not fit or when it does not
    // start.
    bool playCameraMotion(uint32_t number, float startFrame, uint32_t flags);
    // The "BridgeRun" node played once, then the three named motions on it.
    void playBridgeRun(const char* name1, const char* name2, const char* name3);

    // The user flag of the unit that marks it camera-driven (bit 1).
    static constexpr int32_t kCameraDrivenFlag = int32_t(0x80000000u | 0x2u);

    // Formats "%s_%04x.mot" of the type id text and the number; false (out
    // empty, logged) when it does not fit.
    static bool formatMotionFile(char (&out)[kNameSize], const char* typeText, uint32_t number);
    // "%04x" and "ET0002_%04x.mot" of the number.
    static bool formatMotionName(char (&out)[kNameSize], uint32_t number);
    static bool formatEventFile(char (&out)[kNameSize], uint32_t number);
    // The motion speed from the player's x against the linked point's x.
    static float controlSpeed(int32_t mode, float playerX, float pointX, float tolerance, float delta);
    // 2 x blend - 1 of z clamped between from and to.
    static float progressBlend(float z, float from, float to);
    void setProgressTrack(float from, float to)
    {
        progressTracking = 1;
        progressFrom = from;
        progressTo = to;
    }
    void stopCameraMotion();

    uint32_t motionNumber = 0;
    uint32_t playState = 1;
    uint32_t playFlags = 0;
    uint32_t progressTracking = 0;
    float progressFrom = 0.0f, progressTo = 0.0f;
    int32_t speedMode = -1;
    float speedTolerance = 0.0f, speedDelta = 0.0f;
    EntityHandle linkedHandle;
    uint32_t keepCameraFlag = 0;
    float lastSpeed = 1.0f;
    float lastBlend = 0.0f;
};
