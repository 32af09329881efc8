#include "platform/physics/PhysicsConstraints.h"

#include <algorithm>
#include <unordered_map>

#include <btBulletDynamicsCommon.h>

#include "platform/physics/KitInternal.h"

namespace phys {

namespace {

constexpr int kHighPriorityIterations = 30;
constexpr btScalar kLockedErp = 1.0f;

btRigidBody* bodyOf(RigidBody* body) { return btRigidBody::upcast(nativeObject(*body)); }

btDiscreteDynamicsWorld* dynamicsOf(World* world) { return static_cast<btDiscreteDynamicsWorld*>(nativeWorld(*world)); }

// One row along the line between two pivots: kept at a length (spring), or
// kept from passing it (rope).
class DistanceRow : public btTypedConstraint {
public:
    DistanceRow(btRigidBody& a, btRigidBody& b, const btVector3& pivotA, const btVector3& pivotB, btScalar length,
                bool rope, btScalar strength)
        : btTypedConstraint(MAX_CONSTRAINT_TYPE, a, b), pivotA_(pivotA), pivotB_(pivotB), length_(length), rope_(rope),
          strength_(strength)
    {
    }

    void setAxis(const btVector3& axis)
    {
        axis_ = axis;
        fixedAxis_ = true;
    }

    void getInfo1(btConstraintInfo1* info) override
    {
        const btScalar distance = current(nullptr);
        (void)distance;
        info->m_numConstraintRows = 1;
        info->nub = info->m_numConstraintRows ? 5 : 6;
    }

    void getInfo2(btConstraintInfo2* info) override
    {
        btVector3 n;
        const btScalar distance = current(&n);
        const btVector3 ra = m_rbA.getCenterOfMassTransform().getBasis() * pivotA_;
        const btVector3 rb = m_rbB.getCenterOfMassTransform().getBasis() * pivotB_;
        btVector3* j1 = reinterpret_cast<btVector3*>(info->m_J1linearAxis);
        btVector3* a1 = reinterpret_cast<btVector3*>(info->m_J1angularAxis);
        btVector3* j2 = reinterpret_cast<btVector3*>(info->m_J2linearAxis);
        btVector3* a2 = reinterpret_cast<btVector3*>(info->m_J2angularAxis);
        j1->setValue(n.x(), n.y(), n.z());
        *a1 = ra.cross(n);
        j2->setValue(-n.x(), -n.y(), -n.z());
        *a2 = -rb.cross(n);
        const btScalar error = distance - length_;
        // A slack rope lets the pivots close the gap within one step but no
        // further, so a falling body is caught without overshoot.
        const btScalar k = (rope_ && error < 0) ? info->fps : info->fps * info->erp * strength_;
        info->m_constraintError[0] = k * error;
        info->cfm[0] = strength_ < 1.0f ? (1.0f - strength_) : 0.0f;
        if (rope_) {
            info->m_lowerLimit[0] = 0;
            info->m_upperLimit[0] = SIMD_INFINITY;
        } else {
            info->m_lowerLimit[0] = -SIMD_INFINITY;
            info->m_upperLimit[0] = SIMD_INFINITY;
        }
    }

    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0; }

private:
    // The distance between the world pivots (projected on the fixed axis
    // when one is set) and the unit direction from A's pivot towards B's.
    btScalar current(btVector3* direction) const
    {
        const btVector3 pa = m_rbA.getCenterOfMassTransform() * pivotA_;
        const btVector3 pb = m_rbB.getCenterOfMassTransform() * pivotB_;
        const btVector3 d = pb - pa;
        if (fixedAxis_) {
            if (direction) *direction = axis_;
            return d.dot(axis_);
        }
        const btScalar length = d.length();
        if (direction) *direction = length > SIMD_EPSILON ? d / length : btVector3(0, 1, 0);
        return length;
    }

    btVector3 pivotA_, pivotB_;
    btVector3 axis_{0, 1, 0};
    btScalar length_;
    bool rope_;
    bool fixedAxis_ = false;
    btScalar strength_;
};

bool usable(RigidBody* a, RigidBody* b) { return a && b && a != b; }

btTransform relative(RigidBody* a, RigidBody* b)
{
    return bodyOf(b)->getCenterOfMassTransform().inverse() * bodyOf(a)->getCenterOfMassTransform();
}

}  // namespace

