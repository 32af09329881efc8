#pragma once
// The record through which every walking actor moves: a character proxy in
// the physics world with a capsule, cylinder or sphere phantom, placed
// between its owner (the foot point) and the body centre.
#include <cstdint>

#include "havok/cast/RayCastWork.h"
#include "platform/physics/CharacterProxy.h"

class Behavior;
class Entity;
class cModelBase;
class cParts;
class CharacterProxyListener;
class CharacterControlPointCollector;

// What the control reads of its owner; the game installs the entries. An
// unset entry gives the least answer (false, 0, null).
namespace CharacterOwner {
struct Services {
    bool (*position)(Behavior* owner, float out[4]) = nullptr;
    // The model's X, Y and Z angles.
    bool (*angles)(Behavior* owner, float out[3]) = nullptr;
    // Row-vector matrices: three rotation rows, then the translation row.
    bool (*worldMatrix)(Behavior* owner, float out[16]) = nullptr;
    bool (*baseMatrix)(Behavior* owner, float out[16]) = nullptr;
    uint32_t (*systemGroup)(Behavior* owner) = nullptr;
    Entity* (*entity)(Behavior* owner) = nullptr;
    // The behavior's model.
    cModelBase* (*model)(Behavior* owner) = nullptr;
    // Write-back of a step: the owner's new foot point.
    void (*setPosition)(Behavior* owner, const float position[4]) = nullptr;
    // The model's X, Y and Z angles written back (a riding owner's turn).
    void (*setAngles)(Behavior* owner, const float angles[3]) = nullptr;
};
void setServices(const Services& services);
const Services& services();
}  // namespace CharacterOwner

struct CharacterControl {
    enum ShapeType : uint32_t { kCapsule, kCylinder, kSphere };
    static constexpr uint32_t kMaxSubControls = 8;
    static constexpr uint32_t kNoCollisionLayer = 31;
    static constexpr float kMaxSlope = 1.0471973f;
    static constexpr float kKeepDistance = 0.02f;
    static constexpr uint32_t kUserPlanes = 8;
    static constexpr uint32_t kFlagDisabled = 0x1, kFlagRideCheckOff = 0x2, kFlagDestroy = 0x4;
    static constexpr uint32_t kStateRiding = 0x1, kStateRegistered = 0x2, kStateSurfaceValid = 0x8;

    phys::CharacterProxy* proxy = nullptr;
    CharacterProxyListener* proxyListener = nullptr;
    phys::SurfaceInfo surface;
    CharacterControl* subControls[kMaxSubControls] = {};
    uint32_t subControlCount = 0;
    phys::RigidBody* rideBody = nullptr;
    float bodyPosition[4] = {};
    float position[4] = {};
    float offsetPosition[4] = {};
    float ownVelocity[4] = {};
    float* velocity = ownVelocity;
    float offsetRotation[4] = {};
    Behavior* owner = nullptr;
    float gravityAcceleration = 0.0f;
    float height = 0.0f;
    float radius = 0.0f;
    uint32_t systemGroup = 0;
    uint32_t gravityOff = 0;
    uint32_t velocityInOwnerFrame = 1;
    uint32_t writeBack = 0;
    uint32_t layer = 0;
    uint32_t collisionEnabled = 1;
    uint32_t stickToGround = 0;
    uint32_t savedLayer = 0;
    uint32_t unwalkableSupportCount = 0;
    uint32_t airborneCount = 0;
    CharacterControlPointCollector* castCollector = nullptr;
    CharacterControlPointCollector* startPointCollector = nullptr;
    float rideVelocity[4] = {};
    RayCastHandle rideCheck;
    phys::Shape* changedShape = nullptr;
    uint32_t flags = kFlagRideCheckOff;
    uint32_t state = 0;
    float timeRate = 1.0f;
    float pushDisplacement[4] = {};
    float pushDecay = 0.0f;
    float velocityGain = 0.0f;
    float maxAcceleration = 0.0f;
    float maxSpeed = 0.0f;
    float previousPosition[4] = {};
    float currentPosition[4] = {};
    uint32_t heightFromParts = 0;
    int32_t heightPartA = -1, heightPartB = -1;
    uint32_t rotationFromPart = 0;
    int32_t rotationPart = -1;
    ShapeType shapeType = kCapsule;

    CharacterControl() = default;
    ~CharacterControl();
    CharacterControl(const CharacterControl&) = delete;
    CharacterControl& operator=(const CharacterControl&) = delete;

