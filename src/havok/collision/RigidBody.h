#pragma once
// Single rigid bodies as game code reaches them: the `RigidBody` holder of
// one kit body and the `RigidBodyUtil` functions on a raw kit body.
//
// Rules shared by the family (each declaration says which apply):
//  - A null holder or body makes every call a no-op; getters then give 0,
//    false or null and vector getters leave their output alone, unless a
//    declaration names another default.
//  - Locks: [W] holds the global lock for the whole call, [R] the world lock
//    (nothing while the thread holds the global lock), [U] takes none: the
//    caller holds the lock, runs inside the step or is setting up.
//  - Update: a change the collision filter reads is followed by a filter
//    update of the body when it is in a world.
//  - Writing user-data field k sets its presence bit; nothing is written
//    without user data; field numbers outside 0..40 are ignored and read 0.
//  - Velocity and impulse calls skip FIXED bodies where said, skip a vector
//    whose three components are all 0.0, reject NaN components where said,
//    and wake the body before they change it.
//
// Vectors are read as their x, y and z; outputs are four floats.
#include <cstdint>

#include "platform/physics/PhysicsKit.h"
#include "system/math/Types.h"

class Entity;
class ContactPointCollector;
class cObj;

// The hit record of a body (user-data fields 19 to 29).
struct RigidBodyHitRecord {
    uint32_t kind = 0;
    float damage = 0.0f;
    uint32_t hitFlags = 0;
    uint32_t mark = 0;
    uint32_t extra = 0;
    Hw::cVec4 point{};    // w 0.0
    Hw::cVec4 impulse{};  // w 0.0
};

class RigidBody {
public:
    // The part index of a holder without a body.
    static constexpr int16_t kNoPartsIndex = 4095;

    RigidBody() = default;
    explicit RigidBody(phys::RigidBody* body) : body_(body) {}
    RigidBody& operator=(phys::RigidBody* body)
    {
        body_ = body;
        return *this;
    }
    void set(phys::RigidBody* body) { body_ = body; }
    phys::RigidBody* get() const { return body_; }
    bool isNull() const { return body_ == nullptr; }
    bool operator==(const RigidBody& other) const { return body_ == other.body_; }
    bool operator!=(const RigidBody& other) const { return body_ != other.body_; }

    // ------------------------------------------------ identity and world --
    const char* getName() const;                  // [U]
    void setName(const char* name);               // [U] a copy; null clears
    bool isInWorld() const;                       // [U]
    bool nameContains(const char* text) const;    // [U]
    // [U] The text occurs and a digit follows its first occurrence.
    bool nameContainsNumbered(const char* text) const;
    // [U] NameHash of what follows the name's last "."; false without ".".
    bool nameSuffixHashEquals(uint32_t hash) const;
    // [U] RigidBodyUtil::getPartsIndex as a signed 16-bit value; 4095
    // without a body.
    int16_t getPartsIndex() const;
    bool isMappedToParts(uint16_t partsIndex) const;  // [U]
    void updateFilter();                               // [W]

