#include "havok/collision/RigidBodyCollision.h"
#include "havok/collision/RigidBodyCollectionWalk.h"

#include "havok/PhysicsLock.h"
#include "havok/collision/CollisionData.h"
#include "havok/collision/RigidBodyUserData.h"
#include "havok/world/HavokWorld.h"
#include "havok/world/HkDataManager.h"
#include "havok/world/HkRemoveManager.h"
#include "model/Obj.h"
#include "platform/physics/PhysicsConstraints.h"

#include <cstring>
#include <type_traits>

namespace {

bool isZero(const Hw::cVec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

Hw::cVec3 scaled(const Hw::cVec4& v, float factor) { return {v.x * factor, v.y * factor, v.z * factor}; }

uint32_t fieldOf(const phys::RigidBody* body, uint32_t k)
{
    const RigidBodyUserData* record = RigidBodyUtil::getUserData(body);
    return record ? record->getField(k) : 0;
}

bool isFixedBody(const phys::RigidBody* body) { return body->getMotionType() == phys::MotionType::kFixed; }

}  // namespace

// ------------------------------------------------------------- selection --

bool RigidBodyCollection::Selection::matches(const phys::RigidBody* body) const
{
    switch (kind) {
    case kAll: return true;
    case kName:
        if (!text) return false;
        if (exact) return body->getName() && std::strcmp(body->getName(), text) == 0;
        return digitAfter ? RigidBody(const_cast<phys::RigidBody*>(body)).nameContainsNumbered(text)
                          : RigidBodyUtil::nameContains(body, text);
    case kPart: return uint16_t(RigidBodyUtil::getPartsIndex(body)) == uint16_t(part);
    }
    return false;
}

// --------------------------------------------------------------- loading --

bool RigidBodyCollection::load(uintptr_t resourceId)
{
    HkDataManager* manager = HkDataManager::getInstance();
    root_ = manager ? manager->getResource(reinterpret_cast<const void*>(resourceId)) : nullptr;
    physicsData_ = nullptr;
    if (!root_) return false;
    const HkPhysicsData* data = root_->getPhysicsData();
    if (!data || data->getSystemCount() == 0 || !data->getSystem(0)) return false;
    physicsData_ = data;
    phys::PhysicsSystem* clone = data->getSystem(0)->clone();
    phys::PhysicsSystem* previous = container_.getSystem();
    container_.setSystem(clone);
    // The collection held the only reference to the system it replaces.
    if (previous && previous != clone) previous->removeReference();
    return container_.hasSystem();
}

// --------------------------------------------------------------- queries --

int32_t RigidBodyCollection::getPartsIndexOf(const phys::RigidBody* body) const { return RigidBodyUtil::getPartsIndex(body); }

int32_t RigidBodyCollection::getPartsIndex(const RigidBody& body) const
{
    return body.isNull() ? RigidBody::kNoPartsIndex : getPartsIndexOf(body.get());
}

RigidBody RigidBodyCollection::findBodyByPart(int32_t part) const
{
    RigidBody found;
    walk(byPart(part, 1), [&](phys::RigidBody* b) { found = b; });
    return found;
}

RigidBody RigidBodyCollection::findBodyByName(const char* text) const
{
    if (!text || !*text) return {};
    RigidBody found;
    walk(byName(text, 1), [&](phys::RigidBody* b) { found = b; });
    return found;
}

RigidBody RigidBodyCollection::findBodyWithoutName(const char* text) const
{
    if (!text) return {};
    RigidBody found;
    walk(all(), [&](phys::RigidBody* b) {
        if (RigidBodyUtil::nameContains(b, text)) return true;
        found = b;
        return false;
    });
    return found;
}

RigidBody RigidBodyCollection::findBodyByNameHash(uint32_t hash) const
{
    RigidBody found;
    walk(all(), [&](phys::RigidBody* b) {
        if (!RigidBody(b).nameSuffixHashEquals(hash)) return true;
        found = b;
        return false;
    });
    return found;
}

int16_t RigidBodyCollection::indexOf(const RigidBody& body) const
{
    int16_t index = -1, i = 0;
    walk(all(), [&](phys::RigidBody* b) {
        if (b == body.get()) {
            index = i;
            return false;
        }
        ++i;
        return true;
    });
    return index;
}

// ---------------------------------------------------- per-body operations --

namespace {

auto linearVelocity(const Hw::cVec3& v)
{
    return [v](phys::RigidBody* b) {
        if (!isZero(v)) RigidBodyUtil::setLinearVelocity(b, v);
    };
}
auto angularVelocity(const Hw::cVec3& v)
{
    return [v](phys::RigidBody* b) {
        if (!isZero(v)) RigidBodyUtil::setAngularVelocity(b, v);
    };
}
auto scaleLinear(float factor)
{
    return [factor](phys::RigidBody* b) {
        Hw::cVec4 v{};
        RigidBody(b).getLinearVelocity(&v);
        const Hw::cVec3 out = scaled(v, factor);
        if (!isZero(out)) RigidBodyUtil::setLinearVelocity(b, out);
    };
}
auto scaleAngular(float factor)
{
    return [factor](phys::RigidBody* b) {
        Hw::cVec4 v{};
        RigidBody(b).getAngularVelocity(&v);
        const Hw::cVec3 out = scaled(v, factor);
        if (!isZero(out)) RigidBodyUtil::setAngularVelocity(b, out);
    };
}
auto maxLinear(float v)
{
    return [v](phys::RigidBody* b) { RigidBody(b).setMaxLinearVelocityUnlocked(v); };
}
auto maxAngular(float v)
{
    return [v](phys::RigidBody* b) { RigidBody(b).setMaxAngularVelocityUnlocked(v); };
}
auto velocities(const Hw::cVec3& linear, const Hw::cVec3& angular)
{
    return [linear, angular](phys::RigidBody* b) {
        if (!isFixedBody(b)) RigidBody(b).setVelocities(linear, angular);
    };
}
auto maxVelocities(float linear, float angular)
{
    return [linear, angular](phys::RigidBody* b) { RigidBody(b).setMaxVelocities(linear, angular); };
}
auto linearDamping(float v)
{
    return [v](phys::RigidBody* b) { RigidBody(b).setLinearDampingUnlocked(v); };
}
auto angularDamping(float v)
{
    return [v](phys::RigidBody* b) { RigidBody(b).setAngularDampingUnlocked(v); };
}
auto gravityFactor(float v)
{
    return [v](phys::RigidBody* b) { RigidBody(b).setGravityFactor(v); };
}
auto filterInfo(uint32_t info)
{
    return [info](phys::RigidBody* b) { RigidBody(b).setCollisionFilterInfoRaw(info); };
}
auto layer(uint32_t l)
{
    return [l](phys::RigidBody* b) { RigidBody(b).setLayerRaw(l & 31u); };
}
auto systemGroup(uint32_t g)
{
    return [g](phys::RigidBody* b) { RigidBody(b).setSystemGroupRaw(g); };
}
auto collision(int32_t on)
{
    return [on](phys::RigidBody* b) {
        if (on)
            RigidBody(b).restoreCollisionRaw();
        else
            RigidBody(b).disableCollisionRaw();
    };
}

}  // namespace

#define QTX_COLLECTION_FORMS(name, op, T)                                                                  \
    void RigidBodyCollection::name(T value) { walk(all(), op(value)); }                                   \
    void RigidBodyCollection::name##ByName(T value, const char* text, int32_t firstOnly)                  \
    {                                                                                                      \
        walk(byName(text, firstOnly), op(value));                                                          \
    }                                                                                                      \
    void RigidBodyCollection::name##ByPart(T value, int32_t part, int32_t firstOnly)                      \
    {                                                                                                      \
        walk(byPart(part, firstOnly), op(value));                                                          \
    }

QTX_COLLECTION_FORMS(setLinearVelocity, linearVelocity, const Hw::cVec3&)
QTX_COLLECTION_FORMS(setAngularVelocity, angularVelocity, const Hw::cVec3&)
QTX_COLLECTION_FORMS(scaleLinearVelocity, scaleLinear, float)
QTX_COLLECTION_FORMS(scaleAngularVelocity, scaleAngular, float)
QTX_COLLECTION_FORMS(setMaxLinearVelocity, maxLinear, float)
QTX_COLLECTION_FORMS(setMaxAngularVelocity, maxAngular, float)
QTX_COLLECTION_FORMS(setLinearDamping, linearDamping, float)
QTX_COLLECTION_FORMS(setAngularDamping, angularDamping, float)
QTX_COLLECTION_FORMS(setGravityFactor, gravityFactor, float)
QTX_COLLECTION_FORMS(setCollisionFilterInfo, filterInfo, uint32_t)
QTX_COLLECTION_FORMS(setCollisionLayer, layer, uint32_t)
QTX_COLLECTION_FORMS(setSystemGroup, systemGroup, uint32_t)
#undef QTX_COLLECTION_FORMS

void RigidBodyCollection::scaleAddLinearVelocity(float factor, const Hw::cVec3& vector)
{
    walk(all(), [&](phys::RigidBody* b) {
        Hw::cVec4 v{};
        RigidBody(b).getLinearVelocity(&v);
        const Hw::cVec3 out{v.x * factor + vector.x, v.y * factor + vector.y, v.z * factor + vector.z};
        if (!isZero(out)) RigidBodyUtil::setLinearVelocity(b, out);
    });
}

void RigidBodyCollection::stopMotion()
{
    walk(all(), [](phys::RigidBody* b) {
        if (!isFixedBody(b)) RigidBody(b).stopMotion();
    });
}

void RigidBodyCollection::setVelocities(const Hw::cVec3& linear, const Hw::cVec3& angular)
{
    walk(all(), velocities(linear, angular));
}
namespace {
// The selection's bodies that are not FIXED take both velocities; firstOnly
// stops at the first body that took them.
template <class Walk>
void setVelocitiesOf(Walk walk, const Hw::cVec3& linear, const Hw::cVec3& angular, int32_t firstOnly)
{
    bool done = false;
    walk([&](phys::RigidBody* b) {
        if (!isFixedBody(b)) {
            velocities(linear, angular)(b);
            done = firstOnly != 0;
        }
        return !done;
    });
}
}  // namespace

void RigidBodyCollection::setVelocitiesByName(const Hw::cVec3& linear, const Hw::cVec3& angular, const char* text,
                                              int32_t firstOnly)
{
    setVelocitiesOf([&](auto fn) { walk(byName(text, 0), fn); }, linear, angular, firstOnly);
}
void RigidBodyCollection::setVelocitiesByPart(const Hw::cVec3& linear, const Hw::cVec3& angular, int32_t part,
                                              int32_t firstOnly)
{
    setVelocitiesOf([&](auto fn) { walk(byPart(part, 0), fn); }, linear, angular, firstOnly);
}
void RigidBodyCollection::setMaxVelocities(float linear, float angular) { walk(all(), maxVelocities(linear, angular)); }
void RigidBodyCollection::setMaxVelocitiesByName(float linear, float angular, const char* text, int32_t firstOnly)
{
    walk(byName(text, firstOnly), maxVelocities(linear, angular));
}
void RigidBodyCollection::setMaxVelocitiesByPart(float linear, float angular, int32_t part, int32_t firstOnly)
{
    walk(byPart(part, firstOnly), maxVelocities(linear, angular));
}

void RigidBodyCollection::applyPointImpulseIfStepping(const Hw::cVec3& impulse, const Hw::cVec3& point, int32_t byMass)
{
    if (HavokWorld::getStepTime() != 0.0f) applyPointImpulse(impulse, point, byMass);
}

void RigidBodyCollection::applyPointImpulse(const Hw::cVec3& impulse, const Hw::cVec3& point, int32_t byMass)
{
    walk(all(), [&](phys::RigidBody* b) {
        if (b->getMotionType() == phys::MotionType::kKeyframed) return;
        Hw::cVec3 used = impulse;
        if (byMass) {
            const float mass = b->getInverseMass() > 0.0f ? 1.0f / b->getInverseMass() : 0.0f;
            used = {impulse.x * mass, impulse.y * mass, impulse.z * mass};
        }
        if (isZero(used)) return;
        b->activate();
        RigidBody(b).applyPointImpulseUnlocked(used, point);
    });
}

void RigidBodyCollection::setActive(int32_t on)
{
    walk(all(), [on](phys::RigidBody* b) {
        if (b->getWorld()) RigidBody(b).setActiveUnlocked(on != 0);
    });
}

void RigidBodyCollection::setMass(float mass)
{
    if (!isValid()) return;
    // The lock is taken per body.
    for (phys::RigidBody* b : container_.getSystem()->getRigidBodies()) {
        if (!b) continue;
        const phys::MotionType type = b->getMotionType();
        if (type != phys::MotionType::kFixed && type != phys::MotionType::kKeyframed) RigidBodyUtil::setMass(b, mass, true);
    }
}

float RigidBodyCollection::getMass() const
{
    const int32_t count = getBodyCount();
    if (!isValid() || count == 0) return 0.0f;
    float sum = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        const RigidBody body = getBodyAt(i);
        if (!body.isNull()) sum += body.getMass();
    }
    return sum / static_cast<float>(count);
}