struct Constraint::Native {
    std::unique_ptr<btTypedConstraint> constraint;
};

Constraint::Constraint(ConstraintKind kind, RigidBody* a, RigidBody* b, Native* native)
    : kind_(kind), a_(a), b_(b), native_(native)
{
    desc_.kind = kind;
    a_->addReference();
    b_->addReference();
    native_->constraint->setUserConstraintPtr(this);
    watch_.owner = this;
    a_->addListener(&watch_);
    b_->addListener(&watch_);
}

Constraint::~Constraint()
{
    a_->removeListener(&watch_);
    b_->removeListener(&watch_);
    delete native_;
    b_->removeReference();
    a_->removeReference();
}

Constraint* Constraint::make(ConstraintKind kind, RigidBody* a, RigidBody* b, Native* native)
{
    return new Constraint(kind, a, b, native);
}

void Constraint::BodyWatch::objectRemoved(WorldObject&) { owner->removeFromWorld(); }

void Constraint::removeReference()
{
    if (--references_ == 0) delete this;
}

bool Constraint::addToWorld(World* world)
{
    if (!world || world_ || a_->getWorld() != world || b_->getWorld() != world) return false;
    dynamicsOf(world)->addConstraint(native_->constraint.get(), true);
    world_ = world;
    addReference();
    return true;
}

bool Constraint::removeFromWorld()
{
    if (!world_) return false;
    dynamicsOf(world_)->removeConstraint(native_->constraint.get());
    world_ = nullptr;
    bodyOf(a_)->activate(true);
    bodyOf(b_)->activate(true);
    removeReference();
    return true;
}

void Constraint::setHighPriority(bool on)
{
    highPriority_ = on;
    if (kind_ != ConstraintKind::kFixed)
        native_->constraint->setOverrideNumSolverIterations(on ? kHighPriorityIterations : -1);
}

void Constraint::setLimitAxis(const Vec3& axis)
{
    if (kind_ != ConstraintKind::kRope || !finite(axis)) return;
    const btVector3 v = toBt(axis);
    if (v.length2() < SIMD_EPSILON) return;
    static_cast<DistanceRow*>(native_->constraint.get())->setAxis(v.normalized());
}

Constraint* Constraint::createFixed(RigidBody* a, RigidBody* b)
{
    if (!usable(a, b)) return nullptr;
    auto* native = new Native;
    auto joint =
        std::make_unique<btFixedConstraint>(*bodyOf(a), *bodyOf(b), btTransform::getIdentity(), relative(a, b));
    // Locked rows pull the whole error back within a few steps.
    for (int i = 0; i < 6; ++i) joint->setParam(BT_CONSTRAINT_STOP_ERP, kLockedErp, i);
    // Six coupled rows need more sweeps than the world's default to meet.
    joint->setOverrideNumSolverIterations(kHighPriorityIterations);
    native->constraint = std::move(joint);
    return make(ConstraintKind::kFixed, a, b, native);
}

Constraint* Constraint::createBallSocket(RigidBody* a, RigidBody* b, const Vec3& pivotA, const Vec3& pivotB)
{
    if (!usable(a, b) || !finite(pivotA) || !finite(pivotB)) return nullptr;
    auto* native = new Native;
    native->constraint = std::make_unique<btPoint2PointConstraint>(*bodyOf(a), *bodyOf(b), toBt(pivotA), toBt(pivotB));
    Constraint* c = make(ConstraintKind::kBallSocket, a, b, native);
    c->pivotA_ = pivotA;
    c->pivotB_ = pivotB;
    return c;
}

Constraint* Constraint::createStiffSpring(RigidBody* a, RigidBody* b, const Vec3& pivotA, const Vec3& pivotB,
                                          float restLength, float strength)
{
    if (!usable(a, b) || !finite(pivotA) || !finite(pivotB) || !finite(restLength) || restLength < 0.0f ||
        !finite(strength) || strength <= 0.0f)
        return nullptr;
    auto* native = new Native;
    native->constraint = std::make_unique<DistanceRow>(*bodyOf(a), *bodyOf(b), toBt(pivotA), toBt(pivotB), restLength,
                                                       false, btMin(strength, 1.0f));
    Constraint* c = make(ConstraintKind::kStiffSpring, a, b, native);
    c->pivotA_ = pivotA;
    c->pivotB_ = pivotB;
    c->length_ = restLength;
    return c;
}