    // ------------------------------------------ position and transform --
    void getPosition(Hw::cVec4* out) const;   // [R] (0, 0, 0, 0) without a body; w 1.0
    void copyPosition(Hw::cVec4* out) const;  // [R] untouched without a body
    // [R] Euler angles of the rotation (order 5), w 1.0.
    void getEulerAngles(Hw::cVec4* out) const;
    void getPositionAndEulerAngles(Hw::cVec4* position, Hw::cVec4* angles) const;  // [R]
    void getPositionAndRotation(Hw::cVec4* position, Hw::cQuat* rotation) const;   // [R]
    void setPosition(const Hw::cVec3& position);   // [W] rotation kept
    void addPosition(const Hw::cVec3& offset);     // [W]
    void setRotation(const Hw::cQuat& rotation);   // [W]
    // [W] Rotation := QuaternionFromEuler(angles).
    void setRotationFromAngles(const Hw::cVec3& angles);
    void setPositionAndAngles(const Hw::cVec3& position, const Hw::cVec3& angles);  // [W]
    // [W] The new turn applied in the body's own frame.
    void rotateByAngles(const Hw::cVec3& angles);
    // [W] From a matrix in the Direct3D layout; the rotation is taken from
    // its upper 3x3 and normalised.
    void setTransform(const Hw::cMatrix& matrix);
    // [W] Rows 1-3 the rotation's axes, row 4 the position.
    void getTransform(Hw::cMatrix* out) const;
    void getMatrix(Hw::cMatrix* out) const;  // [R] the same matrix
    // [W] Gives the body the velocities that bring it to the target in one
    // physics step (of the step time of the game's physics world). With an
    // output place the velocity goes there instead of onto the body. Nothing
    // while no step time is set, or for a target that is not finite.
    void applyKeyframe(const Hw::cMatrix& target, Hw::cVec4* linearOut = nullptr, Hw::cVec4* angularOut = nullptr);

    // ------------------------------------------------ velocity and impulse --
    void getLinearVelocity(Hw::cVec4* out) const;   // [U] w 0.0
    void getAngularVelocity(Hw::cVec4* out) const;  // [U] w 0.0
    // [R] (0, 0, 0, 1) for FIXED bodies and without a body.
    void getLinearVelocityLocked(Hw::cVec4* out) const;
    void getVelocities(Hw::cVec4* linear, Hw::cVec4* angular) const;
    void setLinearVelocity(const Hw::cVec3& velocity);             // [W] FIXED, zero skip, wake
    void setAngularVelocity(const Hw::cVec3& velocity);            // [W] FIXED, zero skip, wake
    void setLinearVelocityUnlocked(const Hw::cVec3& velocity);     // [U] zero skip, wake
    void setAngularVelocityUnlocked(const Hw::cVec3& velocity);    // [U] zero skip, wake
    void setVelocities(const Hw::cVec3& linear, const Hw::cVec3& angular);  // [U] wake
    void stopMotion();                                                      // [U] FIXED, wake
    void applyLinearImpulse(const Hw::cVec3& impulse);           // [W] zero, NaN, FIXED, wake
    void applyAngularImpulse(const Hw::cVec3& impulse);          // [W] zero, NaN, FIXED, wake
    void applyPointImpulse(const Hw::cVec3& impulse, const Hw::cVec3& point);  // [W] on the impulse
    void applyLinearImpulseUnlocked(const Hw::cVec3& impulse);   // [U] zero, NaN, wake
    void applyAngularImpulseUnlocked(const Hw::cVec3& impulse);  // [U] zero, NaN, wake
    void applyImpulseUnlocked(const Hw::cVec3& impulse);         // [U] zero, wake
    void applyPointImpulseUnlocked(const Hw::cVec3& impulse, const Hw::cVec3& point);  // [U] zero, wake
    void applyPointImpulseUnlocked(const Hw::cVec3* impulse, const Hw::cVec3* point);  // [U] null: nothing
    void setMaxVelocities(float linear, float angular);  // [U]
    void setMaxLinearVelocity(float velocity);           // [W]
    void setMaxAngularVelocity(float velocity);          // [W]
    void setMaxLinearVelocityUnlocked(float velocity);   // [U]
    void setMaxAngularVelocityUnlocked(float velocity);  // [U]
    float getLinearDamping() const;                      // [R]
    void setLinearDamping(float damping);                // [W]
    void setAngularDamping(float damping);               // [W]
    void setLinearDampingUnlocked(float damping);        // [U]
    void setAngularDampingUnlocked(float damping);       // [U]
    void setGravityFactor(float factor);                 // [U]
    float getMass() const;                               // [R] 0.0 for infinite mass
    // [W] Unless FIXED or KEYFRAMED: the inertia of the body's shape for its
    // mass, when the shape has a volume.
    void recomputeInertia();
    phys::Shape* getShape() const;  // [R] no reference added
    // [R] The restitution of the body's material (0.0 without a body).
    float getMaterialFactor() const;