// ------------------------------------------------------------- collision --

void RigidBodyCollection::setCollisionEnabled(int32_t on) { walk(all(), collision(on)); }

int32_t RigidBodyCollection::setCollisionEnabledByName(int32_t on, const char* text, int32_t firstOnly, int32_t digitAfter)
{
    return walk(byName(text, firstOnly, digitAfter != 0), collision(on));
}

int32_t RigidBodyCollection::setCollisionEnabledByPart(int32_t on, int32_t part, int32_t firstOnly)
{
    return walk(byPart(part, firstOnly), collision(on));
}

bool RigidBodyCollection::isCollisionEnabledByName(const char* text, int32_t* flag, int32_t firstOnly) const
{
    bool state = true;
    const int32_t matched = walk(byName(text, firstOnly), [&](phys::RigidBody* b) {
        state = state && RigidBody(b).isCollisionEnabled();
    });
    if (flag) *flag = matched && state ? 1 : 0;
    return matched != 0;
}

bool RigidBodyCollection::isCollisionEnabled(int32_t* flag) const
{
    bool any = false;
    const int32_t count = walk(all(), [&](phys::RigidBody* b) { any = any || RigidBody(b).isCollisionEnabled(); });
    if (flag) *flag = any ? 1 : 0;
    return count != 0;
}