    // Creators for an actor: at its position, in its system group,
    // registered with the manager.
    static CharacterControl* createForBehavior(Behavior* behavior, float height, float radius, float mass,
                                               float tuning, uint32_t tag, uint32_t layer, const float* offset);
    static CharacterControl* createCylinderForBehavior(Behavior* behavior, float height, float radius, float mass,
                                                       float tuning, uint32_t tag, uint32_t layer, const float* offset);
    static CharacterControl* createSphereForBehavior(Behavior* behavior, float radius, float mass, float tuning,
                                                     uint32_t tag, uint32_t layer, const float* offset);
    // Unregistered controls in the parent's list (gravity off); null unless
    // the parent is registered, and when it holds 8 already.
    static CharacterControl* addSubCapsule(CharacterControl* parent, Behavior* owner, const float* position,
                                           float height, float radius, float mass, float tuning, uint32_t tag,
                                           uint32_t layer, uint32_t group, const float* offset);
    static CharacterControl* addSubCylinder(CharacterControl* parent, Behavior* owner, const float* position,
                                            float height, float radius, float mass, float tuning, uint32_t tag,
                                            uint32_t layer, uint32_t group, const float* offset);
    static CharacterControl* addSubSphere(CharacterControl* parent, Behavior* owner, const float* position,
                                          float radius, float mass, float tuning, uint32_t tag, uint32_t layer,
                                          uint32_t group, const float* offset);
    // The shared creator body; null (nothing left anywhere) on failure.
    static CharacterControl* create(ShapeType type, Behavior* owner, const float* position, float height, float radius,
                                    uint32_t tag, uint32_t layer, uint32_t group, const float* offset, bool registered);

    bool initialize(phys::Shape* shape, Behavior* owner, const float* position, const float* body, uint32_t tag,
                    uint32_t layer, uint32_t group, bool registered);
    bool createCharacterProxy(phys::Shape* shape, const float* body, uint32_t tag, uint32_t filterInfo);

    // Placement.
    void bodyPositionFromOwner(float out[4], const float ownerPosition[4]) const;
    void ownerPositionFromBody(float out[4], const float body[4]) const;
    void getOwnerPosition(float out[4]) const;
    void getBodyPosition(float out[4]) const;
    void setBodyPosition(const float body[4]);
    phys::Transform getBodyTransform() const;
    void setBodyTransform(const phys::Transform& transform);
    phys::Phantom* getCollidable() const;
    phys::Shape* getShape() const;
    void setPosition(const float ownerPosition[4], bool zeroVelocity);
    void setTransform(const float ownerPosition[4], const float matrix[16]);
    void syncFromBody();
    void enable();
    void disable();
    void setCollisionEnable(bool on);
    void requestDestroy() { flags |= kFlagDestroy; }
    void disableRideCheck();
    void enableRideCheck();
    bool isEnabled() const { return !(flags & kFlagDisabled); }
    bool isActive() const { return owner && !(flags & kFlagDisabled); }
    bool isRideCheckTarget() const { return owner && !(flags & (kFlagDisabled | kFlagRideCheckOff)); }
    bool isRegistered() const { return state & kStateRegistered; }
    // Destroys the sub-controls and the proxy and frees the record.
    static void destroy(CharacterControl* control);

    // Velocity and motion.
    void setVelocity(const float v[4]);
    void setHorizontalVelocity(const float v[4]);
    void setVerticalVelocity(float y) { velocity[1] = y; }
    void addVerticalVelocity(float y) { velocity[1] += y; }
    void addHorizontalVelocity(const float v[4]);
    void clearVelocity();
    void clearHorizontalVelocity();
    void setVelocityStorage(float* storage) { velocity = storage; }
    void setGravityEnable(bool on);
    void setVelocityInOwnerFrame(bool on) { velocityInOwnerFrame = on; }
    bool isVelocityInOwnerFrame() const { return velocityInOwnerFrame != 0; }
    void setWriteBackToOwner(bool on) { writeBack = on; }
    float getTimeRate() const { return timeRate; }
    void getFrameDisplacement(float out[4]) const;

    // Shape placement relative to the owner.
    void setOffsetPosition(const float v[4]);
    const float* getOffsetPosition() const { return offsetPosition; }
    void setOffsetRotation(const float v[4]);
    void clearOffsetRotation();
    void setHeightFromParts(bool on) { heightFromParts = on; }
    void setHeightPartsNo(int32_t a, int32_t b) { heightPartA = a, heightPartB = b; }
    void setFollowPartsRotation(bool on) { rotationFromPart = on; }
    void setRotationPartsNo(int32_t n) { rotationPart = n; }

    // Shape size, changed in place and applied at the next step.
    void setRadius(float r);
    void setHeight(float h);
    void setRadiusAndHeight(float r, float h);
    float getHalfRadius() const { return radius * 0.5f; }
    void setChangedShape(phys::Shape* shape) { changedShape = shape; }
    void applyShapeChange();
    void reinsertWithShape(phys::Shape* shape);