    // ----------------------------------------- motion type and activation --
    // [U] The change, the body woken, a full filter update; the second
    // argument is ignored.
    void setMotionType(phys::MotionType type, int32_t unused = 0);
    // [W] The same, unless field 12 of the user data records FIXED (5).
    void setMotionTypeUnlessFixed(phys::MotionType type, int32_t unused = 0);
    void setDynamic();  // [W]
    // [W] KEYFRAMED with damping 1.0 and 1.0 and maximum velocities 200 and
    // 160.
    void setKeyframedMotion();
    bool isFixed() const;              // [U]
    bool isFixedOrKeyframed() const;   // [U]
    bool isKeyframed() const;          // [U]
    // [W] Only in a world: true wakes the body, false asks it to sleep.
    void setActive(bool active);
    void setActiveUnlocked(bool active);  // [U]
    bool isActive() const;                // [W]
    void enableDeactivation(bool enable);  // [U]

    // ----------------------------------------------------- collision filter --
    uint32_t getCollisionFilterInfo() const;          // [W]
    void setCollisionFilterInfo(uint32_t info);       // [W] update on change
    void setCollisionFilterInfoRaw(uint32_t info);    // [U] update
    void setCollisionLayer(uint32_t layer);           // [W] update on change
    void setLayerRaw(uint32_t layer);                 // [U] update
    void setSystemGroup(uint32_t group);              // [W] update on change
    void setSystemGroupRaw(uint32_t group);           // [U] update
    // [W] Below layer 31: layer 31 and bit 15 cleared, update; nothing on 31.
    void disableCollision();
    void disableCollisionRaw();  // [U]
    // [W] The layer saved in field 13 (0 without user data), bit 15 cleared,
    // update, then the body woken.
    void restoreCollision();
    void restoreCollisionRaw();             // [U]
    bool isCollisionEnabled() const;        // [U] the layer is not 31
    bool isCollisionEnabledLocked() const;  // [W]

    // ------------------------------------------------------------ user data --
    uint32_t getUserDataField(uint32_t k) const;         // [W] 0 without user data
    void setUserDataField(uint32_t k, uint32_t value);   // [U]
    void setUserDataFieldFloat(uint32_t k, float value); // [U]
    void setUserDataFloat(float value);                  // [W] field 31
    void orUserDataField(uint32_t k, uint32_t bits);     // [U]
    void clearUserDataField(uint32_t k, uint32_t bits);  // [U]
    // [U] (field a, field b, field c) as floats, 0.0 each without user data;
    // a four-float output keeps its w.
    void getUserDataVector(Hw::cVec3* out, uint32_t a, uint32_t b, uint32_t c) const;
    uint32_t hasFlagValueBits(uint32_t mask) const;  // [U] field 10 & mask
    bool getHitRecord(RigidBodyHitRecord* out) const;  // [U] false without user data
    void clearHitRecord();                             // [W]
    // [W] Creates the overlap list of field 11 when it has none.
    void ensureOverlapList();
    // [W] Frees the overlap list of field 11 and clears the field.
    void releaseEntityList();
    // [U] The contact collector of the body's listener (field 18), or null.
    ContactPointCollector* getContactCollector() const;
    void resetContactCollector();  // [U]
    // The body's listener (made through the rigid-body manager) gets a
    // collector in its first, second or third slot when it has none there.
    void enableContactCollect();
    void enableSecondContactCollect();
    void enableThirdContactCollect();
    // [U] The mass (unless FIXED or KEYFRAMED) and field 35.
    void setMass(float mass);

private:
    phys::RigidBody* body_ = nullptr;
};