bool RigidBodyCollection::isActiveByName(const char* text, int32_t firstOnly) const
{
    if (!isValid()) return false;
    bool state = true;
    walk(byName(text, firstOnly), [&](phys::RigidBody* b) { state = state && b->isActive(); });
    return state;
}

bool RigidBodyCollection::isActive() const
{
    bool any = false;
    walk(all(), [&](phys::RigidBody* b) { any = any || b->isActive(); });
    return any;
}

void RigidBodyCollection::setDeactivationEnabled(int32_t on)
{
    walk(all(), [on](phys::RigidBody* b) { b->enableDeactivation(on != 0); });
}

void RigidBodyCollection::setUserDataField15(uint32_t value)
{
    walk(all(), [value](phys::RigidBody* b) { RigidBody(b).setUserDataField(RigidBodyUserData::kField15, value); });
}

bool RigidBodyCollection::isFixed(int32_t all) const
{
    if (!isValid()) return false;
    bool every = true, some = false;
    walk(RigidBodyCollection::all(), [&](phys::RigidBody* b) {
        const bool fixed = isFixedBody(b);
        every = every && fixed;
        some = some || fixed;
    });
    return all ? every : some;
}

// ------------------------------------------------------ user-data fields --

void RigidBodyCollection::setFlagValueBits(uint32_t bits, int32_t on)
{
    walk(all(), [&](phys::RigidBody* b) { RigidBodyUtil::changeFlagValue(b, bits, on != 0); });
}