Constraint* Constraint::createRope(RigidBody* a, RigidBody* b, const Vec3& pivotA, const Vec3& pivotB,
                                   float maxLength)
{
    if (!usable(a, b) || !finite(pivotA) || !finite(pivotB) || !finite(maxLength) || maxLength < 0.0f)
        return nullptr;
    auto* native = new Native;
    native->constraint =
        std::make_unique<DistanceRow>(*bodyOf(a), *bodyOf(b), toBt(pivotA), toBt(pivotB), maxLength, true, 1.0f);
    Constraint* c = make(ConstraintKind::kRope, a, b, native);
    c->pivotA_ = pivotA;
    c->pivotB_ = pivotB;
    c->length_ = maxLength;
    return c;
}

Constraint* Constraint::createPoweredChain(RigidBody* a, RigidBody* b, const Vec3& pivotA, const Vec3& pivotB,
                                           const PositionMotor& motor, float erp, float cfm)
{
    if (!usable(a, b) || !finite(pivotA) || !finite(pivotB)) return nullptr;
    // Frames at the pivots, oriented so that the current relative rotation
    // reads as zero.
    const btTransform ta = bodyOf(a)->getCenterOfMassTransform();
    const btTransform tb = bodyOf(b)->getCenterOfMassTransform();
    btTransform frameA(btQuaternion::getIdentity(), toBt(pivotA));
    btTransform frameB(tb.getBasis().transpose() * ta.getBasis(), toBt(pivotB));
    auto joint = std::make_unique<btGeneric6DofSpring2Constraint>(*bodyOf(a), *bodyOf(b), frameA, frameB);
    for (int i = 0; i < 3; ++i) joint->setLimit(i, 0, 0);
    // The motors pull the relative rotation back to zero: a spring as stiff
    // and as damped as one step allows (the kit limits both), bounded by
    // the motor's force.
    for (int i = 3; i < 6; ++i) {
        joint->setLimit(i, 1, -1);
        joint->enableSpring(i, true);
        joint->setEquilibriumPoint(i, 0);
        joint->setStiffness(i, btMin(motor.maxForce, btScalar(1e9)) * motor.tau, true);
        joint->setDamping(i, btMin(motor.maxForce, btScalar(1e9)) * motor.damping, true);
        joint->enableMotor(i, true);
        joint->setServo(i, true);
        joint->setServoTarget(i, 0);
        joint->setTargetVelocity(i, motor.recoveryVelocity);
        joint->setMaxMotorForce(i, motor.maxForce);
    }
    if (finite(erp) && erp > 0.0f)
        for (int i = 0; i < 3; ++i) joint->setParam(BT_CONSTRAINT_STOP_ERP, btMin(erp, 1.0f), i);
    if (finite(cfm) && cfm >= 0.0f)
        for (int i = 0; i < 3; ++i) joint->setParam(BT_CONSTRAINT_STOP_CFM, cfm, i);
    auto* native = new Native;
    native->constraint = std::move(joint);
    Constraint* c = make(ConstraintKind::kPoweredChain, a, b, native);
    c->pivotA_ = pivotA;
    c->pivotB_ = pivotB;
    return c;
}

namespace {
btHingeConstraint* makeHinge(RigidBody* a, RigidBody* b, const Vec3& pivotWorld, const Vec3& axisWorld)
{
    btVector3 axis = toBt(axisWorld);
    if (axis.length2() < SIMD_EPSILON) return nullptr;
    axis.normalize();
    const btTransform ta = bodyOf(a)->getCenterOfMassTransform();
    const btTransform tb = bodyOf(b)->getCenterOfMassTransform();
    const btVector3 p = toBt(pivotWorld);
    return new btHingeConstraint(*bodyOf(a), *bodyOf(b), ta.invXform(p), tb.invXform(p),
                                 ta.getBasis().transpose() * axis, tb.getBasis().transpose() * axis);
}
}  // namespace