namespace RigidBodyUtil {

// ------------------------------------------------------ names and world --
bool nameContains(const phys::RigidBody* body, const char* text);  // [U]
// [U] The model part encoded in the name: "._" and up to three hexadecimal
// digits after it; -1 without a name, for names that contain "null", "NULL"
// or "hvk", without the marker or without a digit after it.
int32_t getPartsIndex(const phys::RigidBody* body);
int32_t getPartsIndex(const char* name);
void updateFilter(phys::RigidBody* body);  // [W]

// ---------------------------------------------------------- transform --
void setTransform(phys::RigidBody* body, const Hw::cMatrix& matrix);      // [W]
void setTransform(phys::RigidBody* body, const phys::Transform& transform);  // [W]
void getTransform(const phys::RigidBody* body, Hw::cMatrix* out);         // [W]
// The kit transform of a rigid model matrix (rotation from its upper 3x3,
// normalised; position from the fourth row).
phys::Transform transformOfMatrix(const Hw::cMatrix& matrix);
// The kit transform of a model matrix with each axis's scale taken out:
// the Euler angles read from the rows (y from SafeAsin) rebuilt as a
// rotation, the fourth row as the position. False when the angles are not
// numbers (a degenerate or NaN matrix).
bool unscaledTransform(const Hw::cMatrix& matrix, phys::Transform* out);
// The body transform of a model matrix, scale and shear dropped: angles from
// the normalised rows (y by SafeAsin), R = Rx Ry Rz (a zero angle adds no
// factor), its normalised quaternion, and row 4 as the position.
phys::Transform matrixToRigidTransform(const Hw::cMatrix& matrix);
// The body's transform as a model matrix (rotation rows, position row).
void rigidTransformToMatrix(const phys::Transform& transform, Hw::cMatrix* out);
// [W] Body to part: the owner's part of the body's field 14 (0 without
// user data; -1 the owner object, 4095 none) is marked physics-driven (and
// 0x2 when the owner's model has no part works) and takes the body's
// transform; the owner object takes it scaled by its scale and its position
// from the body. The label names the caller and is not used.
void applyTransformToParts(cObj* owner, phys::RigidBody* body, const char* label);
// [W] Part to body: the body takes `matrixToRigidTransform` of its part's
// matrix.
void applyTransformFromParts(cObj* owner, phys::RigidBody* body, const char* label);

// ------------------------------------------------------- scaled shapes --
// A scaled copy of a shape (see the rules in the definition); null when the
// kind or the scale gives none. The caller owns the creation reference;
// a mesh is returned itself without a new reference.
phys::Shape* createScaledShape(phys::Shape* shape, float sx, float sy, float sz);
// Replaces the body's shape by a scaled copy, or leaves it alone.
void setScaledShape(phys::RigidBody* body, phys::Shape* shape, float sx, float sy, float sz);
// `setScaledShape` with the body's own shape; nothing for (1, 1, 1).
void scaleShape(phys::RigidBody* body, float sx, float sy, float sz);

// ------------------------------------------------ velocity and impulse --
// [R] (0, 0, 0, 1) each for FIXED bodies and without a body.
void getVelocities(const phys::RigidBody* body, Hw::cVec4* linear, Hw::cVec4* angular);
void setLinearVelocity(phys::RigidBody* body, const Hw::cVec3& velocity);   // [W] FIXED, zero, wake
void setAngularVelocity(phys::RigidBody* body, const Hw::cVec3& velocity);  // [W] FIXED, zero, wake
void setVelocities(phys::RigidBody* body, const Hw::cVec3& linear, const Hw::cVec3& angular);  // [W] FIXED, wake
void stopMotion(phys::RigidBody* body);                                      // [W] FIXED, wake
void applyLinearImpulse(phys::RigidBody* body, const Hw::cVec3& impulse);    // [W] zero, NaN, FIXED, wake
void applyAngularImpulse(phys::RigidBody* body, const Hw::cVec3& impulse);   // [W] zero, NaN, FIXED, wake
void applyPointImpulse(phys::RigidBody* body, const Hw::cVec3& impulse, const Hw::cVec3& point);  // [W]
void setMaxLinearVelocity(phys::RigidBody* body, float velocity);   // [W]
void setMaxAngularVelocity(phys::RigidBody* body, float velocity);  // [W]
void setGravityFactor(phys::RigidBody* body, float factor);         // [W]
// [W] Unless FIXED or KEYFRAMED: the mass, field 35 := the mass, and the
// inertia recomputed when asked.
void setMass(phys::RigidBody* body, float mass, bool recomputeInertia = false);
void getCenterOfMassInWorld(const phys::RigidBody* body, Hw::cVec4* out);  // [R]
// [R] Whether anything the filter pairs with the body lies within the
// tolerance of it; false out of a world.
bool hasClosestPoints(const phys::RigidBody* body, float tolerance);

bool isFixed(const phys::RigidBody* body);  // [U]

// ----------------------------------------------------- collision filter --
uint32_t getCollisionFilterInfo(const phys::RigidBody* body);        // [W]
void setCollisionFilterInfo(phys::RigidBody* body, uint32_t info);   // [U] update
void setCollisionLayer(phys::RigidBody* body, uint32_t layer);       // [W] update on change
void setSystemGroup(phys::RigidBody* body, uint32_t group);          // [W] update on change
void disableCollision(phys::RigidBody* body);                        // [W]
void restoreCollision(phys::RigidBody* body);                        // [W]

// ------------------------------------------------------------ user data --
// [W] Each changes its field, then updates the filter.
void addUserFlags(phys::RigidBody* body, uint32_t bits);            // field 10
void removeUserFlags(phys::RigidBody* body, uint32_t bits);
void addUserDataFlags(phys::RigidBody* body, uint32_t bits);        // field 0
void removeUserDataFlags(phys::RigidBody* body, uint32_t bits);
void addAttributeBits(phys::RigidBody* body, uint32_t bits);        // field 1
void removeAttributeBits(phys::RigidBody* body, uint32_t bits);
void addVersusFilter(phys::RigidBody* body, uint32_t bits);         // field 2
void removeVersusFilter(phys::RigidBody* body, uint32_t bits);
void removeUserDataField3Bits(phys::RigidBody* body, uint32_t bits);
void setFlagValueField(phys::RigidBody* body, uint32_t value);      // field 10
void setUserDataField0(phys::RigidBody* body, uint32_t value);
void setAttributeField(phys::RigidBody* body, uint32_t value);      // field 1
void setVersusFilterField(phys::RigidBody* body, uint32_t value);   // field 2
void setUserDataField3(phys::RigidBody* body, uint32_t value);
// [W] Field 10 := value, then the filter update.
void setFlagValueAndRefresh(phys::RigidBody* body, uint32_t value);
// [U] 0 without user data.
uint32_t getUserDataField0(const phys::RigidBody* body);
uint32_t getAttributeField(const phys::RigidBody* body);
uint32_t getUserDataField3(const phys::RigidBody* body);
// [U] The field & mask.
uint32_t testUserDataField0(const phys::RigidBody* body, uint32_t mask);
uint32_t testAttributeField(const phys::RigidBody* body, uint32_t mask);
uint32_t testVersusFilterField(const phys::RigidBody* body, uint32_t mask);
uint32_t testUserDataField3(const phys::RigidBody* body, uint32_t mask);

// [U] The overlap list of field 11: nothing, 0 or null without it.
void clearOverlapList(const phys::RigidBody* body);
uint32_t getOverlapCount(const phys::RigidBody* body);
Entity* getOverlapEntityAt(const phys::RigidBody* body, uint32_t index);
void freezeOverlapList(const phys::RigidBody* body);
void unfreezeOverlapList(const phys::RigidBody* body);
// [W] Frees the list of field 11 and clears the field.
void releaseEntityList(phys::RigidBody* body);

}  // namespace RigidBodyUtil