void RigidBodyCollection::setFlagValueBitsByName(const char* text, uint32_t bits, int32_t on)
{
    walk(byName(text, 0), [&](phys::RigidBody* b) { RigidBodyUtil::changeFlagValue(b, bits, on != 0); });
}

void RigidBodyCollection::setFlagsAll(uint32_t bits)
{
    walk(all(), [bits](phys::RigidBody* b) { RigidBodyUtil::addUserFlags(b, bits); });
}
void RigidBodyCollection::setFlagsByName(const char* text, uint32_t bits)
{
    walk(byName(text, 0), [bits](phys::RigidBody* b) { RigidBodyUtil::addUserFlags(b, bits); });
}
void RigidBodyCollection::clearFlags(uint32_t bits)
{
    walk(all(), [bits](phys::RigidBody* b) { RigidBodyUtil::removeUserFlags(b, bits); });
}
void RigidBodyCollection::clearFlagsByName(const char* text, uint32_t bits)
{
    walk(byName(text, 0), [bits](phys::RigidBody* b) { RigidBodyUtil::removeUserFlags(b, bits); });
}

#define QTX_FIELD_OP(name, fn)                                                                              \
    void RigidBodyCollection::name(uint32_t value)                                                         \
    {                                                                                                      \
        walk(all(), [value](phys::RigidBody* b) { RigidBodyUtil::fn(b, value); });                          \
    }