Constraint* Constraint::createHinge(RigidBody* a, RigidBody* b, const Vec3& pivotWorld, const Vec3& axisWorld)
{
    if (!usable(a, b) || !finite(pivotWorld) || !finite(axisWorld)) return nullptr;
    btHingeConstraint* hinge = makeHinge(a, b, pivotWorld, axisWorld);
    if (!hinge) return nullptr;
    auto* native = new Native;
    native->constraint.reset(hinge);
    return make(ConstraintKind::kHinge, a, b, native);
}

Constraint* Constraint::createLimitedHinge(RigidBody* a, RigidBody* b, const Vec3& pivotWorld, const Vec3& axisWorld,
                                           float minAngle, float maxAngle, float tauFactor)
{
    if (!usable(a, b) || !finite(pivotWorld) || !finite(axisWorld) || !finite(minAngle) || !finite(maxAngle) ||
        minAngle > maxAngle)
        return nullptr;
    btHingeConstraint* hinge = makeHinge(a, b, pivotWorld, axisWorld);
    if (!hinge) return nullptr;
    // Zero angle is the pose at creation.
    hinge->setLimit(minAngle, maxAngle, 0.9f, 0.3f * (finite(tauFactor) ? tauFactor : 1.0f), 1.0f);
    auto* native = new Native;
    native->constraint.reset(hinge);
    return make(ConstraintKind::kLimitedHinge, a, b, native);
}

Constraint* Constraint::create(RigidBody* a, RigidBody* b, const ConstraintDesc& d)
{
    const float* p = d.params;
    Constraint* c = nullptr;
    switch (d.kind) {
    case ConstraintKind::kFixed: c = createFixed(a, b); break;
    case ConstraintKind::kBallSocket: c = createBallSocket(a, b, d.pivotA, d.pivotB); break;
    case ConstraintKind::kStiffSpring: c = createStiffSpring(a, b, d.pivotA, d.pivotB, p[0], p[1]); break;
    case ConstraintKind::kPoweredChain: {
        PositionMotor motor;
        motor.tau = p[0];
        motor.damping = p[1];
        motor.maxForce = p[2];
        motor.recoveryVelocity = p[3];
        c = createPoweredChain(a, b, d.pivotA, d.pivotB, motor, p[4], p[5]);
        break;
    }
    case ConstraintKind::kHinge: c = createHinge(a, b, d.pivotA, d.axis); break;
    case ConstraintKind::kLimitedHinge: c = createLimitedHinge(a, b, d.pivotA, d.axis, p[0], p[1], p[2]); break;
    case ConstraintKind::kRope: c = createRope(a, b, d.pivotA, d.pivotB, p[0]); break;
    }
    if (!c) return nullptr;
    c->desc_ = d;
    c->setHighPriority(d.highPriority);
    return c;
}

// ----------------------------------------------------- physics systems --

void PhysicsSystem::addConstraint(Constraint* constraint)
{
    if (!constraint || std::find(constraints_.begin(), constraints_.end(), constraint) != constraints_.end()) return;
    constraint->addReference();
    constraints_.push_back(constraint);
}

PhysicsSystem* PhysicsSystem::clone() const
{
    PhysicsSystem* copy = create();
    std::unordered_map<const RigidBody*, RigidBody*> bodies;
    bool whole = true;
    for (const RigidBody* body : bodies_) {
        RigidBody* b = body->clone();
        if (!b) {
            whole = false;
            break;
        }
        copy->addRigidBody(b);
        b->removeReference();
        bodies.emplace(body, b);
    }
    for (const Phantom* phantom : phantoms_) {
        if (!whole) break;
        Phantom* p = phantom->clone();
        if (!p) {
            whole = false;
            break;
        }
        copy->addPhantom(p);
        p->removeReference();
    }
    for (const Constraint* constraint : constraints_) {
        if (!whole) break;
        auto a = bodies.find(constraint->getBodyA());
        auto b = bodies.find(constraint->getBodyB());
        if (a == bodies.end() || b == bodies.end()) continue;
        Constraint* c = constraint->cloneFor(a->second, b->second);
        if (!c) {
            whole = false;
            break;
        }
        copy->addConstraint(c);
        c->removeReference();
    }
    if (!whole) {
        copy->removeReference();
        return nullptr;
    }
    return copy;
}

}  // namespace phys
