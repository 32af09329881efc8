// Set-up of a model's collision bodies, their motion modes, and keeping the
// bodies and the model parts they stand for in step.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "havok/PhysicsLock.h"
#include "havok/collision/PhysicsOwner.h"
#include "havok/collision/RigidBodyCollision.h"
#include "havok/collision/RigidBodyCollectionWalk.h"
#include "havok/collision/RigidBodyUserData.h"
#include "havok/world/HavokWorld.h"
#include "model/Obj.h"
#include "platform/physics/PhysicsConstraints.h"
#include "system/file/FilePackage.h"
#include "system/math/Matrix.h"
#include "system/mem/ResourceHeaps.h"

namespace {

using UD = RigidBodyUserData;
using phys::MotionType;

constexpr uint16_t kPartPhysics = cParts::kFlagPhysicsDriven;  // 0x4
constexpr uint16_t kPartNoWorks = 0x2;
constexpr uint16_t kPartDetached = 0x100;
constexpr int32_t kNoPart = 4095;
constexpr uint32_t kDefaultDynamicLayer = 11;
constexpr uint32_t kFixedLayer = 1;
constexpr uint32_t kWallLayer = 31;
constexpr float kVelocityTolerance = 0.001f;
constexpr float kMinRotationSquared = 1.4210855e-14f;
// Neighbouring bodies of a constraint tree keep inertias within this ratio.
constexpr float kInertiaFactor = 1.5f;

int32_t partNumberOf(const phys::RigidBody* body)
{
    const UD* r = RigidBodyUtil::getUserData(body);
    return r ? r->getInt(UD::kPartIndex) : 0;
}

float massOf(const phys::RigidBody* body)
{
    const float inverse = body->getInverseMass();
    return inverse > 0.0f ? 1.0f / inverse : 0.0f;
}

void scaleRows(Hw::cMatrix* m, const Hw::cVec4& scale)
{
    const float s[3] = {scale.x, scale.y, scale.z};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) m->m[i][j] *= s[i];
}

// Body to part. n = -1 writes the owner object: its matrix scaled by its
// scale and its position from the body.
void writePart(cObj* owner, int32_t n, cParts* target, const phys::RigidBody* body, bool noWorksRule)
{
    target->partFlags |= kPartPhysics;
    if (noWorksRule && owner->partsCount() <= 0) target->partFlags |= kPartNoWorks;
    Hw::cMatrix m;
    RigidBodyUtil::rigidTransformToMatrix(body->getTransform(), &m);
    if (n == -1) {
        scaleRows(&m, owner->scale);
        owner->position = {{m.m[3][0], m.m[3][1], m.m[3][2]}, m.m[3][3]};
    }
    target->worldMatrix = m;
}