QTX_FIELD_OP(addUserDataFlags, addUserDataFlags)
QTX_FIELD_OP(clearUserDataFlags, removeUserDataFlags)
QTX_FIELD_OP(setUserDataFlags, setUserDataField0)
QTX_FIELD_OP(addAttributeBits, addAttributeBits)
QTX_FIELD_OP(clearAttributeBits, removeAttributeBits)
QTX_FIELD_OP(setAttributeBits, setAttributeField)
QTX_FIELD_OP(addVersusFilter, addVersusFilter)
QTX_FIELD_OP(clearVersusFilter, removeVersusFilter)
QTX_FIELD_OP(setVersusFilter, setVersusFilterField)
QTX_FIELD_OP(setUserDataField3, setUserDataField3)
QTX_FIELD_OP(clearUserDataField3, removeUserDataField3Bits)
#undef QTX_FIELD_OP

#define QTX_FIELD_QUERIES(getter, tester, field)                                                           \
    uint32_t RigidBodyCollection::getter() const                                                           \
    {                                                                                                      \
        uint32_t bits = 0;                                                                                 \
        walk(all(), [&](phys::RigidBody* b) { bits |= fieldOf(b, field); });                                \
        return bits;                                                                                       \
    }                                                                                                      \
    bool RigidBodyCollection::tester(uint32_t mask) const                                                  \
    {                                                                                                      \
        if (!isValid()) return false;                                                                      \
        bool every = true;                                                                                 \
        walk(all(), [&](phys::RigidBody* b) { every = every && (fieldOf(b, field) & mask) != 0; });         \
        return every;                                                                                      \
    }
QTX_FIELD_QUERIES(getUserDataFlags, hasUserDataFlags, RigidBodyUserData::kFlags)
QTX_FIELD_QUERIES(getAttributeBits, hasAttributeBits, RigidBodyUserData::kAttributes)
QTX_FIELD_QUERIES(getVersusFilter, hasVersusFilter, RigidBodyUserData::kVersusFilter)
QTX_FIELD_QUERIES(getUserDataField3, hasUserDataField3, RigidBodyUserData::kField3)
#undef QTX_FIELD_QUERIES

void RigidBodyCollection::setUserDataFloat(float value)
{
    walk(all(), [value](phys::RigidBody* b) { RigidBody(b).setUserDataFieldFloat(RigidBodyUserData::kField31, value); });
}

