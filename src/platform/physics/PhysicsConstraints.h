#pragma once
// Joints between two rigid bodies of the physics kit. A constraint holds a
// reference on each body while it lives; it joins the bodies' motion only
// while it is in a world (the world holds a reference on it then). A body
// leaving the world takes its constraints out with it.
//
// Like the rest of the kit nothing here locks: callers hold the program's
// physics lock.
#include <cstdint>

#include "platform/physics/PhysicsKit.h"

namespace phys {

enum class ConstraintKind : uint32_t {
    kFixed,         // every degree of freedom locked at the bodies' pose at creation
    kBallSocket,    // one point shared
    kStiffSpring,   // the pivots kept at a rest length
    kPoweredChain,  // pivots joined, the relative rotation driven back by motors
    kHinge,         // one rotation axis free
    kLimitedHinge,  // the same within two angles
    kRope,          // the pivots at most a maximum length apart
};

// Motor settings of a powered chain.
struct PositionMotor {
    float tau = 0.9f;
    float damping = 1.0f;
    float maxForce = 3.40282e38f;
    float recoveryVelocity = 0.5f;  // proportional and constant
};

// Everything a constraint is made from, for data files and clones. Hinge
// kinds read `pivotA` and `axis` as world values; the other kinds read the
// two local pivots. The parameters by kind: stiff spring rest length and
// strength; powered chain tau, damping, maximum force, recovery velocity,
// erp and cfm; limited hinge minimum angle, maximum angle and tau factor;
// rope maximum length.
struct ConstraintDesc {
    ConstraintKind kind = ConstraintKind::kFixed;
    Vec3 pivotA, pivotB, axis;
    float params[8] = {};
    bool highPriority = false;
    static constexpr uint32_t kParamCount = 8;
};

class Constraint {
public:
    // The creator of the description's kind (null as it is); the
    // constraint keeps the description.
    static Constraint* create(RigidBody* a, RigidBody* b, const ConstraintDesc& desc);
    // The same description between two other bodies (at the same poses as
    // the originals when the kind takes world values).
    Constraint* cloneFor(RigidBody* a, RigidBody* b) const { return create(a, b, desc_); }
    const ConstraintDesc& getDesc() const { return desc_; }

    // Each creation fails (null) on a null body, the same body twice, a
    // non-finite argument or a non-positive length where one is asked.
    // Pivots named local are in the body's own space, world ones in the
    // world's.
    static Constraint* createFixed(RigidBody* a, RigidBody* b);
    static Constraint* createBallSocket(RigidBody* a, RigidBody* b, const Vec3& pivotA, const Vec3& pivotB);
    // `strength` 1.0 is a rigid spring; below it the spring gives.
    static Constraint* createStiffSpring(RigidBody* a, RigidBody* b, const Vec3& pivotA, const Vec3& pivotB,
                                         float restLength, float strength = 1.0f);
    // Local pivots; the relative rotation at creation is the motors' target.
    // `erp` and `cfm` tune the pivot rows.
    static Constraint* createPoweredChain(RigidBody* a, RigidBody* b, const Vec3& pivotA, const Vec3& pivotB,
                                          const PositionMotor& motor, float erp, float cfm);
    static Constraint* createHinge(RigidBody* a, RigidBody* b, const Vec3& pivotWorld, const Vec3& axisWorld);
    // Angles in radians around the axis, relative to the pose at creation.
    static Constraint* createLimitedHinge(RigidBody* a, RigidBody* b, const Vec3& pivotWorld, const Vec3& axisWorld,
                                          float minAngle, float maxAngle, float tauFactor = 1.0f);
    // Local pivots; the limit acts along the line through the two pivots.
    static Constraint* createRope(RigidBody* a, RigidBody* b, const Vec3& pivotA, const Vec3& pivotB,
                                  float maxLength);

    Constraint(const Constraint&) = delete;
    Constraint& operator=(const Constraint&) = delete;

    void addReference() { ++references_; }
    void removeReference();
    int32_t getReferenceCount() const { return references_; }

    // False when it is in a world already, or a body is in none or another.
    bool addToWorld(World* world);
    bool removeFromWorld();
    World* getWorld() const { return world_; }

    ConstraintKind getKind() const { return kind_; }
    RigidBody* getBodyA() const { return a_; }
    RigidBody* getBodyB() const { return b_; }
    // Local pivots (rope, spring, chain, ball socket; zero for others).
    Vec3 getPivotA() const { return pivotA_; }
    Vec3 getPivotB() const { return pivotB_; }
    // A high-priority constraint gets more solver iterations than the
    // world's default, so it holds where others give.
    void setHighPriority(bool on);
    bool isHighPriority() const { return highPriority_; }
    // The rope's limit direction in world space (unit); kept until changed.
    // By default the rope follows the pivot line itself.
    void setLimitAxis(const Vec3& axis);
    float getMaxLength() const { return length_; }

    struct Native;
    Native* native() const { return native_; }

private:
    Constraint(ConstraintKind kind, RigidBody* a, RigidBody* b, Native* native);
    ~Constraint();
    static Constraint* make(ConstraintKind kind, RigidBody* a, RigidBody* b, Native* native);

    struct BodyWatch : WorldObjectListener {
        Constraint* owner = nullptr;
        void objectRemoved(WorldObject& object) override;
    };

    ConstraintKind kind_;
    RigidBody* a_;
    RigidBody* b_;
    Native* native_;
    World* world_ = nullptr;
    Vec3 pivotA_{}, pivotB_{};
    float length_ = 0.0f;
    int32_t references_ = 1;
    bool highPriority_ = false;
    ConstraintDesc desc_;
    BodyWatch watch_;
};

}  // namespace phys