phys::Quat multiply(const phys::Quat& a, const phys::Quat& b)
{
    return {a.w * b.x + b.w * a.x + a.y * b.z - a.z * b.y, a.w * b.y + b.w * a.y + a.z * b.x - a.x * b.z,
            a.w * b.z + b.w * a.z + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

bool differs(const phys::Vec3& a, const Hw::cVec3& b)
{
    return std::fabs(a.x - b.x) > kVelocityTolerance || std::fabs(a.y - b.y) > kVelocityTolerance ||
           std::fabs(a.z - b.z) > kVelocityTolerance;
}

void setVelocity(phys::RigidBody* body, const Hw::cVec3& v, bool angular)
{
    body->activate();
    if (angular)
        body->setAngularVelocity({v.x, v.y, v.z});
    else
        body->setLinearVelocity({v.x, v.y, v.z});
}

bool hasMass(const phys::RigidBody* body) { return phys::isDynamicMotion(body->getMotionType()) && body->getMass() > 0.0f; }

// The kit has no constraint-tree inertia optimiser. Its aim, a chain whose
// light links do not jitter against heavy neighbours, is approximated here:
// along every constraint between two bodies with mass, the smaller inertia
// of each axis is raised until the two differ by at most the factor. The
// passes repeat until nothing changes (at most once per constraint, which
// settles any tree). Inertias only grow, so the approximation only damps.
void optimiseConstraintInertias(const phys::PhysicsSystem* system, const phys::RigidBody* root, float factor)
{
    const std::vector<phys::Constraint*>& constraints = system->getConstraints();
    const bool joined = std::any_of(constraints.begin(), constraints.end(), [&](const phys::Constraint* c) {
        return c->getBodyA() == root || c->getBodyB() == root;
    });
    if (!joined) return;
    for (std::size_t pass = 0; pass <= constraints.size(); ++pass) {
        bool changed = false;
        for (const phys::Constraint* c : constraints) {
            phys::RigidBody* a = c->getBodyA();
            phys::RigidBody* b = c->getBodyB();
            if (!a || !b || a == b || !hasMass(a) || !hasMass(b)) continue;
            phys::Vec3 ia = a->getLocalInertia(), ib = b->getLocalInertia();
            float* pa[3] = {&ia.x, &ia.y, &ia.z};
            float* pb[3] = {&ib.x, &ib.y, &ib.z};
            bool ca = false, cb = false;
            for (int k = 0; k < 3; ++k) {
                if (*pa[k] * factor < *pb[k]) *pa[k] = *pb[k] / factor, ca = true;
                if (*pb[k] * factor < *pa[k]) *pb[k] = *pa[k] / factor, cb = true;
            }
            if (ca) a->setLocalInertia(ia);
            if (cb) b->setLocalInertia(ib);
            changed = changed || ca || cb;
        }
        if (!changed) break;
    }
}

}  // namespace

// =============================================================== helpers ==

cParts* RigidBodyCollection::partOfOwner(cObj* owner, int32_t part)
{
    if (!owner || part == kNoPart) return nullptr;
    if (part == -1) return owner;
    if (part < 0) return nullptr;
    return owner->getParts(part);
}

template <class Fn>
void RigidBodyCollection::eachBodyUnlocked(Fn fn) const
{
    if (!isValid()) return;
    for (phys::RigidBody* b : container_.getSystem()->getRigidBodies())
        if (b) fn(b);
}

RigidBodyUserData* RigidBodyCollection::getBodyRecord(int32_t index, Hw::cMatrix* transform) const
{
    const RigidBody body = getBodyAt(index);
    if (body.isNull()) return nullptr;
    RigidBodyUserData* record = RigidBodyUtil::getUserData(body.get());
    if (record && transform) RigidBodyUtil::getTransform(body.get(), transform);
    return record;
}

// ============================================================ RigidBodyUtil ==

namespace RigidBodyUtil {

void applyTransformToParts(cObj* owner, phys::RigidBody* body, const char* label)
{
    (void)label;
    if (!owner || !body) return;
    const int32_t n = partNumberOf(body);
    if (cParts* target = RigidBodyCollection::partOfOwner(owner, n)) writePart(owner, n, target, body, true);
}

void applyTransformFromParts(cObj* owner, phys::RigidBody* body, const char* label)
{
    (void)label;
    if (!owner || !body) return;
    const cParts* source = RigidBodyCollection::partOfOwner(owner, partNumberOf(body));
    if (source) setTransform(body, matrixToRigidTransform(source->worldMatrix));
}

}  // namespace RigidBodyUtil

// =================================================================== set-up ==

bool RigidBodyCollision::setup(Entity* owner, const void* data, uint32_t size)
{
    if (size == 0) return false;
    GlobalLockScope lock;
    const uintptr_t id = reinterpret_cast<uintptr_t>(data);
    if (!load(id)) return false;
    ownerEntity_ = owner;
    owner_ = owner ? PhysicsOwner::objOfEntity(owner) : nullptr;
    // A copy: binding changes no membership, but the walk must not rely on it.
    const std::vector<phys::RigidBody*> bodies = container_.getSystem()->getRigidBodies();
    for (phys::RigidBody* body : bodies) {
        if (!body) continue;
        RigidBodyUtil::attachUserData(body);
        if (RigidBodyUserData* record = RigidBodyUtil::getUserData(body)) {
            record->initDefaults();
            // The record owns the listener (released with it).
            new RigidBodyCollisionListener(body);
        }
        bindingKind_ = owner_ ? classifyBinding(body) : 1;
        if (bindingKind_ == 0)
            bindBodyToPart(body, id);
        else
            bindBodyToRoot(body, id);
    }
    if (owner_) applyTransformFromObject(owner_);
    if (owner) {
        const uint32_t kind = PhysicsOwner::objIdKind(PhysicsOwner::objIdOfEntity(owner));
        if (kind != 0x9 && kind != 0xD) stopMotion();
    }
    container_.addToWorld(HavokWorld::getWorld());
    return true;
}

bool RigidBodyCollision::setupFromPackage(Entity* owner, const Hw::cFilePackage& package, const char* name)
{
    const uint32_t index = package.findNthFileIndex(name, 0);
    if (index == Hw::cFilePackage::kNoFile) return false;
    return setup(owner, package.getFileData(index), package.getFileSize(index));
}

int32_t RigidBodyCollision::classifyBinding(const phys::RigidBody* body) const
{
    const int32_t part = getPartsIndexOf(body);
    return part == kNoPart ? -1 : part == -1 ? 1 : 0;
}

void RigidBodyCollision::assignCollisionFilter(phys::RigidBody* body, uint32_t flagValue, uint32_t group)
{
    if (!body) return;
    uint32_t layer = massOf(body) == 0.0f ? kFixedLayer : kDefaultDynamicLayer;
    const int32_t selected = RigidBodyUtil::layerFromFlagValue(flagValue);
    if (selected != -1) layer = static_cast<uint32_t>(selected);
    GlobalLockScope lock;
    UD* record = RigidBodyUtil::getUserData(body);
    if (RigidBodyUtil::nameContains(body, "buran_wall")) {
        if (record) record->orField(UD::kFlags, UD::kFlagWall);
        layer = kWallLayer;
    }
    if (record) record->setField(UD::kLayer, layer);
    RigidBodyUtil::setCollisionFilterInfo(body, (layer & 31u) | (group << 16));
}

uint32_t RigidBodyCollision::bindCommon(phys::RigidBody* body, uintptr_t resourceId)
{
    const uint32_t group = owner_ ? owner_->getSystemGroup() : 1u;
    RigidBody holder(body);
    {
        GlobalLockScope lock;
        holder.setUserDataField(UD::kBuiltBody, 1);
    }
    if (owner_) RigidBodyUtil::setOwnerBehavior(body, ownerEntity_);
    {
        GlobalLockScope lock;
        holder.setUserDataField(UD::kMotionType, static_cast<uint32_t>(body->getMotionType()));
        const float mass = massOf(body);
        for (uint32_t k = 33; k <= UD::kMass; ++k) holder.setUserDataFieldFloat(k, mass);
        holder.orUserDataField(UD::kFlagValue, 0x200000);
    }
    RigidBodyUtil::readAttributes(body, resourceId);
    HkPhysicsSystemContainer::applyBodyPropertiesOf(body);
    assignCollisionFilter(body, RigidBodyUtil::getFlagValue(body), group);
    return group;
}

namespace {
void attachImpactHistory(phys::RigidBody* body)
{
    GlobalLockScope lock;
    UD* record = RigidBodyUtil::getUserData(body);
    if (!record) return;
    if (ImpactHistory* history = ImpactHistory::create(&g_HavokHeap)) record->setPointer(UD::kImpactHistory, history);
}
}  // namespace

void RigidBodyCollision::bindBodyToPart(phys::RigidBody* body, uintptr_t resourceId)
{
    bindCommon(body, resourceId);
    if (!body->isActive()) body->activate();
    RigidBodyUtil::scaleShape(body, owner_->scale.x, owner_->scale.y, owner_->scale.z);
    const int32_t part = getPartsIndexOf(body);
    {
        GlobalLockScope lock;
        RigidBody(body).setUserDataField(UD::kPartIndex, static_cast<uint32_t>(part));
    }
    attachImpactHistory(body);
    if (part != -1) {
        if (const cParts* parts = owner_->getParts(part)) {
            phys::Transform t = RigidBodyUtil::matrixToRigidTransform(parts->worldMatrix);
            const Hw::cVec4& o = owner_->position;
            const Hw::cVec4& s = owner_->scale;
            t.position = {o.x + (t.position.x - o.x) * s.x, o.y + (t.position.y - o.y) * s.y,
                          o.z + (t.position.z - o.z) * s.z};
            RigidBodyUtil::setTransform(body, t);
        }
    }
    GlobalLockScope lock;
    optimiseConstraintInertias(container_.getSystem(), body, kInertiaFactor);
}

void RigidBodyCollision::bindBodyToRoot(phys::RigidBody* body, uintptr_t resourceId)
{
    bindCommon(body, resourceId);
    if (owner_) RigidBodyUtil::scaleShape(body, owner_->scale.x, owner_->scale.y, owner_->scale.z);
    attachImpactHistory(body);
    Hw::cMatrix start, factor, product;
    MatrixIdentity(&start);
    if (owner_) {
        const Hw::cVec4& a = owner_->angles;
        auto apply = [&](const Hw::cMatrix& f) {
            MatrixMultiply(&product, start, f);
            start = product;
        };
        if (a.x != 0.0f) MatrixRotationX(&factor, a.x), apply(factor);
        if (a.y != 0.0f) MatrixRotationY(&factor, a.y), apply(factor);
        if (a.z != 0.0f) MatrixRotationZ(&factor, a.z), apply(factor);
        MatrixTranslation(&factor, owner_->position.x, owner_->position.y, owner_->position.z);
        apply(factor);
    }
    RigidBodyUtil::setTransform(body, RigidBodyUtil::matrixToRigidTransform(start));
}

// ============================================================= motion modes ==

void RigidBodyCollection::setBodyMotionMode(int32_t mode, phys::RigidBody* body) const
{
    if (!body) return;
    const MotionType type = mode == 0   ? MotionType::kDynamic
                            : mode == 1 ? MotionType::kKeyframed
                            : mode == 2 ? MotionType::kBoxInertia
                                        : MotionType::kFixed;
    RigidBody(body).setMotionType(type);
    if (mode < 0 || mode > 2 || !RigidBodyUtil::getUserData(body)) return;
    if (cParts* part = partOfOwner(getOwnerObj(), partNumberOf(body))) {
        if (mode == 0)
            part->partFlags |= kPartPhysics;
        else
            part->partFlags &= static_cast<uint16_t>(~kPartPhysics);
    }
}

void RigidBodyCollection::setMotionMode(int32_t mode)
{
    walk(all(), [&](phys::RigidBody* b) { setBodyMotionMode(mode, b); });
}

void RigidBodyCollection::setMotionModeByPart(int32_t mode, int32_t part, int32_t firstOnly)
{
    walk(byPart(part, firstOnly), [&](phys::RigidBody* b) { setBodyMotionMode(mode, b); });
}

void RigidBodyCollection::setMotionModeByName(int32_t mode, const char* text, int32_t firstOnly)
{
    walk(byName(text, firstOnly), [&](phys::RigidBody* b) { setBodyMotionMode(mode, b); });
}

#define QTX_BODY_MODE(name, mode)                                                                          \
    void RigidBodyCollection::name(phys::RigidBody* body)                                                  \
    {                                                                                                      \
        GlobalLockScope lock;                                                                              \
        setBodyMotionMode(mode, body);                                                                     \
    }
QTX_BODY_MODE(setBodyDynamic, 0)
QTX_BODY_MODE(setBodyKeyframed, 1)
QTX_BODY_MODE(setBodyBoxInertia, 2)
QTX_BODY_MODE(setBodyFixed, 3)
#undef QTX_BODY_MODE

namespace {
auto recordedType(MotionType type)
{
    return [type](phys::RigidBody* b) {
        RigidBody(b).setMotionType(type);
        RigidBody(b).setUserDataField(UD::kMotionType, static_cast<uint32_t>(type));
    };
}
}  // namespace

void RigidBodyCollection::setAllDynamic() { walk(all(), recordedType(MotionType::kDynamic)); }

void RigidBodyCollection::setAllFixed() { walk(all(), recordedType(MotionType::kFixed)); }

void RigidBodyCollection::setKeyframedWithParams(int32_t withLimits)
{
    walk(all(), [withLimits](phys::RigidBody* b) {
        recordedType(MotionType::kKeyframed)(b);
        if (!withLimits) return;
        b->setLinearDamping(1.0f);
        b->setAngularDamping(1.0f);
        b->setMaxLinearVelocity(200.0f);
        b->setMaxAngularVelocity(160.0f);
    });
}

void RigidBodyCollection::restoreMotionTypes()
{
    walk(all(), [](phys::RigidBody* b) {
        const UD* r = RigidBodyUtil::getUserData(b);
        const uint32_t type = r ? r->getField(UD::kMotionType) : 0;
        if (type >= 1 && type <= 5) RigidBody(b).setMotionType(static_cast<MotionType>(type));
    });
}

void RigidBodyCollection::detachPart(int32_t part, const Hw::cVec3* impulse, float maxLinearVelocity,
                                     float maxAngularVelocity)
{
    if (!isValid()) return;
    const RigidBody own = findBodyByPart(part);
    if (own.isNull()) return;
    GlobalLockScope lock;
    cObj* owner = getOwnerObj();
    const std::vector<phys::Constraint*> constraints = container_.getSystem()->getConstraints();
    auto partOfBody = [](const phys::RigidBody* b) { return b ? RigidBodyUtil::getPartsIndex(b) : kNoPart; };
    for (phys::Constraint* c : constraints) {
        if (partOfBody(c->getBodyA()) != part || !c->getWorld()) continue;
        c->removeFromWorld();
        if (cParts* p = partOfOwner(owner, part)) p->partFlags |= kPartDetached;
    }
    // The part itself first, then the parts hanging below it. A part is
    // searched once, so a constraint that joins a part to itself or closes
    // a cycle ends the walk instead of looping.
    std::vector<int32_t> collected{part};
    std::vector<int32_t> searched;
    for (std::size_t next = 0; next < collected.size(); ++next) {
        const int32_t p = collected[next];
        if (std::find(searched.begin(), searched.end(), p) != searched.end()) continue;
        searched.push_back(p);
        for (const phys::Constraint* c : constraints) {
            if (partOfBody(c->getBodyB()) != p) continue;
            if (collected.size() >= kMaxDetachedParts) break;
            collected.push_back(partOfBody(c->getBodyA()));
        }
    }
    if (!detachedGroup_ && owner) detachedGroup_ = HavokWorld::allocateSystemGroup(owner->objectId);
    const uint32_t group = owner ? owner->getSystemGroup() : 0;
    for (int32_t p : collected) {
        phys::RigidBody* b = findBodyByPart(p).get();
        if (!b) continue;
        if (cParts* parts = partOfOwner(owner, partNumberOf(b))) parts->partFlags |= kPartDetached;
        b->setLinearDamping(0.5f);
        b->setAngularDamping(0.4f);
        b->setMaxLinearVelocity(maxLinearVelocity);
        b->setMaxAngularVelocity(maxAngularVelocity);
        RigidBody(b).setMotionTypeUnlessFixed(MotionType::kDynamic);
        RigidBody(b).setCollisionFilterInfo((group << 16) | kDefaultDynamicLayer);
    }
    if (impulse) RigidBody(own.get()).applyImpulseUnlocked(*impulse);
}

// ============================================= bodies and model parts ==

void RigidBodyCollection::applyTransformFromObject(cObj* owner)
{
    walk(all(), [owner](phys::RigidBody* b) {
        if (!b->isActive()) b->activate();
        RigidBodyUtil::applyTransformFromParts(owner, b, "applyTransformFromObject");
    });
}

void RigidBodyCollection::applyTransformFromObjectByName(cObj* owner, const char* text)
{
    walk(all(), [owner, text](phys::RigidBody* b) {
        if (!b->isActive()) b->activate();
        if (RigidBodyUtil::nameContains(b, text))
            RigidBodyUtil::applyTransformFromParts(owner, b, "applyTransformFromObjectByName");
    });
}

void RigidBodyCollection::setAllTransformFromObject(cObj* owner, int32_t activate, phys::PhysicsSystem* system)
{
    if (!isValid() || !system) return;
    GlobalLockScope lock;
    phys::World* world = HavokWorld::getWorld();
    for (phys::RigidBody* b : system->getRigidBodies()) {
        if (!b) continue;
        if (activate && !b->isActive()) b->activate();
        if (!b->getWorld() && world) {
            world->addEntity(b);
            b->activate();
        }
        RigidBodyUtil::applyTransformFromParts(owner, b, "setAllTransformFromObject");
    }
}

void RigidBodyCollection::setAllTransformFromObject(cObj* owner, int32_t activate)
{
    setAllTransformFromObject(owner, activate, container_.getSystem());
}

void RigidBodyCollection::setAllTransformToObject(cObj* owner, int32_t activate)
{
    walk(all(), [owner, activate](phys::RigidBody* b) {
        if (activate && !b->isActive()) b->activate();
        RigidBodyUtil::applyTransformToParts(owner, b, "setAllTransformToObject");
    });
}

void RigidBodyCollection::setAllTransform(cObj* owner)
{
    walk(all(), [owner](phys::RigidBody* b) {
        if (b->getMotionType() == MotionType::kDynamic)
            RigidBodyUtil::applyTransformToParts(owner, b, "setAllTransform");
        else
            RigidBodyUtil::applyTransformFromParts(owner, b, "setAllTransform");
    });
}

void RigidBodyCollection::applyHk2PartsMapping(cObj* owner) { applyHk2PartsMappingExcept(owner, nullptr); }

void RigidBodyCollection::applyHk2PartsMappingExcept(cObj* owner, const char* text)
{
    if (!isValid()) return;
    if (bindingKind_ == 0) {
        mappingHk2PartsExcept(owner, text);
    } else if (bindingKind_ == 1) {
        const std::vector<phys::RigidBody*>& bodies = container_.getSystem()->getRigidBodies();
        if (bodies.empty() || !bodies[0]) return;
        if (text && RigidBodyUtil::nameContains(bodies[0], text)) return;
        RigidBodyUtil::applyTransformToParts(owner, bodies[0], "applyHk2PartsMapping");
    }
}

void RigidBodyCollection::mappingHk2Parts(cObj* owner) { mappingHk2PartsExcept(owner, nullptr); }

void RigidBodyCollection::mappingHk2PartsExcept(cObj* owner, const char* text)
{
    if (!owner) return;
    walk(all(), [owner, text](phys::RigidBody* b) {
        if (text && RigidBodyUtil::nameContains(b, text)) return;
        const int32_t n = partNumberOf(b);
        if (RigidBodyUtil::testUserDataField0(b, UD::kFlagFollowPart)) {
            if (const cParts* source = partOfOwner(owner, n))
                b->setTransform(RigidBodyUtil::matrixToRigidTransform(source->worldMatrix));
            return;
        }
        if (cParts* target = partOfOwner(owner, n)) writePart(owner, n, target, b, false);
    });
}

void RigidBodyCollection::mappingHk2PartsNullOnly(cObj* owner)
{
    if (!isValid()) return;
    const std::vector<phys::RigidBody*>& bodies = container_.getSystem()->getRigidBodies();
    if (!bodies.empty()) RigidBodyUtil::applyTransformToParts(owner, bodies[0], "mappingHk2PartsNullOnly");
}

void RigidBodyCollection::followObjectParts(cObj* owner)
{
    const HavokWorld::Hooks& hooks = HavokWorld::getHooks();
    const float dt = (hooks.timeRate ? hooks.timeRate() : 1.0f) * HavokWorld::kFrameTime;
    if (dt == 0.0f || !isValid() || !owner) return;
    const std::size_t count = container_.getSystem()->getRigidBodies().size();
    VelocityList linear, angular;
    linear.reserve(count);
    angular.reserve(count);
    eachBodyUnlocked([&](phys::RigidBody* b) {
        const int32_t n = partNumberOf(b);
        if (n == kNoPart) return;
        followTarget(b, owner, partOfOwner(owner, n), dt, &linear, &angular);
    });
    GlobalLockScope lock;
    for (const VelocityEntry& e : linear) setVelocity(e.body, e.velocity, false);
    for (const VelocityEntry& e : angular) setVelocity(e.body, e.velocity, true);
}

void RigidBodyCollection::followTarget(phys::RigidBody* body, cObj* owner, cParts* target, float dt,
                                       VelocityList* linear, VelocityList* angular)
{
    if (!body || !target) return;
    if (body->getMotionType() == MotionType::kKeyframed) {
        const phys::Transform t = RigidBodyUtil::matrixToRigidTransform(target->worldMatrix);
        keyframeVelocities(t.position, t.rotation, 1.0f / dt, body, linear, angular);
    } else if (target != owner) {
        writePart(owner, 0, target, body, false);
    }
}

void RigidBodyCollection::keyframeVelocities(const phys::Vec3& p, const phys::Quat& q, float k, phys::RigidBody* body,
                                             VelocityList* linear, VelocityList* angular)
{
    // The kit's centre of mass is the body's origin.
    const phys::Vec3 at = body->getCenterOfMassInWorld();
    const Hw::cVec3 v{(p.x - at.x) * k, (p.y - at.y) * k, (p.z - at.z) * k};
    if (differs(body->getLinearVelocity(), v)) {
        if (linear)
            linear->push_back({v, body});
        else
            setVelocity(body, v, false);
    }
    const phys::Quat r = body->getRotation();
    phys::Quat d = multiply(q, {-r.x, -r.y, -r.z, r.w});
    const float n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w);
    if (n > 0.0f) d = {d.x / n, d.y / n, d.z / n, d.w / n};
    Hw::cVec3 w{0.0f, 0.0f, 0.0f};
    const float lengthSquared = d.x * d.x + d.y * d.y + d.z * d.z;
    if (lengthSquared > kMinRotationSquared) {
        const float aw = std::fabs(d.w);
        const float angle = aw >= 1.0f ? 0.0f : 2.0f * std::acos(aw);
        const float scale = (d.w < 0.0f ? -1.0f : 1.0f) / std::sqrt(lengthSquared) * angle * k;
        w = {d.x * scale, d.y * scale, d.z * scale};
    }
    if (differs(body->getAngularVelocity(), w)) {
        if (angular)
            angular->push_back({w, body});
        else
            setVelocity(body, w, true);
    }
}