void RigidBodyCollection::setUserDataFloatByPart(int32_t part, float value)
{
    if (!isValid()) return;
    const Selection selection = byPart(part, 0);
    for (phys::RigidBody* b : container_.getSystem()->getRigidBodies())
        if (b && selection.matches(b)) RigidBody(b).setUserDataFieldFloat(RigidBodyUserData::kField31, value);
}

// --------------------------------------------------------- overlap lists --

namespace {
// The list operations take the lock per body.
template <class Fn>
void eachBody(const HkPhysicsSystemContainer& container, bool valid, Fn fn)
{
    if (!valid) return;
    for (phys::RigidBody* b : container.getSystem()->getRigidBodies())
        if (b) fn(b);
}
}  // namespace

void RigidBodyCollection::createOverlapLists()
{
    eachBody(container_, isValid(), [](phys::RigidBody* b) { RigidBody(b).ensureOverlapList(); });
}
void RigidBodyCollection::destroyOverlapLists()
{
    eachBody(container_, isValid(), [](phys::RigidBody* b) { RigidBodyUtil::releaseEntityList(b); });
}
void RigidBodyCollection::clearOverlapLists()
{
    eachBody(container_, isValid(), [](phys::RigidBody* b) {
        GlobalLockScope lock;
        RigidBodyUtil::clearOverlapList(b);
    });
}
void RigidBodyCollection::freezeOverlapLists()
{
    eachBody(container_, isValid(), [](phys::RigidBody* b) {
        GlobalLockScope lock;
        RigidBodyUtil::freezeOverlapList(b);
    });
}
void RigidBodyCollection::unfreezeOverlapLists()
{
    eachBody(container_, isValid(), [](phys::RigidBody* b) {
        GlobalLockScope lock;
        RigidBodyUtil::unfreezeOverlapList(b);
    });
}

int32_t RigidBodyCollection::getOverlapCount(int32_t bodyIndex) const
{
    const RigidBody body = getBodyAt(bodyIndex);
    if (body.isNull()) return 0;
    GlobalLockScope lock;
    return static_cast<int32_t>(RigidBodyUtil::getOverlapCount(body.get()));
}

Entity* RigidBodyCollection::getOverlapEntity(int32_t bodyIndex, int32_t entryIndex) const
{
    const RigidBody body = getBodyAt(bodyIndex);
    if (body.isNull() || entryIndex < 0) return nullptr;
    GlobalLockScope lock;
    return RigidBodyUtil::getOverlapEntityAt(body.get(), static_cast<uint32_t>(entryIndex));
}

// ---------------------------------------------------------- whole system --

bool RigidBodyCollection::isEmpty() const
{
    if (!isValid()) return false;
    GlobalLockScope lock;
    return container_.getSystem()->getRigidBodies().empty();
}

bool RigidBodyCollection::isNoneFixed() const
{
    if (!isValid()) return false;
    bool none = true;
    walk(all(), [&](phys::RigidBody* b) { none = none && !isFixedBody(b); });
    return none;
}

bool RigidBodyCollection::isAllFixed() const { return isFixed(1); }

int32_t RigidBodyCollection::getSingleBodyBinding() const
{
    const phys::PhysicsSystem* system = container_.getSystem();
    if (!system || system->getRigidBodies().empty()) return 1;
    if (system->getRigidBodies().size() >= 2) return 0;
    const int32_t part = getPartsIndexOf(system->getRigidBodies()[0]);
    return part == RigidBody::kNoPartsIndex ? -1 : part == -1 ? 1 : 0;
}

void RigidBodyCollection::addToWorld()
{
    GlobalLockScope lock;
    container_.addToWorld(HavokWorld::getWorld());
}

void RigidBodyCollection::removeFromWorldNow(int32_t keepReferences)
{
    GlobalLockScope lock;
    if (keepReferences) container_.addReferences();
    container_.removeFromWorld();
}