    // Collision filter of the phantom.
    void setCollisionFilterInfo(uint32_t info);
    uint32_t getCollisionFilterInfo() const;
    void setLayerAndGroup(uint32_t layer, uint32_t group);
    void setCollisionLayer(uint32_t layer);
    void setSystemGroup(uint32_t group);

    // Flags in the phantom's record.
    void setVersusFilterEnable(bool on);
    void addUserFlags(uint32_t bits);
    void removeUserFlags(uint32_t bits);
    uint32_t getUserFlags() const { return readField(0); }
    uint32_t testUserFlags(uint32_t mask) const { return readField(0) & mask; }
    void addAttribute(uint32_t bits);
    void removeAttribute(uint32_t bits);
    void setAttribute(uint32_t value);
    uint32_t getAttribute() const { return readField(1); }
    uint32_t testAttribute(uint32_t mask) const { return readField(1) & mask; }
    void addVersusFilter(uint32_t bits);
    void removeVersusFilter(uint32_t bits);
    uint32_t getVersusFilter() const { return readField(2); }
    uint32_t testVersusFilter(uint32_t mask) const { return readField(2) & mask; }
    void setUserDataField3(uint32_t value);
    void addUserDataField3Bits(uint32_t bits);
    void removeUserDataField3Bits(uint32_t bits);
    uint32_t getUserDataField3() const { return readField(3); }
    uint32_t testUserDataField3(uint32_t mask) const { return readField(3) & mask; }
    void setUserDataField7(uint32_t value);
    void addFlagValue(uint32_t bits);
    void removeFlagValue(uint32_t bits);
    uint32_t getFlagValue() const { return readField(10); }
    uint32_t testFlagValue(uint32_t mask) const { return readField(10) & mask; }

    // Kit proxy parameters.
    void setCharacterMass(float m);
    float getCharacterMass() const;
    void setCharacterStrength(float f);
    float getCharacterStrength() const;
    float getKeepDistance() const;
    void setMaxSlope(float angle);
    void setUp(const float v[4]);

    // Results of the last step.
    bool isSupported() const { return surfaceIs(phys::SurfaceInfo::SUPPORTED); }
    bool isUnsupported() const { return surfaceIs(phys::SurfaceInfo::UNSUPPORTED); }
    bool isSliding() const { return surfaceIs(phys::SurfaceInfo::SLIDING); }
    void forceSupported();
    // 0 supported, 1 unsupported, 2 sliding, 3 no step yet.
    uint32_t getSupportState() const;
    bool getGroundNormal(float out[4]) const;
    const phys::SurfaceInfo& getSurfaceInfo() const { return surface; }
    bool isRiding() const { return state & kStateRiding; }
    phys::RigidBody* getRideBody() const { return rideBody; }
    Entity* getRideEntity() const;
    // The model part the ride body moves; null when a link is missing or
    // the body names no part.
    cParts* getRideParts() const;

    // Collectors.
    bool createCollectors();
    void releaseCollectors();
    void setCollectors(CharacterControlPointCollector* cast, CharacterControlPointCollector* start);
    void resetCollectors();

    // The frame's step of the control and its sub-controls (dt never 0):
    // the move towards the owner, placement, orientation and write-back.
    void update(float dt, float invDt);
    // One kit move towards the owner's target foot point: root motion, push,
    // gravity and the control's own velocity, the walkable support test,
    // the speed limit.
    void integrate(const float target[4], float dt, float invDt);

    // Immediate checks of a copy of the shape against the world, on the
    // calling thread; the proxy is left as it is. `expanded` grows the copy
    // by the keep distance.
    phys::Shape* createShapeCopy(bool expanded) const;
    // True when the shape at that owner position touches anything; `out`
    // (x, y, z) is the position pushed out of the overlaps.
    bool checkClosestPoints(const float ownerPosition[4], float* out, bool expanded,
                            phys::CdPointCollector* collector) const;
    // True when the shape moved from where it is by the displacement hits
    // something; `out` is the owner position where it stops.
    bool checkLinearCast(const float displacement[4], float* out, bool expanded, phys::CdPointCollector* collector,
                         float tolerance) const;
    // True when one step's predicted move (gravity always counted) reaches
    // walkable ground.
    bool checkMove(const float displacement[4], float dt) const;
    // Questions on the contacts the last step collected.
    bool hasContactWith(const Entity* entity) const;
    bool isTouchingBehavior(const Behavior* behavior, bool checkAngle) const;
    bool hasUpperContactWith(const Behavior* behavior) const;

private:
    template <class Change>
    void changeRecord(uint32_t field, bool refilter, Change change);
    uint32_t readField(uint32_t field) const;
    bool surfaceIs(phys::SurfaceInfo::SupportedState s) const
    {
        return (state & kStateSurfaceValid) && surface.supportedState == s;
    }
    void moveBodyForHeight(float delta);
    void ownerToBody(float out[3]) const;
};