void RigidBodyCollection::removeFromWorld()
{
    if (!isValid()) return;
    GlobalLockScope lock;
    if (container_.hasSystem()) {
        HkRemovePhysicsSystem job(container_.getWorld(), container_.getSystem());
        HkRemoveManager* queue = HkRemoveManager::getInstance();
        // Without the queue (or when it can neither run nor keep the job)
        // the removal runs now rather than leaking the system.
        if (!queue || !queue->addPhysicsSystem(job)) job.execute();
    }
    container_.clear();
    physicsData_ = nullptr;
}

void RigidBodyCollection::removeConstraintsOf(phys::RigidBody* body)
{
    if (!container_.hasSystem()) return;
    GlobalLockScope lock;
    cObj* owner = getOwnerObj();
    // A copy: removing a constraint from its world leaves the list alone,
    // but the walk must not depend on that.
    const std::vector<phys::Constraint*> constraints = container_.getSystem()->getConstraints();
    for (phys::Constraint* c : constraints) {
        phys::RigidBody* first = c->getBodyA();
        const int32_t part = static_cast<int32_t>(fieldOf(first, RigidBodyUserData::kPartIndex));
        if (cParts* parts = partOfOwner(owner, part)) parts->partFlags |= 0x100;
        if (first == body) c->removeFromWorld();
    }
}

// ------------------------------------------------------ other callers' forms --

int32_t RigidBodyCollection::setBodiesInWorldByName(int32_t on, const char* text, int32_t firstOnly, int32_t exact)
{
    Selection selection = byName(text, firstOnly);
    selection.exact = exact != 0;
    phys::World* world = HavokWorld::getWorld();
    return walk(selection, [&](phys::RigidBody* b) {
        if (on && !b->getWorld() && world)
            world->addEntity(b);
        else if (!on && b->getWorld())
            b->getWorld()->removeEntity(b);
    });
}

int32_t RigidBodyCollection::setBodiesEnabledByName(int32_t on, const char* text, int32_t, int32_t exact)
{
    Selection selection = byName(text, 0);
    selection.exact = exact != 0;
    return walk(selection, collision(on));
}

void RigidBodyCollection::setMaterialFactorAll(float factor)
{
    walk(all(), [factor](phys::RigidBody* b) { b->setRestitution(factor); });
}

void* RigidBodyCollection::getBodyList(int32_t) const { return nullptr; }

uint32_t RigidBodyCollection::getGroupWord() const
{
    const cObj* owner = getOwnerObj();
    return owner ? owner->objectId : 0;
}

// ------------------------------------------------------ RigidBodyCollision --

RigidBodyCollection::~RigidBodyCollection()
{
    if (detachedGroup_) HavokWorld::releaseSystemGroup(detachedGroup_);
}

RigidBodyCollision::~RigidBodyCollision() { removeFromWorld(); }

int32_t RigidBodyCollision::getBodyCount() const
{
    if (!physicsData_ || !container_.hasSystem()) return 0;
    return static_cast<int32_t>(container_.getSystem()->getRigidBodies().size());
}

RigidBody RigidBodyCollision::findBody(const char* text) const
{
    if (!text) return {};
    RigidBody found;
    walk(byName(text, 1), [&](phys::RigidBody* b) { found = b; });
    return found;
}

RigidBody RigidBodyCollision::getBodyAt(int32_t index) const
{
    const phys::PhysicsSystem* system = container_.getSystem();
    if (!system || index < 0 || static_cast<std::size_t>(index) >= system->getRigidBodies().size()) return {};
    return RigidBody(system->getRigidBodies()[static_cast<std::size_t>(index)]);
}

bool RigidBodyCollision::load(uintptr_t resourceId)
{
    if (!RigidBodyCollection::load(resourceId)) return false;
    container_.importBodyProperties();
    return true;
}

float RigidBodyCollision::getMass() const
{
    const phys::PhysicsSystem* system = container_.getSystem();
    if (!system) return 0.0f;
    float sum = 0.0f;
    for (const phys::RigidBody* b : system->getRigidBodies())
        if (b && b->getInverseMass() > 0.0f) sum += 1.0f / b->getInverseMass();
    return sum;
}

uint32_t RigidBodyCollision::getSystemGroup() const { return owner_ ? owner_->getSystemGroup() : 0; }
